#pragma once
// LevelManager: the per-scene companion of Gamemanager. Each level scene sets its
// level number (shown to the player and reported to analytics, independent of
// the build index) and whether it is a bonus level; the game never writes them.

#include "game/core/instance_slot.h"
#include "platform/scene/fields.h"

namespace game {

class LevelManager : public platform::Component {
public:
    // --- Scene values
    bool BONUS_LEVEL = false;
    int Level = 1;

    static LevelManager* Instance() { return instance_.Get(); }
    static void Describe(platform::FieldTable<LevelManager>& t);

    void OnCreate() override;

    // Stores the active scene's build index as the level to resume.
    void SaveLevel();

private:
    static inline SceneInstance<LevelManager> instance_;
};

}  // namespace game

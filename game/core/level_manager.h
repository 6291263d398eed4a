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

    // The resume check has kept this scene as the level the player is on.
    void MarkResumed() { resumed_ = true; }
    bool Resumed() const { return resumed_; }
    // Stores the active scene's build index as the level to resume: only once the
    // resume check has kept this scene, and not while another scene is loading (a
    // won level has stored the next one already).
    void SaveLevel();

private:
    bool resumed_ = false;
    static inline SceneInstance<LevelManager> instance_;
};

}  // namespace game

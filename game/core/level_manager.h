#pragma once
// LevelManager: the per-scene companion of Gamemanager. Each level scene sets its
// level number (shown to the player and reported to analytics, independent of
// the build index), whether it is a bonus level, and how hard it is, which sets
// what winning it pays. Past the build's last scene the
// campaign goes on with scenes played again (the build's repeat, SceneManager::
// BuildIndexAt); such a scene's number is moved on to the place it is played at, so
// that LEVEL 221 reads 221 and not the number of the scene it borrows.

#include "game/core/instance_slot.h"
#include "platform/scene/fields.h"

namespace platform {
class SceneManager;
}

namespace game {

class SaveController;

// The place in the campaign's endless order (0 = LEVEL 1) of the scene being
// played: the saved place when the active scene is the one played there (a place
// past the build's end), otherwise the active build index.
int PlayedPosition(const SaveController* save, const platform::SceneManager& scenes);

class LevelManager : public platform::Component {
public:
    // --- Scene values
    bool BONUS_LEVEL = false;
    int Level = 1;
    // The share of tries a practised player loses at this level, from 0 (always won) to 1
    // (never), as the campaign's measurements found it (docs/levels.md). A level that
    // states none counts as middling: a practised player wins it three times in four.
    float difficulty = 0.25f;

    // What a won level pays on top of the coins earned in it: from REWARD_EASIEST for a level
    // everybody wins to REWARD_HARDEST for one nearly nobody does, in steps of REWARD_STEP.
    static constexpr int REWARD_EASIEST = 50;
    static constexpr int REWARD_HARDEST = 750;
    static constexpr int REWARD_STEP = 5;
    int CompletionReward() const;

    static LevelManager* Instance() { return instance_.Get(); }
    static void Describe(platform::FieldTable<LevelManager>& t);

    void OnCreate() override;

    // The resume check has kept this scene as the level the player is on.
    void MarkResumed() { resumed_ = true; }
    bool Resumed() const { return resumed_; }
    // Stores the place being played as the level to resume: only once the
    // resume check has kept this scene, and not while another scene is loading (a
    // won level has stored the next one already).
    void SaveLevel();

private:
    bool resumed_ = false;
    static inline SceneInstance<LevelManager> instance_;
};

}  // namespace game

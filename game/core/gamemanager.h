#pragma once
// Gamemanager: the one manager that spans the whole run. Made in the first level
// scene (later scenes' copies remove themselves), it fixes the frame rate, makes
// the object pools and the save controller from its two templates, starts
// analytics, starts a level when Play is pressed, wins it when the player or the
// boss says so, and saves the coin total and the level when the application quits.
//
// Progression events, all named from the current LevelManager's Level:
//   StartGame            start    "Level_7"
//   0.25 s later          start    "7"
//   the player's win      complete "Level_7"
//   the player's death    fail     "Level_7"
//   the crowd's escape    fail     "Level_7"   (one fail a level, the first loss)

#include <string>

#include "game/core/instance_slot.h"
#include "platform/scene/fields.h"
#include "platform/scene/template.h"

namespace game {

class LevelManager;

class Gamemanager : public platform::Component {
public:
    // --- Scene values (those of the first level scene hold for the whole run)
    platform::TemplateRef objectPooler;    // carries the ObjectPoolManager
    platform::TemplateRef saveController;  // carries the SaveController
    float windelay = 2.0f;                 // seconds of scaled time from a win to the fade to the next level
    // Seconds of scaled time from Play after which a level that has not ended is lost:
    // every level ends within a minute or two, so only broken data gets this far,
    // and the player gets the level again instead of an empty road for ever.
    float levelTimeLimit = 300.0f;

    static constexpr int TARGET_FRAME_RATE = 60;
    // Seconds of scaled time from StartGame until the player and the crowd run.
    static constexpr float LEVEL_START_DELAY = 0.25f;

    static Gamemanager* Instance() { return instance_.Get(); }
    static void Describe(platform::FieldTable<Gamemanager>& t);

    void OnCreate() override;
    void OnStart() override;
    void OnApplicationQuit() override;

    // The Play button, once per level.
    void StartGame();
    // The player's stop after the last enemy or a chest, or the boss's death; no guard of its own.
    void WinGame();
    void AnalyticsLevelStart();
    void AnalyticsLevelComplete();
    // The player's death or the crowd's escape; once a level (from StartGame on).
    void AnalyticsLevelFail();

private:
    bool _failReported = false;  // this level's loss has been reported
    platform::Routine LevelStart();
    platform::Routine WinRoutine(platform::Ref<LevelManager> level);
    platform::Routine LevelTimeLimit(platform::Ref<LevelManager> level);
    static std::string LevelName(bool prefixed);

    platform::RoutineHandle levelTimer_;
    static inline KeptInstance<Gamemanager> instance_;
};

}  // namespace game

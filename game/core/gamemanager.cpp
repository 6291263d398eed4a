#include "game/core/gamemanager.h"

#include "game/core/audio_manager.h"
#include "game/core/game_events.h"
#include "game/core/level_manager.h"
#include "game/core/level_outcomes.h"
#include "platform/scene/world.h"
#include "platform/services/analytics.h"
#include "platform/services/log.h"

namespace game {

using platform::ProgressionStatus;

void Gamemanager::Describe(platform::FieldTable<Gamemanager>& t) {
    t.Field("objectPooler", &Gamemanager::objectPooler)
        .Field("saveController", &Gamemanager::saveController)
        .Field("windelay", &Gamemanager::windelay, platform::AtLeast(0))
        .Field("levelTimeLimit", &Gamemanager::levelTimeLimit, platform::Between(30, 3600))
        .Method("StartGame", &Gamemanager::StartGame)
        .Method("WinGame", &Gamemanager::WinGame);
}
BLASTLINE_COMPONENT(Gamemanager);

// The level is won: the win sound (the bonus level's own after a bonus level).
BLASTLINE_HEARS(LevelWon, Sound, [](const LevelWon&) {
    if (AudioManager* audio = AudioManager::Instance()) {
        const LevelManager* level = LevelManager::Instance();
        audio->Play(level && level->BONUS_LEVEL ? AudioManager::SOUND_WIN_BONUS : AudioManager::SOUND_WIN);
    }
});

void Gamemanager::OnCreate() {
    // A copy that loses the claim has to stop here, or it would make a second object pooler and
    // save controller.
    if (!instance_.Claim(*this)) return;
    Time().SetTargetFrameRate(TARGET_FRAME_RATE);
    // Both publish themselves as they are made; the save controller writes its defaults now.
    const platform::Vec3 at = Object().Position();
    // An unset template is logged and passed over, so the other one is still made.
    for (const auto& tmpl : {objectPooler, saveController}) {
        if (tmpl) {
            GetWorld().Instantiate(*tmpl, at, platform::QuatIdentity());
        } else {
            platform::Log::Error("Gamemanager: a service template (objectPooler or saveController) is not set");
        }
    }
}

void Gamemanager::OnStart() {
    // A losing copy was deactivated during OnCreate and does not get here, so analytics is
    // initialised once per run.
    if (auto* analytics = GetWorld().Service<platform::Analytics>()) analytics->Initialize();
}

void Gamemanager::OnApplicationQuit() {
    Tell(Quitting{});  // the coin total
    if (LevelManager* level = LevelManager::Instance()) level->SaveLevel();
}

// ---------------------------------------------------------------- level flow

void Gamemanager::StartGame() {
    _failReported = false;
    AnalyticsLevelStart();
    StartRoutine(LevelStart());
    StopRoutine(levelTimer_);
    if (LevelManager* level = LevelManager::Instance()) levelTimer_ = StartRoutine(LevelTimeLimit(level));
}

// A level that is still being played long past any level's length has been broken
// by its data (a crowd that never arrives, a player who never stops): it ends as a
// loss, with a line saying why, and the level starts again.
platform::Routine Gamemanager::LevelTimeLimit(platform::Ref<LevelManager> level) {
    co_await platform::WaitSeconds(levelTimeLimit);
    const LevelOutcomes* outcomes = GetWorld().Service<LevelOutcomes>();
    if (!level.Get() || (outcomes && outcomes->Ending())) co_return;  // another level, or this one ended
    platform::Log::Error("Gamemanager: " + LevelName(true) + " is still running " +
                         std::to_string(static_cast<int>(levelTimeLimit)) +
                         " s after Play, far past any level's length: it ends as a loss");
    RecordLevelOutcome(GetWorld(), LevelOutcomes::Outcome::Lost);
    AnalyticsLevelFail();
    Tell(LevelLost{GetWorld(), LevelLost::Cause::TimeRanOut});  // the fade starts the level again
}

platform::Routine Gamemanager::LevelStart() {
    co_await platform::WaitSeconds(LEVEL_START_DELAY);
    if (auto* analytics = GetWorld().Service<platform::Analytics>()) {
        analytics->Progression(ProgressionStatus::Start, LevelName(false));
    }
    Tell(LevelStarted{GetWorld()});  // the player, then the crowd, run
}

void Gamemanager::WinGame() {
    // The cannon freezes, the win sound, the player's dance, the reward, the win's haptics, the win view.
    Tell(LevelWon{GetWorld()});
    StartRoutine(WinRoutine(LevelManager::Instance()));
}

platform::Routine Gamemanager::WinRoutine(platform::Ref<LevelManager> level) {
    const bool hadLevel = level.Get() != nullptr;
    // Scaled time: the finish may be in slow motion, and the wait slows with it.
    co_await platform::WaitSeconds(windelay);
    // NEXT on the win panel may have gone on already: the wait must not end the level after it.
    if (hadLevel && !level.Get()) co_return;
    Tell(ScreenAsked{GameStatus::Win});
}

// ---------------------------------------------------------------- analytics

std::string Gamemanager::LevelName(bool prefixed) {
    const LevelManager* level = LevelManager::Instance();
    // Level 7 gives "Level_7" with the prefix and "7" without; no level manager gives number 0.
    const std::string number = std::to_string(level ? level->Level : 0);
    return prefixed ? "Level_" + number : number;
}

// The start of a level is reported as a start, and a loss as a fail: a
// "complete" for either would count levels that nobody finished. A level is lost
// once, however it was lost (the crowd may escape and the runner then hit a wall).
void Gamemanager::AnalyticsLevelStart() {
    if (auto* a = GetWorld().Service<platform::Analytics>()) a->Progression(ProgressionStatus::Start, LevelName(true));
}

void Gamemanager::AnalyticsLevelComplete() {
    if (auto* a = GetWorld().Service<platform::Analytics>()) {
        a->Progression(ProgressionStatus::Complete, LevelName(true));
    }
}

void Gamemanager::AnalyticsLevelFail() {
    if (_failReported) return;
    _failReported = true;
    if (auto* a = GetWorld().Service<platform::Analytics>()) a->Progression(ProgressionStatus::Fail, LevelName(true));
}

}  // namespace game

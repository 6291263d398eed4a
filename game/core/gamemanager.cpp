#include "game/core/gamemanager.h"

#include "game/characters/enemy_controller.h"
#include "game/characters/level_outcomes.h"
#include "game/characters/player_controller.h"
#include "game/core/audio_manager.h"
#include "game/core/level_manager.h"
#include "game/presentation/camera_controller.h"
#include "game/presentation/juice.h"
#include "game/presentation/ui_controller.h"
#include "game/presentation/ui_fade_controller.h"
#include "game/weapons/cannon.h"
#include "platform/audio/audio_source.h"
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

void Gamemanager::OnCreate() {
    if (!instance_.Claim(*this)) return;
    Time().SetTargetFrameRate(TARGET_FRAME_RATE);
    // Both publish themselves as they are made; the save controller writes its defaults now.
    const platform::Vec3 at = Object().Position();
    for (const auto& tmpl : {objectPooler, saveController}) {
        if (tmpl) {
            GetWorld().Instantiate(*tmpl, at, platform::QuatIdentity());
        } else {
            platform::Log::Error("Gamemanager: a service template (objectPooler or saveController) is not set");
        }
    }
}

void Gamemanager::OnStart() {
    if (auto* analytics = GetWorld().Service<platform::Analytics>()) analytics->Initialize();
}

void Gamemanager::OnApplicationQuit() {
    if (UiController* ui = UiController::Instance()) ui->SaveOnQuit();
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
    if (UiFadeController* fade = UiFadeController::Instance()) fade->Fade(true, true);
}

platform::Routine Gamemanager::LevelStart() {
    co_await platform::WaitSeconds(LEVEL_START_DELAY);
    if (auto* analytics = GetWorld().Service<platform::Analytics>()) {
        analytics->Progression(ProgressionStatus::Start, LevelName(false));
    }
    StartPlayer();
    if (platform::SceneObject* crowd = GetWorld().FindObjectByName("-----Enemys-----")) {
        // Copy first: starting an enemy may reorder or remove children.
        std::vector<platform::Ref<platform::SceneObject>> enemies(crowd->Children().begin(), crowd->Children().end());
        for (const auto& e : enemies) {
            if (platform::SceneObject* enemy = e.Get()) StartEnemy(*enemy);
        }
    }
}

void Gamemanager::WinGame() {
    FreezeCannon();
    if (AudioManager* audio = AudioManager::Instance()) {
        const LevelManager* level = LevelManager::Instance();
        audio->Play(level && level->BONUS_LEVEL ? AudioManager::SOUND_WIN_BONUS : AudioManager::SOUND_WIN);
    }
    CelebratePlayer();
    LevelManager* level = LevelManager::Instance();
    if (UiController* ui = UiController::Instance()) ui->LevelComplete(level ? level->CompletionReward() : 0);
    if (Juice* juice = Juice::Of(GetWorld())) juice->Win();
    if (CameraController* camera = CameraController::Instance()) camera->ChangeViewAngle(ViewAngle::Win, 1.0f);
    StartRoutine(WinRoutine(level));
}

platform::Routine Gamemanager::WinRoutine(platform::Ref<LevelManager> level) {
    const bool hadLevel = level.Get() != nullptr;
    // Scaled time: the finish may be in slow motion, and the wait slows with it.
    co_await platform::WaitSeconds(windelay);
    // NEXT on the win panel may have gone on already: the wait must not end the level after it.
    if (hadLevel && !level.Get()) co_return;
    if (UiController* ui = UiController::Instance()) ui->ChangeGamestatus(GameStatus::Win);
}

// ---------------------------------------------------------------- analytics

std::string Gamemanager::LevelName(bool prefixed) {
    const LevelManager* level = LevelManager::Instance();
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

// ---------------------------------------------------------------- the level's actors

void Gamemanager::StartPlayer() {
    PlayerController* player = PlayerController::Instance();
    if (!player) return;
    player->StartPlaying();
    if (platform::AudioSource* source = player->audioSource.Get()) source->Play();
}

void Gamemanager::StartEnemy(platform::SceneObject& enemy) {
    if (auto* controller = enemy.GetComponent<EnemyController>()) controller->StartPlaying();
}

// A won level's cannon fires no more.
void Gamemanager::FreezeCannon() {
    if (Cannon* cannon = Cannon::Instance()) cannon->ToggleCannon(true);
}

void Gamemanager::CelebratePlayer() {
    if (PlayerController* player = PlayerController::Instance()) player->WinGame();
}

}  // namespace game

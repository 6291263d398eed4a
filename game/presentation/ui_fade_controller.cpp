#include "game/presentation/ui_fade_controller.h"

#include "game/characters/end_zone.h"
#include "game/characters/player_controller.h"
#include "game/core/game_events.h"
#include "game/core/level_manager.h"
#include "game/core/save_controller.h"
#include "game/presentation/ui_controller.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/world.h"
#include "platform/services/log.h"
#include "platform/services/runtime.h"
#include "platform/tween/tweens.h"

namespace game {

namespace tween = platform::tween;

void UiFadeController::Describe(platform::FieldTable<UiFadeController>& t) {
    t.Field("fadeDuration", &UiFadeController::fadeDuration, platform::AtLeast(0)).Field("LoadSave", &UiFadeController::LoadSave);
}
BLASTLINE_COMPONENT(UiFadeController);

// The level lost: the fade starts it again (a lost bonus level goes on to the next), with the
// lose banner — at once when the level ran out of time, after a while otherwise.
BLASTLINE_HEARS(LevelLost, Fade, [](const LevelLost& e) {
    UiFadeController* fade = UiFadeController::Instance();
    UiController* ui = UiController::Instance();
    switch (e.cause) {
        case LevelLost::Cause::TimeRanOut:
            if (fade) fade->Fade(true, true);
            return;
        case LevelLost::Cause::CrowdEscaped:
            if (fade) fade->DelayFade(true, true, EndZone::RESTART_DELAY);
            if (ui) ui->ShowLoseBanner(UiController::LoseReason::CrowdEscaped, true);
            return;
        case LevelLost::Cause::PlayerFell:
        case LevelLost::Cause::PlayerStruck: {
            if (!fade) return;
            const LevelManager* level = LevelManager::Instance();
            const bool restart = !(level && level->BONUS_LEVEL);
            const bool struck = e.cause == LevelLost::Cause::PlayerStruck;
            fade->DelayFade(true, restart,
                            struck ? PlayerController::BOSS_DEATH_FADE_SECONDS : PlayerController::DEATH_FADE_SECONDS);
            if (ui) ui->ShowLoseBanner(UiController::LoseReason::PlayerHit, restart);
            return;
        }
    }
});

void UiFadeController::OnCreate() {
    instance_.Set(*this);
    _fadeImage = GetComponent<platform::UiImage>();
    if (!_fadeImage) platform::Log::Error("UiFadeController: " + Object().name + " has no UiImage to fade");
    // The one place that resets the time scale when a scene starts; the fixed step is left alone.
    Time().SetTimeScale(1);
    LoadSave = true;
}

void UiFadeController::OnEnable() { StartRoutine(Reveal()); }

void UiFadeController::OnStart() { StartRoutine(ResumeCheck()); }

platform::Routine UiFadeController::Reveal() {
    co_await platform::WaitSeconds(REVEAL_DELAY);
    Fade(false, false);
}

platform::Routine UiFadeController::ResumeCheck() {
    co_await platform::WaitSeconds(RESUME_CHECK_DELAY);
    LevelManager* level = LevelManager::Instance();
    const SaveController* save = SaveController::Instance();
    auto* scenes = GetWorld().Service<platform::SceneManager>();
    // A scene outside the build (a level being made, started with --scene) plays as
    // it is: there is no saved level to send it to.
    if (!LoadSave || !save || !scenes || scenes->ActiveBuildIndex() < 0) {
        if (level) level->MarkResumed();
        co_return;
    }
    const int saved = SavedLevel(*save, *scenes);
    // The change happens at the end of this frame, behind the still opaque image.
    if (saved != scenes->ActiveBuildIndex()) {
        scenes->LoadScene(saved);
    } else if (level) {
        level->MarkResumed();
    }
}

int UiFadeController::SavedLevel(const SaveController& save, const platform::SceneManager& scenes) {
    // A saved place past the build's end plays one of the scenes the build repeats; one
    // that names no scene at all (an older build, a damaged entry) must not strand the
    // player: it counts as the first level.
    const int index = scenes.BuildIndexAt(save.Level());
    return index < 0 ? 0 : index;
}

void UiFadeController::Fade(bool _down, bool res) {
    ToggleBlockPanel(true);
    tween::KillAll(GetWorld());
    platform::Runtime::CollectGarbage();
    platform::UiImage* image = _fadeImage.Get();
    if (!image) {
        if (_down) LevelChanger(res);
        return;
    }
    platform::Ref<UiFadeController> self(this);
    if (_down) {
        // Real time: the fade-out runs while the game is paused or in slow motion.
        tween::Fade(*image, 1.0f, fadeDuration).SetEase(platform::Ease::Linear).SetUpdate(true).OnComplete([self, res] {
            if (UiFadeController* f = self.Get()) f->LevelChanger(res);
        });
    } else {
        tween::Fade(*image, 0.0f, fadeDuration).OnComplete([self] {
            if (UiFadeController* f = self.Get()) f->ToggleBlockPanel(false);
        });
    }
}

void UiFadeController::DelayFade(bool _down, bool res, float delay) { StartRoutine(Delayed(_down, res, delay)); }

platform::Routine UiFadeController::Delayed(bool down, bool res, float delay) {
    co_await platform::WaitSeconds(delay);
    Fade(down, res);
}

void UiFadeController::LevelChanger(bool restart) {
    tween::KillAll(GetWorld());
    auto* scenes = GetWorld().Service<platform::SceneManager>();
    if (!scenes) return;
    const int i = scenes->ActiveBuildIndex();
    SaveController* save = SaveController::Instance();
    if (i < 0) {
        // A scene outside the build (started with --scene): a restart plays it again;
        // a win goes on with the player's saved level and stores nothing.
        if (restart) {
            scenes->ReloadAsync();
        } else {
            scenes->LoadSceneAsync(save ? SavedLevel(*save, *scenes) : 0);
        }
        return;
    }
    int target = i;
    if (!restart) {
        // The next place in the campaign: past the build's last scene the build's repeat
        // goes on, the level number still counting; a build without one starts over.
        int next = PlayedPosition(save, *scenes) + 1;
        if (scenes->BuildIndexAt(next) < 0) next = 0;
        if (save) save->SetLevel(next);
        target = scenes->BuildIndexAt(next);
    }
    scenes->LoadSceneAsync(target);
}

void UiFadeController::JustFade(int id, float speed) {
    platform::UiImage* image = _fadeImage.Get();
    if (!image) return;
    image->SetRaycastTarget(true);
    platform::Ref<platform::UiImage> img(image);
    tween::Fade(*image, static_cast<float>(id), speed).SetEase(platform::Ease::Linear).SetUpdate(true).OnComplete([img] {
        if (platform::UiImage* i = img.Get()) i->SetRaycastTarget(false);
    });
}

void UiFadeController::ToggleBlockPanel(bool on) {
    if (UiController* ui = UiController::Instance()) ui->ToggleBlockPanel(on);
}

}  // namespace game

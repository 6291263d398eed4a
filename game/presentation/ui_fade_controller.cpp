#include "game/presentation/ui_fade_controller.h"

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
    t.Field("fadeDuration", &UiFadeController::fadeDuration).Field("LoadSave", &UiFadeController::LoadSave);
}
BLASTLINE_COMPONENT(UiFadeController);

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
    if (!LoadSave) co_return;
    const SaveController* save = SaveController::Instance();
    auto* scenes = GetWorld().Service<platform::SceneManager>();
    if (!save || !scenes) co_return;
    int saved = save->Level();
    // A saved index that names no scene of the build (an older build, a damaged
    // entry) must not strand the player: it counts as the first level.
    if (saved < 0 || saved >= scenes->SceneCountInBuild()) saved = 0;
    // The change happens at the end of this frame, behind the still opaque image.
    if (saved != scenes->ActiveBuildIndex()) scenes->LoadScene(saved);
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
    // A scene started outside the build (by path) continues with the first level.
    const int i = std::max(scenes->ActiveBuildIndex(), 0);
    int target = i;
    if (!restart) {
        target = i + 1 < scenes->SceneCountInBuild() ? i + 1 : 0;
        if (SaveController* save = SaveController::Instance()) save->SetLevel(target);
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

#pragma once
// UiFadeController: the full-screen image in front of the interface. Half a
// second into a level scene it fades the image out (revealing the scene); when
// the level is over it fades it in again and then changes the level: the same
// scene again, or the next one of the build, wrapping to the first after the
// last. It stores the level to resume before it loads the next scene, and
// 0.025 s into every scene it jumps to the saved level when that is not the
// scene that was loaded, which is how a cold launch (always build index 0)
// resumes where the player left off. A scene outside the build (started with
// --scene) is never jumped away from: its restart plays it again, and its win
// goes on with the saved level without storing one. It also resets the time
// scale to 1 when a scene starts.

#include "game/core/instance_slot.h"
#include "platform/scene/fields.h"
#include "platform/ui/ui_graphic.h"

namespace platform {
class SceneManager;
}

namespace game {

class SaveController;

class UiFadeController : public platform::Component {
public:
    // --- Scene values
    float fadeDuration = 0.5f;  // seconds of a fade-out and of a reveal
    bool LoadSave = true;       // resume the saved level at start-up; set true at creation whatever the scene says

    static constexpr float RESUME_CHECK_DELAY = 0.025f;  // seconds of scaled time
    static constexpr float REVEAL_DELAY = 0.5f;          // seconds of scaled time

    static UiFadeController* Instance() { return instance_.Get(); }
    static void Describe(platform::FieldTable<UiFadeController>& t);

    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;

    // _down: cover the screen, then change the level (res: the same scene; else the next).
    // Not _down: reveal the scene.
    void Fade(bool _down, bool res);
    // Fade after `delay` seconds of scaled time; every call starts its own wait.
    void DelayFade(bool _down, bool res, float delay);
    void LevelChanger(bool restart);
    // The saved level to resume, as a build index of this build (0 when it names none).
    static int SavedLevel(const SaveController& save, const platform::SceneManager& scenes);
    // Fades the image to alpha `id` (0 or 1) over `speed` real seconds; it catches input meanwhile.
    void JustFade(int id, float speed);

    platform::UiImage* FadeImage() const { return _fadeImage.Get(); }

private:
    platform::Routine Reveal();
    platform::Routine ResumeCheck();
    platform::Routine Delayed(bool down, bool res, float delay);
    void ToggleBlockPanel(bool on);

    static inline SceneInstance<UiFadeController> instance_;
    platform::Ref<platform::UiImage> _fadeImage;
};

}  // namespace game

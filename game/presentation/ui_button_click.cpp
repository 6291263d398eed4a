/*
 * Answers a click on the button with a haptic tick and a shrink, and locks the button meanwhile.
 * OnCreate hooks Click to the button on the same object; without one it logs an error and nothing
 * is hooked.
 */
#include "game/presentation/ui_button_click.h"

#include "game/core/vibration_manager.h"
#include "platform/services/log.h"
#include "platform/tween/tweens.h"

namespace game {

namespace tween = platform::tween;

void UiButtonClick::Describe(platform::FieldTable<UiButtonClick>& t) {
    t.Field("halfScaleAnim", &UiButtonClick::halfScaleAnim);
}
BLASTLINE_COMPONENT(UiButtonClick);

void UiButtonClick::OnCreate() {
    _myTransform = &Object();
    _btn = GetComponent<platform::UiButton>();
    if (!_btn) {
        platform::Log::Error("UiButtonClick: " + Object().name + " has no UiButton");
        return;
    }
    _btn->AddListener(*this, [this] { Click(); });
}

void UiButtonClick::Click() {
    platform::UiButton* btn = _btn.Get();
    if (!btn) return;
    btn->SetInteractable(false);
    // Both shrinks are measured from this scale: from 1.0, halfScaleAnim ends at 0.875, the other
    // branch dips to 0.8 and returns.
    _defScale = Object().LocalScale().y;
    if (VibrationManager* vibration = VibrationManager::Instance()) vibration->DoVibrate(VibrationManager::HAPTIC_BUTTON);
    if (halfScaleAnim) {
        tween::Scale(Object(), _defScale - 0.125f, 0.1f).SetUpdate(true);
        return;
    }
    // The callback holds a Ref, since the button may be gone when the tween ends.
    platform::Ref<platform::UiButton> ref(btn);
    tween::Scale(Object(), _defScale - 0.2f, 0.1f)
        .SetLoops(2, platform::LoopType::Yoyo)
        .SetUpdate(true)
        .OnComplete([ref] {
            if (platform::UiButton* b = ref.Get()) b->SetInteractable(true);
        });
}

}  // namespace game

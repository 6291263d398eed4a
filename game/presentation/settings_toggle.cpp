#include "game/presentation/settings_toggle.h"

#include "game/core/save_controller.h"
#include "game/core/vibration_manager.h"
#include "platform/audio/audio.h"
#include "platform/services/log.h"

namespace game {

void SettingsToggle::Describe(platform::FieldTable<SettingsToggle>& t) {
    t.Field("setting", &SettingsToggle::setting)
        .Field("label", &SettingsToggle::label)
        .Field("onText", &SettingsToggle::onText)
        .Field("offText", &SettingsToggle::offText)
        .Method("Toggle", &SettingsToggle::Toggle);
}
BLASTLINE_COMPONENT(SettingsToggle);

void SettingsToggle::OnCreate() {
    _button = GetComponent<platform::UiButton>();
    if (!_button) {
        platform::Log::Error("SettingsToggle: " + Object().name + " has no UiButton");
        return;
    }
    _button->AddListener(*this, [this] { Toggle(); });
}

// The save controller exists from the first frame on, so the label is filled then.
void SettingsToggle::OnStart() {
    ShowState();
}

bool SettingsToggle::IsOn() const {
    const SaveController* save = SaveController::Instance();
    if (!save) return true;  // nothing stored: both switches read on
    return setting == SettingKind::Sound ? !save->SoundEnable() : !save->VibrateEnable();
}

void SettingsToggle::Toggle() {
    SaveController* save = SaveController::Instance();
    if (!save) return;
    const bool off = IsOn();  // the stored value is true exactly when the switch goes off
    if (setting == SettingKind::Sound) {
        save->SetSoundEnable(off);
        platform::Listener::SetGain(GetWorld(), off ? 0.0f : 1.0f);
    } else {
        save->SetVibrateEnable(off);
        if (VibrationManager* vibration = VibrationManager::Instance()) vibration->VibrateEnable = !off;
    }
    ShowState();
}

void SettingsToggle::ShowState() {
    if (platform::UiText* text = label.Get()) text->SetText(IsOn() ? onText : offText);
}

}  // namespace game

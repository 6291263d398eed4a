#pragma once
// SettingsToggle: one of the start menu's two switches, sound or vibration. A tap
// flips the stored switch and applies it at once; the label always shows the
// switch's state ("SOUND ON" / "SOUND OFF", "VIBRATION ON" / "VIBRATION OFF").
//
// Both switches are stored with an inverted sense (SaveController): a stored true
// for SoundEnable MUTES the game, a stored true for VibrateEnable turns haptics
// OFF, and no entry means on. Sound is applied as the listener volume (0 or 1,
// as the AudioManager does when it starts); vibration as the VibrationManager's
// VibrateEnable.
//
// Sits on a button's object (it adds its own click listener); `label` names the
// text that shows the state.

#include <string>

#include "platform/scene/fields.h"
#include "platform/scene/handle.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_graphic.h"

namespace game {

enum class SettingKind { Sound = 0, Vibration = 1 };

}  // namespace game

template <>
struct platform::EnumNames<game::SettingKind> {
    static constexpr std::array<const char*, 2> names{"Sound", "Vibration"};
};

namespace game {

class SettingsToggle : public platform::Component {
public:
    // --- Scene values
    SettingKind setting = SettingKind::Sound;
    platform::Ref<platform::UiText> label;
    std::string onText = "SOUND ON";
    std::string offText = "SOUND OFF";

    static void Describe(platform::FieldTable<SettingsToggle>& t);

    void OnCreate() override;
    void OnStart() override;

    // Flips the stored switch, applies it and shows it.
    void Toggle();
    // The switch as the player sees it: true when sound (or haptics) is on.
    bool IsOn() const;
    // Writes the state into the label.
    void ShowState();

private:
    platform::Ref<platform::UiButton> _button;
};

}  // namespace game

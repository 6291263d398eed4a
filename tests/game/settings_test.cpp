// The start menu's sound and vibration switches: a tap stores the inverted switch,
// applies it at once and shows it; a second tap restores all three.

#include <ostream>
#include <gtest/gtest.h>

#include <functional>

#include "game/core/save_controller.h"
#include "game/core/vibration_manager.h"
#include "game/presentation/settings_toggle.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "tests/game/core_run.h"

namespace game_test {
namespace {

struct SwitchCase {
    const char* button;
    const char* onLabel;
    const char* offLabel;
    std::function<bool()> stored;           // the save entry (true: switched off)
    std::function<bool(GameRun&)> applied;  // what the game does now (true: on)
};
[[maybe_unused]] static void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.button; }

class SettingsSwitch : public ::testing::TestWithParam<SwitchCase> {};

void TapObject(GameRun& run, platform::SceneObject& obj) {
    auto* rect = obj.GetComponent<platform::UiRect>();
    ASSERT_TRUE(rect && rect->IsLaidOut());
    run.Engine().Get<platform::Input>()->InjectTap(rect->ScreenRect().Center());
    run.Frames(3);
}

TEST_P(SettingsSwitch, TapStoresTheInvertedSwitchAppliesItAtOnceAndShowsIt) {
    const SwitchCase& c = GetParam();
    GameRun run(AtScene("scenes/level_01.json", RealAssets()));
    ASSERT_TRUE(run.Started());
    run.RealSeconds(1.0);  // past the fade-in, the menu takes presses
    platform::SceneObject* button = run.Named(c.button);
    ASSERT_NE(button, nullptr);
    auto* label = button->Child(0)->GetComponent<platform::UiText>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text(), c.onLabel);
    EXPECT_FALSE(c.stored());
    EXPECT_TRUE(c.applied(run));

    TapObject(run, *button);
    EXPECT_TRUE(c.stored());
    EXPECT_FALSE(c.applied(run));
    EXPECT_EQ(label->Text(), c.offLabel);

    run.RealSeconds(0.5);  // the button's press animation unlocks it again
    TapObject(run, *button);
    EXPECT_FALSE(c.stored());
    EXPECT_TRUE(c.applied(run));
    EXPECT_EQ(label->Text(), c.onLabel);
}

INSTANTIATE_TEST_SUITE_P(
    Menu, SettingsSwitch,
    ::testing::Values(SwitchCase{"Sound", "SOUND ON", "SOUND OFF",
                                 [] { return game::SaveController::Instance()->SoundEnable(); },
                                 [](GameRun& run) { return platform::Listener::Gain(run.World()) == 1.0f; }},
                      SwitchCase{"Vibration", "VIBRATION ON", "VIBRATION OFF",
                                 [] { return game::SaveController::Instance()->VibrateEnable(); },
                                 [](GameRun&) { return game::VibrationManager::Instance()->VibrateEnable; }}),
    [](const auto& info) { return std::string(info.param.button); });

// A stored switch is shown as it is when the menu comes up in the next run.
TEST(SettingsMenu, StoredSwitchIsShownInTheNextRun) {
    TempDir data;
    RunOptions o = AtScene("scenes/level_01.json", RealAssets());
    o.dataDir = data.Path().string();
    {
        GameRun run(o);
        run.RealSeconds(1.0);
        game::SaveController::Instance()->SetSoundEnable(true);
    }
    GameRun run(o);
    run.RealSeconds(1.0);
    EXPECT_EQ(run.Named("Sound")->Child(0)->GetComponent<platform::UiText>()->Text(), "SOUND OFF");
    EXPECT_EQ(platform::Listener::Gain(run.World()), 0.0f);
    EXPECT_EQ(run.Named("Vibration")->Child(0)->GetComponent<platform::UiText>()->Text(), "VIBRATION ON");
}

}  // namespace
}  // namespace game_test

/*
 * Runs the game scene through GameRun and checks what the UI does to game time, audio gain, saved
 * coins and haptics. A test builds a Level first, then calls UiController's handlers directly or
 * injects taps through Input, and steps frames or real seconds before it reads the result. The two
 * clocks matter: RealSeconds moves on even at time scale 0, so prompts and pulses can be timed
 * while the game is slowed or frozen.
 */
#include <ostream>
#include <gtest/gtest.h>

#include "game/core/game_report.h"
#include "game/core/save_controller.h"
#include "game/presentation/ui_controller.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/services/analytics.h"
#include "platform/services/save_store.h"
#include "platform/tween/tweens.h"
#include "platform/ui/ui.h"
#include "tests/game/core_run.h"

using namespace game;
using game_test::AtLevel;
using game_test::GameRun;
using game_test::RunOptions;
using game_test::TempDir;

namespace {

// Call this only after a Level has been built. The lookup is repeated on each call, so a test that
// builds several levels in turn carries no reference over from one to the next.
UiController& Ui() { return *UiController::Instance(); }

// A level revealed and ready for input.
struct Level : GameRun {
    explicit Level(int index = 0) : GameRun(AtLevel(index)) { Frames(60); }
    explicit Level(RunOptions o) : GameRun(o) { Frames(60); }
    platform::Tweens& Tweens() { return *World().Service<platform::Tweens>(); }
    float Gain() { return platform::Listener::Gain(World()); }
    // The tap lands on a screen point, the centre of the object's UiRect or of the screen if it
    // has none, so the button's own lock decides whether it counts as a click. Callers run some
    // frames afterwards to let the tap take effect before they check it.
    void Tap(platform::SceneObject* o) {
        platform::Vec2 at = World().Service<platform::Ui>()->ScreenSize() * 0.5f;
        if (auto* rect = o->GetComponent<platform::UiRect>()) at = rect->ScreenRect().Center();
        World().Service<platform::Input>()->InjectTap(at);
    }
};

}  // namespace

TEST(UiController, TheMenuShowsTheLevelTitleAndTheSavedCoins) {
    {
        // The inner braces end this run before the bonus level is built, so the two never exist
        // together. The title counts from one: index 3 reads as level 4.
        Level level(3);  // Level 4
        EXPECT_EQ(Ui().levelTitle->Text(), "LEVEL 4");
        EXPECT_EQ(Ui().coinText->Text(), "0");
        // Three coins in a row: the total rises by three and is stored after each.
        for (int i = 1; i <= 3; ++i) {
            Ui().ChangeCoin(1);
            EXPECT_EQ(SaveController::Instance()->Coin(), i);
        }
        EXPECT_EQ(Ui().coinText->Text(), "3");
    }
    Level bonus(game_test::BONUS);
    // The bonus title has no number, and its trailing space is part of the compared text.
    EXPECT_EQ(Ui().levelTitle->Text(), "BONUS LEVEL ");
}

TEST(UiController, ATutorialPromptSlowsTheGameUntilFourRealSecondsAfterItHasGrown) {
    Level level;
    Ui().TutorialPopup("Hold to aim", 4);
    EXPECT_TRUE(Ui().tutorial);
    EXPECT_FALSE(Ui().pauseButton->ActiveSelf());
    EXPECT_FLOAT_EQ(level.Time().TimeScale(), 0.1f);
    // The fixed step shrinks with the time scale, 0.02 * 0.1 = 0.002, which keeps physics at 50
    // steps per real second instead of 5.
    EXPECT_FLOAT_EQ(level.Time().FixedDeltaTime(), 0.002f);
    platform::SceneObject* prompt = &Ui().tutorialPopup->Object();
    level.RealSeconds(0.1);
    EXPECT_FLOAT_EQ(prompt->LocalScale().y, 1.0f);
    EXPECT_EQ(Ui().tutorialPopup->Text(), "Hold to aim");
    // The four seconds count from the end of the growth at about 0.1 s, so the prompt ends near
    // 4.1 s. This check falls at 4.05 s, still slowed, and the next at 4.15 s, just past the end.
    level.RealSeconds(3.95);
    EXPECT_FLOAT_EQ(level.Time().TimeScale(), 0.1f);
    level.RealSeconds(0.1);
    EXPECT_FALSE(Ui().tutorial);
    EXPECT_TRUE(Ui().pauseButton->ActiveSelf()) << "a prompt that times out gives Pause back";
    EXPECT_FLOAT_EQ(level.Time().TimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(level.Time().FixedDeltaTime(), 0.02f);
    level.RealSeconds(0.2);
    EXPECT_FLOAT_EQ(prompt->LocalScale().y, 0.0f);
}

// However the prompt closes, Pause comes back only if the level still wants it:
// a death or a win under the prompt has taken it away for good.
TEST(UiController, APromptClosingAfterTheEndOfTheLevelLeavesPauseHidden) {
    for (bool touched : {false, true}) {
        Level level;
        Ui().TutorialPopup("Hold to aim", 4);
        level.RealSeconds(1);
        Ui().TogglePauseButton(false);  // the player's death or win
        if (touched) Ui().CloseTutorial();
        // This reaches 5 s in total, beyond the prompt's own end, so the untouched case has closed
        // by timeout as well.
        level.RealSeconds(4);
        EXPECT_FALSE(Ui().pauseButton->ActiveSelf()) << (touched ? "touched" : "timed out");
    }
}

TEST(UiController, TouchingTheScreenClosesTheTutorialPromptAndNothingHappensLater) {
    Level level;
    Ui().TutorialPopup("Hold to aim", 4);
    level.RealSeconds(1);
    Ui().CloseTutorial();
    EXPECT_FALSE(Ui().tutorial);
    EXPECT_TRUE(Ui().pauseButton->ActiveSelf());
    EXPECT_FLOAT_EQ(level.Time().TimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(level.Time().FixedDeltaTime(), 0.02f);
    // The value 0.4 differs from both the prompt's 0.1 and the normal 1, so a late write by the
    // closed prompt's timer would show. The five seconds outlast the roughly three that timer had
    // left.
    level.Time().SetTimeScale(0.4f);  // another writer, such as the slow finish
    level.RealSeconds(5);
    EXPECT_FLOAT_EQ(level.Time().TimeScale(), 0.4f);
    EXPECT_FLOAT_EQ(Ui().tutorialPopup->Object().LocalScale().y, 0.0f);
}

struct PauseCase {
    int level;
    bool restartPulses;
};
// GoogleTest finds this by argument-dependent lookup and uses it to name the case in its output
// instead of dumping raw bytes.
[[maybe_unused]] static void PrintTo(const PauseCase& c, std::ostream* os) { *os << "level " << c.level; }

class UiPause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(UiPause, PauseFreezesTheGameAndTheRestartButtonPulsesOnlyWhereARestartIsAllowed) {
    Level level(GetParam().level);
    Ui().OnPauseBtnClick();
    EXPECT_EQ(level.Time().TimeScale(), 0.0f);
    EXPECT_EQ(level.Gain(), 0.0f);
    EXPECT_TRUE(level.Named("Pause"));
    platform::UiButton& restart = *Ui().restartButton;
    EXPECT_EQ(restart.IsInteractable(), GetParam().restartPulses);
    // Counting by id also catches a second pulse stacked on the first, which the scale alone would
    // not reveal.
    EXPECT_EQ(level.Tweens().CountWithId(UiController::RESTART_PULSE_ID), GetParam().restartPulses ? 1 : 0);
    const double scaledBefore = level.Time().TimeSeconds();
    level.RealSeconds(0.5);
    // Exact equality is right here: at time scale 0 each frame adds nothing to the scaled clock.
    EXPECT_EQ(level.Time().TimeSeconds(), scaledBefore);
    const float scale = restart.Object().LocalScale().x;
    if (GetParam().restartPulses) {
        EXPECT_GT(scale, 1.02f);  // the pulse runs while the game stands still
    } else {
        EXPECT_FLOAT_EQ(scale, 1.0f);
    }
    Ui().OnResumeBtnClick();
    EXPECT_EQ(level.Time().TimeScale(), 1.0f);
    EXPECT_EQ(level.Gain(), 1.0f);
    EXPECT_FALSE(level.Named("Pause"));
}

INSTANTIATE_TEST_SUITE_P(BonusAndNormal, UiPause,
                         ::testing::Values(PauseCase{game_test::BONUS, false}, PauseCase{0, true}));

// Sent to the background (the page hidden, the window unfocused) where the player
// could have paused, the level pauses and the pause panel waits for Resume when the
// game comes back; elsewhere nothing of the game changes.
struct AwayCase {
    const char* where;
    // Brings a freshly revealed level into the state under test. The lambdas below capture
    // nothing, so they convert to a plain function pointer.
    void (*set)(Level&);
    bool pauses;
};
[[maybe_unused]] static void PrintTo(const AwayCase& c, std::ostream* os) { *os << c.where; }

class UiAway : public ::testing::TestWithParam<AwayCase> {};

TEST_P(UiAway, GoingAwayMidLevelPausesAndTheGameWaitsForResume) {
    Level level;
    GetParam().set(level);
    // Read after the setup because the expected value depends on it: 0.1 under a prompt, 1
    // otherwise. The single real second that follows is too short for the four-second prompt to
    // time out and change it.
    const float timeScale = level.Time().TimeScale();
    level.Engine().SetApplicationPaused(true);
    level.RealSeconds(0.5);
    level.Engine().SetApplicationPaused(false);
    level.RealSeconds(0.5);
    const platform::SceneObject* panel = Ui().pausePanel.Get();
    if (!GetParam().pauses) {
        EXPECT_FALSE(panel->ActiveSelf());
        EXPECT_EQ(level.Time().TimeScale(), timeScale);
        return;
    }
    EXPECT_TRUE(panel->ActiveSelf()) << "back in the middle of the level: the pause panel";
    EXPECT_EQ(level.Time().TimeScale(), 0.0f);
    EXPECT_EQ(level.Gain(), 0.0f);
    level.Engine().SetApplicationPaused(true);  // away again with the panel up: it stays as it is
    level.Engine().SetApplicationPaused(false);
    level.Tap(level.Named("Resume"));
    level.Frames(3);
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_EQ(level.Time().TimeScale(), 1.0f);
    EXPECT_EQ(level.Gain(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    WhereTheGameIs, UiAway,
    ::testing::Values(AwayCase{"in the menu", [](Level&) {}, false},
                      AwayCase{"playing", [](Level& l) { Ui().OnPlayBtnClick(); l.Frames(30); }, true},
                      AwayCase{"under a tutorial prompt",
                               [](Level& l) {
                                   Ui().OnPlayBtnClick();
                                   l.Frames(30);
                                   // The prompt hides the Pause button, so the player could not
                                   // have paused here and going away must not pause either.
                                   Ui().TutorialPopup("Hold to aim", 4);
                               },
                               false},
                      AwayCase{"after the level ended",
                               [](Level& l) {
                                   Ui().OnPlayBtnClick();
                                   l.Frames(30);
                                   Ui().TogglePauseButton(false);
                               },
                               false}));

TEST(UiButtonClick, APressLocksItsButtonAndTicksTheButtonHaptic) {
    Level level;
    platform::SceneObject* play = level.Named("Play");
    level.Tap(play);
    level.Frames(3);
    level.Tap(play);  // within the press animation: ignored
    // Thirty frames are half a second, so the next tap comes after the press animation and only
    // the lasting lock can reject it.
    level.Frames(30);
    level.Tap(play);  // a half-scale button stays locked
    level.Frames(3);
    EXPECT_EQ(play->GetComponent<platform::UiButton>()->ClickCount(), 1);
    EXPECT_EQ(level.World().Service<platform::Analytics>()->Events().size(), 2u);  // one StartGame
    EXPECT_FLOAT_EQ(play->LocalScale().y, 0.875f);

    // A springing button is pressable again once its 0.2 s animation is over.
    platform::SceneObject* pause = level.Named("PauseButton");
    level.Tap(pause);
    level.Frames(3);
    level.Tap(pause);  // the pause panel is up, the game stands still; the lock holds
    // Twenty frames are about 0.33 s, longer than the 0.2 s animation. The game is paused, so the
    // button can only spring back and unlock if its animation ignores the time scale.
    level.Frames(20);
    auto& pauseButton = *pause->GetComponent<platform::UiButton>();
    EXPECT_EQ(pauseButton.ClickCount(), 1);
    EXPECT_TRUE(pauseButton.IsInteractable());
    EXPECT_FLOAT_EQ(pause->LocalScale().y, 1.0f);
    // Five taps were made and two accepted, one on each button, so ignored taps leave no haptic.
    EXPECT_EQ(level.World().Service<GameReport>()->Haptics(), (std::vector<int>{5, 5}));
}

TEST(SavedSwitches, AStoredTrueMutesTheGameAndTurnsHapticsOff) {
    // Declared before the Level so that it is destroyed after it, and the directory outlives the
    // run that uses it. The inner block likewise ends the store before the level opens the same
    // data.
    TempDir data;
    {
        platform::SaveStore store(data.Path());
        store.SetBool(SaveController::Key(SaveController::SoundTag), true);
        store.SetBool(SaveController::Key(SaveController::VibrateTag), true);
    }
    RunOptions o;
    o.dataDir = data.Path().string();
    Level level(o);
    EXPECT_EQ(level.Gain(), 0.0f);
    platform::SceneObject* play = level.Named("Play");
    level.Tap(play);
    level.Frames(2);
    // The click is counted, so the empty haptics list below comes from the switch and not from a
    // tap that missed.
    EXPECT_EQ(play->GetComponent<platform::UiButton>()->ClickCount(), 1);
    EXPECT_TRUE(level.World().Service<GameReport>()->Haptics().empty());
    // Pause and resume set full volume whatever the switch says.
    Ui().OnPauseBtnClick();
    Ui().OnResumeBtnClick();
    EXPECT_EQ(level.Gain(), 1.0f);
}

TEST(SavedSwitches, AFreshDeviceHasSoundAndHaptics) {
    // No switch is written here, so full gain and the single haptic come from the defaults, the
    // counterpart of the stored case above.
    Level level;
    EXPECT_EQ(level.Gain(), 1.0f);
    level.Tap(level.Named("Play"));
    level.Frames(2);
    EXPECT_EQ(level.World().Service<GameReport>()->Haptics(), (std::vector<int>{5}));
}

#include <ostream>
#include <gtest/gtest.h>

#include "game/core/save_controller.h"
#include "game/presentation/ui_controller.h"
#include "game/presentation/ui_fade_controller.h"
#include "platform/services/save_store.h"
#include "tests/game/core_run.h"

using namespace game;
using game_test::GameRun;
using game_test::RunOptions;
using game_test::TempDir;

namespace {

void StoreLevel(const TempDir& data, int level) {
    platform::SaveStore store(data.Path());
    store.SetInt(SaveController::Key(SaveController::LevelTag), level);
}

RunOptions WithData(const TempDir& data, int level = -1) {
    RunOptions o;
    o.dataDir = data.Path().string();
    o.level = level;
    return o;
}

float FadeAlpha() { return UiFadeController::Instance()->FadeImage()->Alpha(); }

}  // namespace

struct ResumeCase {
    int saved;
    int played;  // the build index played after the check
};
[[maybe_unused]] static void PrintTo(const ResumeCase& c, std::ostream* os) { *os << "saved " << c.saved; }

class FadeResume : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(FadeResume, AColdLaunchMovesToTheSavedLevelBehindTheCoveredScreen) {
    TempDir data;
    StoreLevel(data, GetParam().saved);
    GameRun run(WithData(data));
    // The check waits 0.025 s from the scene's first frame (t = 0.017 s): it runs in frame 3.
    run.Frames(2);
    EXPECT_EQ(run.BuildIndex(), 0);
    EXPECT_FLOAT_EQ(FadeAlpha(), 1.0f);
    run.Frames(1);  // the change happens at the end of that frame
    EXPECT_EQ(run.BuildIndex(), GetParam().played);
    const bool moved = GetParam().played != 0;
    const int loads = run.Engine().Scenes().ScenesLoaded();
    EXPECT_EQ(loads, moved ? 2 : 1);
    // The played scene's own check finds nothing to do; it is revealed 0.5 s after it began.
    const int began = moved ? 3 : 0;
    run.Frames(began + 29 - 3);
    EXPECT_EQ(run.Engine().Scenes().ScenesLoaded(), loads);
    EXPECT_FLOAT_EQ(FadeAlpha(), 1.0f);
    EXPECT_FALSE(run.Named("Block"));
    run.Frames(2);
    EXPECT_LT(FadeAlpha(), 1.0f);
    EXPECT_TRUE(run.Named("Block"));  // input is held while the reveal runs
    run.Frames(24);
    EXPECT_FLOAT_EQ(FadeAlpha(), 0.0f);
    EXPECT_FALSE(run.Named("Block"));
}

// A saved index outside the build (an older build, a damaged entry) counts as the first level.
INSTANTIATE_TEST_SUITE_P(SavedLevels, FadeResume,
                         ::testing::Values(ResumeCase{4, 4}, ResumeCase{0, 0}, ResumeCase{99, 0},
                                           ResumeCase{-7, 0}));

TEST(Fade, StartingAtALevelStoresItSoTheResumeCheckStaysThere) {
    TempDir data;
    StoreLevel(data, 1);
    GameRun run(WithData(data, 3));
    run.Frames(10);
    EXPECT_EQ(run.BuildIndex(), 3);
    EXPECT_EQ(SaveController::Instance()->Level(), 3);
}

TEST(Fade, RestartInAPausedGameFadesOnRealTimeAndStartsTheSameSceneAtFullSpeed) {
    TempDir data;
    GameRun run(WithData(data, 2));
    run.Frames(60);  // revealed
    UiController::Instance()->OnPauseBtnClick();
    ASSERT_EQ(run.Time().TimeScale(), 0.0f);
    platform::SceneObject* before = run.Named("Scene 2");
    UiController::Instance()->OnRestartBtnClick();
    run.Frames(12);  // 0.2 s of a 0.4 s fade-out, with the game standing still
    EXPECT_NEAR(FadeAlpha(), 0.5f, 0.05f);
    EXPECT_EQ(run.Time().TimeScale(), 0.0f);
    run.Frames(13);
    run.FinishLoad();
    EXPECT_EQ(run.BuildIndex(), 2);
    EXPECT_NE(run.Named("Scene 2"), before);  // a fresh copy of the scene
    EXPECT_EQ(run.Time().TimeScale(), 1.0f);
    EXPECT_EQ(SaveController::Instance()->Level(), 2);  // a restart does not write the level
}

TEST(Fade, DelayedFadesWaitScaledTimeAndTheLastSceneIsFollowedByTheFirst) {
    TempDir data;
    GameRun run(WithData(data, game_test::BONUS));
    run.Frames(60);
    run.Time().SetTimeScale(0.5f);
    UiFadeController::Instance()->DelayFade(true, false, 0.5f);
    run.Frames(59);  // 0.49 s of scaled time
    EXPECT_FALSE(run.Named("Block"));
    run.Frames(2);
    EXPECT_TRUE(run.Named("Block"));
    run.Frames(30);
    run.FinishLoad();
    EXPECT_EQ(run.BuildIndex(), 0);
    EXPECT_EQ(SaveController::Instance()->Level(), 0);
}

// What the player has earned survives whatever the run does: entering a level,
// a quit at any moment of a launch or of a scene change.

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "game/core/gamemanager.h"
#include "game/core/level_manager.h"
#include "game/core/save_controller.h"
#include "game/presentation/ui_controller.h"
#include "game/presentation/ui_fade_controller.h"
#include "platform/services/analytics.h"
#include "platform/services/log.h"
#include "platform/services/save_store.h"
#include "tests/game/core_run.h"

namespace game_test {
namespace {

using game::SaveController;

// The two saved values these tests protect, in the order the brace initialisers rely on: coins
// first, then level.
struct Stored {
    int coins;
    int level;
};

// Leaves a save as an earlier session would, under the game's own keys. The store is local, so it
// is gone before the game opens the folder.
void Seed(const std::filesystem::path& data, Stored s) {
    platform::SaveStore store(data);
    store.SetInt(SaveController::Key(SaveController::CoinTag), s.coins);
    store.SetInt(SaveController::Key(SaveController::LevelTag), s.level);
}

// Opens its own store on the folder, so it reports what has been written out and not what a
// running game still holds in memory.
Stored Read(const std::filesystem::path& data) {
    platform::SaveStore store(data);
    return {store.GetInt(SaveController::Key(SaveController::CoinTag)),
            store.GetInt(SaveController::Key(SaveController::LevelTag))};
}

// A launch of the shipped game (build index 0, then the resume check) on `data`.
RunOptions Launch(const TempDir& data) {
    RunOptions o;
    o.assets = RealAssets();
    o.dataDir = data.Path().string();
    return o;
}

}  // namespace

// Makes 41 launches, each on a fresh folder; with 0 frames the quit follows directly on loading
// the start scene. Both 737 and 7 differ from the 0 a new save gets, so a default written over
// either would show.
TEST(Progress, AQuitInAnyOfTheFirstFramesOfALaunchKeepsTheCoinsAndTheLevel) {
    for (int frames = 0; frames <= 40; ++frames) {
        SCOPED_TRACE("quit after frame " + std::to_string(frames));
        TempDir data;
        Seed(data.Path(), {737, 7});
        {
            // The inner block destroys the engine before the save is read, so writes made during
            // shutdown are covered too.
            GameRun run(Launch(data));
            ASSERT_TRUE(run.Started());
            run.Frames(frames);
            run.Engine().Quit();
        }
        const Stored after = Read(data.Path());
        EXPECT_EQ(after.coins, 737);
        EXPECT_EQ(after.level, 7);
    }
}

TEST(Progress, EnteringAnyLevelOfTheBuildAddsToTheCoins) {
    int levels = 0;
    {
        TempDir probe;
        levels = GameRun(Launch(probe)).Engine().Scenes().SceneCountInBuild();
    }
    ASSERT_GE(levels, 20);
    for (int level = 0; level < levels; ++level) {
        SCOPED_TRACE("build index " + std::to_string(level));
        TempDir data;
        Seed(data.Path(), {500, level});
        {
            GameRun run(Launch(data));
            run.Frames(180);
            EXPECT_EQ(run.BuildIndex(), level);
            run.Engine().Quit();
        }
        EXPECT_GE(Read(data.Path()).coins, 500);
    }
}

TEST(Progress, AQuitWhileTheNextLevelComesInKeepsTheLevelJustStoredAndTheCoins) {
    TempDir data;
    Seed(data.Path(), {737, 7});
    GameRun run(Launch(data));
    run.Frames(120);
    ASSERT_EQ(run.BuildIndex(), 7);
    // The level is won: the next one is stored and loads in the background.
    game::UiFadeController::Instance()->LevelChanger(false);
    // No frame has run since the call, so LevelChanger itself must store the 8 while scene 7 is
    // still active. The quit below must not put that scene's 7 back over it.
    EXPECT_EQ(Read(data.Path()).level, 8);
    run.Engine().Quit();
    EXPECT_EQ(Read(data.Path()).level, 8);
    EXPECT_EQ(Read(data.Path()).coins, 737);
}

TEST(Progress, AQuitInTheFrameANewSceneComesInStoresNoDefaultCoins) {
    TempDir data;
    Seed(data.Path(), {737, 7});
    GameRun run(Launch(data));
    run.Frames(120);
    // The new scene's interface exists but has not read the total yet.
    ASSERT_FALSE(run.Engine().Scenes().LoadNow(9));
    // LoadNow swaps the scene without a frame, so the interface still holds a default. Storing
    // that on quit would replace the 737.
    ASSERT_FALSE(game::UiController::Instance()->CoinLoaded());
    run.Engine().Quit();
    EXPECT_EQ(Read(data.Path()).coins, 737);
    EXPECT_EQ(Read(data.Path()).level, 7);
}

TEST(Progress, CoinsEarnedBeforeTheInterfaceReadTheTotalAddToIt) {
    TempDir data;
    Seed(data.Path(), {500, 9});
    GameRun run(Launch(data));
    run.Frames(120);
    ASSERT_FALSE(run.Engine().Scenes().LoadNow(9));
    // Read again rather than taken as 500, since the 120 frames may have added coins.
    const int before = Read(data.Path()).coins;
    ASSERT_GE(before, 500);
    // The change must go onto the stored total: 500 becomes 502, where adding to the unread
    // interface value would lose the 500.
    game::UiController::Instance()->ChangeCoin(2);
    EXPECT_EQ(Read(data.Path()).coins, before + 2);
    run.Frames(2);
    EXPECT_EQ(game::UiController::Instance()->coin, Read(data.Path()).coins);
}

// A total near the most an int holds stops there: it never wraps round to a debt.
TEST(Progress, CoinsStopAtTheMostATotalHoldsAndSaySoOnce) {
    TempDir data;
    Seed(data.Path(), {std::numeric_limits<int>::max() - 10, 9});
    GameRun run(Launch(data));
    run.Frames(120);
    platform::Log::Capture log;
    game::UiController::Instance()->ChangeCoin(20);
    game::UiController::Instance()->ChangeCoin(20);
    EXPECT_EQ(game::UiController::Instance()->coin, std::numeric_limits<int>::max());
    EXPECT_EQ(Read(data.Path()).coins, std::numeric_limits<int>::max());
    EXPECT_EQ(log.Count("the most it can hold"), 1u);
    game::UiController::Instance()->ChangeCoin(-100);  // a purchase still spends from the top
    EXPECT_EQ(Read(data.Path()).coins, std::numeric_limits<int>::max() - 100);
}

}  // namespace game_test

namespace game_test {

// A start scene named by path still counts as part of the build if the build lists it:
// level_05.json has index 4, which replaces the saved 7.
TEST(Progress, AStartSceneOfTheBuildPlaysAndBecomesTheLevelToResume) {
    TempDir data;
    Seed(data.Path(), {737, 7});
    RunOptions o = Launch(data);
    o.scene = "scenes/level_05.json";
    {
        GameRun run(o);
        run.Frames(120);
        EXPECT_EQ(run.Engine().Scenes().ActiveScenePath(), "scenes/level_05.json");
        EXPECT_EQ(run.BuildIndex(), 4);
        run.Engine().Quit();
    }
    EXPECT_EQ(Read(data.Path()).level, 4);
    EXPECT_EQ(Read(data.Path()).coins, 737);
}

// The copied file has a build level's content but a path the build does not list, so its index is
// -1. With no index to store, a restart has to go by path and the saved 7 must stay.
TEST(Progress, AStartSceneOutsideTheBuildPlaysAgainOnRestartAndLeavesTheSavedLevel) {
    TempDir data;
    Seed(data.Path(), {737, 7});
    const auto file = data.Path() / "new_level.json";
    std::filesystem::copy_file(RealAssets() / "scenes/level_05.json", file);
    RunOptions o = Launch(data);
    o.scene = file.string();
    GameRun run(o);
    run.Frames(120);
    EXPECT_EQ(run.Engine().Scenes().ActiveScenePath(), file.string());
    EXPECT_EQ(run.BuildIndex(), -1);
    game::UiFadeController::Instance()->LevelChanger(true);
    // This relies on LevelChanger having the load pending when it returns; otherwise FinishLoad
    // would step no frame.
    run.FinishLoad();
    run.Frames(120);
    EXPECT_EQ(run.Engine().Scenes().ActiveScenePath(), file.string());
    EXPECT_EQ(Read(data.Path()).level, 7);
    // A win goes on with the player's own level and stores none.
    game::UiFadeController::Instance()->LevelChanger(false);
    run.FinishLoad();
    // The saved level itself comes next, 7 and not 8, because the win was in a scene outside the
    // build.
    EXPECT_EQ(run.BuildIndex(), 7);
    run.Engine().Quit();
    EXPECT_EQ(Read(data.Path()).level, 7);
    EXPECT_EQ(Read(data.Path()).coins, 737);
}

}  // namespace game_test

namespace game_test {

// The campaign goes on past its last scene: the place played is what the store keeps
// (the same key, an int), the menu and analytics count on, and the scene played there
// is one of those the build repeats. A store written before the build grew reads as it
// did: its saved index is the same level.
struct PlaceCase {
    int saved;        // the stored level entry at launch
    int played;       // the build index the launch plays
    int shown;        // the level number on the menu
    int afterWin;     // the stored entry once the level is won
    int nextPlayed;   // and the build index played next
    int nextShown;
};
[[maybe_unused]] static void PrintTo(const PlaceCase& c, std::ostream* os) { *os << "saved " << c.saved; }
class CampaignPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(CampaignPlace, TheStoredPlaceIsPlayedShownAndCountedOn) {
    const PlaceCase& c = GetParam();
    TempDir data;
    Seed(data.Path(), {40, c.saved});
    GameRun run(Launch(data));
    run.Frames(120);
    const int count = run.Engine().Scenes().SceneCountInBuild();
    ASSERT_EQ(run.BuildIndex(), c.played) << "a build of " << count << " scenes";
    ASSERT_NE(game::LevelManager::Instance(), nullptr);
    EXPECT_EQ(game::LevelManager::Instance()->Level, c.shown);
    game::Gamemanager::Instance()->AnalyticsLevelStart();
    EXPECT_EQ(run.World().Service<platform::Analytics>()->Events().back().name, "Level_" + std::to_string(c.shown));
    // A quit while playing keeps the place, not the build index of the scene.
    game::LevelManager::Instance()->SaveLevel();
    EXPECT_EQ(Read(data.Path()).level, c.saved);

    game::UiFadeController::Instance()->LevelChanger(false);
    EXPECT_EQ(Read(data.Path()).level, c.afterWin);
    run.FinishLoad();
    run.Frames(120);
    EXPECT_EQ(run.BuildIndex(), c.nextPlayed);
    EXPECT_EQ(game::LevelManager::Instance()->Level, c.nextShown);
    EXPECT_EQ(Read(data.Path()).level, c.afterWin);
}

// The shipped build: 220 levels, and from level 221 on levels 61-220 again.
INSTANTIATE_TEST_SUITE_P(
    Shipped, CampaignPlace,
    ::testing::Values(PlaceCase{5, 5, 6, 6, 6, 7},              // a store of today: the same level
                      PlaceCase{19, 19, 20, 20, 20, 21},        // today's last level goes on to LEVEL 21
                      PlaceCase{56, 56, 57, 57, 57, 58},        // a generated level
                      PlaceCase{219, 219, 220, 220, 60, 221},   // the build's last goes on, still counting
                      PlaceCase{379, 219, 380, 380, 60, 381},   // the second time round
                      PlaceCase{300, 140, 301, 301, 141, 302}));

}  // namespace game_test

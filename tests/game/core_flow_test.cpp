#include <ostream>
#include <gtest/gtest.h>

#include "game/core/attribution_instancer.h"
#include "game/core/audio_manager.h"
#include "game/core/gamemanager.h"
#include "game/core/level_manager.h"
#include "game/core/level_outcomes.h"
#include "game/core/object_pool_manager.h"
#include "game/core/save_controller.h"
#include "game/presentation/ui_controller.h"
#include "platform/audio/audio.h"
#include "platform/services/analytics.h"
#include "platform/services/attribution.h"
#include "platform/services/log.h"
#include "tests/game/core_run.h"

using namespace game;
using game_test::AtScene;
using game_test::GameRun;
using platform::ProgressionStatus;

namespace {

// Flattens the recorded events to (status, name) pairs in their recorded order, so a test can
// compare the whole list at once. The result is a copy: later events need a new call.
std::vector<std::pair<std::string, std::string>> Events(GameRun& run) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : run.World().Service<platform::Analytics>()->Events()) {
        out.emplace_back(platform::ProgressionStatusName(e.status), e.name);
    }
    return out;
}

using EventList = std::vector<std::pair<std::string, std::string>>;

}  // namespace

// Pointers taken after the first load are compared with those after the second. Equal pointers and
// a count of one show that the newcomer neither replaced the first manager nor left services
// behind.
TEST(Gamemanager, MakesItsServicesOnceAndALaterCopyRemovesItself) {
    GameRun run(AtScene("scenes/flow_0.json"));
    run.Frames(1);
    Gamemanager* first = Gamemanager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(run.Time().TargetFrameRate(), 60);
    EXPECT_FLOAT_EQ(first->windelay, 1.5f);
    ObjectPoolManager* pools = ObjectPoolManager::Instance();
    SaveController* save = SaveController::Instance();
    ASSERT_NE(pools, nullptr);
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(pools->PoolsBuilt());

    // The load result converts to false on success, hence ASSERT_FALSE. Two frames then pass
    // before objects are counted, which gives the newcomer time to go.
    ASSERT_FALSE(run.Engine().Scenes().LoadPathNow("scenes/second_manager.json"));
    run.Frames(2);
    EXPECT_EQ(Gamemanager::Instance(), first);
    EXPECT_FLOAT_EQ(Gamemanager::Instance()->windelay, 1.5f);  // not the newcomer's 9
    EXPECT_EQ(run.World().FindAll<Gamemanager>().size(), 1u);
    // The newcomer made no services of its own.
    EXPECT_EQ(ObjectPoolManager::Instance(), pools);
    EXPECT_EQ(SaveController::Instance(), save);
    EXPECT_EQ(run.World().FindAll<ObjectPoolManager>().size(), 1u);
    EXPECT_EQ(run.World().FindAll<SaveController>().size(), 1u);
}

TEST(Gamemanager, PerSceneSlotsReadEmptyOnceTheirSceneIsGone) {
    GameRun run(AtScene("scenes/flow_0.json"));
    run.Frames(1);
    ASSERT_NE(LevelManager::Instance(), nullptr);
    ASSERT_NE(UiController::Instance(), nullptr);
    // No frame is stepped between this load and the checks, so the load itself has to empty the
    // slots; a slot that kept its pointer would refer to a destroyed object.
    ASSERT_FALSE(run.Engine().Scenes().LoadPathNow("scenes/bare.json"));
    EXPECT_EQ(LevelManager::Instance(), nullptr);
    EXPECT_EQ(UiController::Instance(), nullptr);
    EXPECT_EQ(AudioManager::Instance(), nullptr);
    EXPECT_NE(Gamemanager::Instance(), nullptr);  // kept
    // A fresh level brings its own again.
    ASSERT_FALSE(run.Engine().Scenes().LoadPathNow("scenes/level_7.json"));
    ASSERT_NE(LevelManager::Instance(), nullptr);
    EXPECT_EQ(LevelManager::Instance()->Level, 7);
}

TEST(Gamemanager, PlayInLevelSevenReportsTheStartAndAQuarterSecondLaterTheBareNumber) {
    GameRun run(game_test::AtLevel(game_test::LEVEL_7));
    run.Frames(40);  // the scene is revealed and its interface settled
    run.Named("Play")->GetComponent<platform::UiButton>()->Click();
    EXPECT_EQ(Events(run), (EventList{{"start", "Level_7"}}));
    EXPECT_EQ(UiController::Instance()->gameStatus, GameStatus::Playing);
    EXPECT_FALSE(run.Named("Menu"));
    EXPECT_TRUE(run.Named("Gameplay"));
    run.Frames(14);  // 0.233 s
    EXPECT_EQ(Events(run).size(), 1u);
    run.Frames(1);  // 0.25 s
    EXPECT_EQ(Events(run), (EventList{{"start", "Level_7"}, {"start", "7"}}));

    Gamemanager::Instance()->AnalyticsLevelFail();
    Gamemanager::Instance()->AnalyticsLevelFail();  // a second loss of the same level (an escape, then a wall)
    Gamemanager::Instance()->AnalyticsLevelComplete();
    const EventList all = Events(run);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2], (std::pair<std::string, std::string>{"fail", "Level_7"}));
    EXPECT_EQ(all[3], (std::pair<std::string, std::string>{"complete", "Level_7"}));
    EXPECT_TRUE(run.World().Service<platform::Analytics>()->IsInitialized());
}

TEST(Gamemanager, QuittingSavesTheCoinsShownButNoLevelBeforeTheResumeCheckKeptTheScene) {
    GameRun run;  // build index 0 of the fixture build
    run.Frames(5);
    UiController::Instance()->coin = 42;  // shown, not yet stored
    run.Engine().Scenes().LoadScene(3);
    run.Frames(3);
    ASSERT_EQ(run.BuildIndex(), 3);
    UiController::Instance()->ChangeCoin(5);  // the new scene loaded 0 and now shows 5
    // Sets the stored total to 0 while the interface still shows 5, so the 5 read after Quit can
    // only have been written by the quit itself.
    SaveController::Instance()->SetCoin(0);
    run.Engine().Quit();
    EXPECT_EQ(SaveController::Instance()->Coin(), 5);
    EXPECT_EQ(SaveController::Instance()->Level(), 0);  // the scene never passed the resume check
}

// A level whose data keeps it from ever ending (here: nobody in it can win or lose)
// is lost once it has run far past any level's length, and played again.
TEST(Gamemanager, ALevelThatNeverEndsIsLostOnceItRunsFarPastAnyLevelsLength) {
    GameRun run(game_test::AtLevel(game_test::LEVEL_7));
    run.Frames(40);
    Gamemanager::Instance()->levelTimeLimit = 30;
    platform::Log::Capture log;
    run.Named("Play")->GetComponent<platform::UiButton>()->Click();
    run.Frames(29 * 60);
    ASSERT_EQ(Events(run).size(), 2u) << "the level ended by itself: the fixture no longer shows the fault";
    run.Frames(61);
    const EventList events = Events(run);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2], (std::pair<std::string, std::string>{"fail", "Level_7"}));
    ASSERT_NE(run.World().Service<LevelOutcomes>()->Ending(), nullptr);
    EXPECT_EQ(run.World().Service<LevelOutcomes>()->Ending()->outcome, LevelOutcomes::Outcome::Lost);
    EXPECT_TRUE(log.Contains("Level_7 is still running 30 s after Play"));
    run.Frames(60);
    run.FinishLoad();
    EXPECT_EQ(run.BuildIndex(), game_test::LEVEL_7);  // the same level again
    EXPECT_EQ(UiController::Instance()->gameStatus, GameStatus::Menu);
}

// One row of the win test: the build index that is won, the clip expected for it and the build
// index that must follow.
struct WinCase {
    int level;
    const char* sound;
    int next;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of WinCase. Failures then print "level 5" instead of raw bytes.
[[maybe_unused]] static void PrintTo(const WinCase& c, std::ostream* os) { *os << "level " << c.level; }

class GamemanagerWin : public ::testing::TestWithParam<WinCase> {};

TEST_P(GamemanagerWin, PlaysItsWinSoundAndAfterTheDelayFadesToTheNextLevel) {
    GameRun run(game_test::AtLevel(GetParam().level));
    run.Frames(40);
    auto* audio = run.World().Service<platform::Audio>();
    // Opened after the first 40 frames, so sounds from the level's opening are not counted and
    // WinGame must account for exactly one play.
    platform::AudioCapture capture(*audio);
    Gamemanager::Instance()->WinGame();
    // An ASSERT, because the next line indexes the first play and must not run on an empty list.
    ASSERT_EQ(capture.Plays().size(), 1u);
    EXPECT_EQ(capture.Plays()[0].clip, GetParam().sound);
    // 1.5 s of scaled time, then the fade-out (0.4 s) and a background load.
    run.Frames(89);
    // After 89 frames only 1.483 s have passed, so the win must not show yet; the 90th frame
    // completes the 1.5 s.
    EXPECT_NE(UiController::Instance()->gameStatus, GameStatus::Win);
    run.Frames(1);
    EXPECT_EQ(UiController::Instance()->gameStatus, GameStatus::Win);
    EXPECT_TRUE(run.Named("Block"));  // input is blocked during the fade
    EXPECT_EQ(SaveController::Instance()->Level(), GetParam().level);  // not yet: the fade runs
    run.Frames(30);  // the fade-out (0.4 s of real time) has ended and the next scene is loading
    // FinishLoad returns at once when no load is pending, so the 30 frames (0.5 s) before it are
    // needed to carry the run past the fade to where the load has begun.
    run.FinishLoad();
    EXPECT_EQ(run.BuildIndex(), GetParam().next);
    EXPECT_EQ(SaveController::Instance()->Level(), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(BonusAndNormal, GamemanagerWin,
                         ::testing::Values(WinCase{game_test::BONUS, "win_bonus", 0},  // the last scene wraps
                                           WinCase{game_test::LEVEL_7, "win", game_test::BONUS}));

TEST(AttributionInstancer, KeepsTheFirstServiceAndALaterCopyNeverStartsIts) {
    GameRun run(AtScene("scenes/attribution.json"));
    run.Frames(1);
    AttributionInstancer* first = AttributionInstancer::instance.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Object().Child(0)->ActiveSelf());
    // The first count below is taken before any frame, so the newcomer's service has to be off by
    // the end of the load itself; its instancer may take until the next frame to disappear.
    ASSERT_FALSE(run.Engine().Scenes().LoadPathNow("scenes/second_manager.json"));
    // The newcomer is switched off at once, so only the first service object is live.
    EXPECT_EQ(run.World().FindAll<platform::Attribution>().size(), 1u);
    run.Frames(1);
    EXPECT_EQ(AttributionInstancer::instance.Get(), first);
    EXPECT_EQ(run.World().FindAll<AttributionInstancer>().size(), 1u);
    EXPECT_EQ(run.World().FindAll<platform::Attribution>().size(), 1u);
    EXPECT_TRUE(run.World().Service<platform::AttributionService>()->Started());
}

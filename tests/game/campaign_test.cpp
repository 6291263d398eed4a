// Level 1 and the campaign from level 7 on, as shipped: each level sits at its place in the
// build with its own number, bonus flag and ending (truck, or cannon and boss on
// every fourth level); played headless through the menu it is won by its throw
// script (tests/fixtures/campaign, found by tools/levels_play.py) at every frame
// rate from 30 to 144 fps, and lost when nobody touches the screen after Play. A
// lost bonus level moves on to the next. Level 1's script is the one the browser test
// plays with real touches at pixel ratios 1 and 3.
#include <ostream>
#include <string>

#include "game/boss/boss.h"
#include "game/characters/end_zone.h"
#include "game/core/level_manager.h"
#include "game/core/level_outcomes.h"
#include "game/weapons/cannon.h"
#include "tests/game/characters_crowd_run.h"

namespace game_test {
namespace {

using game::LevelOutcomes;

struct CampaignLevel {
    int level;
    bool bonus;
};
[[maybe_unused]] static void PrintTo(const CampaignLevel& c, std::ostream* os) { *os << "level " << c.level << (c.bonus ? " (bonus)" : ""); }

std::string ScriptFor(int level, bool win) {
    if (!win) return (std::filesystem::path(BLASTLINE_FIXTURE_DIR) / "campaign" / "play_only.json").string();
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.json", level);
    return (std::filesystem::path(BLASTLINE_FIXTURE_DIR) / "campaign" / name).string();
}

// Plays the level at its build index with a script until it ends (at most 45 s of play).
struct PlayedLevel {
    bool loaded = false;
    int level = 0;
    bool bonus = false;
    bool cannon = false, boss = false, truck = false;
    std::string outcome;  // "" when it never ended
    int buildIndexAfter = -1;
    int scenesInBuild = 0;
};

PlayedLevel Play(int buildIndex, const std::string& script, int fps = 60) {
    PlayedLevel p;
    RunOptions o = AtLevel(buildIndex);
    o.assets = RealAssets();
    o.fps = fps;
    GameRun run(o);
    if (!run.Started()) return p;
    if (InputOf(run).PlayScriptFile(script).has_value()) return p;
    run.RealSeconds(0.5);  // the saved level is loaded in place of the first scene
    p.loaded = run.BuildIndex() == buildIndex;
    p.scenesInBuild = run.Engine().Scenes().SceneCountInBuild();
    if (auto* lm = game::LevelManager::Instance()) {
        p.level = lm->Level;
        p.bonus = lm->BONUS_LEVEL;
    }
    p.cannon = game::Cannon::Instance() != nullptr;
    p.boss = game::Boss::Instance() != nullptr;
    p.truck = game::EndZone::Instance() != nullptr;
    auto* outcomes = run.Engine().Get<LevelOutcomes>();
    for (int i = 0; outcomes && i < fps * 45 && outcomes->Entries().empty(); ++i) run.Frames(1);
    if (outcomes && !outcomes->Entries().empty() && outcomes->Entries().front().buildIndex == buildIndex)
        p.outcome = LevelOutcomes::Name(outcomes->Entries().front().outcome);
    run.RealSeconds(7);  // the fade out and the next scene's load
    run.FinishLoad();
    p.buildIndexAfter = run.BuildIndex();
    return p;
}

class Campaign : public ::testing::TestWithParam<CampaignLevel> {};

TEST_P(Campaign, LevelIsInPlaceWinnableAndLostUntouched) {
    const CampaignLevel c = GetParam();
    const int index = c.level - 1;  // the build holds level N at index N - 1

    const PlayedLevel won = Play(index, ScriptFor(c.level, true));
    ASSERT_TRUE(won.loaded) << "level " << c.level << " is not at build index " << index;
    EXPECT_EQ(won.level, c.level);
    EXPECT_EQ(won.bonus, c.bonus);
    const bool duel = c.level % 4 == 0;
    EXPECT_EQ(won.cannon, duel);
    EXPECT_EQ(won.boss, duel);
    EXPECT_EQ(won.truck, !duel);
    EXPECT_EQ(won.outcome, "won");
    const int next = (index + 1) % won.scenesInBuild;  // the last level wraps to the first
    EXPECT_EQ(won.buildIndexAfter, next);

    const PlayedLevel idle = Play(index, ScriptFor(c.level, false));
    EXPECT_NE(idle.outcome, "");
    EXPECT_NE(idle.outcome, "won");
    // A lost bonus level is not played again: the next one follows.
    EXPECT_EQ(idle.buildIndexAfter, c.bonus ? next : index);
}

INSTANTIATE_TEST_SUITE_P(Levels, Campaign,
                         ::testing::Values(CampaignLevel{1, false}, CampaignLevel{7, false}, CampaignLevel{8, false}, CampaignLevel{9, false},
                                           CampaignLevel{10, false}, CampaignLevel{11, true},
                                           CampaignLevel{12, false}, CampaignLevel{13, false},
                                           CampaignLevel{14, false}, CampaignLevel{15, false},
                                           CampaignLevel{16, false}, CampaignLevel{17, true},
                                           CampaignLevel{18, false}, CampaignLevel{19, false},
                                           CampaignLevel{20, false}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// The scripts are timed in seconds: they win on a 30 Hz phone and a 144 Hz one as at 60 fps.
struct RateCase {
    int level;
    int fps;
};
[[maybe_unused]] static void PrintTo(const RateCase& c, std::ostream* os) { *os << "level " << c.level << " at " << c.fps << " fps"; }

class CampaignAtRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(CampaignAtRate, TheWinningScriptWins) {
    const RateCase c = GetParam();
    const PlayedLevel won = Play(c.level - 1, ScriptFor(c.level, true), c.fps);
    ASSERT_TRUE(won.loaded);
    EXPECT_EQ(won.outcome, "won");
}

std::vector<RateCase> RateCases() {
    std::vector<RateCase> cases;
    for (int fps : {30, 90, 120, 144}) {  // 60 fps: the test above
        cases.push_back({1, fps});
        for (int level = 7; level <= 20; ++level) cases.push_back({level, fps});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Rates, CampaignAtRate, ::testing::ValuesIn(RateCases()), [](const auto& info) {
    return "Level" + std::to_string(info.param.level) + "At" + std::to_string(info.param.fps);
});

}  // namespace
}  // namespace game_test

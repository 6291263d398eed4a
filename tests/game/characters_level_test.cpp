// The first level as shipped, played headless through the menu: four scripted
// throws win it; tapping Play and nothing else loses it to the truck. The run
// report lists each level's ending.
#include <ostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/core/level_outcomes.h"
#include "platform/services/analytics.h"
#include "tests/game/characters_crowd_run.h"

namespace game_test {
namespace {

using game::LevelOutcomes;

struct LevelCase {
    const char* script;
    const char* outcome;
    double withinSeconds;
    const char* progression;  // the analytics status of the level's ending
};
[[maybe_unused]] static void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.script << " -> " << c.outcome; }
class FirstLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(FirstLevel, TheScriptedRunEndsAsExpected) {
    RunOptions o = AtLevel(0);
    o.assets = RealAssets();
    GameRun run(o);
    ASSERT_TRUE(run.Started());
    const std::string script = (CrowdRoot() / "input" / GetParam().script).string();
    ASSERT_FALSE(InputOf(run).PlayScriptFile(script).has_value());
    auto* outcomes = run.Engine().Get<LevelOutcomes>();
    ASSERT_NE(outcomes, nullptr);
    for (int i = 0; i < 60 * 40 && outcomes->Entries().empty(); ++i) run.Frames(1);
    ASSERT_EQ(outcomes->Entries().size(), 1u);
    const LevelOutcomes::Entry e = outcomes->Entries().front();
    EXPECT_EQ(e.buildIndex, 0);
    EXPECT_STREQ(LevelOutcomes::Name(e.outcome), GetParam().outcome);
    EXPECT_LT(e.seconds, GetParam().withinSeconds);
    const nlohmann::json report = run.Engine().Report();
    ASSERT_EQ(report["levels"].size(), 1u);
    EXPECT_EQ(report["levels"][0]["outcome"], GetParam().outcome);
    EXPECT_EQ(report["levels"][0]["buildIndex"], 0);
    // A lost level is a fail however it was lost; the ending is reported once.
    std::vector<std::string> endings;
    for (const auto& ev : run.World().Service<platform::Analytics>()->Events())
        if (ev.status != platform::ProgressionStatus::Start) endings.push_back(platform::ProgressionStatusName(ev.status));
    EXPECT_EQ(endings, std::vector<std::string>{GetParam().progression});
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstLevel,
                         ::testing::Values(LevelCase{"first_level_win.json", "won", 15, "complete"},
                                           LevelCase{"play_only.json", "escaped", 30, "fail"}));

}  // namespace
}  // namespace game_test

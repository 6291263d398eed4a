// The level checker: the scene contract and the pool budget, on small fixture
// levels of their own asset root (whose first scene's pool manager holds 6 bombs
// with 2 gate copies each), through the executable and in-process.

#include <ostream>
#include <gmock/gmock.h>

#include "platform/scene/assets.h"
#include "platform/scene/scene_check.h"
#include "support/run_blastline.h"
#include "tests/game/core_run.h"

namespace game_test {
namespace {

const std::string CHECKER_ROOT = (FixtureRoot() / "checker").string();

using testsupport::ExeResult;
const auto Blastline = testsupport::RunBlastline;

// Points the asset root at a folder for one test and back afterwards.
class AssetRoot {
public:
    explicit AssetRoot(const std::filesystem::path& root) : saved_(platform::Assets::Root()) {
        platform::Assets::SetRoot(root);
    }
    ~AssetRoot() { platform::Assets::SetRoot(saved_); }

private:
    std::filesystem::path saved_;
};

struct BrokenLevel {
    const char* scene;
    const char* where;    // the object path named
    const char* message;  // a part of the problem's text
};
[[maybe_unused]] static void PrintTo(const BrokenLevel& c, std::ostream* os) { *os << c.scene << ": " << c.where; }

class LevelChecker : public ::testing::TestWithParam<BrokenLevel> {};

TEST_P(LevelChecker, ExitsOneNamingTheFileAndTheObject) {
    const BrokenLevel& c = GetParam();
    const std::string file = std::string("scenes/") + c.scene + ".json";
    const ExeResult r = Blastline("--assets " + CHECKER_ROOT + " --check-scene " + file);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_THAT(r.out, ::testing::HasSubstr(file + ": " + c.where + ": ")) << r.out;
    EXPECT_THAT(r.out, ::testing::HasSubstr(c.message)) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LevelChecker,
    ::testing::Values(
        BrokenLevel{"no_waypoints", "/", "no object named \"waypoints\""},
        BrokenLevel{"small_pool", "/Player/firePoint",
                    "pool \"explosive\" holds 6 but this level can have 9 out at once"},
        BrokenLevel{"small_pool", "/Player/firePoint", "pool \"explosion\" holds 6 but this level can have 9"},
        BrokenLevel{"cannon_no_boss", "/Cannon", "a cannon but no boss"},
        BrokenLevel{"strays", "/Player", "must be tagged \"Player\""},
        BrokenLevel{"strays", "/Enemy 2", "an enemy outside \"-----Enemys-----\""},
        BrokenLevel{"drowned", "/-----Enemys-----/Enemy 0", "starts inside the water of /Pond"},
        // Its origin is 0.4 beside the pond, but a big enemy's body reaches 0.42 to each side.
        BrokenLevel{"drowned", "/-----Enemys-----/Enemy 3", "starts inside the water of /Pond"},
        BrokenLevel{"coin_on_crowd", "/Coin on the crowd",
                    "touches the enemy /-----Enemys-----/Enemy 0 where it starts: the crowd picks it up before Play"},
        // Two throw points x (the bomb and its two gate copies) can drown at once.
        BrokenLevel{"splashes", "/", "pool \"water_splash\" holds 2 but this level can have 6 out at once"},
        // The coins one burst reaches are counted across neighbouring cells of the checker's grid.
        BrokenLevel{"coin_heap", "/", "pool \"coin_burst\" holds 1 but this level can have 5 out at once: one burst collects 5 coins"},
        // The build's second scene is level 2, whatever it says.
        BrokenLevel{"misnumbered", "/Managers", "Level is 7 but this scene is number 2 of the build"},
        // An enemy with a kind restating one of the kind's numbers, named at the value.
        BrokenLevel{"restated", "/objects/5/children/1/components/0/hp",
                    "hp restates the enemy's kind: templates/kind.json sets its hit points (HP)"}),
    [](const auto& info) { return std::string(info.param.scene) + "_" + std::to_string(info.index); });

TEST(LevelCheckerScenes, GoodLevelHasNoProblemAndEachBrokenOneOnlyItsOwn) {
    AssetRoot root(CHECKER_ROOT);
    EXPECT_THAT(platform::CheckScene("scenes/good.json"), ::testing::IsEmpty());
    // Nothing else is wrong with the broken ones: each names only what was taken away.
    EXPECT_EQ(platform::CheckScene("scenes/no_waypoints.json").size(), 1u);
    EXPECT_EQ(platform::CheckScene("scenes/small_pool.json").size(), 2u);
    EXPECT_EQ(platform::CheckScene("scenes/cannon_no_boss.json").size(), 1u);
    EXPECT_EQ(platform::CheckScene("scenes/strays.json").size(), 2u);
    // Enemy 1, 6 units aside, stays dry, and so does Enemy 4, whose body ends 0.05 short of the pond.
    EXPECT_EQ(platform::CheckScene("scenes/drowned.json").size(), 2u);
    EXPECT_EQ(platform::CheckScene("scenes/splashes.json").size(), 1u);
    EXPECT_EQ(platform::CheckScene("scenes/coin_on_crowd.json").size(), 1u);  // the one 0.65 m from its enemy is free
    EXPECT_EQ(platform::CheckScene("scenes/misnumbered.json").size(), 1u);
}

// A number restated in a template is named once in the template's own file, however
// many enemies use it; the one restated in the scene is named there.
TEST(LevelCheckerScenes, ARestatedKindNumberIsNamedWhereItIsWritten) {
    AssetRoot root(CHECKER_ROOT);
    const auto problems = platform::CheckScene("scenes/restated.json");
    std::vector<std::string> texts;
    for (const auto& p : problems) texts.push_back(p.file + ": " + p.where);
    EXPECT_THAT(texts, ::testing::UnorderedElementsAre("templates/runner.json: /components/0/moveSpeed",
                                                       "scenes/restated.json: /objects/5/children/1/components/0/hp"));
}

// Engine scenes with none of the game's actors are loaded strictly and nothing more.
TEST(LevelCheckerScenes, SceneWithoutGameActorsIsNotHeldToTheLevelContract) {
    AssetRoot root(FixtureRoot().parent_path() / "cli");
    EXPECT_THAT(platform::CheckScene("scenes/good.json"), ::testing::IsEmpty());
}

// The shipped levels keep the contract.
TEST(LevelCheckerScenes, ShippedBuildChecksClean) {
    const ExeResult r = Blastline("--check-build");
    EXPECT_EQ(r.exitCode, 0) << r.out;
}

}  // namespace
}  // namespace game_test

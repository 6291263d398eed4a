// The autoplay bot over the shipped build: every level is won within its time
// limit when the bot plays, and lost (or escaped) when nobody touches the screen
// after Play. Also the bot's flight model against a real thrown bomb.

#include <ostream>
#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "game/core/constant.h"
#include "game/core/save_controller.h"
#include "game/presentation/juice.h"
#include "game/tools/autoplay_bot.h"
#include "game/tools/throw_planner.h"
#include "game/weapons/explosive_item.h"
#include "platform/physics/body.h"
#include "platform/physics/physics.h"
#include "platform/services/save_store.h"
#include "tests/game/bot_run.h"

namespace game_test {
namespace {

// Seconds from the Play tap to the win, per level of the build (about twice what
// the bot takes today); levels not named here get DEFAULT_WIN_SECONDS.
const std::map<std::string, double> WIN_SECONDS = {
    {"scenes/level_01.json", 25}, {"scenes/level_02.json", 25}, {"scenes/level_03.json", 20},
    {"scenes/level_04.json", 30}, {"scenes/level_05.json", 20}, {"scenes/level_06.json", 25},
    {"scenes/level_07.json", 30}, {"scenes/level_08.json", 35}, {"scenes/level_09.json", 35},
    {"scenes/level_10.json", 35}, {"scenes/level_11.json", 25}, {"scenes/level_12.json", 35},
    {"scenes/level_13.json", 20}, {"scenes/level_14.json", 20}, {"scenes/level_15.json", 40},
    {"scenes/level_16.json", 45}, {"scenes/level_17.json", 25}, {"scenes/level_18.json", 25},
    {"scenes/level_19.json", 30}, {"scenes/level_20.json", 55},
};
constexpr double DEFAULT_WIN_SECONDS = 60;
constexpr double UNTOUCHED_SECONDS = 120;  // a level left alone ends within this

std::vector<std::string> BuildList() {
    platform::World scratch;
    platform::SceneManager scenes(scratch);
    const auto saved = platform::Assets::Root();
    platform::Assets::SetRoot(RealAssets());
    scenes.LoadBuildList();
    platform::Assets::SetRoot(saved);
    return scenes.BuildList();
}

void BotWinsEveryLevel(int fps) {
    const auto build = BuildList();
    ASSERT_FALSE(build.empty());
    for (size_t i = 0; i < build.size(); ++i) {
        const auto limit = WIN_SECONDS.count(build[i]) ? WIN_SECONDS.at(build[i]) : DEFAULT_WIN_SECONDS;
        BotRun run(static_cast<int>(i), true, {}, fps);
        ASSERT_NE(run.bot, nullptr) << build[i] << " did not start";
        const auto r = run.PlayFor(limit);
        if (!r) {
            ADD_FAILURE() << "level " << i << " (" << build[i] << "): no outcome within " << limit << " s";
            continue;
        }
        EXPECT_EQ(r->buildIndex, static_cast<int>(i)) << build[i];
        EXPECT_EQ(r->outcome, "won") << "level " << i << " (" << build[i] << ") after " << r->seconds << " s at " << fps << " fps";
        EXPECT_LE(r->seconds, limit) << "level " << i << " (" << build[i] << ")";
    }
}

TEST(AutoplayLevels, BotWinsEveryLevelOfTheBuildWithinItsTimeLimit) { BotWinsEveryLevel(60); }

// The bot sees, charges and lets go frame by frame: on a 30 Hz or a 144 Hz screen it wins as at 60 fps.
class AutoplayAtRate : public ::testing::TestWithParam<int> {};
TEST_P(AutoplayAtRate, BotWinsEveryLevelOfTheBuildWithinItsTimeLimit) { BotWinsEveryLevel(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Rates, AutoplayAtRate, ::testing::Values(30, 120, 144),
                         [](const auto& info) { return std::to_string(info.param) + "fps"; });

TEST(AutoplayLevels, EveryLevelIsLostWhenNobodyTouchesTheScreenAfterPlay) {
    const auto build = BuildList();
    for (size_t i = 0; i < build.size(); ++i) {
        BotRun run(static_cast<int>(i), false);
        ASSERT_NE(run.bot, nullptr) << build[i] << " did not start";
        const auto r = run.PlayFor(UNTOUCHED_SECONDS);
        if (!r) {
            ADD_FAILURE() << "level " << i << " (" << build[i] << "): left alone, it did not end within "
                          << UNTOUCHED_SECONDS << " s";
            continue;
        }
        EXPECT_THAT(r->outcome, ::testing::AnyOf("lost", "escaped"))
            << "level " << i << " (" << build[i] << ")";
    }
}

// From the first level on, through the fades, the bot wins the whole build in
// order and goes on where the build repeats.
TEST(AutoplayLevels, BotPlaysTheBuildRoundLevelAfterLevel) {
    const auto build = BuildList();
    double budget = MENU_SECONDS * static_cast<double>(build.size());
    for (const auto& scene : build)
        budget += (WIN_SECONDS.count(scene) ? WIN_SECONDS.at(scene) : DEFAULT_WIN_SECONDS) + 5;
    BotRun run(0, true);
    ASSERT_NE(run.bot, nullptr);
    const int frames = static_cast<int>(budget * 60);
    for (int i = 0; i < frames && run.bot->Levels().size() < build.size(); ++i) run.engine->Step();
    const auto& played = run.bot->Levels();
    std::string trail;
    for (const auto& r : played) trail += " " + std::to_string(r.buildIndex) + ":" + r.outcome;
    ASSERT_EQ(played.size(), build.size())
        << "the round stopped in level " << run.engine->Scenes().ActiveBuildIndex() << " ("
        << build[static_cast<size_t>(run.engine->Scenes().ActiveBuildIndex())] << "); played" << trail;
    for (size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(played[i].buildIndex, static_cast<int>(i)) << trail;
        EXPECT_EQ(played[i].outcome, "won") << build[i] << ";" << trail;
    }
    // A run with no frame limit ends once the round is won, with every coin stored; the
    // campaign goes on with the levels the build repeats, all of them proven above.
    EXPECT_EQ(run.engine->Scenes().ActiveBuildIndex(), std::max(0, run.engine->Scenes().RepeatFrom()));
    EXPECT_TRUE(run.engine->QuitRequested());
    run.engine->Quit();
    const auto report = run.engine->Report();
    ASSERT_TRUE(report["coins"].is_number()) << report;
    EXPECT_GT(report["coins"].get<int>(), 0);
    platform::SaveStore store(run.data.Path());
    EXPECT_EQ(store.GetInt(game::SaveController::Key(game::SaveController::CoinTag)), report["coins"].get<int>());
    // Haptics by weight: a success per win, a light pulse per throw (the player's and the
    // cannon's), nobody hit; every throw was charged with its tone; the blasts shook and paused.
    const auto& juice = report["juice"];
    const auto& haptics = juice["haptics"];
    EXPECT_EQ(haptics.value("Success", 0), static_cast<int>(build.size())) << juice;
    EXPECT_GT(juice["throws"].get<int>(), 0);
    EXPECT_EQ(haptics.value("LightImpact", 0), juice["throws"].get<int>()) << juice;
    EXPECT_EQ(haptics.value("HeavyImpact", 0), 0) << juice;
    EXPECT_GE(juice["chargeTones"].get<int>(), juice["throws"].get<int>()) << juice;
    EXPECT_GT(juice["shakes"].get<int>(), 0);
    EXPECT_GT(juice["hitPauses"].get<int>(), 0);
    EXPECT_LE(juice["shakePeakDegrees"].get<float>(), game::Juice::SHAKE_MAX_DEGREES);
}

// The bot's record goes to the report as `levels`, the level being played included.
TEST(AutoplayLevels, ReportListsThePlayedLevels) {
    BotRun run(0, true);
    ASSERT_NE(run.bot, nullptr);
    ASSERT_TRUE(run.PlayFor(WIN_SECONDS.at("scenes/level_01.json")));
    const auto report = run.engine->Report();
    ASSERT_TRUE(report.contains("levels")) << report.dump();
    ASSERT_EQ(report["levels"].size(), 1u);
    EXPECT_EQ(report["levels"][0]["buildIndex"], 0);
    EXPECT_EQ(report["levels"][0]["outcome"], "won");
    EXPECT_GT(report["levels"][0]["seconds"].get<double>(), 0.0);
}

// Every burst, cannon shot and gate is heard through the sound table, and the bursts
// shake the screen: the report counts the plays by clip.
struct HeardCase {
    int level;
    const char* scene;
    std::vector<std::string> clips;  // each played at least once
};
[[maybe_unused]] static void PrintTo(const HeardCase& c, std::ostream* os) { *os << c.scene; }
class AutoplaySounds : public ::testing::TestWithParam<HeardCase> {};

TEST_P(AutoplaySounds, EveryBurstShotAndGateIsHeard) {
    BotRun run(GetParam().level, true);
    ASSERT_NE(run.bot, nullptr);
    ASSERT_TRUE(run.PlayFor(WIN_SECONDS.at(GetParam().scene)));
    const auto report = run.engine->Report();
    const auto& byClip = report["audio"]["byClip"];
    const int64_t bursts = report["bursts"].get<int64_t>();
    EXPECT_GT(bursts, 0);
    EXPECT_EQ(byClip.value("explosion", int64_t{0}), bursts) << byClip.dump();
    for (const std::string& clip : GetParam().clips) EXPECT_GT(byClip.value(clip, 0), 0) << clip;
    EXPECT_GT(report["juice"]["shakes"].get<int64_t>(), 0);  // the bursts shook the screen
}

INSTANTIATE_TEST_SUITE_P(Levels, AutoplaySounds,
                         ::testing::Values(HeardCase{0, "scenes/level_01.json", {"gate"}},
                                           HeardCase{3, "scenes/level_04.json", {"cannon_shot"}}));

// The bot's stepped flight against the real bomb thrown on flat ground: it bursts
// where the bot said it would land.
struct Throw {
    float force;
    float pitch;  // degrees, negative tilts the throw up
};
[[maybe_unused]] static void PrintTo(const Throw& c, std::ostream* os) { *os << "force " << c.force << " pitch " << c.pitch; }
class AutoplayFlight : public ::testing::TestWithParam<Throw> {};

TEST_P(AutoplayFlight, PlannedLandingIsWhereTheRealBombBursts) {
    const Throw& c = GetParam();
    GameRun run(AtScene((FixtureRoot() / "autoplay" / "flight.json").string(), RealAssets()));
    ASSERT_TRUE(run.Started());
    platform::SceneObject* bomb = run.Named("Rack")->Child(0);  // switched off until thrown
    ASSERT_NE(bomb, nullptr);
    auto* item = bomb->GetComponent<game::ExplosiveItem>();
    auto* body = bomb->GetComponent<platform::Body>();
    ASSERT_TRUE(item && body);

    const platform::Vec3 start(0, 1.6f, 0);
    const platform::Quat facing = platform::EulerToQuat(platform::Vec3(c.pitch, 0, 0));
    bomb->SetPositionAndRotation(start, facing);
    bomb->SetActive(true);
    body->AddForce(bomb->Forward() * c.force, platform::ForceMode::Impulse);
    std::optional<platform::Vec3> burst;
    for (int i = 0; i < 600 && !burst; ++i) {
        run.Frames(1);
        if (item->explode) burst = bomb->Position();
    }
    ASSERT_TRUE(burst) << "the bomb never burst";

    game::FlightModel model;
    model.gravity = run.Engine().Get<platform::Physics>()->Gravity();
    model.fallMultiplier = game::Constant::FALL_GRAVITY_MULTIPLIER;
    model.mass = body->mass;
    model.drag = body->drag;
    model.useGravity = body->useGravity;
    model.fixedStep = run.Time().FixedDeltaTime();
    const float radius =
        0.25f * bomb->LocalScale().y;  // the sphere touches the ground with its centre this high
    const game::Landing planned =
        game::SimulateFlight(model, start, (facing * platform::Vec3(0, 0, 1)) * c.force, radius);
    ASSERT_TRUE(planned.lands);
    const float reach = planned.point.z - start.z;
    EXPECT_NEAR(burst->z, planned.point.z, 0.6f + 0.02f * reach) << "force " << c.force;
    EXPECT_NEAR(burst->x, planned.point.x, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Throws, AutoplayFlight,
                         ::testing::Values(Throw{200, -45}, Throw{380, -45}, Throw{560, -45},
                                           Throw{400, -20}),
                         [](const auto& info) {
                             return "force" + std::to_string(static_cast<int>(info.param.force)) + "_pitch" +
                                    std::to_string(static_cast<int>(-info.param.pitch));
                         });

}  // namespace
}  // namespace game_test

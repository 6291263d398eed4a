// How hits land: the camera's shake (by distance, kicks together, the cap, draining in
// real seconds at any frame rate), hit pauses that only delay the game, and haptics
// graded by weight under the vibration switch.

#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <ostream>

#include "game/core/save_controller.h"
#include "game/presentation/camera_controller.h"
#include "game/presentation/juice.h"
#include "platform/camera/camera.h"
#include "platform/camera/virtual_camera.h"
#include "platform/services/save_store.h"
#include "tests/game/bot_run.h"

namespace game_test {
namespace {

using game::Juice;

// The fixture's first level, its camera rig settled.
struct Rig {
    GameRun run;
    Juice* juice = nullptr;
    platform::VirtualCamera* cam = nullptr;
    explicit Rig(int fps = 60) : run([fps] {
        RunOptions o = AtLevel(0);
        o.fps = fps;
        return o;
    }()) {
        run.RealSeconds(1);
        juice = Juice::Of(run.World());
        if (auto* controller = game::CameraController::Instance()) cam = controller->Camera();
    }
    platform::Vec3 CameraAt() { return run.Find<platform::Camera>()->Object().Position(); }
};

struct KickCase {
    const char* name;
    Juice::Kick kind;
    int together;
    float metresAway;
    float degrees;  // the shake right after
};
[[maybe_unused]] static void PrintTo(const KickCase& c, std::ostream* os) { *os << c.name; }

class Shake : public ::testing::TestWithParam<KickCase> {};

TEST_P(Shake, GrowsWithKicksTogetherAndFallsOffWithDistanceUpToTheCap) {
    const KickCase& c = GetParam();
    Rig rig;
    ASSERT_TRUE(rig.juice && rig.cam);
    const platform::Vec3 at = rig.CameraAt() + platform::Vec3(0, 0, c.metresAway);
    for (int i = 0; i < c.together; ++i) rig.juice->Shake(c.kind, at);
    EXPECT_NEAR(rig.juice->ShakeDegrees(), c.degrees, 0.01f);
    EXPECT_LE(rig.juice->ShakeDegrees(), Juice::SHAKE_MAX_DEGREES);
    EXPECT_EQ(rig.cam->noise.enabled, c.degrees > 0);
    EXPECT_FLOAT_EQ(rig.cam->noise.amplitude, rig.juice->ShakeDegrees());
}

INSTANTIATE_TEST_SUITE_P(
    Kicks, Shake,
    ::testing::Values(KickCase{"one_burst_beside_the_camera", Juice::Kick::Burst, 1, 5, 0.4f},
                      // 1 - 0.5^4 of the way to a full shake, squared
                      KickCase{"four_bursts_together", Juice::Kick::Burst, 4, 5, 1.6f * 0.9375f * 0.9375f},
                      KickCase{"twenty_bursts_together_stop_at_the_cap", Juice::Kick::Burst, 20, 5, 1.6f},
                      // halfway between near and far: half the kick
                      KickCase{"one_burst_36_metres_off", Juice::Kick::Burst, 1, 36, 1.6f * 0.25f * 0.25f},
                      KickCase{"a_burst_out_of_reach", Juice::Kick::Burst, 1, 80, 0},
                      KickCase{"a_cannon_shot", Juice::Kick::CannonShot, 1, 5, 1.6f * 0.25f},
                      KickCase{"a_boss_hit", Juice::Kick::BossHit, 1, 5, 1.6f * 0.64f},
                      KickCase{"the_boss_blow", Juice::Kick::BossBlow, 1, 5, 1.6f}),
    [](const auto& info) { return std::string(info.param.name); });

class ShakeAtRate : public ::testing::TestWithParam<int> {};

TEST_P(ShakeAtRate, ShakesTheCameraAndDrainsInTheSameRealTimeThenGivesTheSceneItsNoiseBack) {
    Rig rig(GetParam());
    ASSERT_TRUE(rig.juice && rig.cam);
    const platform::CameraNoise scene = rig.cam->noise;
    rig.juice->Shake(Juice::Kick::BossBlow, rig.CameraAt());
    rig.run.Frames(1);
    // The camera is turned off its undisturbed pose (the rig's home on the virtual camera).
    const platform::Quat shaken = rig.run.Find<platform::Camera>()->Object().Rotation();
    EXPECT_LT(std::abs(glm::dot(shaken, rig.cam->Object().Rotation())), 0.999999f);
    rig.run.RealSeconds(0.2);
    // 1 - 1.6 × (0.2 s + the frame) of trauma left
    const float left = 1.0f - Juice::SHAKE_DECAY * (0.2f + 1.0f / static_cast<float>(GetParam()));
    EXPECT_NEAR(rig.juice->Trauma(), left, 1e-3f);
    rig.run.RealSeconds(0.5);  // a full shake drains in 1 / 1.6 s
    EXPECT_EQ(rig.juice->Trauma(), 0);
    EXPECT_EQ(rig.cam->noise.enabled, scene.enabled);
    EXPECT_EQ(rig.cam->noise.amplitude, scene.amplitude);
    EXPECT_EQ(rig.cam->noise.frequency, scene.frequency);
}

INSTANTIATE_TEST_SUITE_P(Rates, ShakeAtRate, ::testing::Values(30, 60, 120));

// A level played by the bot with and without hit pauses: the same game, only later.
class HitPauses : public ::testing::TestWithParam<int> {};

TEST_P(HitPauses, OnlyDelayTheGame) {
    auto play = [](int level, bool pauses) {
        BotRun run(level, true);
        Juice::Of(run.engine->GetWorld())->SetHitPauses(pauses);
        const auto r = run.PlayFor(60);
        // A pause begun by the winning hit stands out its frames first.
        while (run.engine->GetWorld().Time().HeldSeconds() > 0) run.engine->Step();
        nlohmann::json report = run.engine->Report();
        report["outcome"] = r ? r->outcome : "none";
        return report;
    };
    const auto with = play(GetParam(), true);
    const auto without = play(GetParam(), false);
    EXPECT_EQ(with["outcome"], "won");
    EXPECT_EQ(with["outcome"], without["outcome"]);
    EXPECT_GT(with["juice"]["hitPauses"].get<int>(), 0);
    EXPECT_EQ(without["juice"]["hitPauses"], 0);
    for (const char* same : {"physicsSteps", "bursts", "coins"}) EXPECT_EQ(with[same], without[same]) << same;
    const int heldFrames = static_cast<int>(std::lround(with["juice"]["hitPauseSeconds"].get<double>() * 60));
    EXPECT_EQ(with["frames"].get<int>() - without["frames"].get<int>(), heldFrames);
}

// A crowd level (its multi-kills) and a duel (its boss hits).
INSTANTIATE_TEST_SUITE_P(Levels, HitPauses, ::testing::Values(1, 3));

TEST(Haptics, AHitPlayerFeelsOneHeavyPulseAndNoWin) {
    BotRun run(3, false);  // the duel, left alone: the boss's blow
    const auto r = run.PlayFor(60);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outcome, "lost");
    const auto haptics = run.engine->Report()["juice"]["haptics"];
    EXPECT_EQ(haptics.value("HeavyImpact", 0), 1) << haptics;
    EXPECT_EQ(haptics.value("Success", 0), 0) << haptics;
    EXPECT_GT(run.engine->Report()["juice"]["shakes"].get<int>(), 0);  // the blow shook the screen
}

TEST(Haptics, TheVibrationSwitchSilencesEveryPattern) {
    BotRun run(1, true, [](const std::filesystem::path& data) {
        platform::SaveStore(data).SetBool(game::SaveController::Key(game::SaveController::VibrateTag), true);
    });
    const auto r = run.PlayFor(60);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outcome, "won");
    const auto juice = run.engine->Report()["juice"];
    EXPECT_GT(juice["throws"].get<int>(), 0);
    EXPECT_TRUE(juice["haptics"].empty()) << juice;
}

}  // namespace
}  // namespace game_test

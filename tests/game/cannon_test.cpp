#include <ostream>
#include "game/weapons/cannon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/core/object_pool_manager.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/services/log.h"
#include "tests/game/core_run.h"

using game::Cannon;
using game::ForceDirection;
using game::ObjectPoolManager;
using game::PoolId;
using game_test::GameRun;
using platform::SceneObject;
using platform::Vec3;

namespace {

// Far from any interface element, so a press is the cannon's.
const platform::Vec2 AIM{20, 1800};

struct CannonRun : GameRun {
    CannonRun() : GameRun(game_test::AtScene("cannon/duel.json")) {
        Frames(1);
        cannon = Cannon::Instance();
        cannon->ToggleCannon(false);  // the player has reached the end of the path
    }
    platform::Input& In() { return *Engine().Get<platform::Input>(); }
    SceneObject* Part(const char* path) { return cannon->Object().Find(path); }
    // The first cannon ball in flight, or null.
    SceneObject* BallInFlight() {
        auto& pools = *ObjectPoolManager::Instance();
        for (int i = 0; i < pools.PoolSize(PoolId::CANNON_BALL); ++i) {
            if (SceneObject* b = pools.Copy(PoolId::CANNON_BALL, i); b->ActiveSelf()) return b;
        }
        return nullptr;
    }
    // Holds the pointer for `frames` frames (the first one is the press) and returns fireForce after each.
    std::vector<float> Hold(int frames) {
        std::vector<float> seen;
        In().InjectPress(AIM);
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            seen.push_back(cannon->fireForce);
        }
        return seen;
    }
    void Release() {
        In().InjectRelease();
        Frames(1);
    }
    Cannon* cannon = nullptr;
};

// World pitch in degrees, -180..180.
float Pitch(const SceneObject& o) {
    const float x = o.Euler().x;
    return x > 180 ? x - 360 : x;
}

}  // namespace

TEST(CannonCharge, GrowsByOneStepEachHeldFrameAndSettlesOnTheCap) {
    CannonRun run;
    // fireForce 10, multiForce 3, maxForce 20: the frame that passes the cap shows 22, then 20.
    EXPECT_EQ(run.Hold(7), (std::vector<float>{13, 16, 19, 22, 20, 20, 20}));
    EXPECT_TRUE(run.cannon->firing);
    EXPECT_TRUE(run.Part("Arc")->ActiveSelf());
}

TEST(CannonCharge, AReleaseFiresWithTheForceShownOneTenthOfASecondLater) {
    CannonRun run;
    run.Hold(4);  // 22
    run.Release();
    EXPECT_FALSE(run.Part("Arc")->ActiveSelf());
    EXPECT_FALSE(run.cannon->_canFire);
    run.Frames(4);  // 5 frames since the release: 0.083 s
    EXPECT_EQ(run.BallInFlight(), nullptr);
    EXPECT_FLOAT_EQ(run.cannon->fireForce, 22);  // nothing charges between the release and the shot
    run.Frames(2);                               // 7 frames: 0.117 s
    SceneObject* ball = run.BallInFlight();
    ASSERT_NE(ball, nullptr);
    // An impulse of 22 along the fire point's forward on a 2 kg ball.
    const Vec3 v = ball->GetComponent<platform::Body>()->Velocity();
    const Vec3 forward = run.Part("Barrel/FirePoint")->Forward();
    EXPECT_NEAR(glm::length(v), 11.0f, 0.3f);
    EXPECT_GT(glm::dot(glm::normalize(v), forward), 0.95f);
    EXPECT_FLOAT_EQ(run.cannon->fireForce, 10);  // back to the scene value
}

TEST(CannonCharge, ReloadsForFireRateDelayAfterTheShot) {
    CannonRun run;
    run.Hold(2);
    run.Release();
    run.Frames(30);  // 0.5 s after the release: shot at 0.1, ready at 0.6
    EXPECT_FALSE(run.cannon->_canFire);
    EXPECT_FLOAT_EQ(run.Hold(1).back(), 10);  // a press now charges nothing
    run.Release();
    run.Frames(8);
    EXPECT_TRUE(run.cannon->_canFire);
    EXPECT_FLOAT_EQ(run.Hold(1).back(), 13);
}

TEST(CannonCharge, TheBarrelTiltsUpOnTheFirstHeldFrameAndDropsToTwentyAfterTheShot) {
    CannonRun run;
    SceneObject& barrel = *run.Part("Barrel");
    EXPECT_NEAR(Pitch(barrel), -20, 0.5);
    run.Hold(15);  // 0.25 s held: the 0.2 s tilt is over
    EXPECT_NEAR(Pitch(barrel), -30, 0.5);
    run.Release();
    run.Frames(6 + 13);  // the shot, then its 0.2 s tilt
    ASSERT_NE(run.BallInFlight(), nullptr);
    EXPECT_NEAR(Pitch(barrel), -20, 0.5);
}

TEST(CannonCharge, AFrozenCannonIgnoresThePointerAndResumesWhereItWas) {
    CannonRun run;
    run.Hold(2);  // 16
    run.cannon->ToggleCannon(true);
    run.Hold(3);
    run.Release();
    run.Frames(10);
    EXPECT_FLOAT_EQ(run.cannon->fireForce, 16);
    EXPECT_EQ(run.BallInFlight(), nullptr);
    EXPECT_TRUE(run.cannon->_canFire);
    run.cannon->ToggleCannon(false);
    EXPECT_FLOAT_EQ(run.Hold(1).back(), 19);
}

// ---------------------------------------------------------------- wreck

struct WreckCase {
    ForceDirection direction;
    const char* line;  // the console line, or null
};
[[maybe_unused]] static void PrintTo(const WreckCase& c, std::ostream* os) { *os << "direction " << static_cast<int>(c.direction); }

class CannonWreck : public ::testing::TestWithParam<WreckCase> {};

TEST_P(CannonWreck, PushesEachPieceAlongItsOwnAxesAndNamesTheSideBlows) {
    const WreckCase c = GetParam();
    CannonRun run;
    platform::Log::Capture log;
    // Side blows are impulses; the undirected wreck (an enemy's arrival) is a plain force of 700.
    run.cannon->DestroyCannon(c.direction, c.direction == ForceDirection::None ? 700.0f : 5.0f);
    run.Frames(1);
    for (const char* line : {"ForceDirection.Right", "ForceDirection.Left"}) {
        EXPECT_EQ(log.Count(line), c.line && std::string(c.line) == line ? 1u : 0u) << line;
    }
    EXPECT_TRUE(run.cannon->destroyed);
    EXPECT_FALSE(run.Part("Main")->ActiveSelf());
    EXPECT_TRUE(run.Part("Broken")->ActiveSelf());
    for (const char* name : {"Broken/Piece A", "Broken/Piece B"}) {
        SceneObject& piece = *run.Part(name);
        const Vec3 v = piece.GetComponent<platform::Body>()->Velocity();
        ASSERT_GT(glm::length(v), 0.5f) << name;
        const Vec3 dir = glm::normalize(v);
        switch (c.direction) {
            case ForceDirection::Right:
                EXPECT_GT(glm::dot(dir, piece.Right()), 0.95f) << name;
                break;
            case ForceDirection::Left:
                EXPECT_GT(glm::dot(dir, -piece.Right()), 0.95f) << name;
                break;
            case ForceDirection::Up:
                EXPECT_GT(glm::dot(dir, piece.Up()), 0.95f) << name;
                break;
            case ForceDirection::Down:
                EXPECT_GT(glm::dot(dir, -piece.Up()), 0.95f) << name;
                break;
            case ForceDirection::None: {
                // Outward from the cannon and lifted.
                const Vec3 out = piece.Position() - run.cannon->Object().Position();
                EXPECT_GT(dir.y, 0.3f) << name;
                EXPECT_GT(dir.x * out.x, 0.0f) << name;
                break;
            }
        }
    }
    // A piece beyond 2 units of the cannon stays where it is.
    EXPECT_LT(glm::length(run.Part("Broken/Far Piece")->GetComponent<platform::Body>()->Velocity()), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Directions, CannonWreck,
                         ::testing::Values(WreckCase{ForceDirection::Right, "ForceDirection.Right"},
                                           WreckCase{ForceDirection::Left, "ForceDirection.Left"},
                                           WreckCase{ForceDirection::Up, nullptr},
                                           WreckCase{ForceDirection::Down, nullptr},
                                           WreckCase{ForceDirection::None, nullptr}));

TEST(CannonWreckAgain, SwitchesTheEffectsOnOnceButSwapsModelsAndPlaysEveryTime) {
    CannonRun run;
    run.cannon->DestroyCannon(ForceDirection::None, 5);
    run.Frames(1);
    EXPECT_TRUE(run.Part("Smoke")->ActiveSelf());
    EXPECT_TRUE(run.Part("Sparks")->ActiveSelf());
    EXPECT_TRUE(run.cannon->_freezeFire);
    // The effects end by switching off; a second blow must not light them again.
    run.Part("Smoke")->SetActive(false);
    run.Part("Sparks")->SetActive(false);
    run.Part("Main")->SetActive(true);
    run.Part("Broken")->SetActive(false);
    run.cannon->DestroyCannon(ForceDirection::Up, 5);
    EXPECT_FALSE(run.Part("Smoke")->ActiveSelf());
    EXPECT_FALSE(run.Part("Sparks")->ActiveSelf());
    EXPECT_FALSE(run.Part("Main")->ActiveSelf());
    EXPECT_TRUE(run.Part("Broken")->ActiveSelf());
    EXPECT_TRUE(run.cannon->destroyed);
}

TEST(CannonWreckAgain, ALeftBlowIsLoggedEvenWithNoPieceInRange) {
    CannonRun run;
    run.cannon->cannonLayer.value = 0;  // no layer: the query finds nothing
    platform::Log::Capture log;
    run.cannon->DestroyCannon(ForceDirection::Left, 5);
    EXPECT_EQ(log.Count("ForceDirection.Left"), 1u);
    run.Frames(1);
    EXPECT_LT(glm::length(run.Part("Broken/Piece A")->GetComponent<platform::Body>()->Velocity()), 1e-4f);
}

// The player's charge, throw, reload, run-on and catch-up.
#include <glm/glm.hpp>

#include "tests/game/characters_crowd_run.h"

namespace game_test {
namespace {

using game::CharacterStatus;
using game::PlayerController;

struct PlayerRun : ::testing::Test {
    GameRun run{CrowdScene("scenes/run.json")};
    PlayerController* player = nullptr;

    void SetUp() override {
        ASSERT_TRUE(run.Started());
        run.Frames(1);
        player = PlayerController::Instance();
        ASSERT_NE(player, nullptr);
        player->StartPlaying();
        run.Frames(1);
    }
    void Press() { InputOf(run).InjectPress({270, 480}); }
    void Release() { InputOf(run).InjectRelease(); }
};

// fireForce 10, multiForce 3, maxForce 20: each held frame adds 3 while below 20;
// the frame after the limit is passed snaps it back to exactly 20.
TEST_F(PlayerRun, EachHeldFrameChargesAndTheFrameAfterTheLimitHoldsMaxForce) {
    const float expected[] = {13, 16, 19, 22, 20, 20, 20};
    Press();
    for (float force : expected) {
        run.Frames(1);
        EXPECT_FLOAT_EQ(player->fireForce, force);
        EXPECT_EQ(player->characterStatus, CharacterStatus::Idle);
        EXPECT_TRUE(player->TrajectoryParent->ActiveSelf());
    }
}

TEST_F(PlayerRun, AReleaseThrowsOneExplosivePerThrowPointATenthOfASecondLater) {
    Press();
    run.Frames(4);  // 13, 16, 19, 22
    Release();
    run.Frames(1);
    EXPECT_EQ(player->characterStatus, CharacterStatus::Firing);
    EXPECT_FALSE(player->TrajectoryParent->ActiveSelf());
    run.Frames(5);  // 5/60 s after the release: not yet
    EXPECT_EQ(ActiveInPool(PoolId::EXPLOSIVE), 0);
    run.Frames(1);  // 6/60 s = 0.1 s
    ASSERT_EQ(ActiveInPool(PoolId::EXPLOSIVE), 3);
    EXPECT_FLOAT_EQ(player->fireForce, player->defaultFireForce);
    run.Frames(1);
    // All three leave with the charged impulse (22 on a 1 kg body), each from its own point.
    auto* pool = game::ObjectPoolManager::Instance();
    for (int i = 0; i < 3; ++i) {
        auto* body = pool->Copy(PoolId::EXPLOSIVE, i)->GetComponent<platform::Body>();
        EXPECT_NEAR(glm::length(body->Velocity()), 22.0f, 1.5f) << i;
    }
    const float xs[] = {-0.3f, 0.0f, 0.3f};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(pool->Copy(PoolId::EXPLOSIVE, i)->Position().x, xs[i], 0.05f) << i;
}

// The reload counts from the throw, not from the release: holding on through it
// charges nothing until fireRateDelay (0.5 s) after Fire.
TEST_F(PlayerRun, ChargingWaitsForFireRateDelayAfterTheThrow) {
    Press();
    run.Frames(2);
    Release();
    run.Frames(7);  // Fire has run
    ASSERT_EQ(ActiveInPool(PoolId::EXPLOSIVE), 3);
    Press();
    run.Frames(28);  // 29 frames after Fire
    EXPECT_FLOAT_EQ(player->fireForce, 10.0f);
    EXPECT_FALSE(player->_canFire);
    run.Frames(3);
    EXPECT_GT(player->fireForce, 10.0f);
}

TEST_F(PlayerRun, ItRunsOnDelayMoveAfterTheThrowAndChasesTheNearestEnemy) {
    Press();
    run.Frames(2);
    Release();
    run.Frames(7);   // Fire
    run.Frames(17);  // 0.28 s after the throw
    EXPECT_EQ(player->characterStatus, CharacterStatus::Firing);
    run.Frames(2);
    EXPECT_EQ(player->characterStatus, CharacterStatus::Moving);
    EXPECT_TRUE(player->ChaseMode);
    EXPECT_EQ(player->closestEnemy.Get(), EnemyObject(run, 0));  // e0 (z 30) is nearer than e1 and e2
}

TEST_F(PlayerRun, TheCatchUpEndsAtLimitDistance) {
    platform::SceneObject* enemy = EnemyObject(run, 1);
    enemy->SetPosition({0, 0, 16});
    player->ChaseMode = true;
    player->closestEnemy = enemy;
    float lastFar = 0;
    for (int i = 0; i < 300 && player->ChaseMode; ++i) {
        const float d = glm::distance(player->Object().Position(), enemy->Position());
        run.Frames(1);
        if (player->ChaseMode) {
            EXPECT_FLOAT_EQ(player->moveSpeed, player->fastChaseSpeed);
            lastFar = d;
        }
    }
    ASSERT_FALSE(player->ChaseMode);
    EXPECT_FLOAT_EQ(player->moveSpeed, player->defaultSpeed);
    const float d = glm::distance(player->Object().Position(), enemy->Position());
    EXPECT_LE(d, player->limitDistance + player->fastChaseSpeed / 60.0f + 1e-3f);
    EXPECT_GT(lastFar, player->limitDistance);
}

TEST_F(PlayerRun, ItNeverOvershootsAWaypoint) {
    float maxX = 0;
    for (int i = 0; i < 400; ++i) {
        run.Frames(1);
        const platform::Vec3 p = player->Object().Position();
        maxX = std::max(maxX, std::abs(p.x));
        ASSERT_LE(p.z, 20.0f + 1e-4f);
    }
    EXPECT_NEAR(player->Object().Position().z, 20.0f, 0.2f);
    EXPECT_EQ(player->characterStatus, CharacterStatus::Idle);  // end of the path, no cannon
    EXPECT_TRUE(player->Play);
    EXPECT_FLOAT_EQ(maxX, 0.0f);
}

}  // namespace
}  // namespace game_test

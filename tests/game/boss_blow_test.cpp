// The boss's blow on the first duel, with the shipped scene values: the player's
// body and the cannon's pieces fly, but stay in view of the lose camera.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "game/boss/boss.h"
#include "game/characters/player_controller.h"
#include "game/weapons/cannon.h"
#include "platform/physics/body.h"
#include "platform/physics/puppet.h"
#include "tests/game/core_run.h"

namespace game_test {
namespace {

using platform::SceneObject;
using platform::Vec3;

struct BlowRun : ::testing::Test {
    GameRun run{[] {
        RunOptions duel = AtLevel(3);  // the first duel
        duel.assets = RealAssets();
        return duel;
    }()};
    game::PlayerController* player = nullptr;
    game::Cannon* cannon = nullptr;
    game::Boss* boss = nullptr;

    void SetUp() override {
        ASSERT_TRUE(run.Started());
        run.Frames(40);
        player = game::PlayerController::Instance();
        cannon = game::Cannon::Instance();
        boss = game::Boss::Instance();
        ASSERT_TRUE(player && cannon && boss);
        // The player stands at its cannon, as at the end of the road.
        player->Object().SetPosition(cannon->Object().Position() + Vec3(0, 0, -1.4f));
        run.Frames(2);
    }
    platform::Body* Pelvis() { return player->pupet ? player->pupet->MainBody() : nullptr; }
};

TEST_F(BlowRun, BodyAndCannonPiecesLandWithinTenMetresOfTheCannon) {
    const Vec3 at = cannon->Object().Position();
    const Vec3 before = player->Object().Position();
    boss->HitCannon(game::ForceDirection::Left);
    run.Frames(60);  // 1 s
    platform::Body* pelvis = Pelvis();
    ASSERT_NE(pelvis, nullptr);
    EXPECT_FALSE(pelvis->isKinematic);
    EXPECT_LT(glm::distance(pelvis->Object().Position(), at), 10.0f);
    // The blow moved it: knocked aside and pushed back.
    EXPECT_GT(glm::distance(pelvis->Object().Position(), before), 0.5f);
    int pieces = 0;
    for (SceneObject* piece : cannon->destroyedModel->Children()) {
        if (!piece->GetComponent<platform::Body>()) continue;
        ++pieces;
        EXPECT_LT(glm::distance(piece->Position(), at), 10.0f) << piece->name;
    }
    EXPECT_GT(pieces, 2);
}

// The push back reaches a part of the ragdoll, not the kinematic root.
TEST_F(BlowRun, ThePushBackMovesTheRagdoll) {
    player->Die(true);
    run.Frames(30);  // the ragdoll settles
    platform::Body* pelvis = Pelvis();
    ASSERT_NE(pelvis, nullptr);
    const Vec3 before = pelvis->Velocity();
    player->ForceBack(boss->SwordPower);
    const Vec3 push = pelvis->Velocity() - before;
    EXPECT_NEAR(glm::length(push), boss->SwordPower / pelvis->mass, 0.01f * boss->SwordPower / pelvis->mass);
    EXPECT_GT(glm::dot(push, -pelvis->Forward()), 0.0f);
}

}  // namespace
}  // namespace game_test

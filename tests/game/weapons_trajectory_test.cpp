// The throw preview against the real flight: the player's and the cannon's markers
// lie on the ground where their projectiles burst, from weak to full throws.
#include <ostream>
#include <glm/glm.hpp>

#include "game/boss/boss.h"
#include "game/characters/player_controller.h"
#include "game/core/object_pool_manager.h"
#include "game/core/pool_ids.h"
#include "game/weapons/cannon.h"
#include "game/weapons/explosive_item.h"
#include "game/weapons/trajectory.h"
#include "platform/render/line_renderer.h"
#include "tests/game/core_run.h"

namespace game_test {
namespace {

using platform::SceneObject;
using platform::Vec3;

// A real level with everything a throw could meet before the ground (crowd, gates,
// blocks, pickups, the boss) taken away.
void ClearLevel(GameRun& run) {
    ASSERT_TRUE(run.Started());
    run.Frames(40);
    std::vector<SceneObject*> found;
    for (const char* tag : {"Enemy", "UpgradeWall", "Block", "Coin", "Chest"}) {
        run.World().FindObjectsWithTag(tag, found);
        for (SceneObject* o : found) run.World().Destroy(o);
    }
    if (game::Boss* boss = run.Find<game::Boss>()) run.World().Destroy(&boss->Object());
    run.Frames(1);
}

// The active copies of a pool, in pool order.
std::vector<SceneObject*> OutOf(int pool) {
    std::vector<SceneObject*> out;
    game::ObjectPoolManager* pools = game::ObjectPoolManager::Instance();
    for (int i = 0; pools && i < pools->PoolSize(pool); ++i) {
        if (SceneObject* c = pools->Copy(pool, i); c->ActiveSelf()) out.push_back(c);
    }
    return out;
}

// Where each of the projectiles now in flight bursts (or drowns), in pool order.
std::vector<Vec3> BurstPoints(GameRun& run, int pool) {
    std::vector<SceneObject*> flying = OutOf(pool);
    std::vector<Vec3> at(flying.size(), Vec3(1e9f));
    for (int frame = 0; frame < 300; ++frame) {
        run.Frames(1);
        bool all = true;
        for (size_t i = 0; i < flying.size(); ++i) {
            auto* bomb = flying[i]->GetComponent<game::ExplosiveItem>();
            if (at[i].x > 1e8f && (bomb->explode || !flying[i]->ActiveSelf())) at[i] = flying[i]->Position();
            all = all && at[i].x < 1e8f;
        }
        if (all) break;
    }
    return at;
}

// What the preview showed for the thrower's force `force`: its markers, one per throw point.
std::vector<Vec3> Preview(GameRun& run, SceneObject& arcParent, float& fireForce, float force) {
    arcParent.SetActive(true);
    fireForce = force;
    run.Frames(1);
    auto* arc = arcParent.GetComponentInChildren<game::Trajectory>();
    std::vector<Vec3> shown;
    for (const auto& m : arc->Markers()) shown.push_back(m->Position());
    // The drawn path ends on the marker, however far the throw goes.
    for (size_t i = 0; i < shown.size(); ++i) {
        const platform::LineRenderer* path = arc->Path(i);
        EXPECT_EQ(path->PositionCount(), 20);
        // Every hand's path is dotted like the first, so it reads from behind the player.
        EXPECT_GT(path->dotSpacing, 0.0f);
        EXPECT_EQ(path->dotSpacing, arc->Path(0)->dotSpacing);
        EXPECT_EQ(path->dotOutline, arc->Path(0)->dotOutline);
        const Vec3 end = path->GetPosition(path->PositionCount() - 1);
        EXPECT_NEAR(glm::distance(Vec3(end.x, 0, end.z), Vec3(shown[i].x, 0, shown[i].z)), 0.0f, 0.3f);
        EXPECT_LT(end.y - shown[i].y, 0.5f);
    }
    arcParent.SetActive(false);
    return shown;
}

struct ThrowCase {
    float force;
    float alongRoad;  // the player's place: metres past its start
};
[[maybe_unused]] static void PrintTo(const ThrowCase& c, std::ostream* os) { *os << "force " << c.force << " at " << c.alongRoad; }

class PlayerPreview : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(PlayerPreview, TheMarkersLieOnTheGroundWhereTheBombsBurst) {
    GameRun run(AtScene("scenes/level_01.json", RealAssets()));
    ClearLevel(run);
    game::PlayerController* player = game::PlayerController::Instance();
    ASSERT_NE(player, nullptr);
    player->Object().SetPosition(player->Object().Position() + Vec3(0, 0, GetParam().alongRoad));
    const std::vector<Vec3> shown = Preview(run, *player->TrajectoryParent, player->fireForce, GetParam().force);
    ASSERT_EQ(shown.size(), 2u);  // the model's two hands
    EXPECT_EQ(OutOf(game::PoolId::LANDING_MARKER).size(), 0u);  // handed back at release
    player->fireForce = GetParam().force;
    player->Fire();
    const std::vector<Vec3> burst = BurstPoints(run, game::PoolId::EXPLOSIVE);
    ASSERT_EQ(burst.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(glm::distance(shown[i], burst[i]), 0.5f) ;
        EXPECT_LT(shown[i].y, 0.1f);  // on the ground, not over it
    }
    // A weak throw still carries the bombs a few metres.
    EXPECT_GT(burst[0].z - player->Object().Position().z, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(WeakMiddleFull, PlayerPreview,
                         ::testing::Values(ThrowCase{100, 0}, ThrowCase{220, 0}, ThrowCase{340, 0},
                                           ThrowCase{100, 40}, ThrowCase{340, 40}));

TEST(CannonPreview, TheMarkerLiesWhereTheBallBursts) {
    RunOptions duel = AtLevel(3);  // the first duel
    duel.assets = RealAssets();
    GameRun run(duel);
    ClearLevel(run);
    game::Cannon* cannon = game::Cannon::Instance();
    ASSERT_NE(cannon, nullptr);
    for (float force : {150.0f, 400.0f}) {
        SCOPED_TRACE(force);
        const std::vector<Vec3> shown = Preview(run, *cannon->TrajectoryParent, cannon->fireForce, force);
        ASSERT_EQ(shown.size(), 1u);
        cannon->fireForce = force;
        cannon->Fire();
        const std::vector<Vec3> burst = BurstPoints(run, game::PoolId::CANNON_BALL);
        ASSERT_EQ(burst.size(), 1u);
        EXPECT_LT(glm::distance(Vec3(shown[0].x, 0, shown[0].z), Vec3(burst[0].x, 0, burst[0].z)), 0.5f) ;
        run.Frames(60);
    }
}

}  // namespace
}  // namespace game_test

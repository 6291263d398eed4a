// Where the crowd leaves the level, with the shipped truck: an escapee is seen
// reaching the truck's ramp before it goes.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "game/characters/end_zone.h"
#include "game/characters/enemy_container.h"
#include "game/characters/enemy_controller.h"
#include "tests/game/core_run.h"

namespace game_test {
namespace {

using platform::SceneObject;
using platform::Vec3;

RunOptions ShippedLevel(int buildIndex) {
    RunOptions o = AtLevel(buildIndex);
    o.assets = RealAssets();
    return o;
}

// The first runner of the crowd, set running from `from` toward `toward`; the others stay put.
game::EnemyController* Runner(const Vec3& from, const Vec3& toward) {
    auto* crowd = game::EnemyContainer::Instance();
    if (!crowd) return nullptr;
    auto* enemy = crowd->Object().Child(0)->GetComponent<game::EnemyController>();
    const Vec3 d = toward - from;
    enemy->Object().SetPositionAndRotation(
        from, platform::EulerToQuat(Vec3(0, glm::degrees(std::atan2(d.x, d.z)), 0)));
    enemy->StartPlaying();
    return enemy;
}

struct Exit {
    Vec3 last{0};    // its last place before it went
    int frames = 0;  // frames from the turn for the truck to the going
};

Exit RunUntilGone(GameRun& run, game::EnemyController& enemy) {
    Exit e;
    bool out = false;
    for (int i = 0; i < 1200 && enemy.Object().ActiveSelf(); ++i) {
        e.last = enemy.Object().Position();
        run.Frames(1);
        out = out || enemy.endZone;
        if (out) ++e.frames;
    }
    return e;
}

TEST(CrowdExit, AnEscapeeGoesAtTheFootOfTheTrucksRamp) {
    GameRun run(ShippedLevel(0));
    ASSERT_TRUE(run.Started());
    run.Frames(40);
    game::EndZone* zone = game::EndZone::Instance();
    ASSERT_NE(zone, nullptr);
    const SceneObject& truck = *zone->truck->Parent();
    const Vec3 rampFoot = truck.TransformPoint(Vec3(0, 0, -5.7f));
    game::EnemyController* enemy = Runner(truck.TransformPoint(Vec3(2, 0, -18)), rampFoot);
    ASSERT_NE(enemy, nullptr);
    const Exit e = RunUntilGone(run, *enemy);
    EXPECT_FALSE(enemy->Object().ActiveSelf());
    EXPECT_GT(e.frames, 0);
    EXPECT_LT(glm::distance(Vec3(e.last.x, 0, e.last.z), Vec3(rampFoot.x, 0, rampFoot.z)), 1.0f);
    EXPECT_EQ(zone->enemyInTruck, 1);
}

}  // namespace
}  // namespace game_test

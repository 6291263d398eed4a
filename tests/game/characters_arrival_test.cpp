// Where the crowd leaves the level, with the shipped truck and cannon: an escapee
// is seen reaching the truck's ramp, and a runner that makes for the cannon is seen
// leaping and running at it, before it goes.
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "game/characters/end_zone.h"
#include "game/characters/enemy_container.h"
#include "game/characters/enemy_controller.h"
#include "game/characters/player_controller.h"
#include "game/core/gamemanager.h"
#include "game/weapons/cannon.h"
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
    Vec3 headedOut{0};  // where it turned for the way out
    Vec3 last{0};       // its last place before it went
    int frames = 0;     // frames from the turn to the going
};

Exit RunUntilGone(GameRun& run, game::EnemyController& enemy) {
    Exit e;
    bool out = false;
    for (int i = 0; i < 1200 && enemy.Object().ActiveSelf(); ++i) {
        e.last = enemy.Object().Position();
        run.Frames(1);
        if (!out && enemy.endZone) {
            out = true;
            e.headedOut = enemy.Object().Position();
        }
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

TEST(CrowdExit, ARunnerForTheCannonIsSeenLeapingAndRunningAtIt) {
    GameRun run(ShippedLevel(7));  // a duel with runners at the cannon
    ASSERT_TRUE(run.Started());
    run.Frames(40);
    game::Cannon* cannon = game::Cannon::Instance();
    ASSERT_NE(cannon, nullptr);
    const Vec3 at = cannon->Object().Position();
    game::EnemyController* enemy = Runner(at + Vec3(-14, 0, 0), at);
    ASSERT_NE(enemy, nullptr);
    const Exit e = RunUntilGone(run, *enemy);
    EXPECT_FALSE(enemy->Object().ActiveSelf());
    EXPECT_GT(glm::distance(e.headedOut, e.last), 2.5f);  // the run after the leap
    EXPECT_GT(e.frames, 30);                               // half a second and more
    EXPECT_TRUE(cannon->destroyed);
}

// A runner reaches the cannon, and before the player's death 3 real seconds later a
// ball already in flight fells the boss, in the slow motion of its attack: the level
// is won and stays won, with no failure reported after the win.
TEST(CrowdExit, AWinBeforeTheDeathAtTheCannonStands) {
    GameRun run(ShippedLevel(7));
    ASSERT_TRUE(run.Started());
    run.Frames(40);
    game::Cannon* cannon = game::Cannon::Instance();
    game::Gamemanager* gm = game::Gamemanager::Instance();
    game::PlayerController* player = game::PlayerController::Instance();
    ASSERT_TRUE(cannon && gm && player);
    const Vec3 at = cannon->Object().Position();
    game::EnemyController* enemy = Runner(at + Vec3(-14, 0, 0), at);
    ASSERT_NE(enemy, nullptr);
    RunUntilGone(run, *enemy);
    ASSERT_TRUE(cannon->destroyed);
    gm->WinGame();
    run.Time().SetTimeScale(0.4f);  // the win's fade waits 2.5 scaled seconds: over 6 real ones
    const platform::Ref<SceneObject> stillHere = &player->Object();
    run.RealSeconds(3.2);
    ASSERT_TRUE(stillHere) << "the level changed before the death was due";
    EXPECT_FALSE(player->dead);
    const nlohmann::json report = run.Engine().Report();  // kept: a loop over part of a temporary reads freed memory
    for (const auto& event : report["analytics"]) EXPECT_NE(event[0], "fail") << event;
}

}  // namespace
}  // namespace game_test

// The crowd: hits and recovery, death, speeds, the block hop, the registry, the
// slow-motion finish, the player's death fade and the truck.
#include <cmath>
#include <ostream>
#include <glm/glm.hpp>
#include <string>

#include "game/characters/end_zone.h"
#include "game/presentation/juice.h"
#include "platform/physics/contact_volume.h"
#include "platform/render/material.h"
#include "platform/scene/scene_manager.h"
#include "tests/game/characters_crowd_run.h"

namespace game_test {
namespace {

using game::CharacterStatus;
using game::EnemyContainer;
using game::EnemyController;
using game::PlayerController;

// The scene is being replaced: a load is pending or its objects are gone already.
bool Leaving(GameRun& run, const platform::Ref<platform::SceneObject>& object) {
    return run.Engine().Scenes().IsLoadPending() || !object;
}

struct CrowdRun : ::testing::Test {
    explicit CrowdRun(const std::string& scene = "scenes/truck.json") : run(CrowdScene(scene)) {}
    GameRun run;
    PlayerController* player = nullptr;
    EnemyContainer* crowd = nullptr;

    void SetUp() override {
        ASSERT_TRUE(run.Started());
        run.Frames(1);
        player = PlayerController::Instance();
        crowd = EnemyContainer::Instance();
        ASSERT_TRUE(player && crowd);
        player->StartPlaying();
        for (int i = 0; i < 3; ++i) Enemy(run, i)->StartPlaying();
        run.Frames(1);
    }
    void Hit(int i) { Enemy(run, i)->Damage(player->Object()); }
};

TEST_F(CrowdRun, AnEnemyIgnoresHitsForOneSecondAfterEachAcceptedOne) {
    EnemyController* e = Enemy(run, 0);
    e->hp = 3;
    const platform::Color before = e->myMaterial->color;
    Hit(0);
    EXPECT_FLOAT_EQ(e->hp, 2);
    run.Frames(4);  // the white flash is under way
    EXPECT_GT(e->myMaterial->color.g, before.g);
    run.Frames(50);  // 0.9 s after the hit
    Hit(0);
    EXPECT_FLOAT_EQ(e->hp, 2);
    EXPECT_EQ(e->myMaterial->color, before);  // flashed and back
    run.Frames(7);                            // just past 1 s
    Hit(0);
    EXPECT_FLOAT_EQ(e->hp, 1);
}

TEST_F(CrowdRun, TheLastHitKillsOnceAndPaysAtDeath) {
    EnemyController* e = Enemy(run, 1);
    ASSERT_FLOAT_EQ(e->hp, 1);
    EXPECT_EQ(e->pointAmount, 7);
    Hit(1);
    EXPECT_FALSE(e->Play);
    EXPECT_EQ(e->myMaterial->color, e->deadColor);  // no flash at a one-hit death
    EXPECT_FALSE(e->GetComponent<platform::BoxVolume>()->IsActiveAndEnabled());
    EXPECT_EQ(crowd->GetEnemyCount(), 2);
    EXPECT_EQ(ActiveInPool(PoolId::POPUP), 1);  // one floating number
    Hit(1);
    EXPECT_EQ(crowd->GetEnemyCount(), 2);
    EXPECT_EQ(ActiveInPool(PoolId::POPUP), 1);
    platform::Ref<platform::SceneObject> body = &e->Object();
    run.Frames(299);
    EXPECT_TRUE(body);
    run.Frames(2);
    EXPECT_FALSE(body);  // gone 5 s after its death
}

// The kind (MoveSpeed 5, EndZoneSpeed 2) sets both speeds: it runs at 5 and heads out at 2.
TEST_F(CrowdRun, TheKindSetsTheRunAndTheWayOut) {
    EnemyController* e = Enemy(run, 0);
    EXPECT_FLOAT_EQ(e->moveSpeed, 5);
    EXPECT_FLOAT_EQ(e->endZoneSpeed, 2);
    EXPECT_EQ(e->Object().name, "Grunt");
    const float z = e->Object().Position().z;
    run.Frames(60);
    EXPECT_NEAR(e->Object().Position().z - z, 5.0f, 0.1f);
    for (int i = 0; i < 600 && !e->endZone; ++i) run.Frames(1);
    ASSERT_TRUE(e->endZone);
    EXPECT_FLOAT_EQ(e->moveSpeed, 2);
    EXPECT_EQ(e->extractionPoint.Get(), run.Named("Exit"));
}

// A kind that names no speed toward the truck heads there at two thirds of its run
// (Tank: MoveSpeed 2); a speed of 0 would leave the crowd standing in the truck's
// trigger, so it is refused where the file says it.
TEST_F(CrowdRun, AKindWithoutAnEndZoneSpeedHeadsOutAtTwoThirdsAndZeroIsRefused) {
    EXPECT_FLOAT_EQ(platform::Assets::Get<game::EnemyData>("templates/kind_three.json")->EndZoneSpeed, 4.0f / 3.0f);
    try {
        platform::Assets::Get<game::EnemyData>("templates/kind_stopped.json");
        ADD_FAILURE() << "a kind that stands still at the truck loaded";
    } catch (const platform::SceneError& e) {
        EXPECT_EQ(e.File(), "templates/kind_stopped.json");
        EXPECT_EQ(e.Pointer(), "/EndZoneSpeed");
    }
}

TEST_F(CrowdRun, AnEnemyHopsOverABlockOnceAndBackToRunning) {
    EnemyController* e = Enemy(run, 1);  // runs along x = 0 into the block at z = 40
    float top = 0;
    bool hopped = false;
    for (int i = 0; i < 240; ++i) {
        run.Frames(1);
        top = std::max(top, e->Object().Position().y);
        hopped = hopped || e->characterStatus == CharacterStatus::Jump2;
    }
    EXPECT_TRUE(hopped);
    EXPECT_NEAR(top, 1.4f, 0.05f);
    EXPECT_EQ(e->characterStatus, CharacterStatus::Moving);
    EXPECT_FLOAT_EQ(e->Object().Position().y, 0.0f);
    // The same block again: no second hop. Another enemy still hops once.
    auto* blockVolume = run.Named("Block")->GetComponent<platform::BoxVolume>();
    e->OnTriggerBegin(*blockVolume);
    EXPECT_EQ(e->characterStatus, CharacterStatus::Moving);
    Enemy(run, 2)->OnTriggerBegin(*blockVolume);
    EXPECT_EQ(Enemy(run, 2)->characterStatus, CharacterStatus::Jump2);
}

TEST_F(CrowdRun, TiesForTheNearestGoToTheEarlierChildAndAShrunkRegistryIsSafe) {
    EnemyObject(run, 0)->SetPosition({-2, 0, 10});
    EnemyObject(run, 1)->SetPosition({2, 0, 10});
    crowd->SetClosestEnemy();
    EXPECT_EQ(crowd->GetClosestEnemy(), EnemyObject(run, 0));
    EnemyObject(run, 2)->SetPosition({0, 0, 1});
    crowd->SetClosestEnemy();
    ASSERT_EQ(crowd->closestEnemyIndex, 2);
    Hit(0);
    Hit(1);  // the registry holds one enemy now; the last search named index 2
    EXPECT_EQ(crowd->GetClosestEnemy(), EnemyObject(run, 2));
    Hit(2);
    EXPECT_EQ(crowd->GetClosestEnemy(), nullptr);
}

TEST_F(CrowdRun, TheLastFallFreezesThrowingAndFinishesInSlowMotion) {
    Hit(0);
    Hit(1);
    EXPECT_FALSE(player->FreezeFire);
    Hit(2);
    EXPECT_TRUE(player->FreezeFire);
    EXPECT_TRUE(player->fastMove);
    // Three runners falling in one frame make a multi-kill: the game stands still for its pause first.
    run.Frames(static_cast<int>(std::lround(game::Juice::PAUSE_MULTI_KILL * 60)));
    run.Frames(14);
    EXPECT_FLOAT_EQ(run.Time().TimeScale(), 1.0f);
    EXPECT_TRUE(player->Play);
    run.Frames(2);  // 0.25 s of scaled time after the fall
    EXPECT_FLOAT_EQ(run.Time().TimeScale(), 0.4f);
    EXPECT_FLOAT_EQ(run.Time().FixedDeltaTime(), 0.008f);
    EXPECT_FALSE(player->Play);
    EXPECT_EQ(player->characterStatus, CharacterStatus::Idle);
    run.Frames(87);
    EXPECT_FLOAT_EQ(run.Time().TimeScale(), 0.4f);
    run.Frames(4);  // 1.5 real seconds after the stop
    EXPECT_FLOAT_EQ(run.Time().TimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(run.Time().FixedDeltaTime(), 0.02f);
}

TEST_F(CrowdRun, AWallKillsThePlayerOnlyWhileTheCrowdStands) {
    player->fastMove = true;
    player->HitWall();
    EXPECT_FALSE(player->dead);
    player->fastMove = false;
    player->HitWall();
    EXPECT_TRUE(player->dead);
    EXPECT_FALSE(player->Play);
    EXPECT_EQ(player->myMaterial->color, player->deadColor);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Enemy(run, i)->Play) << "every enemy dances";
    player->CompleteStop();  // a dead player cannot win
    EXPECT_FLOAT_EQ(run.Time().TimeScale(), 1.0f);
}

// The truck: A is an arrival, K a kill; the truck is full at the last step, never before.
struct TruckCase {
    const char* steps;
};
[[maybe_unused]] static void PrintTo(const TruckCase& c, std::ostream* os) { *os << c.steps; }
class TruckRun : public CrowdRun, public ::testing::WithParamInterface<TruckCase> {};

TEST_P(TruckRun, TheTruckIsFullWhenArrivalsMatchTheEnemiesNotKilled) {
    const std::string steps = GetParam().steps;
    game::EndZone* zone = game::EndZone::Instance();
    ASSERT_NE(zone, nullptr);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_FALSE(zone->Extracted()) << "before step " << i;
        EnemyController* e = Enemy(run, static_cast<int>(i));
        if (steps[i] == 'A') {
            e->endZone = true;
            e->ReachPoint();
            EXPECT_FALSE(e->Object().ActiveSelf());
        } else {
            Hit(static_cast<int>(i));
        }
    }
    EXPECT_TRUE(zone->Extracted());
    EXPECT_EQ(zone->enemyInTruck, static_cast<int>(std::count(steps.begin(), steps.end(), 'A')));
    // 1.2 s later the screen fades out (0.2 s here) and the level starts again.
    const platform::Ref<platform::SceneObject> level = &player->Object();
    run.Frames(71);
    EXPECT_FALSE(Leaving(run, level));
    run.Frames(16);
    EXPECT_TRUE(Leaving(run, level));
}

INSTANTIATE_TEST_SUITE_P(Cases, TruckRun,
                         ::testing::Values(TruckCase{"AAA"}, TruckCase{"KAA"}, TruckCase{"AKA"},
                                           TruckCase{
                                               "AAK"}));  // AAK: the last runner is shot after two escaped

// Death: the fade comes 3 s later (5 s when the boss killed the player); an
// ordinary level starts again, a bonus level gives way to the next one.
struct DeathCase {
    int level;
    bool byBoss;
    float seconds;
    int nextLevel;
};
[[maybe_unused]] static void PrintTo(const DeathCase& c, std::ostream* os) { *os << "level " << c.level << (c.byBoss ? " by the boss" : ""); }
class DeathRun : public ::testing::TestWithParam<DeathCase> {};

TEST_P(DeathRun, TheFadeFollowsTheDeath) {
    const DeathCase c = GetParam();
    GameRun run(CrowdLevel(c.level));
    ASSERT_TRUE(run.Started());
    run.Frames(1);
    PlayerController* player = PlayerController::Instance();
    player->StartPlaying();
    player->Die(c.byBoss);
    player->Die(false);  // dies once
    const platform::Ref<platform::SceneObject> level = &player->Object();
    const int frames = static_cast<int>(c.seconds * 60);
    run.Frames(frames - 2);
    EXPECT_FALSE(Leaving(run, level));
    run.Frames(2 + 14);  // plus the 0.2 s fade
    EXPECT_TRUE(Leaving(run, level));
    run.FinishLoad();
    EXPECT_EQ(run.BuildIndex(), c.nextLevel);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeathRun,
                         ::testing::Values(DeathCase{0, false, 3, 0}, DeathCase{0, true, 5, 0},
                                           DeathCase{1, false, 3, 2}));

}  // namespace
}  // namespace game_test

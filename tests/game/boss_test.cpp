/*
 * Runs the boss in the duel scene and checks how it takes hits, closes in on the cannon, slows the
 * game while attacking and wrecks the cannon. DuelRun loads the scene, places the boss and steps
 * one frame; the tests then call Damage, Move or HitCannon directly and step time to see the
 * result. Frames counts game frames at 60 a second, while RealSeconds measures time the slow
 * motion does not stretch. The last group checks which weapon and shield the racks show for a
 * level number.
 */
#include <ostream>
#include "game/boss/boss.h"

#include <gtest/gtest.h>

#include "game/boss/boss_zone.h"
#include "game/boss/weapon_container.h"
#include "game/core/level_manager.h"
#include "game/presentation/ui_controller.h"
#include "game/weapons/cannon.h"
#include "platform/physics/body.h"
#include "platform/ui/ui_slider.h"
#include "tests/game/core_run.h"

using game::Boss;
using game::BossState;
using game::ForceDirection;
using game_test::GameRun;
using platform::SceneObject;
using platform::Vec3;

namespace {

struct DuelRun : GameRun {
    // `startZ`: where the boss stands before its first frame (the cannon is at the origin).
    explicit DuelRun(float startZ = 20) : GameRun(game_test::AtScene("cannon/duel.json")) {
        boss = Boss::Instance();
        boss->Object().SetPosition(Vec3(0, 0, startZ));
        Frames(1);
    }
    SceneObject& Dummy() { return *World().FindObjectByName("Level"); }
    void Hit() { boss->Damage(Dummy()); }
    float Bar() { return World().FindObjectByName("HealthBar")->GetComponent<platform::UiSlider>()->Value(); }
    // Returns null for a name that is missing or inactive, so an object about to be hidden has to
    // be looked up beforehand.
    SceneObject* Named(const char* n) { return World().FindObjectByName(n); }
    Boss* boss = nullptr;
};

}  // namespace

TEST(BossHealth, FallsAtTheFourthAcceptedHitAndNotBefore) {
    DuelRun run;
    // Kept from before the hits: the fourth one switches the bar off, and a lookup by name would
    // no longer find it.
    SceneObject* bar = run.Named("HealthBar");
    // Each hit takes 25 of 100 health, so the bar reads 0.75, 0.5 and 0.25.
    const float bars[] = {0.75f, 0.5f, 0.25f};
    for (int hit = 0; hit < 3; ++hit) {
        run.Hit();
        EXPECT_EQ(run.boss->bossState, BossState::Impact) << hit;
        EXPECT_FLOAT_EQ(run.Bar(), bars[hit]);
        EXPECT_TRUE(bar->ActiveSelf());
        run.Frames(40);  // past the 0.5 s stagger
        // Some 10 running frames follow each stagger, about 2 units over three hits, so from 20
        // the boss is still far from attack reach.
        EXPECT_EQ(run.boss->bossState, BossState::Run) << hit;
        EXPECT_FALSE(run.boss->takeImpact);
    }
    // No frame is stepped after this hit, so the death, the hidden bar and the dropped props must
    // all come from the Damage call itself.
    run.Hit();
    EXPECT_EQ(run.boss->health, 0);
    EXPECT_EQ(run.boss->bossState, BossState::Dead);
    EXPECT_FALSE(run.boss->active);
    EXPECT_FALSE(bar->ActiveSelf());
    // The weapon (Mace on level 12), the shield and the helmet fall free with bodies of their own.
    for (const char* prop : {"Mace", "Round", "Helmet"}) {
        SceneObject* o = run.Named(prop);
        ASSERT_NE(o, nullptr) << prop;
        EXPECT_EQ(o->Parent(), nullptr) << prop;
        auto* body = o->GetComponent<platform::Body>();
        ASSERT_NE(body, nullptr) << prop;
        EXPECT_FALSE(body->isKinematic) << prop;
        EXPECT_FLOAT_EQ(body->mass, 10) << prop;
    }
    run.Hit();  // a blast on the ragdoll changes nothing
    EXPECT_EQ(run.boss->health, 0);
}

TEST(BossHealth, IgnoresHitsWhileItStaggers) {
    DuelRun run;
    run.Hit();
    run.Frames(20);  // 0.33 s of a 0.5 s stagger
    run.Hit();
    EXPECT_EQ(run.boss->health, 75);
    // 32 frames since the first hit, 0.53 s. Had the ignored hit restarted the stagger, only 0.2 s
    // of it would have passed and the next hit would be refused too.
    run.Frames(12);
    run.Hit();
    EXPECT_EQ(run.boss->health, 50);
}

TEST(BossMove, ADeadBossStaysDead) {
    DuelRun run;
    for (int i = 0; i < 4; ++i) {
        run.Hit();
        run.Frames(40);
    }
    ASSERT_EQ(run.boss->bossState, BossState::Dead);
    const Vec3 at = run.boss->Object().Position();
    run.boss->Move();
    run.World().FindObjectByName("Level")->AddComponent<game::BossZone>()->Damage(run.Dummy());
    // Time for a revived boss to show itself: at 4 units a second it would have covered 2 units.
    run.Frames(30);
    EXPECT_EQ(run.boss->bossState, BossState::Dead);
    EXPECT_FALSE(run.boss->active);
    EXPECT_EQ(run.boss->Object().Position(), at);
}

TEST(BossMove, RunsStraightAtTheCannonAndStopsWithinReach) {
    DuelRun run(20);
    run.boss->Move();
    run.Frames(60);  // 1 s at 4 units a second
    EXPECT_NEAR(run.boss->Object().Position().z, 16, 0.1);
    EXPECT_EQ(run.boss->bossState, BossState::Run);
    // The 13 units left from 16 to 3 take 3.25 s, so 4 s is enough to arrive and stop.
    run.Frames(4 * 60);
    EXPECT_EQ(run.boss->bossState, BossState::Attack);
    EXPECT_NEAR(run.boss->Object().Position().z, 3, 0.1);
}

TEST(BossAttack, SlowsTheGameForTwoRealSecondsAgainAfterEveryStagger) {
    DuelRun run(2);  // already within reach of the cannon
    run.boss->Move();
    run.Frames(1);
    ASSERT_EQ(run.boss->bossState, BossState::Attack);
    EXPECT_FLOAT_EQ(run.Time().TimeScale(), 0.4f);
    // The physics step shrinks with the time scale: 0.02 * 0.4 = 0.008.
    EXPECT_FLOAT_EQ(run.Time().FixedDeltaTime(), 0.008f);
    run.RealSeconds(1.9);
    EXPECT_FLOAT_EQ(run.Time().TimeScale(), 0.4f);
    // 1.9 s and then 2.1 s in all bracket the two seconds from both sides.
    run.RealSeconds(0.2);
    EXPECT_FLOAT_EQ(run.Time().TimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(run.Time().FixedDeltaTime(), 0.02f);
    // A hit: the stagger ends 0.5 s later and the boss, still within reach, swings again.
    run.Hit();
    // 0.42 s, still inside the stagger; the 10 frames below bring it to 0.58 s, just past it.
    run.Frames(25);
    EXPECT_EQ(run.boss->bossState, BossState::Impact);
    EXPECT_FLOAT_EQ(run.Time().TimeScale(), 1.0f);
    run.Frames(10);
    EXPECT_EQ(run.boss->bossState, BossState::Attack);
    EXPECT_FLOAT_EQ(run.Time().TimeScale(), 0.4f);
    run.RealSeconds(2.1);
    EXPECT_FLOAT_EQ(run.Time().TimeScale(), 1.0f);
}

TEST(BossSwordBlow, WrecksTheCannonHidesTheInterfaceThenDropsWeaponAndShieldASecondLater) {
    DuelRun run(2);
    SceneObject* mace = run.Named("Mace");
    SceneObject* shield = run.Named("Round");
    SceneObject* gameplay = run.Named("Gameplay");
    run.boss->HitCannon(ForceDirection::Left);
    // At once: the cannon, then the interface.
    EXPECT_TRUE(game::Cannon::Instance()->destroyed);
    EXPECT_EQ(game::UiController::Instance()->gameStatus, game::GameStatus::Hide);
    EXPECT_FALSE(gameplay->ActiveSelf());
    run.Frames(57);  // 0.95 s: still in hand
    EXPECT_NE(mace->Parent(), nullptr);
    EXPECT_NE(shield->Parent(), nullptr);
    EXPECT_EQ(mace->GetComponent<platform::Body>(), nullptr);
    // 63 frames in all, 1.05 s, just past the one-second drop.
    run.Frames(6);
    for (SceneObject* o : {mace, shield}) {
        EXPECT_EQ(o->Parent(), nullptr) << o->name;
        ASSERT_NE(o->GetComponent<platform::Body>(), nullptr) << o->name;
    }
    // The blow goes on even though the boss lives on.
    EXPECT_NE(run.boss->bossState, BossState::Dead);
}

// ---------------------------------------------------------------- weapon racks

struct RackCase {
    int level;
    const char* weapon;  // the child shown, or null
    const char* shield;
};
// GoogleTest picks this up to print a failing case as its level instead of raw bytes.
[[maybe_unused]] static void PrintTo(const RackCase& c, std::ostream* os) { *os << "level " << c.level; }

class BossRacks : public ::testing::TestWithParam<RackCase> {};

TEST_P(BossRacks, ShowTheChildOfTheLevelNumber) {
    const RackCase c = GetParam();
    // A plain GameRun, because DuelRun steps a frame in its constructor and the level number has
    // to be set before the first one.
    GameRun run(game_test::AtScene("cannon/duel.json"));
    game::LevelManager::Instance()->Level = c.level;
    run.Frames(1);
    Boss* boss = Boss::Instance();
    int shown = 0;
    for (const char* name : {"Sword", "Axe", "Mace", "Round"}) {
        SceneObject* o = run.World().FindObjectByName(name);
        if (!o) continue;  // inactive children are not found by name
        ++shown;
        EXPECT_TRUE((c.weapon && o->name == c.weapon) || (c.shield && o->name == c.shield)) << name;
    }
    // The loop skips whatever it cannot find, so only this count catches a weapon or shield that
    // should be shown and is not.
    EXPECT_EQ(shown, (c.weapon ? 1 : 0) + (c.shield ? 1 : 0));
    EXPECT_EQ(boss->weapon ? boss->weapon->name : "", c.weapon ? c.weapon : "");
    EXPECT_EQ(boss->shield ? boss->shield->name : "", c.shield ? c.shield : "");
}

INSTANTIATE_TEST_SUITE_P(Levels, BossRacks,
                         ::testing::Values(RackCase{3, nullptr, nullptr}, RackCase{5, "Sword", nullptr},
                                           RackCase{11, "Axe", nullptr}, RackCase{12, "Mace", "Round"},
                                           // Too few children: nothing shown, nothing given to the boss.
                                           RackCase{16, nullptr, nullptr}));

/*
 * Tests the object pool in scenes that are really loaded and stepped. Whether a copy is free
 * depends on its active flag alone: GetObject does not mark what it returns, so each test
 * activates a copy to take it and deactivates it to give it back. The cases go from building the
 * pools, through handing out and running dry, to scene changes and growth. All but the last use a
 * small fixture with two pools; the last loads the game's real assets.
 */
#include <gtest/gtest.h>

#include "game/core/object_pool_manager.h"
#include "game/tools/level_checks.h"
#include "game/weapons/explosive_item.h"
#include "platform/services/log.h"
#include "tests/game/core_run.h"

using game::ObjectPoolManager;
using game::PoolId;
using game_test::GameRun;
using platform::SceneObject;

namespace {

// Loads the fixture scene and steps one frame. Pools() dereferences the singleton unchecked, so it
// relies on that scene having brought a manager.
struct PoolRun : GameRun {
    PoolRun() : GameRun(game_test::AtScene("scenes/pool_a.json")) { Frames(1); }
    ObjectPoolManager& Pools() { return *ObjectPoolManager::Instance(); }
};

}  // namespace

TEST(ObjectPool, BuildsNamedParentsOfInactiveCopiesBeforeTheFirstFrame) {
    PoolRun run;
    ObjectPoolManager& pools = run.Pools();
    ASSERT_TRUE(pools.PoolsBuilt());
    const char* names[] = {"Spark", "Ring"};
    // Later tests count on these sizes: three activations use up pool 0, two use up pool 1.
    const int sizes[] = {3, 2};
    for (int id = 0; id < 2; ++id) {
        SceneObject* parent = pools.PoolParent(id);
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(parent->name, names[id]);
        EXPECT_EQ(parent->Parent(), &pools.Object());
        ASSERT_EQ(pools.PoolSize(id), sizes[id]);
        for (int j = 0; j < sizes[id]; ++j) {
            SceneObject* copy = pools.Copy(id, j);
            EXPECT_EQ(copy->Parent(), parent);
            EXPECT_FALSE(copy->ActiveSelf());
            EXPECT_EQ(copy->name, names[id]);
        }
    }
    // The parents hang under the manager's object and the copies under the parents, so keeping
    // this one object keeps them all.
    EXPECT_TRUE(pools.Object().IsKeptAcrossScenes());
}

TEST(ObjectPool, HandsOutTheFirstFreeCopyInCreationOrder) {
    PoolRun run;
    ObjectPoolManager& pools = run.Pools();
    // Two requests with no activation between them name the same copy.
    SceneObject* first = pools.GetObject(0);
    EXPECT_EQ(pools.GetObject(0), first);
    EXPECT_EQ(first, pools.Copy(0, 0));
    first->SetActive(true);
    SceneObject* second = pools.GetObject(0);
    EXPECT_EQ(second, pools.Copy(0, 1));
    second->SetActive(true);
    // Copy 0 released: it is the next one handed out, ahead of copy 2.
    first->SetActive(false);
    EXPECT_EQ(pools.GetObject(0), first);
}

TEST(ObjectPool, AnExhaustedPoolHandsOutNothingAndSaysSoOncePerScene) {
    PoolRun run;
    ObjectPoolManager& pools = run.Pools();
    // Activating each result makes the next call move on, so copies 0, 1 and 2 go out and none is
    // left.
    for (int j = 0; j < 3; ++j) pools.GetObject(0)->SetActive(true);
    platform::Log::Capture log;
    EXPECT_EQ(pools.GetObject(0), nullptr);
    EXPECT_EQ(pools.GetObject(0), nullptr);
    EXPECT_NE(pools.GetObject(1), nullptr);  // the other pool is untouched
    EXPECT_EQ(log.Count("pool 0 (Spark) is exhausted"), 1u);

    // The log capture spans both scenes: two failed requests before this load gave one message,
    // and the one after it brings the count to 2.
    ASSERT_FALSE(run.Engine().Scenes().LoadPathNow("scenes/pool_a.json"));
    EXPECT_EQ(pools.GetObject(0), nullptr);  // copies active at a scene change stay active
    EXPECT_EQ(log.Count("pool 0 (Spark) is exhausted"), 2u);

    // With two pools the valid ids are 0 and 1, so these probe just past each end and expect null.
    EXPECT_EQ(pools.GetObject(2), nullptr);
    EXPECT_EQ(pools.GetObject(-1), nullptr);
    EXPECT_TRUE(log.Contains("no pool with id 2"));
}

TEST(ObjectPool, IsKeptAcrossScenesAndALaterCopyRemovesItself) {
    PoolRun run;
    ObjectPoolManager* first = ObjectPoolManager::Instance();
    // Held to compare by address, since a rebuilt pool would have equal names and sizes but other
    // objects.
    SceneObject* spark0 = first->Copy(0, 0);
    ASSERT_FALSE(run.Engine().Scenes().LoadPathNow("scenes/pool_b.json"));
    run.Frames(2);
    EXPECT_EQ(ObjectPoolManager::Instance(), first);
    EXPECT_EQ(first->Copy(0, 0), spark0);  // nothing rebuilt
    EXPECT_EQ(first->PoolSize(1), 2);
    EXPECT_EQ(first->objectTemplate.size(), 2u);  // the first one's values stay
    EXPECT_EQ(run.World().FindAll<ObjectPoolManager>().size(), 1u);
    EXPECT_NE(run.Named("Stage B"), nullptr);
    EXPECT_EQ(run.Named("Stage"), nullptr);
}

TEST(ObjectPool, GrowingAPoolAddsFiveFreeKeptCopies) {
    PoolRun run;
    ObjectPoolManager& pools = run.Pools();
    for (int j = 0; j < 2; ++j) pools.GetObject(1)->SetActive(true);
    ASSERT_EQ(pools.GetObject(1), nullptr);
    pools.ResizePoolSize(1);
    // The recorded amount must grow along with the copies: 2 + 5 = 7.
    EXPECT_EQ(pools.amount[1], 7);
    ASSERT_EQ(pools.PoolSize(1), 7);
    SceneObject* added = pools.GetObject(1);
    // Copies 0 and 1 are still active, so index 2, the first added one, is next.
    EXPECT_EQ(added, pools.Copy(1, 2));
    EXPECT_EQ(added->Parent(), pools.PoolParent(1));
    ASSERT_FALSE(run.Engine().Scenes().LoadPathNow("scenes/pool_a.json"));
    EXPECT_NE(pools.Copy(1, 6), nullptr);  // survives the scene change with the pool
}

// The shipped pool manager, as the game builds it: every named pool holds copies of
// the kind its takers set up (the rule --check-build holds the template to).
TEST(ObjectPool, TheGamesPoolsHoldWhatTheirTakersUse) {
    game_test::RunOptions o;
    o.assets = game_test::RealAssets();
    o.level = 0;
    GameRun run(o);
    run.Frames(1);
    ObjectPoolManager* pools = ObjectPoolManager::Instance();
    ASSERT_NE(pools, nullptr);
    ASSERT_GE(pools->objectTemplate.size(), size_t(PoolId::COUNT));
    ASSERT_GE(pools->amount.size(), size_t(PoolId::COUNT));
    for (int id = 0; id < PoolId::COUNT; ++id) {
        // Stops the test on an empty pool, because copy 0 is dereferenced next.
        ASSERT_GT(pools->PoolSize(id), 0) << PoolId::NAMES[id];
        EXPECT_EQ(game::PoolKindProblem(id, *pools->Copy(id, 0)), "") << PoolId::NAMES[id];
    }
    // An explosive refers to its effect by number, so this link breaks if the pools and that
    // number stop agreeing.
    EXPECT_EQ(game::PoolOf(pools->Copy(PoolId::EXPLOSIVE, 0)->GetComponent<game::ExplosiveItem>()->particleIndex),
              PoolId::EXPLOSION);
}

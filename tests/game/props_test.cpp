/*
 * Checks the props one at a time in small fixture scenes: chests, blocks, water, coins, rows, the
 * tutorial trigger, splashes and two debugging aids. Most tests use PropsRun, which loads the
 * props scene and delivers hits by calling Damage with a tagged object instead of waiting for a
 * real collision. The outcome is read from the coin count, the active copies in the object pools
 * and whether an object can still be found by name. Effects that need physics or a delay are given
 * a set number of frames first.
 */
#include <ostream>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "game/core/audio_manager.h"
#include "game/core/constant.h"
#include "game/core/object_pool_manager.h"
#include "game/core/save_controller.h"
#include "game/presentation/ui_controller.h"
#include "game/weapons/block_item.h"
#include "game/weapons/coin.h"
#include "game/weapons/coin_chest.h"
#include "game/weapons/explosive_item.h"
#include "game/weapons/tutorial_popup.h"
#include "game/weapons/water.h"
#include "platform/audio/audio_source.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/physics/contact_volume.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/render/world_text.h"
#include "tests/game/core_run.h"

using game::ObjectPoolManager;
using game::PoolId;
using game_test::GameRun;
using platform::SceneObject;
using platform::Vec3;

namespace {

// The frame stepped here lets the loaded scene run once before a test inspects it.
struct PropsRun : GameRun {
    PropsRun() : GameRun(game_test::AtScene("cannon/props.json")) { Frames(1); }
    // Gives null once an object is gone, which the tests of vanishing props rely on.
    SceneObject* Named(const std::string& n) { return World().FindObjectByName(n); }
    // A stand-in for whatever delivers a hit, with the given tag.
    SceneObject& Source(const std::string& tag) {
        // Makes a new object on every call, so two sources with the same tag share a name but
        // remain different objects.
        SceneObject* o = World().CreateObject("Source " + tag);
        o->tag = tag;
        return *o;
    }
    int Coins() { return game::UiController::Instance()->coin; }
    // The texts of the active floating numbers.
    std::multiset<std::string> Popups() {
        // A multiset, because two chests may pay the same amount and both numbers must count.
        std::multiset<std::string> out;
        auto& pools = *ObjectPoolManager::Instance();
        for (int i = 0; i < pools.PoolSize(PoolId::POPUP); ++i) {
            SceneObject* p = pools.Copy(PoolId::POPUP, i);
            // The loop visits idle copies as well, and their text would be left over or unset.
            if (p->ActiveSelf()) out.insert(p->GetComponent<platform::WorldText>()->Text());
        }
        return out;
    }
};

}  // namespace

TEST(CoinChest, OneHitOpensEveryChestOncePayingEachItsOwnReward) {
    PropsRun run;
    std::vector<game::CoinChest*> chests;
    for (const char* n : {"Chest 1", "Chest 2", "Chest 3"})
        chests.push_back(run.Named(n)->GetComponent<game::CoinChest>());
    // The list on the hit chest has to hold all three, as the single hit below relies on it to
    // reach the others.
    ASSERT_EQ(chests[1]->coinChests.size(), 3u);
    ASSERT_EQ(chests[0]->rb.size(), 1u);  // the lid of the first chest
    SceneObject* lid = chests[0]->rb[0]->Object().Self().Get();

    chests[1]->Damage(run.Source("Grenade"));
    int sum = 0;
    std::multiset<std::string> expected;
    for (auto* c : chests) {
        EXPECT_TRUE(c->active);
        EXPECT_FALSE(c->mainModel->ActiveSelf());
        EXPECT_TRUE(c->destroyedModel->ActiveSelf());
    }
    const auto popups = run.Popups();
    ASSERT_EQ(popups.size(), 3u);
    for (const std::string& text : popups) {
        // Drops the leading "x": "x250" gives 250.
        const int amount = std::stoi(text.substr(1));
        EXPECT_EQ(text[0], 'x');
        EXPECT_NE(std::find(game::Constant::ChestAmount.begin(), game::Constant::ChestAmount.end(), amount),
                  game::Constant::ChestAmount.end())
            << text;
        sum += amount;
    }
    EXPECT_EQ(run.Coins(), sum);
    // The lid is blown up and away.
    run.Frames(2);
    EXPECT_GT(lid->GetComponent<platform::Body>()->Velocity().y, 0.5f);

    // A second hit on any chest opens nothing and pays nothing.
    chests[2]->Damage(run.Source("Player"));
    chests[0]->Damage(run.Source("Enemy"));
    // An unchanged sum and popup count show that neither hit paid, whichever chest it landed on
    // and whatever its tag.
    EXPECT_EQ(run.Coins(), sum);
    EXPECT_EQ(run.Popups().size(), 3u);
}

// ---------------------------------------------------------------- blocks

struct BlockCase {
    const char* source;  // the tag of what touches or blasts the block
    bool settles;        // the hit sets the block's flag
    // The whole model gives way to the destroyed one and the box volume stops blocking.
    bool breaks;
};
// GoogleTest finds this by argument type and prints the tag for a case instead of its raw bytes.
[[maybe_unused]] static void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.source; }

class BlockHits : public ::testing::TestWithParam<BlockCase> {};

// Each case makes one hit, then a grenade hit. Enemy leaves the flag clear, so the grenade still
// breaks the block; Player sets it without breaking, so the grenade is ignored; the other two
// break at the first hit and the second changes nothing.
TEST_P(BlockHits, OnlyABlastBreaksIt) {
    const BlockCase c = GetParam();
    PropsRun run;
    SceneObject* block = run.Named("Block");
    auto* item = block->GetComponent<game::BlockItem>();
    item->Damage(run.Source(c.source));
    EXPECT_EQ(item->_active, c.settles);
    EXPECT_EQ(item->mainModel->ActiveSelf(), !c.breaks);
    EXPECT_EQ(item->destroyedModel->ActiveSelf(), c.breaks);
    const auto* box = block->GetComponent<platform::BoxVolume>();
    // A missing volume counts the same as a disabled one.
    EXPECT_EQ(box && box->Enabled(), !c.breaks);  // a broken block's shape goes at once
    // A blast after the touch: a block the player ran into can no longer break.
    item->Damage(run.Source("Grenade"));
    const bool brokenNow = std::string(c.source) != "Player";
    EXPECT_EQ(item->destroyedModel->ActiveSelf(), brokenNow);
    // 4 * 60 + 5 = 245 frames, a little over four seconds at 60 a second: time for a broken block
    // to be removed, while a whole one must still stand.
    run.Frames(4 * 60 + 5);
    EXPECT_EQ(run.Named("Block") == nullptr, brokenNow);
}

INSTANTIATE_TEST_SUITE_P(Sources, BlockHits,
                         ::testing::Values(BlockCase{"Enemy", false, false}, BlockCase{"Player", true, false},
                                           BlockCase{"Grenade", true, true},
                                           BlockCase{"Untagged", true, true}));

// Both sources have the same name and tag, so the block must tell enemies apart by object.
TEST(BlockItem, RemembersTheEnemiesThatHoppedOverIt) {
    PropsRun run;
    auto* item = run.Named("Block")->GetComponent<game::BlockItem>();
    SceneObject& a = run.Source("Enemy");
    SceneObject& b = run.Source("Enemy");
    item->AddEnemyToDic(a);
    EXPECT_TRUE(item->CheckEnemyList(a));
    EXPECT_FALSE(item->CheckEnemyList(b));
}

// ---------------------------------------------------------------- water

TEST(Water, RecyclesAnExplosiveWithoutABurst) {
    PropsRun run;
    auto& pools = *ObjectPoolManager::Instance();
    SceneObject* bomb = pools.GetObject(PoolId::EXPLOSIVE);
    bomb->SetPosition(Vec3(0, 2, 40));
    bomb->SetActive(true);
    bomb->GetComponent<platform::Body>()->SetVelocity(Vec3(0, -8, 0));
    run.Frames(30);
    // Inactive but not destroyed: the bomb is back in its pool, and its position can still be read
    // below.
    EXPECT_FALSE(bomb->ActiveSelf());
    EXPECT_FALSE(bomb->GetComponent<game::ExplosiveItem>()->explode);
    for (int i = 0; i < pools.PoolSize(PoolId::EXPLOSION); ++i)
        EXPECT_FALSE(pools.Copy(PoolId::EXPLOSION, i)->ActiveSelf()) << "burst effect " << i;
    // One splash, at the entry point raised by spawnOffset.
    SceneObject* splash = pools.Copy(PoolId::WATER_SPLASH, 0);
    EXPECT_TRUE(splash->ActiveSelf());
    EXPECT_NEAR(splash->Position().z, 40, 0.5);
    EXPECT_GT(splash->Position().y, bomb->Position().y + 0.4f);
}

// Unlike the pooled bomb, a plain object is removed from the world, so looking it up by name finds
// nothing.
TEST(Water, SwallowsAnythingElseThatFallsIn) {
    PropsRun run;
    SceneObject* crate = run.World().CreateObject("Crate");
    crate->SetPosition(Vec3(1, 1.5f, 40));
    crate->AddComponent<platform::Body>();
    crate->AddComponent<platform::BoxVolume>()->size = Vec3(0.5f);
    run.Frames(40);
    EXPECT_EQ(run.Named("Crate"), nullptr);
}

// ---------------------------------------------------------------- coins and rows

TEST(Coin, IsCollectedOnceThenVanishesAndGoes) {
    PropsRun run;
    auto* coin = run.Named("Coin")->GetComponent<game::Coin>();
    coin->Damage(run.Source("Enemy"));
    // Comes before any frame has passed, so the coin must refuse it by its own state, not by
    // having gone.
    coin->Damage(run.Source("Grenade"));
    EXPECT_EQ(run.Coins(), 1);
    EXPECT_EQ(run.Popups(), (std::multiset<std::string>{"x1"}));
    // Shrunk to nothing at once, while the object itself lasts until some point between frames 80
    // and 95.
    EXPECT_EQ(coin->Object().LocalScale(), Vec3(0));
    run.Frames(80);
    EXPECT_NE(run.Named("Coin"), nullptr);
    run.Frames(15);
    EXPECT_EQ(run.Named("Coin"), nullptr);
}

// Children keep their order along z, one unit apart from 1, while x swaps sign: child 0 is at
// (-0.3, 1), child 1 at (0.3, 2).
TEST(FixedDistanceMaker, AlternatesItsChildrenLeftAndRight) {
    PropsRun run;
    SceneObject* row = run.Named("Row");
    const float xs[] = {-0.3f, 0.3f, -0.3f, 0.3f, -0.3f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(row->Child(i)->Position().x, xs[i]) << i;
        EXPECT_FLOAT_EQ(row->Child(i)->Position().z, float(i + 1)) << i;
    }
}

TEST(PoolTakers, SkipTheirEffectWhenThePoolIsSpent) {
    PropsRun run;
    auto& pools = *ObjectPoolManager::Instance();
    for (int i = 0; i < pools.PoolSize(PoolId::POPUP); ++i)
        pools.Copy(PoolId::POPUP, i)->SetActive(true);  // every number in use
    auto* coin = run.Named("Coin")->GetComponent<game::Coin>();
    coin->Damage(run.Source("Player"));
    EXPECT_EQ(run.Coins(), 1);  // paid all the same
    EXPECT_TRUE(coin->pick);
}

TEST(TutorialPopup, ShowsOnceSavesTheFlagAndIsGoneFromTheNextLoad) {
    // Declared outside both runs so that the saved data outlives the first one.
    game_test::TempDir data;
    game_test::RunOptions o = game_test::AtScene("cannon/tutorial.json");
    o.dataDir = data.Path().string();
    {
        // This run must end before the next starts, as the second stands for a relaunch that knows
        // the first only through the data directory.
        GameRun run(o);
        run.Frames(1);
        SceneObject* trigger = run.Named("Tutorial");
        ASSERT_NE(trigger, nullptr);
        auto* popup = trigger->GetComponent<game::TutorialPopup>();
        popup->Damage(*trigger);
        EXPECT_TRUE(popup->active);
        EXPECT_TRUE(game::SaveController::Instance()->Tutorial());
        EXPECT_TRUE(game::UiController::Instance()->tutorial);
        EXPECT_FLOAT_EQ(run.Time().TimeScale(), 0.1f);
    }
    GameRun again(o);
    again.Frames(2);
    EXPECT_EQ(again.Named("Tutorial"), nullptr);
}

TEST(WaterSplash, PlaysOneOfTheTwoSplashSoundsWithEvenOdds) {
    GameRun run(game_test::AtScene("cannon/splash.json"));
    run.Frames(1);
    auto* audio = game::AudioManager::Instance();
    ASSERT_NE(audio, nullptr);
    const auto a = audio->GetAudio(game::AudioManager::SOUND_SPLASH_FIRST),
               b = audio->GetAudio(game::AudioManager::SOUND_SPLASH_LAST);
    ASSERT_TRUE(a && b && a != b);
    SceneObject* splash = run.World().Roots()[2];
    // The splash is picked by its place among the roots, so this catches a change in the scene's
    // order.
    ASSERT_EQ(splash->name, "Splash");
    int first = 0;
    const int N = 400;
    for (int i = 0; i < N; ++i) {
        splash->SetActive(true);
        const auto* source = splash->GetComponent<platform::AudioSource>();
        ASSERT_TRUE(source->clip == a || source->clip == b);
        first += source->clip == a;
        // Switched off so that the next round is a fresh activation, which is when a sound is
        // picked.
        splash->SetActive(false);
    }
    // Allows 200 plus or minus 50. For 400 fair picks the standard deviation is 10, so chance
    // alone practically never fails this.
    EXPECT_NEAR(first, N / 2, N / 8);
}

// A development aid: Space blows bodies away only in a --dev run.
TEST(TestExplosion, BlowsBodiesAwayOnSpaceOnlyInDevelopmentRuns) {
    // The same steps run with the option off and on, so only the option can explain the difference
    // in speed.
    for (bool dev : {false, true}) {
        game_test::TempDir data;
        platform::EngineConfig cfg;
        cfg.headless = true;
        cfg.assetDir = game_test::FixtureRoot().string();
        cfg.scene = "cannon/splash.json";
        cfg.dataDir = data.Path().string();
        platform::Engine engine(cfg);
        game::GameOptions options;
        options.dev = dev;
        game_test::AddSystems(engine, options);
        ASSERT_TRUE(engine.LoadStartScene());
        engine.Step();
        engine.Get<platform::Input>()->InjectKey(platform::Key::Space);
        // The key press is only queued by the injection; the steps let the game read it and
        // physics move the crate.
        for (int i = 0; i < 3; ++i) engine.Step();
        const SceneObject* crate = engine.GetWorld().FindObjectByName("Crate");
        const float speed = glm::length(crate->GetComponent<platform::Body>()->Velocity());
        if (dev) {
            EXPECT_GT(speed, 1.0f);
        } else {
            EXPECT_LT(speed, 1e-4f);
        }
    }
}

TEST(SphereGizmos, ShowsARedSphereOfItsRangeOnlyInThePhysicsDebugView) {
    game_test::TempDir data;
    platform::EngineConfig cfg;
    // The test needs the render system for the debug view, so the engine draws offscreen instead
    // of running headless.
    cfg.headless = false;
    cfg.offscreen = true;
    cfg.mute = true;
    cfg.assetDir = game_test::FixtureRoot().string();
    cfg.scene = "cannon/splash.json";
    cfg.dataDir = data.Path().string();
    platform::Engine engine(cfg);
    game_test::AddSystems(engine);
    ASSERT_TRUE(engine.LoadStartScene());
    engine.Step();
    const SceneObject* marker = engine.GetWorld().FindObjectByName("Marker");
    const SceneObject* sphere = marker->Find("Gizmo");
    ASSERT_NE(sphere, nullptr);
    const auto* mesh = sphere->GetComponent<platform::MeshRenderer>();
    EXPECT_FALSE(mesh->visible);
    engine.Get<platform::Render>()->SetShowPhysicsDebug(true);
    // The sphere follows the debug switch during a step, not at the moment it is set.
    engine.Step();
    EXPECT_TRUE(mesh->visible);
    EXPECT_NEAR(sphere->LossyScale().x, 3.0f, 1e-4f);  // a unit mesh of radius 0.5 grown to radius 1.5
    EXPECT_EQ(mesh->SharedMaterial()->color.g, 0.0f);
}

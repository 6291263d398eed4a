/*
 * Plays the level_05 scene of the game's real assets from the menu onwards. The fixture finds the
 * scene's index in build.json, starts the game there and taps Play; a test then calls Damage on a
 * prop or moves the enemies itself. What follows is read from the coin count, the player's flags
 * and the recorded analytics events, with time stepped on in between so that delayed effects can
 * arrive.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "game/characters/enemy_container.h"
#include "game/characters/enemy_controller.h"
#include "game/characters/player_controller.h"
#include "game/core/level_manager.h"
#include "game/presentation/ui_controller.h"
#include "game/weapons/block_item.h"
#include "game/weapons/coin_chest.h"
#include "platform/input/input.h"
#include "platform/physics/contact_volume.h"
#include "platform/scene/assets.h"
#include "platform/scene/template.h"
#include "platform/services/analytics.h"
#include "tests/game/core_run.h"

using game::PlayerController;
using game_test::GameRun;
using platform::SceneObject;
using platform::Vec3;

namespace {

// Gives the scene's zero-based place in the "scenes" list, so the tests stay on the same scene if
// the list is reordered; -1 if it isn't listed.
int BuildIndexOf(const std::string& scene) {
    std::ifstream in(game_test::RealAssets() / "build.json");
    const auto scenes = nlohmann::json::parse(in).at("scenes");
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (scenes[i] == scene) return static_cast<int>(i);
    }
    return -1;
}

// The coins, chests and water level of the game's own build, with Play pressed.
struct ChestLevel : GameRun {
    ChestLevel() : GameRun(Options()) {
        // The menu takes presses only after its fade-in, so the tap has to wait; the second wait
        // lets the press start play before a test looks.
        RealSeconds(1.0);
        auto& in = *Engine().Get<platform::Input>();
        in.InjectTap(in.FractionToPixels({0.5f, 1.0f - 330.0f / 1920.0f}));
        RealSeconds(1.0);
    }
    // Static because it runs as the argument of the base constructor, before this object exists.
    static game_test::RunOptions Options() {
        game_test::RunOptions o;
        o.assets = game_test::RealAssets();
        o.level = BuildIndexOf("scenes/level_05.json");
        return o;
    }
    int Completions() {
        int n = 0;
        for (const auto& e : Engine().Get<platform::Analytics>()->Events()) {
            n += e.status == platform::ProgressionStatus::Complete;
        }
        return n;
    }
    PlayerController& Player() { return *PlayerController::Instance(); }
};

}  // namespace

TEST(ChestLevel, OneBlastOpensAllThreeChestsAndWinsOnce) {
    ChestLevel run;
    ASSERT_TRUE(run.Player().Play);
    const int before = run.Find<game::UiController>()->coin;
    SceneObject* chest = run.Named("Chest");
    ASSERT_NE(chest, nullptr);
    chest->GetComponent<game::CoinChest>()->Damage(*chest);
    run.RealSeconds(0.5);
    // The first hit should have opened this chest too, so this one must add nothing to the sum.
    run.Named("Chest Left")->GetComponent<game::CoinChest>()->Damage(*chest);
    // The chests' coins, beside the one reward the won level pays.
    const int paid = run.Find<game::UiController>()->coin - before - game::LevelManager::Instance()->CompletionReward();
    // The bounds fit three chests paying 100 to 500 each. With 40 coins before, a reward of 100
    // and 740 now, paid is 600.
    EXPECT_GE(paid, 300);
    EXPECT_LE(paid, 1500);
    EXPECT_EQ(paid % 50, 0);
    EXPECT_FALSE(run.Player().Play);
    // Runs on after the win so that a second completion event would be counted too.
    run.RealSeconds(2);
    EXPECT_EQ(run.Completions(), 1);
}

TEST(ChestLevel, TheLastEnemyToDrownStillFinishesTheLevel) {
    ChestLevel run;
    auto* crowd = game::EnemyContainer::Instance();
    ASSERT_NE(crowd, nullptr);
    // With no enemies to begin with, the zero count below would prove nothing.
    ASSERT_GT(crowd->GetEnemyCount(), 0);
    const int coins = run.Find<game::UiController>()->coin;
    // Every enemy walks into the pond.
    SceneObject* pond = run.Named("Pond");
    for (const auto& e : crowd->enemyControllers) {
        // An entry may no longer lead to an enemy, so empty ones are passed over.
        if (game::EnemyController* enemy = e.Get())
            enemy->Object().SetPosition(pond->Position() + Vec3(0, 0.2f, 0));
    }
    run.Frames(3);
    EXPECT_EQ(crowd->GetEnemyCount(), 0);
    EXPECT_EQ(run.Find<game::UiController>()->coin, coins);  // drowned enemies pay nothing
    run.RealSeconds(3);
    EXPECT_EQ(run.Completions(), 1);
    EXPECT_FALSE(run.Player().dead);
}

TEST(ChestLevel, ThePlayerRunningIntoABlockHitsAWallAndTheBlockStaysWhole) {
    ChestLevel run;
    auto tmpl = platform::Assets::Get<platform::Template>("templates/weapons/block.json");
    ASSERT_TRUE(tmpl);
    SceneObject* block = run.World().Instantiate(*tmpl, Vec3(8, 0, 40), platform::Quat(1, 0, 0, 0));
    auto* item = block->GetComponent<game::BlockItem>();
    // The hit is delivered directly with the player's object as its source, so nobody has to run
    // there.
    item->Damage(run.Player().Object());
    EXPECT_TRUE(run.Player().dead);
    EXPECT_TRUE(item->mainModel->ActiveSelf());
    EXPECT_FALSE(item->destroyedModel->ActiveSelf());
    EXPECT_TRUE(block->GetComponent<platform::BoxVolume>()->Enabled());
    // Nor does a later blast break it.
    item->Damage(*run.Named("Chest"));
    EXPECT_TRUE(item->mainModel->ActiveSelf());
}

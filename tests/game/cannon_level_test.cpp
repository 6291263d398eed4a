#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "game/boss/boss.h"
#include "game/characters/player_controller.h"
#include "game/presentation/ui_controller.h"
#include "game/weapons/cannon.h"
#include "game/weapons/coin_chest.h"
#include "platform/input/input.h"
#include "platform/render/render_system.h"
#include "tests/game/core_run.h"

using game::Boss;
using game::BossState;
using game::Cannon;
using game::PlayerController;
using game_test::GameRun;
using platform::SceneObject;
using platform::Vec3;

namespace {

// Build index of the cannon level in the game's own build.
int DuelLevelIndex() {
    std::ifstream in(game_test::RealAssets() / "build.json");
    const auto build = nlohmann::json::parse(in);
    const auto& scenes = build.at("scenes");
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (scenes[i] == "scenes/level_04.json") return static_cast<int>(i);
    }
    return -1;
}
const int DUEL_LEVEL = DuelLevelIndex();

struct DuelLevel : GameRun {
    DuelLevel() : GameRun(Options()) { RealSeconds(1.0); }
    static game_test::RunOptions Options() {
        game_test::RunOptions o;
        o.assets = game_test::RealAssets();
        o.level = DUEL_LEVEL;
        return o;
    }
    platform::Input& In() { return *Engine().Get<platform::Input>(); }
    void TapPlay() {
        In().InjectTap(In().FractionToPixels({0.5f, 1.0f - 330.0f / 1920.0f}));
        Frames(2);
    }
    // Holds the pointer `frames` frames in the middle of the screen, then lets go.
    void Shoot(int frames) {
        In().InjectPress(In().FractionToPixels({0.5f, 0.45f}));
        Frames(frames);
        In().InjectRelease();
        Frames(1);
    }
    bool AtCannon() {
        auto* p = PlayerController::Instance();
        return p && p->characterStatus == game::CharacterStatus::Charge;
    }
};

}  // namespace

// The frames to hold so that the ball lands by the boss: the charge grows 4 a frame
// from 150 on a 10 kg ball launched 30 degrees up, falling at 3.5 g.
int HoldFor(float distance) {
    const float v = std::sqrt(std::max(distance, 4.0f) * 3.5f * 9.81f / 0.866f);
    return std::max(1, static_cast<int>(std::lround((10.0f * v - 150.0f) / 4.0f)));
}

TEST(CannonLevel, FourShotsAtTheBossWinTheLevel) {
    DuelLevel run;
    ASSERT_TRUE(run.Started());
    run.TapPlay();
    for (int i = 0; i < 40 && !run.AtCannon(); ++i) run.RealSeconds(0.5);
    ASSERT_TRUE(run.AtCannon());
    Boss* boss = Boss::Instance();
    ASSERT_EQ(boss->bossState, BossState::Run);
    int shots = 0;
    while (boss->bossState != BossState::Dead && shots < 8) {
        const float d = boss->Object().Position().z - Cannon::Instance()->firePoint->Position().z - 1.0f;
        run.Shoot(HoldFor(d));
        ++shots;
        run.RealSeconds(1.0);
        while (boss->takeImpact) run.Frames(1);
    }
    EXPECT_EQ(boss->bossState, BossState::Dead);
    EXPECT_EQ(boss->health, 0);
    EXPECT_LE(shots, 6);
    EXPECT_FALSE(Cannon::Instance()->destroyed);
    EXPECT_TRUE(Cannon::Instance()->_freezeFire);  // a won level's cannon fires no more
    EXPECT_FALSE(PlayerController::Instance()->dead);
    // windelay later the screen fades out to the next level of the build.
    run.RealSeconds(5);
    run.FinishLoad();
    EXPECT_EQ(run.BuildIndex(), DUEL_LEVEL + 1);
}

TEST(CannonLevel, NobodyShootingLosesToTheSwordAndRestartsTheLevel) {
    DuelLevel run;
    run.TapPlay();
    for (int i = 0; i < 40 && !run.AtCannon(); ++i) run.RealSeconds(0.5);
    ASSERT_TRUE(run.AtCannon());
    for (int i = 0; i < 40 && !PlayerController::Instance()->dead; ++i) run.RealSeconds(0.5);
    ASSERT_TRUE(PlayerController::Instance()->dead);
    EXPECT_EQ(Boss::Instance()->bossState, BossState::Attack);
    EXPECT_TRUE(Cannon::Instance()->destroyed);
    EXPECT_EQ(game::UiController::Instance()->gameStatus, game::GameStatus::Hide);
    // 5 s after a boss's kill the fade reloads the same level: a fresh boss waits again.
    run.RealSeconds(7);
    run.FinishLoad();
    run.Frames(2);
    EXPECT_EQ(run.BuildIndex(), DUEL_LEVEL);
    ASSERT_NE(Boss::Instance(), nullptr);
    EXPECT_EQ(Boss::Instance()->bossState, BossState::Idle);
    EXPECT_EQ(Boss::Instance()->health, Boss::Instance()->maxHealth);
    EXPECT_FALSE(Cannon::Instance()->destroyed);
}

TEST(CannonLevel, TheSwordBlowWrecksTheCannonKillsAndKnocksThePlayerAndHidesTheInterfaceAtOnce) {
    DuelLevel run;
    run.TapPlay();
    for (int i = 0; i < 40 && !run.AtCannon(); ++i) run.RealSeconds(0.5);
    ASSERT_TRUE(run.AtCannon());
    PlayerController& player = *PlayerController::Instance();
    Boss::Instance()->HitCannon(game::ForceDirection::Left);
    EXPECT_TRUE(Cannon::Instance()->destroyed);
    EXPECT_TRUE(player.dead);
    EXPECT_EQ(game::UiController::Instance()->gameStatus, game::GameStatus::Hide);
    // The blow throws the player's ragdoll.
    const Vec3 start = player.Object().Find("model/pelvis")->Position();
    run.Frames(20);
    EXPECT_GT(glm::distance(player.Object().Find("model/pelvis")->Position(), start), 0.3f);
}

// The swing's moment can come in a clip still playing under a boss that has just fallen:
// a won duel stays won.
TEST(CannonLevel, AFelledBossStrikesNobody) {
    DuelLevel run;
    run.TapPlay();
    for (int i = 0; i < 40 && !run.AtCannon(); ++i) run.RealSeconds(0.5);
    ASSERT_TRUE(run.AtCannon());
    Boss& boss = *Boss::Instance();
    for (int i = 0; i < 4 && boss.health > 0; ++i) {
        boss.takeImpact = false;
        boss.Damage(boss.Object());
    }
    ASSERT_EQ(boss.bossState, BossState::Dead);
    boss.HitCannon(game::ForceDirection::Left);
    run.Frames(30);
    EXPECT_FALSE(PlayerController::Instance()->dead);
    EXPECT_FALSE(Cannon::Instance()->destroyed);
}

// Not a check: pictures of the duel for a person to look at. Run with
//   test_game --gtest_also_run_disabled_tests --gtest_filter='*DuelPictures*'
// and find the PNGs in $BLASTLINE_SHOTS (default /tmp).
TEST(CannonLevel, DISABLED_DuelPictures) {
    const char* env = std::getenv("BLASTLINE_SHOTS");
    const std::filesystem::path out = env ? env : "/tmp";
    game_test::TempDir data;
    platform::EngineConfig cfg;
    cfg.headless = false;
    cfg.offscreen = true;
    cfg.mute = true;
    cfg.assetDir = game_test::RealAssets().string();
    cfg.level = DUEL_LEVEL;
    cfg.dataDir = data.Path().string();
    for (bool shoot : {false, true}) {
        platform::Engine engine(cfg);
        game_test::AddSystems(engine);
        ASSERT_TRUE(engine.LoadStartScene());
        auto& in = *engine.Get<platform::Input>();
        auto* render = engine.Get<platform::Render>();
        ASSERT_NE(render, nullptr);
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) engine.Step();
        };
        auto shot = [&](const char* name) { render->SaveScreenshot(out / name); };
        frames(60);
        in.InjectTap(in.FractionToPixels({0.5f, 1.0f - 330.0f / 1920.0f}));
        for (int i = 0;
             i < 2400 && !(PlayerController::Instance() &&
                           PlayerController::Instance()->characterStatus == game::CharacterStatus::Charge);
             ++i) {
            frames(1);
        }
        Boss* boss = Boss::Instance();
        if (!shoot) {
            frames(90);
            shot("duel_boss_charging.png");
            while (!PlayerController::Instance()->dead) frames(1);
            frames(6);
            shot("duel_sword_blow.png");
            continue;
        }
        while (boss->bossState != BossState::Dead) {
            const float d = boss->Object().Position().z - Cannon::Instance()->firePoint->Position().z - 1.0f;
            in.InjectPress(in.FractionToPixels({0.5f, 0.45f}));
            frames(HoldFor(d));
            in.InjectRelease();
            for (int i = 0; i < 60 && boss->bossState != BossState::Dead; ++i) frames(1);
            while (boss->takeImpact) frames(1);
        }
        frames(8);
        shot("duel_boss_ragdoll.png");
        frames(110);
        shot("duel_win_view.png");
    }
    // The chest level: a blast reaches the middle chest as the player comes up to it.
    cfg.level = DUEL_LEVEL + 1;
    platform::Engine engine(cfg);
    game_test::AddSystems(engine);
    ASSERT_TRUE(engine.LoadStartScene());
    auto& in = *engine.Get<platform::Input>();
    for (int i = 0; i < 60; ++i) engine.Step();
    in.InjectTap(in.FractionToPixels({0.5f, 1.0f - 330.0f / 1920.0f}));
    for (int i = 0; i < 2400 && PlayerController::Instance()->Object().Position().z < 50; ++i) engine.Step();
    SceneObject* chest = engine.GetWorld().FindObjectByName("Chest");
    ASSERT_NE(chest, nullptr);
    chest->GetComponent<game::CoinChest>()->Damage(*chest);
    for (int i = 0; i < 9; ++i) engine.Step();
    engine.Get<platform::Render>()->SaveScreenshot(out / "chest_open.png");
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "game/boss/boss.h"
#include "game/characters/player_controller.h"
#include "game/presentation/ui_controller.h"
#include "game/weapons/cannon.h"
#include "platform/input/input.h"
#include "tests/game/core_run.h"

using game::Boss;
using game::BossState;
using game::Cannon;
using game::PlayerController;
using game_test::GameRun;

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
    EXPECT_EQ(Boss::Instance()->health, 100);
    EXPECT_FALSE(Cannon::Instance()->destroyed);
}

// The interface of the game's own levels: the menu line, the coin counter, the
// boss's bar and the banner of a lost level, on the real scenes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <tuple>
#include <vector>
#include <nlohmann/json.hpp>

#include "game/boss/boss.h"
#include "game/characters/end_zone.h"
#include "game/characters/enemy_controller.h"
#include "game/characters/player_controller.h"
#include "game/core/gamemanager.h"
#include "game/core/level_manager.h"
#include "game/core/save_controller.h"
#include "game/presentation/ui_controller.h"
#include "game/presentation/win_panel.h"
#include "game/weapons/cannon.h"
#include "game/weapons/upgrade_wall.h"
#include "platform/camera/camera.h"
#include "platform/camera/camera_rig.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "tests/game/core_run.h"

using namespace game;
using game_test::GameRun;
using platform::SceneObject;

namespace {

int IndexOf(const std::string& scene) {
    std::ifstream in(game_test::RealAssets() / "build.json");
    const auto scenes = nlohmann::json::parse(in).at("scenes");
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i] == scene) return static_cast<int>(i);
    return -1;
}

UiController& LevelUi() { return *UiController::Instance(); }

// A level of the game's build, revealed, its menu up.
struct RealLevel : GameRun {
    explicit RealLevel(const std::string& scene, platform::Vec2 screen = {540, 960}, int fps = 60)
        : GameRun(Options(scene, screen, fps)) {
        RealSeconds(1.0);
    }
    static game_test::RunOptions Options(const std::string& scene, platform::Vec2 screen, int fps) {
        game_test::RunOptions o;
        o.assets = game_test::RealAssets();
        o.level = IndexOf(scene);
        o.width = int(screen.x);
        o.height = int(screen.y);
        o.fps = fps;
        return o;
    }
    // A tap on the middle of an element of the interface (a path under the canvas).
    void Tap(const char* path) {
        SceneObject* o = Named("Canvas")->Find(path);
        ASSERT_NE(o, nullptr) << path;
        auto* rect = o->GetComponent<platform::UiRect>();
        Engine().Get<platform::Input>()->InjectTap(rect->ScreenRect().Center());
    }
    // Play, through the button as a player presses it.
    void TapPlay() {
        auto* rect = Named("Play")->GetComponent<platform::UiRect>();
        Engine().Get<platform::Input>()->InjectTap(rect->ScreenRect().Center());
        Frames(2);
    }
    // Drawn: active all the way up, and not scaled away.
    bool Shown(const SceneObject* o) {
        if (!o || !o->ActiveInHierarchy()) return false;
        for (const SceneObject* p = o; p; p = p->Parent())
            if (p->LocalScale().y <= 0.0f) return false;
        return true;
    }
    SceneObject* BossBar() { return Named("BossHealth"); }
};

// Where a box of the world falls on the screen: the pixel rectangle around its corners.
platform::PixelRect OnScreen(const platform::Camera& cam, const platform::Mat4& box) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 8; ++i) {
        const platform::Vec3 corner((i & 1) - 0.5f, ((i >> 1) & 1) - 0.5f, ((i >> 2) & 1) - 0.5f);
        const platform::Vec3 p = cam.WorldToScreen(platform::Vec3(box * platform::Vec4(corner, 1)));
        if (p.z <= 0) return {};  // behind the eye
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
bool RectsOverlap(const platform::PixelRect& a, const platform::PixelRect& b) {
    if (a.IsEmpty() || b.IsEmpty()) return false;
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
std::string RectText(const platform::PixelRect& r) {
    return "(" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + ") " + std::to_string(int(r.width)) +
           "x" + std::to_string(int(r.height));
}
// What the interface must leave in sight: the runner (a box of its figure) and every gate on the screen.
std::vector<std::pair<std::string, platform::PixelRect>> PlayerAndGates(GameRun& run) {
    const platform::Camera& cam = *run.World().Service<platform::CameraRig>()->Main();
    std::vector<std::pair<std::string, platform::PixelRect>> out;
    const SceneObject& player = PlayerController::Instance()->Object();
    const platform::Mat4 figure = glm::translate(platform::Mat4(1), player.Position() + platform::Vec3(0, 0.95f, 0)) *
                                  glm::scale(platform::Mat4(1), platform::Vec3(0.9f, 1.9f, 0.6f));
    out.emplace_back("the player", OnScreen(cam, figure));
    for (UpgradeWall* gate : run.World().FindAll<UpgradeWall>())
        out.emplace_back(gate->Object().name, OnScreen(cam, gate->Object().LocalToWorld()));
    return out;
}
// Each shown label or plate of `names` (paths under the canvas) stands clear of the runner and the gates.
void ExpectClear(RealLevel& level, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        SceneObject* o = level.Named("Canvas")->Find(name);
        ASSERT_NE(o, nullptr) << name;
        if (!level.Shown(o)) continue;
        const platform::PixelRect r = o->GetComponent<platform::UiRect>()->ScreenRect();
        for (const auto& [what, box] : PlayerAndGates(level))
            EXPECT_FALSE(RectsOverlap(r, box)) << name << " " << RectText(r) << " covers " << what << " " << RectText(box);
    }
}

}  // namespace

struct MenuLineCase {
    const char* scene;
    const char* line;
};

class MenuLine : public ::testing::TestWithParam<MenuLineCase> {};

// Duels at the cannon have a line of their own; the coins stay on screen once playing;
// the boss's bar waits for the game and is drawn under the fade.
TEST_P(MenuLine, TheMenuSaysWhatTheLevelIsAndTheCoinsStayWhilePlaying) {
    RealLevel level(GetParam().scene);
    EXPECT_EQ(LevelUi().tagline->Text(), GetParam().line);
    SceneObject* coins = &LevelUi().coinText->Object();
    EXPECT_TRUE(level.Shown(coins));
    const bool duel = Boss::Instance() != nullptr;
    EXPECT_FALSE(level.Shown(level.BossBar())) << "no boss bar over the menu's switches";
    level.TapPlay();
    ASSERT_EQ(LevelUi().gameStatus, GameStatus::Playing);
    EXPECT_TRUE(level.Shown(coins));
    EXPECT_EQ(level.Shown(level.BossBar()), duel);
    if (duel) {
        // Under the fade: it sits on the gameplay panel, which comes before the fade image.
        const SceneObject* gameplay = LevelUi().gameplayPanel.Get();
        EXPECT_EQ(level.BossBar()->Parent(), gameplay);
    }
    LevelUi().ChangeCoin(7);
    EXPECT_EQ(LevelUi().coinText->Text(), std::to_string(LevelUi().coin));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, MenuLine,
    ::testing::Values(MenuLineCase{"scenes/level_01.json", "STOP THE CROWD BEFORE THE TRUCK LEAVES"},
                      MenuLineCase{"scenes/level_04.json", "GUARD THE CANNON AND BRING DOWN THE BOSS"},
                      MenuLineCase{"scenes/level_06.json", "GUARD THE CANNON AND BRING DOWN THE BOSS"},
                      MenuLineCase{"scenes/level_11.json", "STOP THE CROWD BEFORE THE TRUCK LEAVES"}));

class LevelScreens : public ::testing::TestWithParam<std::tuple<int, platform::Vec2>> {};

// The menu's plate, its line and the hint, and the first-throw prompt, leave the runner and
// the gates in sight: the gates' numbers are what a player reads to aim. On a 16:9 phone and
// on a taller one.
TEST_P(LevelScreens, TheMenuAndThePromptsLeaveThePlayerAndTheGatesInSight) {
    char scene[32];
    std::snprintf(scene, sizeof scene, "scenes/level_%02d.json", std::get<0>(GetParam()));
    RealLevel level(scene, std::get<1>(GetParam()));
    ExpectClear(level, {"Menu/Title", "Menu/Tagline", "Menu/HowToPlay"});
    level.TapPlay();
    for (int i = 0; i < 60 * 12 && !LevelUi().tutorial && !PlayerController::Instance()->dead; ++i) level.Frames(1);
    if (LevelUi().tutorial) {
        level.RealSeconds(0.2);  // grown
        ExpectClear(level, {"Tutorial"});
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelScreens,
                         ::testing::Combine(::testing::Range(1, 21),
                                            ::testing::Values(platform::Vec2(540, 960), platform::Vec2(540, 1170))));

// A tap on the corner where the pause button hides while the first-throw prompt is up:
// the prompt closes and the pause button comes back under the finger, which must not
// keep the runner in the aim pose with its arc up. The tap throws, as a tap on the road does.
TEST(TutorialPrompt, ACornerTapDuringItLeavesNoRunnerFrozenInTheAim) {
    RealLevel level("scenes/level_01.json");
    level.TapPlay();
    const platform::Vec2 corner = LevelUi().pauseButton->GetComponent<platform::UiRect>()->ScreenRect().Center();
    for (int i = 0; i < 60 * 10 && !LevelUi().tutorial; ++i) level.Frames(1);
    ASSERT_TRUE(LevelUi().tutorial) << "level 1 teaches the first throw";
    ASSERT_FALSE(LevelUi().pauseButton->ActiveSelf());
    level.Engine().Get<platform::Input>()->InjectTap(corner);
    level.RealSeconds(1.5);
    PlayerController* player = PlayerController::Instance();
    EXPECT_FALSE(LevelUi().tutorial);
    EXPECT_FALSE(player->TrajectoryParent->ActiveSelf()) << "the arc stays up";
    EXPECT_EQ(player->characterStatus, CharacterStatus::Moving) << "the runner stands in the aim pose";
    EXPECT_FALSE(LevelUi().pausePanel->ActiveSelf()) << "the tap paused the game";
}

// A lost level says what happened at once and offers the way on: the same level again, or
// the next one after a lost bonus level, at once, while the fade would also get there.
TEST(LoseBanner, SaysWhatHappenedAndItsButtonGoesWhereTheFadeWould) {
    struct Case {
        const char* scene;
        bool escape;  // the truck fills up, else the player is hit
        const char* text;
        const char* button;
        int moveBy;  // build indices from this level to the one the button loads
    };
    for (const Case c : {Case{"scenes/level_01.json", true, "THE CROWD ESCAPED", "TRY AGAIN", 0},
                         Case{"scenes/level_02.json", false, "YOU WERE HIT", "TRY AGAIN", 0},
                         Case{"scenes/level_06.json", false, "YOU WERE HIT", "NEXT LEVEL", 1}}) {
        SCOPED_TRACE(c.scene);
        RealLevel level(c.scene);
        const int index = level.BuildIndex();
        level.TapPlay();
        level.RealSeconds(1);
        if (c.escape) {
            ASSERT_NE(EndZone::Instance(), nullptr);
            for (int i = 0; i < 600 && !EndZone::Instance()->Extracted(); ++i) level.Frames(6);
            ASSERT_TRUE(EndZone::Instance()->Extracted());
        } else {
            PlayerController::Instance()->Die(false);
        }
        // Up at the moment of the loss, near full size: it has the seconds before the fade to be read.
        ASSERT_TRUE(LevelUi().LoseBannerShown());
        EXPECT_GE(level.Named("LoseBanner")->LocalScale().y, 0.85f);
        EXPECT_FALSE(LevelUi().pauseButton->ActiveSelf());
        level.RealSeconds(0.3);
        EXPECT_EQ(LevelUi().loseBannerText->Text(), c.text);
        EXPECT_EQ(LevelUi().retryLabel->Text(), c.button);
        auto* retry = level.Named("Retry")->GetComponent<platform::UiRect>();
        level.Engine().Get<platform::Input>()->InjectTap(retry->ScreenRect().Center());
        level.RealSeconds(1.0);  // the fade-out, 0.45 s, and any fade already on its way
        level.FinishLoad();
        level.Frames(2);
        EXPECT_EQ(level.BuildIndex(), index + c.moveBy);
        EXPECT_FALSE(LevelUi().LoseBannerShown());
    }
}

namespace {

// The contrast of two opaque colours (relative luminance, as readability guides measure it).
double Contrast(const platform::Color& a, const platform::Color& b) {
    const auto lum = [](const platform::Color& c) {
        const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
platform::Color Over(const platform::Color& top, const platform::Color& under) {
    const float a = top.a;
    return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1};
}

}  // namespace

// The menu's plate, line and hint, the first-throw prompt, the boss's name and the win panel
// read at 4.5:1 or better against their plates, whatever the world behind the plate shows (white sky to black).
TEST(InterfaceText, ReadsOverAnyWorld) {
    RealLevel level("scenes/level_16.json");
    SceneObject* canvas = level.Named("Canvas");
    SceneObject* menu = canvas->Find("Menu");
    level.TapPlay();  // the boss's bar comes up with the game
    const std::pair<const char*, SceneObject*> labels[] = {
        {"the level's plate", menu->Find("Title")},
        {"the level's line", menu->Find("Tagline/Label")},
        {"the hint", menu->Find("HowToPlay/Label")},
        {"the tutorial prompt", canvas->Find("Tutorial")},
        {"the boss's name", level.BossBar()->Find("Label/Text")},
        {"the win panel's title", canvas->Find("WinPanel/Title")},
        {"the win panel's coins", canvas->Find("WinPanel/Coins/Amount")},
        {"the win panel's reward", canvas->Find("WinPanel/Reward")},
        {"the win panel's NEXT", canvas->Find("WinPanel/Next/Label")}};
    for (const auto& [name, o] : labels) {
        ASSERT_NE(o, nullptr) << name;
        const auto* text = o->GetComponent<platform::UiText>();
        const platform::UiImage* plate = nullptr;  // its own, or the nearest one it sits on
        for (const SceneObject* p = o; p && !plate; p = p->Parent()) plate = p->GetComponent<platform::UiImage>();
        ASSERT_TRUE(text && plate) << name;
        for (const platform::Color world : {platform::Color::White(), platform::Color{0, 0, 0, 1}}) {
            const platform::Color behind = Over(plate->color, world);
            EXPECT_GE(Contrast(Over(text->color, behind), behind), 4.5) << name;
        }
    }
}

// The lose view shows the loss: the boss's bar across the top goes with the fight, whether the
// boss struck the runner down or a runner of the crowd wrecked the cannon.
TEST(LoseView, HidesTheBossBar) {
    for (const bool wrecked : {false, true}) {
        SCOPED_TRACE(wrecked ? "the cannon wrecked" : "the runner struck down");
        RealLevel level("scenes/level_16.json");
        level.TapPlay();
        level.RealSeconds(1);
        ASSERT_TRUE(level.Shown(level.BossBar()));
        if (wrecked) {
            SceneObject* crowd = level.Named("-----Enemys-----");
            ASSERT_TRUE(crowd && !crowd->Children().empty());
            crowd->Child(0)->GetComponent<EnemyController>()->ReachEnd();
        } else {
            PlayerController::Instance()->Die(true);
        }
        level.Frames(1);
        EXPECT_FALSE(level.Shown(level.BossBar()));
    }
}

// A player hit after the level is won (a falling boss's touch) has still won: no banner.
TEST(LoseBanner, NoneAfterAWin) {
    RealLevel level("scenes/level_02.json");
    level.TapPlay();
    level.RealSeconds(1);
    PlayerController::Instance()->CompleteStop();
    level.Frames(1);
    PlayerController::Instance()->Die(true);
    level.RealSeconds(1.5);
    EXPECT_FALSE(LevelUi().LoseBannerShown());
}

// A won level's cannon lets a held charge go: its arc does not stay up through the win.
TEST(CannonArc, GoesOutWhenTheCannonIsFrozen) {
    RealLevel level("scenes/level_04.json");
    Cannon* cannon = Cannon::Instance();
    ASSERT_NE(cannon, nullptr);
    SceneObject* arc = cannon->TrajectoryParent.Get();
    ASSERT_NE(arc, nullptr);
    arc->SetActive(true);  // as a held charge shows it
    cannon->ToggleCannon(true);
    EXPECT_FALSE(arc->ActiveSelf());
}

// ---------------------------------------------------------------- the won level

namespace {

WinPanel& LevelWinPanel() { return *LevelUi().winPanel; }
float FadeAlpha(RealLevel& level) { return level.Named("Fade")->GetComponent<platform::UiImage>()->Alpha(); }

}  // namespace

class WinPanelAtRate : public ::testing::TestWithParam<int> {};

// A win pays the level's reward into the stored total at once and puts up "LEVEL 2 COMPLETE"
// with everything the level earned, counted up by real time: the same number at the same
// moment at 30, 60 and 120 fps, and the whole of it once the count is done. Coins that land
// after the win (a chest's, a last runner's) raise the count.
TEST_P(WinPanelAtRate, ShowsTheLevelsCoinsCountingUpByTime) {
    RealLevel level("scenes/level_02.json", {540, 960}, GetParam());
    level.TapPlay();
    level.RealSeconds(1);
    LevelUi().ChangeCoin(37);  // as kills pay
    const int earnedBefore = LevelUi().LevelCoins();
    const int totalBefore = LevelUi().coin;
    const int reward = LevelManager::Instance()->CompletionReward();
    EXPECT_FALSE(LevelUi().WinPanelShown());
    PlayerController::Instance()->CompleteStop();
    ASSERT_TRUE(LevelUi().WinPanelShown());
    EXPECT_EQ(LevelWinPanel().title->Text(), "LEVEL 2 COMPLETE");
    EXPECT_EQ(LevelWinPanel().reward->Text(), "LEVEL REWARD +" + std::to_string(reward));
    EXPECT_EQ(LevelUi().coin, totalBefore + reward);
    EXPECT_EQ(SaveController::Instance()->Coin(), totalBefore + reward) << "stored like any coins";
    EXPECT_EQ(LevelWinPanel().Earned(), earnedBefore + reward);

    level.RealSeconds(0.4);
    const int part = LevelWinPanel().Shown();
    EXPECT_GT(part, 0);
    EXPECT_LT(part, earnedBefore + reward);
    // The eased count at 0.4 s of 1.2: 1 - (2/3)^3 of the total.
    EXPECT_NEAR(part, (earnedBefore + reward) * (1 - 8.0 / 27), 1.0);
    LevelUi().ChangeCoin(5);  // lands during the count
    level.RealSeconds(1.0);
    EXPECT_EQ(LevelWinPanel().Shown(), earnedBefore + reward + 5);
    EXPECT_EQ(LevelWinPanel().amount->Text(), "+" + std::to_string(earnedBefore + reward + 5));
}

INSTANTIATE_TEST_SUITE_P(Rates, WinPanelAtRate, ::testing::Values(30, 60, 120));

// NEXT goes on to the next level at once; the win's own wait, still running in the kept game
// manager, must not then end the new level. Without a tap the fade comes when it always did.
TEST(WinPanel, NextGoesOnAtOnceAndTheFadeIsUnchangedWithoutIt) {
    for (const bool next : {true, false}) {
        SCOPED_TRACE(next ? "NEXT tapped" : "left alone");
        RealLevel level("scenes/level_03.json");
        const int index = level.BuildIndex();
        level.TapPlay();
        level.RealSeconds(1);
        PlayerController::Instance()->CompleteStop();
        level.RealSeconds(0.5);
        const float windelay = Gamemanager::Instance()->windelay;
        if (next) {
            level.Tap("WinPanel/Next");
            level.RealSeconds(0.6);  // the fade-out, 0.45 s
            level.FinishLoad();
            level.Frames(2);
            EXPECT_EQ(level.BuildIndex(), index + 1);
            EXPECT_EQ(SaveController::Instance()->Level(), index + 1);
            level.RealSeconds(windelay + 1);  // the old level's wait is long over
            EXPECT_EQ(level.BuildIndex(), index + 1);
            EXPECT_EQ(LevelUi().gameStatus, GameStatus::Menu) << "the new level was ended by the old one's win";
            EXPECT_LT(FadeAlpha(level), 0.01f);
        } else {
            level.RealSeconds(windelay - 0.5 - 0.1);
            EXPECT_LT(FadeAlpha(level), 0.01f) << "the fade began before the win's delay was over";
            EXPECT_EQ(level.BuildIndex(), index);
            level.RealSeconds(0.6);
            level.FinishLoad();
            level.Frames(2);
            EXPECT_EQ(level.BuildIndex(), index + 1);
        }
    }
}

// What a won level pays grows with how hard it is, from the easiest to the hardest; a duel
// with the boss (its death wins the level) pays its reward too, and a total at the most an
// int holds stays there.
TEST(CompletionReward, GrowsWithDifficultyAndBossLevelsPay) {
    RealLevel level("scenes/level_04.json");
    LevelManager& manager = *LevelManager::Instance();
    const float stated = manager.difficulty;
    int last = -1;
    for (const float d : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        manager.difficulty = d;
        const int reward = manager.CompletionReward();
        EXPECT_GT(reward, last) << d;
        EXPECT_EQ(reward % LevelManager::REWARD_STEP, 0) << d;
        last = reward;
    }
    manager.difficulty = 0;
    EXPECT_EQ(manager.CompletionReward(), LevelManager::REWARD_EASIEST);
    manager.difficulty = 1;
    EXPECT_EQ(manager.CompletionReward(), LevelManager::REWARD_HARDEST);
    manager.difficulty = stated;

    ASSERT_NE(Boss::Instance(), nullptr);
    level.TapPlay();
    level.RealSeconds(1);
    const int before = LevelUi().coin;
    Gamemanager::Instance()->WinGame();  // as the boss's death calls it
    EXPECT_EQ(LevelUi().coin, before + manager.CompletionReward());
    EXPECT_GE(manager.CompletionReward(), 100) << "a duel pays like a crowd level";
    ASSERT_TRUE(LevelUi().WinPanelShown());
    level.Frames(1);
    Gamemanager::Instance()->WinGame();  // a second call pays nothing more
    EXPECT_EQ(LevelUi().coin, before + manager.CompletionReward());
}

TEST(CompletionReward, NothingForALevelLostFirstAndTheTotalStaysAtItsLimit) {
    {
        RealLevel level("scenes/level_04.json");
        level.TapPlay();
        level.RealSeconds(1);
        PlayerController::Instance()->Die(true);
        const int before = LevelUi().coin;
        Gamemanager::Instance()->WinGame();  // a cannon shot in flight fells the boss after the blow
        EXPECT_EQ(LevelUi().coin, before);
        EXPECT_FALSE(LevelUi().WinPanelShown());
        EXPECT_TRUE(LevelUi().LoseBannerShown());
    }
    {
        RealLevel level("scenes/level_02.json");
        LevelUi().ChangeCoin(std::numeric_limits<int>::max());
        level.TapPlay();
        level.RealSeconds(1);
        PlayerController::Instance()->CompleteStop();
        EXPECT_EQ(LevelUi().coin, std::numeric_limits<int>::max());
        EXPECT_EQ(SaveController::Instance()->Coin(), std::numeric_limits<int>::max());
        level.RealSeconds(1.5);
        EXPECT_EQ(LevelWinPanel().Shown(), std::numeric_limits<int>::max()) << "the level's coins, at their limit too";
    }
}

class WinPanelScreens : public ::testing::TestWithParam<std::tuple<int, platform::Vec2>> {};

// The win panel stands clear of the dancing winner in every level, on both phone shapes.
TEST_P(WinPanelScreens, LeavesTheWinnerInSight) {
    char scene[32];
    std::snprintf(scene, sizeof scene, "scenes/level_%02d.json", std::get<0>(GetParam()));
    RealLevel level(scene, std::get<1>(GetParam()));
    level.TapPlay();
    level.RealSeconds(0.5);
    Gamemanager::Instance()->WinGame();
    level.RealSeconds(1.2);  // the win view has turned (1 s)
    ASSERT_TRUE(LevelUi().WinPanelShown());
    const platform::PixelRect panel = level.Named("WinPanel")->GetComponent<platform::UiRect>()->ScreenRect();
    const platform::PixelRect winner = PlayerAndGates(level).front().second;
    EXPECT_FALSE(RectsOverlap(panel, winner)) << RectText(panel) << " covers the winner " << RectText(winner);
}

INSTANTIATE_TEST_SUITE_P(Levels, WinPanelScreens,
                         ::testing::Combine(::testing::Range(1, 21),
                                            ::testing::Values(platform::Vec2(540, 960), platform::Vec2(540, 1170))));

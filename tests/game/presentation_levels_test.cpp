// The interface of the game's own levels: the menu line, the coin counter, the
// boss's bar and the banner of a lost level, on the real scenes.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "game/boss/boss.h"
#include "game/characters/end_zone.h"
#include "game/characters/player_controller.h"
#include "game/core/gamemanager.h"
#include "game/presentation/ui_controller.h"
#include "game/weapons/cannon.h"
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
    explicit RealLevel(const std::string& scene) : GameRun(Options(scene)) { RealSeconds(1.0); }
    static game_test::RunOptions Options(const std::string& scene) {
        game_test::RunOptions o;
        o.assets = game_test::RealAssets();
        o.level = IndexOf(scene);
        return o;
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

// A lost level says what happened and offers the way on: the same level again, or the
// next one after a lost bonus level, at once, while the fade would also get there.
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
        EXPECT_FALSE(LevelUi().LoseBannerShown()) << "the lose view first";
        EXPECT_FALSE(LevelUi().pauseButton->ActiveSelf());
        level.RealSeconds(0.9);
        ASSERT_TRUE(LevelUi().LoseBannerShown());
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

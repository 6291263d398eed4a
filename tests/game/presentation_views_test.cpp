#include <ostream>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "game/core/object_pool_manager.h"
#include "game/presentation/camera_controller.h"
#include "game/presentation/popup_effect.h"
#include "platform/camera/camera.h"
#include "platform/camera/camera_rig.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/render/world_text.h"
#include "platform/services/random.h"
#include "tests/game/core_run.h"

using namespace game;
using game_test::AtLevel;
using game_test::GameRun;
using platform::Vec3;

namespace {

struct Revealed : GameRun {
    Revealed() : GameRun(AtLevel(0)) { Frames(60); }
    // Hands out an active copy that has not been started: the caller still has to call Popup(),
    // which sets its text and place.
    PopupEffect& TakePopup() {
        platform::SceneObject* o = ObjectPoolManager::Instance()->GetObject(PoolId::POPUP);
        o->SetActive(true);
        return *o->GetComponent<PopupEffect>();
    }
};

// Throws instead of using an assertion, because a function that returns a reference cannot leave
// through ASSERT; GoogleTest reports the exception as a failure of the test.
platform::Camera& MainCamera(GameRun& run) {
    const auto* rig = run.World().Service<platform::CameraRig>();
    platform::Camera* cam = rig ? rig->Main() : nullptr;
    if (!cam) throw std::runtime_error("the scene has no main camera");
    return *cam;
}

// The virtual camera holds the offsets that a view change animates. MainCamera() gives the one
// that projects to the screen.
platform::VirtualCamera& Cam() {
    return *CameraController::Instance()->Camera();
}

// The tolerance applies to each component separately, not to the distance between the points.
void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST(PopupEffect, ReadsTheAmountRisesFromItsOffsetAndReturnsToThePoolAfterAThirdOfASecond) {
    Revealed run;
    PopupEffect& popup = run.TakePopup();
    auto* label = popup.GetComponent<platform::WorldText>();
    // Kept from before the first use, as the colour that a reused popup has to start from again.
    const platform::Color start = label->GetColor();
    popup.Popup({2, 0, 5}, 150);
    EXPECT_EQ(label->Text(), "x150");
    // Asked for at height 0, it starts at 1: the spawn offset is added to the given position.
    ExpectVec(popup.Object().Position(), {2, 1, 5});
    run.Frames(20);  // 0.333 s: drifting, and fading since 0.25 s
    EXPECT_TRUE(popup.Object().ActiveSelf());
    EXPECT_GT(popup.Object().Position().y, 1.6f);
    EXPECT_LT(label->GetColor().a, start.a);
    // Twenty-two frames are 0.367 s, just past the third of a second that one use lasts.
    run.Frames(2);
    EXPECT_FALSE(popup.Object().ActiveSelf());  // free again

    // Reused, it starts again from its default colour and the whole wait.
    PopupEffect& again = run.TakePopup();
    // The same copy has to come back, otherwise the checks below would say nothing about reuse.
    EXPECT_EQ(&again, &popup);
    again.Popup({0, 0, 0}, 1);
    EXPECT_EQ(label->Text(), "x1");
    EXPECT_EQ(label->GetColor(), start);
    // The last use's sequence (0.7 s for x150) is still running: it must not shrink the new one.
    float smallest = 2;
    for (int f = 0; f < 12; ++f) {  // the swell: 0.2 s
        run.Frames(1);
        smallest = std::min(smallest, again.Object().LocalScale().x);
    }
    EXPECT_GE(smallest, 1.0f - 1e-4f);
    // Fourteen frames since the restart are 0.233 s, short of the 0.25 s at which fading begins. A
    // wait left over from the first use would have ended by now and changed the colour.
    run.Frames(2);
    EXPECT_EQ(label->GetColor(), start);
}

// The coins of one blast add up on one popup: one frame, close by. Later coins, or coins far
// off, get their own. A joined coin draws as a popup of its own would, so the game's random
// sequence runs on the same however the coins are shown.
TEST(PopupEffect, OneBlastsCoinsAddUpOnOnePopup) {
    const Vec3 blast[] = {{0, 0, 10}, {2, 0, 11}, {-1, 0, 9}};
    uint32_t nextDraw[2] = {};
    for (const bool join : {false, true}) {
        Revealed run;
        for (const Vec3& at : blast) {
            if (join) PopupEffect::Show(run.World(), at, 1);
            else run.TakePopup().Popup(at, 1);
        }
        nextDraw[join] = run.World().Service<platform::Random>()->NextU32();
    }
    EXPECT_EQ(nextDraw[0], nextDraw[1]) << "joined coins draw as popups of their own";

    Revealed run;
    PopupEffect* first = PopupEffect::Show(run.World(), {0, 0, 10}, 10);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PopupEffect::Show(run.World(), {2, 0, 11}, 15), first);
    EXPECT_EQ(PopupEffect::Show(run.World(), {-1, 0, 9}, 1), first);
    EXPECT_EQ(first->GetComponent<platform::WorldText>()->Text(), "x26");
    PopupEffect* far = PopupEffect::Show(run.World(), {0, 0, 10 + PopupEffect::MERGE_RADIUS + 1}, 10);
    EXPECT_NE(far, first);
    EXPECT_EQ(far->Amount(), 10);
    EXPECT_NE(PopupEffect::Show(run.World(), {0, 0, 10}, 10, /*join=*/false), first) << "a chest's own";
    run.Frames(1);
    EXPECT_NE(PopupEffect::Show(run.World(), {0, 0, 10}, 30), first) << "the next frame's coins";
    EXPECT_EQ(first->Amount(), 26);
}

// The coin beside the number: left of it on the screen, facing the camera, fading with it.
TEST(PopupEffect, ItsCoinStandsBesideTheNumberAndFadesWithIt) {
    Revealed run;
    PopupEffect& popup = run.TakePopup();
    popup.Popup({0, 0, 8}, 150);
    run.Frames(1);
    const platform::Camera& cam = MainCamera(run);
    platform::SceneObject* coin = popup.coinMark.Get();
    ASSERT_NE(coin, nullptr);
    const Vec3 number = cam.WorldToScreen(popup.Object().Position()), mark = cam.WorldToScreen(coin->Position());
    EXPECT_LT(mark.x, number.x - 10) << "left of the number";
    EXPECT_NEAR(mark.y, number.y, 2);
    ExpectVec(coin->Forward(), cam.Object().Forward(), 1e-3f);
    run.Frames(19);  // fading
    auto* face = coin->GetComponentInChildren<platform::Renderer>();
    const float alpha = popup.GetComponent<platform::WorldText>()->GetColor().a;
    EXPECT_LT(alpha, 1.0f);
    EXPECT_NEAR(face->SharedMaterial()->color.a, alpha, 0.2f);
}

struct ShrinkCase {
    int amount;
    float duration;  // the swell (0.2 s) and the shrink
};
[[maybe_unused]] static void PrintTo(const ShrinkCase& c, std::ostream* os) { *os << "amount " << c.amount; }

class PopupShrink : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(PopupShrink, BigAmountsShrinkOverHalfASecondAndSmallOnesOverAFifth) {
    Revealed run;
    PopupEffect& popup = run.TakePopup();
    popup.Popup({0, 0, 0}, GetParam().amount);
    // The length is read from the sequence itself: a swell of 0.2 s plus a shrink of 0.2 s or 0.5
    // s gives 0.4 or 0.7.
    EXPECT_NEAR(popup.ScaleSequence().Duration(), GetParam().duration, 1e-4f);
    // The sequence waits for the snap to full size, then swells.
    run.Frames(6);
    EXPECT_GT(popup.Object().LocalScale().x, 1.0f);
}

// 99 and 100 stand on either side of the limit, so 100 already counts as big.
INSTANTIATE_TEST_SUITE_P(Amounts, PopupShrink,
                         ::testing::Values(ShrinkCase{1, 0.4f}, ShrinkCase{99, 0.4f}, ShrinkCase{100, 0.7f},
                                           ShrinkCase{350, 0.7f}));

TEST(PopupEffect, TiltsAWholeNumberOfDegreesToEitherSideWithEvenOdds) {
    Revealed run;
    PopupEffect& popup = run.TakePopup();
    int left = 0;
    std::set<int> seen;
    for (int i = 0; i < 600; ++i) {
        popup.Popup({0, 0, 0}, 5);
        const int z = popup.Tilt();
        // The ranges are not mirror images, yet both hold thirty whole numbers: 10 to 39 and -40
        // to -11. That keeps the odds even and gives the sixty angles expected at the end.
        const bool inRange = (z >= 10 && z <= 39) || (z >= -40 && z <= -11);
        ASSERT_TRUE(inRange) << z;
        left += z < 0 ? 1 : 0;
        seen.insert(z);
    }
    // Even odds give about 300 of 600 with a standard deviation near 12, so these limits lie
    // almost five deviations out.
    EXPECT_GT(left, 240);
    EXPECT_LT(left, 360);
    // Sixty equally likely angles come up about ten times each in 600 draws.
    EXPECT_EQ(seen.size(), 60u);  // every angle of both ranges comes up
}

TEST(CameraController, TheLoseViewAimsAtTheTargetItselfAndGameplayKeepsTheAim) {
    Revealed run;
    CameraController& camera = *CameraController::Instance();
    camera.ChangeViewAngle(ViewAngle::Boss, 0.2f);
    // Slightly longer than the 0.2 s change, so the offsets are compared after it has ended.
    run.RealSeconds(0.25);
    ExpectVec(Cam().FollowOffset(), camera.bossView);
    ExpectVec(Cam().TrackedObjectOffset(), camera.bossTrackedView);
    camera.ChangeViewAngle(ViewAngle::Gameplay, 0.2f);
    run.RealSeconds(0.25);
    ExpectVec(Cam().FollowOffset(), camera.gameplayView);
    // The gameplay view moves the follow offset but leaves the aim as the last view set it, here
    // the boss's.
    ExpectVec(Cam().TrackedObjectOffset(), camera.bossTrackedView);
    camera.ChangeViewAngle(ViewAngle::Lose, 0.5f);
    run.RealSeconds(0.5);
    ExpectVec(Cam().TrackedObjectOffset(), camera.playerDeadTrackedView);
    ExpectVec(Cam().FollowOffset(), camera.playerDeadView);
    const Vec3 before = Cam().FollowOffset();
    // Neither the menu view nor a value outside the enum's named views may start a movement, so
    // the offset is compared exactly afterwards.
    camera.ChangeViewAngle(ViewAngle::MainMenu, 0.5f);
    camera.ChangeViewAngle(static_cast<ViewAngle>(42), 0.5f);
    run.RealSeconds(0.5);
    EXPECT_EQ(Cam().FollowOffset(), before);
}

TEST(CameraController, AViewChangeTakesItsTimeInRealSecondsInSlowMotion) {
    Revealed run;
    CameraController& camera = *CameraController::Instance();
    const Vec3 from = Cam().FollowOffset();
    // At this scale half a real second is only 0.2 s of game time. A change running on game time
    // would be a fifth of the way at the first check, not half way.
    run.Time().SetTimeScale(0.4f);
    camera.ChangeViewAngle(ViewAngle::Win, 1.0f);
    run.RealSeconds(0.5);
    ExpectVec(Cam().FollowOffset(), (from + camera.winView) * 0.5f, 1e-3f);  // linear, half way
    run.RealSeconds(0.5);
    ExpectVec(Cam().FollowOffset(), camera.winView);
    ExpectVec(Cam().TrackedObjectOffset(), camera.winTrackedView);
}

TEST(CameraController, AnEnemyAtTheCannonHandsTheCameraATargetThatGlidesToTheCannon) {
    Revealed run;
    CameraController& camera = *CameraController::Instance();
    camera.ChangeViewAngle(ViewAngle::EnemyHitCanon, 0.2f);
    platform::SceneObject* first = Cam().Follow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "CameraTarget");
    // Following and aiming both move to the new target, so the camera does not keep looking at the
    // player.
    EXPECT_EQ(Cam().LookAt(), first);
    ExpectVec(first->Position(), {0, 0, 0});  // where the player (the old target) stands
    run.RealSeconds(0.25);
    const Vec3 halfway = first->Position();
    EXPECT_GT(halfway.z, 1.0f);
    // A second call during or after the glide makes a fresh target, which starts where the first
    // one stands so that the view does not jump.
    camera.ChangeViewAngle(ViewAngle::EnemyHitCanon, 0.2f);
    platform::SceneObject* second = Cam().Follow();
    EXPECT_NE(second, first);
    ExpectVec(second->Position(), halfway);
    run.RealSeconds(0.5);
    ExpectVec(second->Position(), run.Named("Cannon")->Position());
}

// A popup right in front of the camera stands no taller on the screen than its cap; far off it keeps
// the template's size.
TEST(PopupEffect, CloseToTheCameraItsLineIsCappedOnTheScreen) {
    Revealed run;
    PopupEffect& popup = run.TakePopup();
    auto* label = popup.GetComponent<platform::WorldText>();
    // Read before the first Popup(), because a capped popup changes the label's size.
    const float templateSize = label->size;
    platform::Camera& cam = MainCamera(run);
    const auto screenShare = [&] {
        const float depth = cam.WorldToScreen(popup.Object().Position()).z;
        return label->size * PopupEffect::SWELL_SCALE / (2 * depth * std::tan(glm::radians(cam.fieldOfView) / 2));
    };
    const platform::SceneObject& eye = cam.Object();
    // Popup() adds the spawn offset, so it is taken off here to put the text exactly one unit in
    // front of the eye.
    popup.Popup(eye.Position() + eye.Forward() * 1.0f - popup.spawnOffsetPos, 1);
    run.Frames(3);
    EXPECT_LT(label->size, templateSize);
    EXPECT_LE(screenShare(), PopupEffect::MAX_SCREEN_HEIGHT + 1e-3f);
    // The lower bound catches a popup shrunk much further than the cap requires.
    EXPECT_GT(screenShare(), PopupEffect::MAX_SCREEN_HEIGHT * 0.9f);

    // The same popup is used again, so this also shows that the earlier cap does not stick to the
    // label.
    popup.Popup(eye.Position() + eye.Forward() * 60.0f, 1);
    run.Frames(1);
    EXPECT_FLOAT_EQ(label->size, templateSize);
}

// The lose view after a fall keeps the fallen body and what hit it on the screen, near or far apart,
// and follows the body while it is thrown.
TEST(CameraController, TheLoseViewOfAFallFramesTheBodyAndWhatHitIt) {
    // Two units apart in depth, about fifteen apart mostly sideways, and both at the same point,
    // where there is no direction from one to the other.
    struct Case {
        Vec3 fallen, cause;
    } cases[] = {{{0, 0, 2}, {0, 0, 4}}, {{-1, 0, 3}, {14, 0, 6}}, {{0, 0, 1}, {0, 0, 1}}};
    for (const Case& c : cases) {
        Revealed run;
        platform::SceneObject* fallen = run.World().CreateObject("fallen");
        platform::SceneObject* cause = run.World().CreateObject("cause");
        fallen->SetPosition(c.fallen);
        cause->SetPosition(c.cause);
        CameraController::Instance()->FrameFall(fallen, cause, 0.5f);
        run.RealSeconds(2.0);
        // Moved after the view has settled, so it has to keep following. In the second case the
        // pair is now about 21 units apart.
        fallen->SetPosition(c.fallen + Vec3(-6, 0, 0));  // thrown aside
        run.RealSeconds(2.0);
        platform::Camera& cam = MainCamera(run);
        for (const platform::SceneObject* o : {fallen, cause}) {
            const Vec3 p = cam.WorldToScreen(o->Position());
            // Depth has to be checked too: a point behind the camera can still project to
            // coordinates inside the screen.
            EXPECT_GT(p.z, 0) << o->name;
            EXPECT_GT(p.x, 0) << o->name;
            EXPECT_LT(p.x, cam.PixelSize().x) << o->name;
            EXPECT_GT(p.y, 0) << o->name;
            EXPECT_LT(p.y, cam.PixelSize().y) << o->name;
        }
    }
}

// Without a cause (a wall, a dead zone) it aims at the fallen body alone, from the view's own direction.
TEST(CameraController, TheLoseViewOfAFallWithoutACauseAimsAtTheBodyAlongTheView) {
    Revealed run;
    CameraController& camera = *CameraController::Instance();
    platform::SceneObject* fallen = run.World().CreateObject("fallen");
    fallen->SetPosition({1, 0, 5});
    camera.FrameFall(fallen, nullptr, 0.5f);
    run.RealSeconds(0.6);
    ExpectVec(Cam().LookAt()->Position(), fallen->Position());
    ExpectVec(Cam().FollowOffset(), camera.playerDeadView);
    const Vec3 back = Cam().Follow()->Position() - fallen->Position();  // backs away along the view line only
    // A zero cross product means the two vectors are parallel, and the dot product below rules out
    // the opposite direction. A target that has not backed away at all passes both.
    ExpectVec(glm::cross(back, camera.playerDeadView), {0, 0, 0}, 1e-3f);
    EXPECT_GE(glm::dot(back, camera.playerDeadView), 0.0f);
}

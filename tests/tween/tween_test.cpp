// Single tweens: timing and loops, the time scale, rotations, killing, ids,
// handles and callbacks.

#include <ostream>
#include <cmath>
#include <vector>

#include "tween/tween_fixture.h"

namespace tweentest {
namespace {

// ------------------------------------------------------------------ loops

struct LoopCase {
    // One loop is a single pass; -1, used by other tests here, means endless.
    int loops;
    LoopType type;
    // Kept even in each case, because the test steps half of it, then the other half less one
    // frame.
    int framesToComplete;  // 0.3 s a loop at 60 frames a second
    float heightAtMidway;  // after half the run
    float heightAtEnd;
};
[[maybe_unused]] static void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.loops << " loops of kind " << static_cast<int>(c.type); }

class LoopTest : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopTest, HopEndsWhereItsLoopsSayAndCompletesOnce) {
    const LoopCase c = GetParam();
    SceneObject& figure = Make("figure", {3, 2, 5});
    int completions = 0;
    // The target is absolute: from a height of 2 the hop peaks at 3.4.
    tw->MoveY(figure, figure.Position().y + 1.4f, 0.3f)
        .SetEase(Ease::Linear)
        .SetLoops(c.loops, c.type)
        .OnComplete([&] { ++completions; });

    Step(c.framesToComplete / 2);
    EXPECT_NEAR(figure.Position().y, c.heightAtMidway, 1e-3f);
    // Ends one frame short of the full run, so an early completion shows up here and a late one
    // after the next step.
    Step(c.framesToComplete / 2 - 1);
    EXPECT_EQ(completions, 0) << "completed a frame early";
    Step();
    EXPECT_EQ(completions, 1);
    EXPECT_FLOAT_EQ(figure.Position().y, c.heightAtEnd);
    // x and z were never touched.
    EXPECT_EQ(figure.Position().x, 3.0f);
    EXPECT_EQ(figure.Position().z, 5.0f);
    // Half a second more catches a second completion or a write made after the end.
    Step(30);
    EXPECT_EQ(completions, 1);
    EXPECT_FLOAT_EQ(figure.Position().y, c.heightAtEnd);
}

// Three loops take 54 frames, so midway is frame 27, one and a half loops in. Yoyo is then half
// way down and Restart half way up, both at 2.7. Two yoyo loops are midway at the turning point,
// hence 3.4.
INSTANTIATE_TEST_SUITE_P(Loops, LoopTest,
                         ::testing::Values(LoopCase{1, LoopType::Restart, 18, 2.7f, 3.4f},
                                           // there and back: ends at the start
                                           LoopCase{2, LoopType::Yoyo, 36, 3.4f, 2.0f},
                                           LoopCase{3, LoopType::Yoyo, 54, 2.7f, 3.4f},
                                           LoopCase{3, LoopType::Restart, 54, 2.7f, 3.4f}));

TEST_F(TweenTest, DefaultEaseIsOutQuadAndEndlessYoyoKeepsGoing) {
    SceneObject& gate = Make("gate", {0, 0, 0});
    int completions = 0;
    Tween t = tw->Move(gate, {4, 0, 0}, 1.0f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completions; });
    Step(30);  // half of the first leg: out-quad gives 0.75 of the way
    EXPECT_NEAR(gate.Position().x, 3.0f, 1e-3f);
    // The way back plays the ease in reverse, so its middle is again at 0.75 of the distance, x =
    // 3. An ease started afresh from the far end would give x = 1.
    Step(60);  // half of the way back
    EXPECT_NEAR(gate.Position().x, 3.0f, 1e-3f);
    // In all 690 frames have passed. Leg twelve is an even one and so runs backwards.
    Step(600);  // 11.5 s: half way back on the twelfth leg
    EXPECT_NEAR(gate.Position().x, 3.0f, 1e-2f);
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_EQ(completions, 0);
}

// ------------------------------------------------------------------ time scale

struct ScaleCase {
    // The value passed to SetUpdate: true follows real time, false follows the time scale.
    bool unscaled;
    float timeScale;
    float xAfterHalfSecond;  // linear tween 0 -> 1 over 1 s
};
[[maybe_unused]] static void PrintTo(const ScaleCase& c, std::ostream* os) { *os << (c.unscaled ? "real time" : "scaled time") << " at " << c.timeScale; }

class TimeScaleTest : public TweenTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(TimeScaleTest, ScaledTweensFollowTheTimeScaleUnscaledOnesDoNot) {
    const ScaleCase c = GetParam();
    SceneObject& o = Make("o");
    tw->MoveX(o, 1, 1.0f).SetEase(Ease::Linear).SetUpdate(c.unscaled);
    // Set after the tween was made, so the scale has to be applied frame by frame and not fixed at
    // creation.
    W().Time().SetTimeScale(c.timeScale);
    Step(30);
    EXPECT_NEAR(o.Position().x, c.xAfterHalfSecond, 1e-4f);
}

// Thirty frames are half a real second. At scale 0.5 a scaled tween has seen 0.25 s of its one
// second, while an unscaled one is at 0.5 even with time stopped.
INSTANTIATE_TEST_SUITE_P(TimeScale, TimeScaleTest,
                         ::testing::Values(ScaleCase{false, 1, 0.5f}, ScaleCase{false, 0, 0.0f},
                                           ScaleCase{false, 0.5f, 0.25f}, ScaleCase{true, 0, 0.5f},
                                           ScaleCase{true, 0.25f, 0.5f}));

// ------------------------------------------------------------------ rotation

struct TurnCase {
    const char* name;
    Vec3 fromEuler;
    Vec3 toEuler;
    float shorterDegrees;  // the angle between the two
    // Picks the rotation that is set, turned and measured. Under the turned parent the local and
    // world rotations differ, so the two must not be mixed.
    bool local;
};
[[maybe_unused]] static void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class TurnTest : public TweenTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTest, RotationTakesTheShorterWay) {
    const TurnCase c = GetParam();
    SceneObject& base = Make("base");
    // With an unturned parent local and world rotation would be equal, and a tween driving the
    // wrong one would still pass.
    base.SetEuler({0, 90, 0});  // the barrel sits under a turned parent
    SceneObject& barrel = *W().CreateObject("barrel", &base);
    const Quat from = EulerToQuat(c.fromEuler);
    const Quat to = EulerToQuat(c.toEuler);
    if (c.local) {
        barrel.SetLocalRotation(from);
        tw->LocalRotate(barrel, c.toEuler, 1.0f).SetEase(Ease::Linear);
    } else {
        barrel.SetRotation(from);
        tw->Rotate(barrel, c.toEuler, 1.0f).SetEase(Ease::Linear);
    }
    // Reads the rotation in the same space as the one the tween drives.
    auto current = [&] { return c.local ? barrel.LocalRotation() : barrel.Rotation(); };
    float widest = 0;
    for (int f = 1; f <= 60; ++f) {
        Step();
        // The largest angle from the start over the whole turn. The end angle is the same for both
        // ways round, so only the path gives the long one away.
        widest = std::max(widest, AngleBetween(from, current()));
        if (f == 30) {
            // On the shorter way the midpoint lies equally far from both ends: for a 20 degree
            // turn, 10 from each. The long way covers 340 degrees and would be 170 from each.
            EXPECT_NEAR(AngleBetween(from, current()), c.shorterDegrees / 2, 0.05f);
            EXPECT_NEAR(AngleBetween(to, current()), c.shorterDegrees / 2, 0.05f);
        }
    }
    EXPECT_LE(widest, c.shorterDegrees + 0.05f) << "turned the long way round";
    EXPECT_LT(AngleBetween(to, current()), 0.01f);
}

// Angles are compared modulo 360: a pitch of 340 is -20, so reaching -30 takes 10 degrees. A yaw
// of 190 is nearer the other way round, at 170, and a roll from 300 to 20 passes zero after 60 and
// needs 80 in all.
INSTANTIATE_TEST_SUITE_P(Turns, TurnTest,
                         ::testing::Values(TurnCase{"AcrossZeroYaw", {0, 350, 0}, {0, 10, 0}, 20, false},
                                           TurnCase{"BackAcrossZeroYaw", {0, 10, 0}, {0, 350, 0}, 20, false},
                                           TurnCase{"BarrelTiltUp", {340, 0, 0}, {-30, 0, 0}, 10, false},
                                           TurnCase{"NearlyHalfTurn", {0, 0, 0}, {0, 190, 0}, 170, false},
                                           TurnCase{
                                               "LocalAcrossZeroRoll", {0, 0, 300}, {0, 0, 20}, 80, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ killing

TEST_F(TweenTest, KillAllLeavesTargetsWhereTheyAreAndRunsNoCallback) {
    SceneObject& a = Make("a");
    SceneObject& b = Make("b");
    int callbacks = 0;
    Tween ta = tw->MoveX(a, 10, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++callbacks; });
    // Runs on unscaled time, so the count of 2 shows that KillAll reaches both kinds of update.
    Tween tb =
        tw->Scale(b, 3.0f, 0.5f).SetEase(Ease::Linear).SetUpdate(true).OnComplete([&] { ++callbacks; });
    Step(15);
    // Kept from before the kill and compared exactly afterwards: a kill must neither jump to the
    // end nor rewind.
    const float ax = a.Position().x;
    const Vec3 bs = b.LocalScale();
    EXPECT_NEAR(ax, 2.5f, 1e-4f);
    EXPECT_EQ(tw->KillAll(), 2);
    EXPECT_FALSE(ta.IsActive());
    EXPECT_FALSE(tb.IsActive());
    EXPECT_EQ(tw->ActiveCount(), 0);
    EXPECT_EQ(a.Position().x, ax);
    EXPECT_EQ(b.LocalScale(), bs);
    Step(60);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(a.Position().x, ax);
    EXPECT_EQ(b.LocalScale(), bs);
}

TEST_F(TweenTest, KillWithCompleteWritesTheEndAndRunsTheCallback) {
    SceneObject& a = Make("a");
    int callbacks = 0;
    // Killed after 10 of 120 frames, still on the way out. Completing has to reckon with the loops
    // and not just write the target 10.
    Tween t = tw->MoveX(a, 10, 1.0f).SetLoops(2, LoopType::Yoyo).OnComplete([&] { ++callbacks; });
    Step(10);
    t.Kill(true);
    EXPECT_EQ(a.Position().x, 0.0f);  // the end of a 2-loop yo-yo is its start
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, KillByIdStopsOnlyThatId) {
    SceneObject& resume = Make("resume");
    SceneObject& restart = Make("restart");
    SceneObject& panel = Make("panel");
    tw->Scale(resume, 1.1f, 1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).SetUpdate(true).SetId(304);
    tw->Scale(restart, 1.1f, 1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).SetUpdate(true).SetId(305);
    // Carries no id, so neither the kill by 305 nor the one by 0 may touch it.
    tw->Scale(panel, 1.1f, 1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).SetUpdate(true);
    Step(30);
    EXPECT_EQ(tw->CountWithId(305), 1);
    EXPECT_EQ(tw->Kill(305), 1);
    EXPECT_EQ(tw->Kill(305), 0);
    EXPECT_EQ(tw->Kill(0), 0) << "a tween with no id answered to id 0";
    const Vec3 left = restart.LocalScale();
    Step(10);
    EXPECT_EQ(restart.LocalScale(), left);
    // The growth lasts 60 frames and only 40 have passed, so a tween that still runs must be
    // larger than the one stopped at frame 30.
    EXPECT_GT(resume.LocalScale().x, left.x);
    EXPECT_GT(panel.LocalScale().x, left.x);
    EXPECT_EQ(tw->ActiveCount(), 2);
}

// ------------------------------------------------------------------ handles

TEST_F(TweenTest, StaleHandleDoesNotReachTheTweenThatReusedItsSlot) {
    SceneObject& a = Make("a");
    SceneObject& b = Make("b");
    // Lasts six frames, so ten are enough for it to finish and give its slot back.
    Tween old = tw->MoveX(a, 1, 0.1f);
    Step(10);  // completes and is freed
    EXPECT_FALSE(old.IsActive());
    Tween fresh = tw->MoveX(b, 5, 1.0f);
    // The rest of the test means something only if both handles share an index, as that is when a
    // stale one could hit the wrong tween.
    EXPECT_EQ(fresh.Key().index, old.Key().index) << "the pool did not reuse the slot";
    old.Kill();
    // None of these calls may reach the new tween: endless loops, a pause or a rewind would each
    // keep it from arriving at 5 on time.
    old.SetLoops(-1).Pause().Restart();
    EXPECT_TRUE(fresh.IsPlaying());
    Step(60);
    EXPECT_FLOAT_EQ(b.Position().x, 5);
    // A null handle does nothing either.
    Tween none;
    none.SetEase(Ease::Linear).OnComplete([] {}).Kill();
    EXPECT_FALSE(none.IsActive());
}

TEST_F(TweenTest, PauseHoldsAndPlayGoesOn) {
    SceneObject& a = Make("a");
    Tween t = tw->MoveX(a, 1, 1.0f).SetEase(Ease::Linear);
    Step(15);
    t.Pause();
    // The paused frames must not count: 15 before and 15 after give 0.5 s, both for the position
    // and for Elapsed.
    Step(30);
    EXPECT_NEAR(a.Position().x, 0.25f, 1e-4f);
    t.Play();
    Step(15);
    EXPECT_NEAR(a.Position().x, 0.5f, 1e-4f);
    EXPECT_NEAR(t.Elapsed(), 0.5f, 1e-4f);
}

TEST_F(TweenTest, StartValueIsTakenWhenPlayingBeginsNotWhenMade) {
    SceneObject& a = Make("a", {1, 0, 0});
    // Paused before its first frame, so the tween has not yet read a start value.
    Tween t = tw->MoveX(a, 3, 1.0f).SetEase(Ease::Linear).Pause();
    Step(5);
    a.SetPosition({2, 0, 0});
    t.Play();
    Step(30);
    // Half way from 2 to 3. A start value taken at creation would give 2.0, half way from 1 to 3.
    EXPECT_NEAR(a.Position().x, 2.5f, 1e-4f);
}

// ------------------------------------------------------------------ callbacks

TEST_F(TweenTest, CallbacksMayStartKillAndRestartTweens) {
    SceneObject& a = Make("a");
    SceneObject& b = Make("b");
    SceneObject& c = Make("c");
    Tween other = tw->MoveX(b, 100, 10.0f);
    Tween follow;
    int restarts = 0;
    // Declared before the callback is written, because the callback captures them by reference and
    // they are assigned only afterwards.
    Tween self, later;
    self = tw->MoveY(a, 1, 0.1f).SetEase(Ease::Linear).OnComplete([&] {
        other.Kill();
        follow = tw->MoveZ(c, 1, 0.5f).SetEase(Ease::Linear);
        later.Play();
        // Restarts after the first completion only; the second one lets the tween end, and it is
        // then freed.
        if (++restarts < 2) self.Restart();
    });
    // Created after self, so it comes later in the same walk. Without a guard, playing it from the
    // callback would already move it in this frame.
    later = tw->MoveX(c, 1, 0.5f).SetEase(Ease::Linear).Pause();  // walked after self
    Step(6);                                                      // 0.1 s: first completion, restart
    EXPECT_EQ(restarts, 1);
    EXPECT_FALSE(other.IsActive());
    EXPECT_TRUE(self.IsPlaying());
    EXPECT_EQ(a.Position().y, 0.0f) << "restart writes the start back";
    EXPECT_EQ(c.Position().z, 0.0f) << "a tween made in a callback moved in the same phase";
    EXPECT_EQ(c.Position().x, 0.0f) << "a tween played from a callback moved in the same phase";
    Step();
    // One frame of a 0.5 s linear move is 1/30 of the way, for the new tween as for the resumed
    // one.
    EXPECT_NEAR(c.Position().z, 1.0f / 30, 1e-4f);
    EXPECT_NEAR(c.Position().x, 1.0f / 30, 1e-4f);
    // Together with the step above this makes six frames, the full 0.1 s of the second run.
    Step(5);  // second completion: no restart, auto-killed
    EXPECT_EQ(restarts, 2);
    EXPECT_FALSE(self.IsActive());
    EXPECT_FLOAT_EQ(a.Position().y, 1.0f);
}

TEST_F(TweenTest, KillAllFromACallbackSparesTheTweenItStarts) {
    // The fade kills every running tween, then starts its own.
    SceneObject& cover = Make("cover");
    SceneObject& other = Make("other");
    Tween fade;
    tw->MoveX(other, 50, 10.0f);
    tw->MoveY(cover, 1, 0.05f).OnComplete([&] {
        // Runs while the system is still handling the tween whose callback this is, so killing and
        // creating have to work in the middle of that pass.
        tw->KillAll();
        fade = tw->MoveZ(cover, 1, 0.5f).SetUpdate(true);
    });
    // The short tween completes on the third frame. The fourth shows that the new one outlives the
    // pass in which the others were killed.
    Step(4);
    EXPECT_TRUE(fade.IsActive());
    EXPECT_EQ(tw->ActiveCount(), 1);
    const float otherX = other.Position().x;
    // Longer than the 30 frames of the new move, which therefore ends, while the killed one must
    // not have moved at all.
    Step(40);
    EXPECT_EQ(other.Position().x, otherX);
    EXPECT_FLOAT_EQ(cover.Position().z, 1.0f);
}

}  // namespace
}  // namespace tweentest

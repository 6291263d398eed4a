// Sequences: their duration, the popup's sequence, rewinding, loops, killing and
// the tweens they refuse.

#include <ostream>
#include <string>
#include <vector>

#include "platform/services/log.h"
#include "tween/tween_fixture.h"

namespace tweentest {
namespace {

// ------------------------------------------------------------------ duration

struct Step_ {
    float at;  // < 0: append
    float seconds;
    // Counts towards the child's length: 0.25 s with two loops takes up 0.5 s of the sequence.
    int loops;
};

// The steps are added in list order, which matters because an append goes after whatever is
// already there.
struct DurationCase {
    const char* name;
    std::vector<Step_> steps;
    float duration;
};
[[maybe_unused]] static void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.name; }

class SequenceDurationTest : public TweenTest, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(SequenceDurationTest, DurationIsTheEndOfTheLongestChild) {
    SceneObject& o = Make("o");
    Sequence seq = tw->NewSequence();
    for (const Step_& s : GetParam().steps) {
        // The loops are set before the tween is handed over, so that the sequence sees its full
        // length when placing the next child.
        Tween t = tw->MoveX(o, 1, s.seconds).SetLoops(s.loops);
        if (s.at < 0) {
            seq.Append(t);
        } else {
            seq.Insert(s.at, t);
        }
    }
    EXPECT_NEAR(seq.Duration(), GetParam().duration, 1e-6f);
}

// In AppendGoesAfterTheLongest the inserts end at 1.0 and 0.2, so the append starts at 1.0 and
// ends at 1.2, though the shorter child was added last. InsertLeavesAGap starts at 0.5 and lasts
// 0.2, so the empty lead-in counts and gives 0.7.
INSTANTIATE_TEST_SUITE_P(
    Durations, SequenceDurationTest,
    ::testing::Values(
        DurationCase{"Empty", {}, 0}, DurationCase{"TwoAppends", {{-1, 0.2f, 1}, {-1, 0.5f, 1}}, 0.7f},
        DurationCase{"InsertAtZeroSpanningAll", {{-1, 0.2f, 1}, {-1, 0.5f, 1}, {0, 0.7f, 1}}, 0.7f},
        DurationCase{"AppendGoesAfterTheLongest", {{0, 1.0f, 1}, {0, 0.2f, 1}, {-1, 0.2f, 1}}, 1.2f},
        DurationCase{"InsertInsideChangesNothing", {{-1, 0.3f, 1}, {0.1f, 0.1f, 1}}, 0.3f},
        DurationCase{"InsertLeavesAGap", {{0.5f, 0.2f, 1}}, 0.7f},
        DurationCase{"LoopsCount", {{-1, 0.25f, 2}, {-1, 0.1f, 1}}, 0.6f}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ the popup

struct PopupCase {
    // From 100 up the shrink lasts 0.5 s instead of 0.2 s, which makes the sequence 0.7 s long
    // instead of 0.4 s.
    int amount;
    float duration;
    int frames;  // of the sequence, at 60 a second
};
[[maybe_unused]] static void PrintTo(const PopupCase& c, std::ostream* os) { *os << "amount " << c.amount; }

class PopupTest : public TweenTest, public ::testing::WithParamInterface<PopupCase> {};

TEST_P(PopupTest, SnapThenGrowShrinkAndTurnOverTheWholeSequence) {
    const PopupCase c = GetParam();
    const float z = 30;
    SceneObject& popup = Make("popup");
    popup.SetLocalScale(Vec3(0.3f));  // as the pool handed it back
    const Quat startTurn = popup.LocalRotation();
    const Quat endTurn = EulerToQuat({0, 0, z});

    Sequence seq = tw->NewSequence();
    seq.Append(tw->Scale(popup, 1.1f, 0.2f));
    seq.Append(tw->Scale(popup, 0.0f, c.amount >= 100 ? 0.5f : 0.2f));
    // Holds the sequence back until the snap's callback restarts it; otherwise both would scale
    // the popup in the same frames.
    seq.Pause();
    EXPECT_NEAR(seq.Duration(), c.duration, 1e-6f);
    // The duration is read before the turn is added, so the turn spans exactly the two scale steps
    // and does not lengthen the sequence.
    seq.Insert(0, tw->LocalRotate(popup, Vec3(0, 0, z), seq.Duration()));
    EXPECT_NEAR(seq.Duration(), c.duration, 1e-6f);
    // At 0.001 s the snap is shorter than a frame and completes on the first step. The callback
    // captures the handle by value, so it does not depend on the local variable.
    tw->Scale(popup, 1.0f, 0.001f).OnComplete([seq]() mutable { seq.Restart(); });

    Step();  // the snap completes; the sequence restarts and plays from the next frame
    EXPECT_FLOAT_EQ(popup.LocalScale().x, 1.0f);
    EXPECT_TRUE(seq.IsPlaying());
    // One frame is 1/12 of the growth, where out-quad gives about 0.16: 1.0 + 0.1 * 0.16 is about
    // 1.016. Starting from 0.3 it would be only about 0.43.
    Step();  // the first scale step starts from the snapped size, not from 0.3
    EXPECT_GT(popup.LocalScale().x, 1.0f);
    EXPECT_LT(popup.LocalScale().x, 1.05f);
    Step(11);  // 0.2 s of the sequence
    EXPECT_NEAR(popup.LocalScale().x, 1.1f, 1e-4f);
    // Twelve frames of the sequence have been played. With 24 frames this adds none, with 42 it
    // adds nine; either way the turn stands at 22.5 of its 30 degrees.
    Step(c.frames / 2 - 12);  // half the sequence: the turn (out-quad) is three quarters done
    EXPECT_NEAR(AngleBetween(startTurn, popup.LocalRotation()), 0.75f * z, 0.05f);
    // Stops one frame short of the end. Out-quad then still lacks 30/24² degrees, about 0.05, or
    // 30/42², about 0.017, both above the 0.005 limit.
    Step(c.frames / 2 - 1);
    EXPECT_GT(AngleBetween(endTurn, popup.LocalRotation()), 0.005f) << "the turn ended before the sequence";
    EXPECT_TRUE(seq.IsActive());
    Step();
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(popup.LocalScale(), Vec3(0));
    EXPECT_LT(AngleBetween(endTurn, popup.LocalRotation()), 0.001f);
}

INSTANTIATE_TEST_SUITE_P(Popup, PopupTest,
                         ::testing::Values(PopupCase{50, 0.4f, 24}, PopupCase{150, 0.7f, 42}));

// ------------------------------------------------------------------ playing

TEST_F(TweenTest, RestartRewindsToTheFirstChildsStart) {
    // The first child starts after a gap, so nothing else writes the start back.
    SceneObject& o = Make("o");
    int childDone = 0, seqDone = 0;
    Sequence seq = tw->NewSequence();
    // Runs from 0.25 s to 0.75 s, and the appended child from there to 1.25 s, which is frame 75.
    // After 60 frames the first child is done and the second is halfway.
    seq.Insert(0.25f, tw->Scale(o, 2.0f, 0.5f).OnComplete([&] { ++childDone; }));
    seq.Append(tw->Scale(o, 0.5f, 0.5f));
    // Without this the finished sequence would be freed, and the restart further down would reach
    // nothing.
    seq.SetAutoKill(false).OnComplete([&] { ++seqDone; });
    Step(60);
    EXPECT_EQ(childDone, 1);
    seq.Restart();
    // Checked before any step: the restart itself has to write the value back, as the gap leaves
    // no child playing at time zero.
    EXPECT_EQ(o.LocalScale(), Vec3(1)) << "restart left a later child's start value";
    Step(80);
    EXPECT_EQ(childDone, 2);
    EXPECT_EQ(seqDone, 1);
    EXPECT_EQ(o.LocalScale(), Vec3(0.5f));
    EXPECT_TRUE(seq.IsComplete());
    seq.Restart();
    Step(80);
    EXPECT_EQ(seqDone, 2);
}

TEST_F(TweenTest, YoyoSequencePlaysItsChildrenBackwards) {
    SceneObject& o = Make("o");
    Sequence seq = tw->NewSequence();
    seq.Append(tw->MoveX(o, 1, 0.5f).SetEase(Ease::Linear));
    seq.Append(tw->MoveX(o, 3, 0.5f).SetEase(Ease::Linear));
    seq.SetLoops(2, LoopType::Yoyo);
    // One pass lasts 60 frames: x goes from 0 to 1 by frame 30 and on to 3 by frame 60. The way
    // back mirrors it, so frame 75 matches frame 45 and frame 105 matches frame 15.
    const std::vector<std::pair<int, float>> samples{{15, 0.5f}, {45, 2.0f}, {60, 3.0f},
                                                     {75, 2.0f}, {90, 1.0f}, {105, 0.5f}};
    int frame = 0;
    for (auto [at, x] : samples) {
        Step(at - frame);
        frame = at;
        EXPECT_NEAR(o.Position().x, x, 1e-4f) << "frame " << at;
    }
    Step(120 - frame);
    EXPECT_EQ(o.Position().x, 0.0f);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, SequenceOnUnscaledTimeDrivesItsChildrenThroughAPause) {
    SceneObject& o = Make("o");
    Sequence seq = tw->NewSequence().SetUpdate(true);
    seq.Append(tw->MoveX(o, 1, 0.5f).SetEase(Ease::Linear));  // the child's own update kind does not matter
    W().Time().SetTimeScale(0);
    // A quarter of a real second is half of the child's 0.5 s, although scaled time has not moved.
    Step(15);
    EXPECT_NEAR(o.Position().x, 0.5f, 1e-4f);
}

TEST_F(TweenTest, KillingASequenceStopsItsChildrenWhereTheyAre) {
    SceneObject& o = Make("o");
    int callbacks = 0;
    Tween child = tw->MoveX(o, 1, 1.0f).SetEase(Ease::Linear).SetId(7).OnComplete([&] { ++callbacks; });
    Sequence seq = tw->NewSequence().SetId(8);
    seq.Append(child);
    Step(30);
    // Once appended, a child is reached through its sequence only. That is also why the active
    // count is 1 and KillAll reports a single kill.
    EXPECT_EQ(tw->Kill(7), 0) << "a child answered to its own id";
    EXPECT_EQ(tw->ActiveCount(), 1);
    EXPECT_EQ(tw->KillAll(), 1);
    EXPECT_FALSE(child.IsActive());
    Step(60);
    // Half of the one-second move had been played at the kill, and the later frames must not carry
    // it on.
    EXPECT_NEAR(o.Position().x, 0.5f, 1e-4f);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(TweenTest, ChildWhoseTargetGoesDropsOutAndTheSequenceGoesOn) {
    SceneObject& stays = Make("stays");
    SceneObject* goes = W().CreateObject("goes");
    int seqDone = 0, goneDone = 0;
    Sequence seq = tw->NewSequence().OnComplete([&] { ++seqDone; });
    seq.Insert(0, tw->MoveX(*goes, 1, 0.5f).OnComplete([&] { ++goneDone; }));
    seq.Insert(0, tw->MoveX(stays, 1, 0.5f));
    Step(10);
    W().Destroy(goes);
    // The sequence lasts 30 frames and 10 have been played, so it has time to finish with the
    // remaining child.
    Step(30);
    EXPECT_EQ(seqDone, 1);
    EXPECT_EQ(goneDone, 0);
    EXPECT_EQ(stays.Position().x, 1.0f);
}

TEST_F(TweenTest, NestedSequencePlaysInsideItsParent) {
    SceneObject& o = Make("o");
    Sequence inner = tw->NewSequence();
    inner.Append(tw->MoveY(o, 1, 0.25f).SetEase(Ease::Linear));
    inner.Append(tw->MoveY(o, 0, 0.25f).SetEase(Ease::Linear));
    Sequence outer = tw->NewSequence();
    outer.Append(tw->MoveX(o, 1, 0.5f).SetEase(Ease::Linear));
    outer.Append(inner.AsTween());
    EXPECT_NEAR(outer.Duration(), 1.0f, 1e-6f);
    // At 0.75 s the outer move has ended and the nested sequence is 0.25 s in, at the top of its
    // rise. The last 15 frames bring y back to 0.
    Step(45);
    EXPECT_NEAR(o.Position().y, 1.0f, 1e-4f);
    EXPECT_EQ(o.Position().x, 1.0f);
    Step(15);
    EXPECT_FALSE(outer.IsActive());
    EXPECT_EQ(o.Position().y, 0.0f);
}

TEST_F(TweenTest, SequenceRefusesTweensItCannotDrive) {
    SceneObject& o = Make("o");
    Log::Capture log;
    Tween started = tw->MoveX(o, 1, 1);
    // One played frame is enough to make the tween count as started.
    Step();
    Sequence seq = tw->NewSequence();
    Sequence other = tw->NewSequence();
    seq.Append(started);
    Tween adopted = tw->MoveY(o, 1, 1);
    other.Append(adopted);
    seq.Append(adopted);
    // A child without an end would leave the sequence without a duration, and nothing could be
    // appended after it.
    seq.Append(tw->MoveZ(o, 1, 1).SetLoops(-1));
    seq.Append(seq.AsTween());
    other.Append(seq.AsTween());  // fine: seq is fresh
    // Accepting this would close a circle in which each sequence contains the other.
    seq.Append(other.AsTween());  // but now other holds seq
    seq.Append(Tween());
    // The six are the started tween, the one already adopted, the endless one, the sequence
    // itself, the circle and the null handle.
    EXPECT_EQ(log.Count("tween: Append:"), 6u);
    EXPECT_TRUE(log.Contains("already started"));
    EXPECT_TRUE(log.Contains("already in a sequence"));
    EXPECT_TRUE(log.Contains("loops forever"));
    EXPECT_TRUE(log.Contains("itself"));
    // The adopted tween gives 1 s, and seq adds nothing because everything offered to it was
    // refused.
    EXPECT_NEAR(other.Duration(), 1.0f, 1e-6f);
    // A refused tween is left as it was and goes on playing by itself.
    EXPECT_TRUE(started.IsPlaying());
}

}  // namespace
}  // namespace tweentest

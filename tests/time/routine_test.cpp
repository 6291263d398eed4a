// Timed routines, delayed calls and the fixed step, on the headless 1/60 s clock.

#include <cmath>
#include <ostream>
#include <gtest/gtest.h>

#include "platform/app/engine.h"

namespace {

using namespace platform;

enum class Wait { Scaled, Real, Frame };

// Its routines leave their progress in public fields, which the tests read between frames.
class Waiter : public Component {
public:
    // -1 stands for not finished. The wait test loops on it and also compares it with the -1 of a
    // case that never ends.
    int64_t doneFrame = -1;
    int resumes = 0;
    int calls = 0;

    Routine WaitOnce(Wait kind, double seconds) {
        if (kind == Wait::Scaled) co_await WaitSeconds(seconds);
        if (kind == Wait::Real) co_await WaitRealSeconds(seconds);
        if (kind == Wait::Frame) co_await NextFrame();
        doneFrame = Time().FrameCount();
    }
    // Has no end of its own: it goes on until it is stopped or its object is deactivated or
    // destroyed, so resumes counts the frames it lived through.
    Routine EveryFrame() {
        for (;;) {
            co_await NextFrame();
            ++resumes;
        }
    }
    // The handle exists only once StartRoutine has returned, so the routine gets a pointer to it
    // and reads it after waiting a frame. Stopping itself does not cut the body off at that line;
    // it runs on to the next wait and is never resumed from there.
    Routine StopsItself(RoutineHandle* self) {
        co_await NextFrame();
        ++resumes;
        StopRoutine(*self);
        co_await NextFrame();
        ++resumes;  // never reached
    }
    void Ring() { ++calls; }
};

EngineConfig Config() {
    EngineConfig cfg;
    cfg.assetDir = BLASTLINE_FIXTURE_DIR "/scene";
    return cfg;
}

struct WaitCase {
    const char* name;
    float timeScale;
    Wait kind;
    double seconds;
    int64_t doneFrame;  // -1: still waiting after 400 frames
};
// GoogleTest finds this overload through the argument's type and prints the case's name instead of
// its raw bytes.
[[maybe_unused]] static void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class Waits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(Waits, EndOnTheFrameTheirClockReachesTheTarget) {
    const WaitCase& c = GetParam();
    Engine engine(Config());
    engine.GetWorld().Time().SetTimeScale(c.timeScale);
    auto* w = engine.GetWorld().CreateObject("W")->AddComponent<Waiter>();
    // Started before the first frame, so the wait counts from time zero and the finishing frame
    // can be worked out from the length and the time scale alone.
    RoutineHandle h = w->StartRoutine(w->WaitOnce(c.kind, c.seconds));
    EXPECT_TRUE(engine.GetWorld().IsRoutineRunning(h));
    // The limit of 400 lets a wait that never ends finish the test; the longest one that does end
    // needs 150 frames.
    for (int i = 0; i < 400 && w->doneFrame < 0; ++i) engine.Step();
    EXPECT_EQ(w->doneFrame, c.doneFrame);
    EXPECT_EQ(engine.GetWorld().IsRoutineRunning(h), c.doneFrame < 0);
}

// A scaled wait ends after seconds × 60 / scale frames: 1 s at 0.4 takes 150, and 0.25 s at full
// speed takes 15. A real wait ignores the scale, so 1.5 s ends on frame 90 even with time stopped.
// A wait of zero seconds still gives up the current frame and ends on frame 1.
INSTANTIATE_TEST_SUITE_P(
    Clocks, Waits,
    ::testing::Values(WaitCase{"scaled_full_speed", 1, Wait::Scaled, 1, 60},
                      WaitCase{"scaled_slow", 0.4f, Wait::Scaled, 1, 150},
                      WaitCase{"scaled_stopped", 0, Wait::Scaled, 1, -1},
                      WaitCase{"scaled_quarter_second", 1, Wait::Scaled, 0.25, 15},
                      WaitCase{"real_full_speed", 1, Wait::Real, 1, 60},
                      WaitCase{"real_slow", 0.4f, Wait::Real, 1, 60},
                      WaitCase{"real_stopped", 0, Wait::Real, 1.5, 90},
                      WaitCase{"zero_seconds_is_next_frame", 1, Wait::Scaled, 0, 1},
                      WaitCase{"next_frame_even_when_stopped", 0, Wait::Frame, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct StepCase {
    const char* name;
    float timeScale;
    float fixedStep;
    int steps;  // physics steps in 60 frames (one real second)
};
[[maybe_unused]] static void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class Stepper : public Component {
public:
    int steps = 0;
    float deltaInStep = 0;
    void OnPhysicsStep() override {
        ++steps;
        // Read inside the step, where the delta has to be the fixed step and not the length of the
        // frame.
        deltaInStep = Time().DeltaTime();
    }
};

class FixedSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedSteps, FollowTheScaledClockThroughTheAccumulator) {
    const StepCase& c = GetParam();
    Engine engine(Config());
    GameTime& t = engine.GetWorld().Time();
    t.SetTimeScale(c.timeScale);
    t.SetFixedDeltaTime(c.fixedStep);
    auto* s = engine.GetWorld().CreateObject("S")->AddComponent<Stepper>();
    engine.Step();  // the first frame starts the component; its steps count from the next
    const int before = s->steps;
    // Sixty frames hold one real second, so the number of steps is scale / fixed step: 1 / 0.02 =
    // 50, 0.4 / 0.02 = 20, and 0.4 / 0.008 = 50 again.
    for (int i = 0; i < 60; ++i) engine.Step();
    EXPECT_EQ(s->steps - before, c.steps);
    // With time stopped no step runs, and the recorded delta keeps its initial 0.
    if (c.steps > 0) {
        EXPECT_FLOAT_EQ(s->deltaInStep, c.fixedStep);
    }
    EXPECT_FALSE(t.InFixedStep());
    // Between frames the delta is the scaled frame length again, so the value seen in a step must
    // not linger.
    EXPECT_FLOAT_EQ(t.DeltaTime(), static_cast<float>(c.timeScale / 60.0));
    EXPECT_FLOAT_EQ(t.UnscaledDeltaTime(), static_cast<float>(1 / 60.0));
    // What is left over is less than one step; a whole step still waiting would mean the frame had
    // taken too few.
    EXPECT_LT(t.Accumulator(), c.fixedStep);
}

INSTANTIATE_TEST_SUITE_P(Scales, FixedSteps,
                         ::testing::Values(StepCase{"full_speed", 1, 0.02f, 50}, StepCase{"slow", 0.4f, 0.02f, 20},
                                           StepCase{"stopped", 0, 0.02f, 0},
                                           StepCase{"slow_with_matching_step", 0.4f, 0.008f, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameTime, VirtualClockRunsExactlyOneSixtiethASecondAFrame) {
    Engine engine(Config());
    GameTime& t = engine.GetWorld().Time();
    EXPECT_FLOAT_EQ(t.FixedDeltaTime(), 0.02f);
    t.SetTimeScale(0.5f);
    for (int i = 0; i < 600; ++i) engine.Step();
    EXPECT_EQ(t.FrameCount(), 600);
    // Compared exactly, with no tolerance: rounding errors must not pile up over 600 frames.
    EXPECT_EQ(t.UnscaledTimeSeconds(), 10.0);
    EXPECT_EQ(t.TimeSeconds(), 5.0);
    t.SetTimeScale(-3);  // a negative scale stops time rather than running it backwards
    EXPECT_EQ(t.TimeScale(), 0);
}

class RoutinesTest : public ::testing::Test {
protected:
    // Declared before the world reference, which is bound from it; members are initialised in the
    // order they are declared.
    Engine engine{Config()};
    World& world = engine.GetWorld();
};

TEST_F(RoutinesTest, StopRoutineEndsItAndAStoppedHandleIsCleared) {
    auto* w = world.CreateObject("W")->AddComponent<Waiter>();
    RoutineHandle h = w->StartRoutine(w->EveryFrame());
    for (int i = 0; i < 3; ++i) engine.Step();
    EXPECT_EQ(w->resumes, 3);
    RoutineHandle copy = h;
    // Takes the handle by reference and clears it. The copy is not cleared, so it shows that the
    // world itself no longer runs the routine.
    w->StopRoutine(h);
    EXPECT_FALSE(h);
    EXPECT_FALSE(world.IsRoutineRunning(copy));
    w->StopRoutine(copy);  // stopping twice is harmless
    engine.Step();
    EXPECT_EQ(w->resumes, 3);
    EXPECT_EQ(world.RoutineCount(), 0u);
}

TEST_F(RoutinesTest, ARoutineStoppedFromInsideItselfEndsAtItsNextWait) {
    auto* w = world.CreateObject("W")->AddComponent<Waiter>();
    static RoutineHandle self;
    self = w->StartRoutine(w->StopsItself(&self));
    for (int i = 0; i < 4; ++i) engine.Step();
    // One resume in four frames: the increment before the stop ran, the one after the following
    // wait did not.
    EXPECT_EQ(w->resumes, 1);
    EXPECT_EQ(world.RoutineCount(), 0u);
}

TEST_F(RoutinesTest, RoutinesEndWhenTheirObjectOrAnAncestorIsDeactivatedOrDestroyed) {
    SceneObject* parent = world.CreateObject("Parent");
    auto* a = world.CreateObject("A", parent)->AddComponent<Waiter>();
    auto* b = world.CreateObject("B")->AddComponent<Waiter>();
    a->StartRoutine(a->EveryFrame());
    b->StartRoutine(b->EveryFrame());
    engine.Step();
    // Only the parent is switched off, yet the child's routine must end with it. It had resumed
    // once by then, so its count stays at 1 through the later frames.
    parent->SetActive(false);
    parent->SetActive(true);  // reactivation does not bring the routine back
    world.Destroy(b->Object().Self().Get());
    for (int i = 0; i < 3; ++i) engine.Step();
    EXPECT_EQ(a->resumes, 1);
    EXPECT_EQ(world.RoutineCount(), 0u);
    // An inactive object starts none.
    parent->SetActive(false);
    // The handle returned is empty, so callers can tell that nothing was started.
    EXPECT_FALSE(a->StartRoutine(a->EveryFrame()));
}

TEST_F(RoutinesTest, DelayedCallSurvivesDeactivationAndDiesWithItsObject) {
    auto* kept = world.CreateObject("Kept")->AddComponent<Waiter>();
    auto* doomed = world.CreateObject("Doomed")->AddComponent<Waiter>();
    kept->CallAfter(0.1f, &Waiter::Ring);
    doomed->CallAfter(0.1f, &Waiter::Ring);
    kept->CallAfter(0.1f, &Waiter::Ring);  // nothing cancels an earlier one either
    // Deactivation ends routines but not delayed calls, so both calls on this object still arrive.
    // Only destroying the object, as done to the other one, drops them.
    kept->Object().SetActive(false);
    world.Destroy(&doomed->Object());
    int64_t ringFrame = -1;
    for (int i = 1; i <= 10; ++i) {
        engine.Step();
        if (kept->calls > 0 && ringFrame < 0) ringFrame = i;
    }
    // 0.1 × 60 = 6 frames. As a float 0.1 is slightly more than six frames of 1/60 s, and that
    // rounding must not push the call to the seventh.
    EXPECT_EQ(ringFrame, 6);  // 0.1 s of scaled time
    EXPECT_EQ(kept->calls, 2);
}

TEST_F(RoutinesTest, DelayedCallWaitsForScaledTime) {
    auto* w = world.CreateObject("W")->AddComponent<Waiter>();
    world.Time().SetTimeScale(0);
    w->CallAfter(0.05f, &Waiter::Ring);
    for (int i = 0; i < 30; ++i) engine.Step();
    EXPECT_EQ(w->calls, 0);
    world.Time().SetTimeScale(1);
    // 0.05 s is three frames at full speed. The 30 frames at scale 0 count for nothing, so the
    // whole delay is still to run.
    for (int i = 0; i < 3; ++i) engine.Step();
    EXPECT_EQ(w->calls, 1);
}

TEST_F(RoutinesTest, RoutinesOfAKeptObjectSurviveASceneChange) {
    // The result converts to true on failure, so false means that the scene loaded.
    ASSERT_FALSE(engine.Scenes().LoadPathNow("scenes/plain.json"));
    auto* kept = world.FindObjectByName("Leaf")->AddComponent<Waiter>();
    auto* gone = world.FindObjectByName("Plain")->AddComponent<Waiter>();
    world.KeepAcrossScenes(&kept->Object());  // keeps its whole root, "Other"
    kept->StartRoutine(kept->EveryFrame());
    gone->StartRoutine(gone->EveryFrame());
    // Follows the object's life, whereas the raw pointer would dangle after the scene change and
    // must not be used then.
    Ref<Waiter> goneRef = gone;
    engine.Step();
    ASSERT_FALSE(engine.Scenes().LoadPathNow("scenes/plain.json"));
    EXPECT_FALSE(goneRef);
    for (int i = 0; i < 5; ++i) engine.Step();
    // One resume before the change and five after it; loading the scene neither restarts the
    // routine nor steps it.
    EXPECT_EQ(kept->resumes, 6);
    EXPECT_EQ(world.RoutineCount(), 1u);
    EXPECT_EQ(world.Roots().size(), 3u);  // the kept root and the new scene's two
}

TEST_F(RoutinesTest, ARoutineStartedDuringTheRoutinePassWaitsForTheNextFrame) {
    struct Chain : Component {
        // Outer adds 1 and Inner adds 10, so the sum shows which of them has run. Were Inner
        // resumed in the pass that started it, the first frame would already show 11.
        int log = 0;
        Routine Outer() {
            co_await NextFrame();
            StartRoutine(Inner());
            log += 1;
        }
        Routine Inner() {
            co_await NextFrame();
            log += 10;
        }
    };
    auto* c = world.CreateObject("C")->AddComponent<Chain>();
    c->StartRoutine(c->Outer());
    engine.Step();
    EXPECT_EQ(c->log, 1);
    engine.Step();
    EXPECT_EQ(c->log, 11);
}

}  // namespace

// A hit pause stops scaled time for its real length at any frame rate and leaves the
// time scale to its writers.
struct HoldCase {
    const char* name;
    double fps;
    float timeScale;
    double hold;
};
[[maybe_unused]] static void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class HitPause : public ::testing::TestWithParam<HoldCase> {};

TEST_P(HitPause, StopsScaledTimeForItsRealLengthAtAnyFrameRate) {
    const HoldCase& c = GetParam();
    GameTime t;
    t.SetTimeScale(c.timeScale);
    const double frame = 1.0 / c.fps;
    // One frame passes before the pause is set, so the clocks end at one second plus one frame,
    // not at one second.
    t.BeginFrame(frame);
    t.HoldFor(c.hold);
    bool stoodStill = false;
    double unpaused = 0;
    for (int i = 0; i < static_cast<int>(c.fps); ++i) {  // one real second
        t.BeginFrame(frame);
        // Every pause in the table lasts longer than one frame at its rate, so the first frame
        // after it is set must stand entirely still.
        if (i == 0) stoodStill = t.DeltaTime() == 0 && t.UnpausedDeltaTime() == 0;
        unpaused += t.UnpausedDeltaTime();
    }
    EXPECT_TRUE(stoodStill);
    // The unpaused delta leaves out the pause but ignores the time scale. A pause of 0.07 s at 60
    // fps covers 4.2 frames: four stand still and the fifth gives back 0.8 of a frame, for 0.93 s
    // in all.
    EXPECT_NEAR(unpaused, 1.0 - c.hold, 1e-6);
    EXPECT_NEAR(t.HeldTotalSeconds(), c.hold, 1e-6);
    EXPECT_EQ(t.TimeScale(), c.timeScale);
    EXPECT_EQ(t.HeldSeconds(), 0);
    EXPECT_NEAR(t.UnscaledTimeSeconds(), 1.0 + frame, 1e-9);
    // Scaled time loses the pause first and is scaled afterwards: at 30 fps, scale 0.4 and a pause
    // of 0.0667 s it is (1 + 0.0333 - 0.0667) × 0.4, about 0.387 s.
    EXPECT_NEAR(t.TimeSeconds(), (1.0 + frame - c.hold) * c.timeScale, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Rates, HitPause,
                         ::testing::Values(HoldCase{"fps30", 30, 1, 0.05}, HoldCase{"fps60", 60, 1, 0.05},
                                           HoldCase{"fps120", 120, 1, 0.05},
                                           HoldCase{"fps60_part_of_a_frame", 60, 1, 0.07},
                                           HoldCase{"fps30_in_slow_motion", 30, 0.4f, 0.0667},
                                           HoldCase{"fps120_in_slow_motion", 120, 0.4f, 0.0667}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HitPauseRules, AnOverlappingPauseKeepsTheLongerAndBadLengthsAreRefused) {
    GameTime t;
    t.HoldFor(0.05);
    t.HoldFor(0.02);  // shorter: the first one stands
    EXPECT_DOUBLE_EQ(t.HeldSeconds(), 0.05);
    t.HoldFor(-1);
    // NaN compares false with every number, so it has to be refused without disturbing the pause
    // already set.
    t.HoldFor(std::nan(""));
    EXPECT_DOUBLE_EQ(t.HeldSeconds(), 0.05);
    t.HoldFor(1e9);  // never longer than the cap
    EXPECT_DOUBLE_EQ(t.HeldSeconds(), GameTime::MAX_HOLD);
    // A pause set while the game is paused passes in real time; the scale stays 0.
    t.SetTimeScale(0);
    // 0.1 s is the longest a frame may count for, so all of it comes off the pause.
    t.BeginFrame(0.1);
    EXPECT_EQ(t.TimeScale(), 0);
    EXPECT_NEAR(t.HeldSeconds(), GameTime::MAX_HOLD - 0.1, 1e-6);
}

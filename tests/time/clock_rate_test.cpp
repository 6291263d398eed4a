// The clock at other frame rates: a virtual clock of 1/N s a frame, physics at its
// fixed step whatever the rate, a long frame clamped, and the per-frame approaches of
// the 60 fps game kept the same per second.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/app/engine.h"

namespace {

using namespace platform;

constexpr int RATES[] = {30, 60, 90, 120, 144};

class StepCounter : public Component {
public:
    int steps = 0;
    void OnPhysicsStep() override { ++steps; }
};

EngineConfig AtRate(int fps) {
    EngineConfig cfg;
    cfg.assetDir = BLASTLINE_FIXTURE_DIR "/scene";
    cfg.fps = fps;
    return cfg;
}

class ClockRate : public ::testing::TestWithParam<int> {};

TEST_P(ClockRate, FramesLastOneNthOfASecondAndPhysicsStepsFiftyTimesASecond) {
    const int fps = GetParam();
    Engine engine(AtRate(fps));
    GameTime& t = engine.GetWorld().Time();
    auto* counter = engine.GetWorld().CreateObject("S")->AddComponent<StepCounter>();
    engine.Step();  // starts the component
    const int before = counter->steps;
    int most = 0;  // the most steps one frame took
    for (int i = 0; i < 3 * fps; ++i) {
        const int was = counter->steps;
        engine.Step();
        most = std::max(most, counter->steps - was);
    }
    EXPECT_FLOAT_EQ(t.UnscaledDeltaTime(), 1.0f / static_cast<float>(fps));
    EXPECT_NEAR(t.UnscaledTimeSeconds(), 3.0 + 1.0 / fps, 1e-9);
    EXPECT_NEAR(counter->steps - before, 150, 1);  // 0.02 s steps: 50 a second at any rate
    // A frame takes as many steps as its time holds: none in some frames above 50 fps, two in some at 30.
    EXPECT_EQ(most, static_cast<int>(std::ceil(50.0 / fps)));
}

// The share of the way closed over one second of frames is the same at every rate,
// and at 60 fps it is exactly the old per-frame rule (rate × Δt, at most 1).
TEST_P(ClockRate, ApproachesCloseTheSameShareOfTheWayPerSecond) {
    const int fps = GetParam();
    Engine engine(AtRate(fps));
    GameTime& t = engine.GetWorld().Time();
    for (const float timeScale : {1.0f, 0.4f}) {
        t.SetTimeScale(timeScale);
        for (const float perSecond : {0.5f, 4.0f, 6.0f}) {
            double left = 1, kept = 1;
            for (int i = 0; i < fps; ++i) {
                engine.Step();
                left *= 1.0 - t.ApproachShare(perSecond);
                kept *= KeepOverFrame(0.9f, t.UnscaledDeltaTime());
                if (fps == 60) {
                    ASSERT_EQ(t.ApproachShare(perSecond), std::min(1.0f, perSecond * t.DeltaTime()));
                    ASSERT_EQ(KeepOverFrame(0.9f, t.UnscaledDeltaTime()), 0.9f);
                }
            }
            const double at60 = std::pow(1.0 - perSecond * timeScale / 60.0, 60.0);
            EXPECT_NEAR(left, at60, 1e-4) << perSecond << " at a time scale of " << timeScale;
            EXPECT_NEAR(kept, std::pow(0.9, 60.0), 1e-5);
        }
    }
    // A chase fast enough to close the whole way in a 60 fps frame does so in every frame.
    EXPECT_EQ(t.ApproachShare(1000.0f), 1.0f);
    t.SetTimeScale(0);
    engine.Step();
    EXPECT_EQ(t.ApproachShare(5.0f), 0.0f);  // paused: no way closed
}

INSTANTIATE_TEST_SUITE_P(Rates, ClockRate, ::testing::ValuesIn(RATES),
                         [](const auto& info) { return std::to_string(info.param) + "fps"; });

// A frame that hitched (a stalled tab, a slow phone) counts as at most 0.1 s: the
// game slows for it rather than jumping, and physics takes at most five steps.
TEST(ClockRate, ALongFrameIsClampedSoTheGameSlowsRatherThanJumps) {
    GameTime t;
    t.BeginFrame(1.5);
    EXPECT_FLOAT_EQ(t.UnscaledDeltaTime(), GameTime::MAX_DELTA);
    EXPECT_NEAR(t.UnscaledTimeSeconds(), GameTime::MAX_DELTA, 1e-7);
    int steps = 0;
    while (t.TakeFixedStep()) ++steps;
    EXPECT_EQ(steps, 5);
    t.BeginFrame(-1);  // a clock that ran backwards is no time at all
    EXPECT_EQ(t.UnscaledDeltaTime(), 0.0f);
}

}  // namespace

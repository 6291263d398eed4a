/*
 * Runs 600 frames and expects ten unscaled seconds, so each frame advances the clock by a
 * sixtieth.
 */
#include <gtest/gtest.h>

#include "platform/app/engine.h"

TEST(EngineSmoke, RunsFramesOnTheVirtualClock) {
    platform::EngineConfig cfg;
    cfg.frames = 600;
    platform::Engine engine(cfg);
    engine.Run();
    EXPECT_EQ(engine.GetWorld().Time().FrameCount(), 600);
    EXPECT_NEAR(engine.GetWorld().Time().UnscaledTimeSeconds(), 10.0, 1e-9);
}

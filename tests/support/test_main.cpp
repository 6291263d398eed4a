#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/services/log.h"

int main(int argc, char** argv) {
    // No display and no sound card in tests, under ctest or run by hand. (ctest's
    // ENVIRONMENT list from gtest_discover_tests keeps only its first entry, so
    // the defaults are set here; a value already in the environment wins.)
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // Expected warnings of failure-path tests stay out of the output unless a test fails.
    platform::Log::SetQuietBelow(2);
    return RUN_ALL_TESTS();
}

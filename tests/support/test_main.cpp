#include <gtest/gtest.h>

#include "platform/services/log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Expected warnings of failure-path tests stay out of the output unless a test fails.
    platform::Log::SetQuietBelow(2);
    return RUN_ALL_TESTS();
}

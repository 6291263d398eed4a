// The core services: the seeded generator and the log.

#include <ostream>
#include <gtest/gtest.h>

#include <set>

#include "platform/services/log.h"
#include "platform/services/random.h"

namespace {

using platform::Random;

struct RangeCase {
    int min, max;
};
// Found by GoogleTest through argument-dependent lookup to print the parameter. Nothing here calls
// it by name, hence maybe_unused.
[[maybe_unused]] static void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.min << " to " << c.max; }

class RandomRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RandomRange, DrawsEveryValueOfTheHalfOpenRangeAndNothingElse) {
    const RangeCase c = GetParam();
    Random rng(42);
    std::set<int> seen;
    // The widest range has 360 values, so 4000 draws give each about 11 chances to turn up, and
    // the fixed seed makes the result repeatable.
    for (int i = 0; i < 4000; ++i) {
        const int v = rng.Range(c.min, c.max);
        ASSERT_GE(v, c.min);
        ASSERT_LT(v, c.max);
        seen.insert(v);
    }
    // The draws are already known to lie in range, so the count alone proves that no value is
    // missing: -5 to 5 must give 10.
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.max - c.min));
}

INSTANTIATE_TEST_SUITE_P(Ranges, RandomRange,
                         ::testing::Values(RangeCase{0, 1}, RangeCase{0, 2}, RangeCase{1, 4}, RangeCase{-5, 5},
                                           RangeCase{0, 360}, RangeCase{100, 103}));

TEST(RandomTest, EmptyRangeGivesItsMinimumAndExtremeRangesStayInside) {
    Random rng(3);
    EXPECT_EQ(rng.Range(4, 4), 4);
    EXPECT_EQ(rng.Range(9, 2), 9);
    for (int i = 0; i < 100; ++i) {
        // The width of this range, 2^32 - 1, does not fit an int.
        const int v = rng.Range(INT32_MIN, INT32_MAX);
        EXPECT_LT(v, INT32_MAX);
        const float f = rng.Range(2.0f, 3.0f);
        EXPECT_GE(f, 2.0f);
        // The float range may return its maximum, unlike the int range.
        EXPECT_LE(f, 3.0f);
    }
}

TEST(RandomTest, SameSeedSameDrawsOtherSeedOtherDraws) {
    Random a(11), b(11), c(12);
    int same = 0, differ = 0;
    for (int i = 0; i < 64; ++i) {
        // Drawn once and compared with both, so that the three generators advance together.
        const uint32_t x = a.NextU32();
        same += x == b.NextU32();
        differ += x != c.NextU32();
    }
    EXPECT_EQ(same, 64);
    // Different seeds may agree now and then by chance; up to 3 of 64 are let through.
    EXPECT_GT(differ, 60);
}

TEST(LogTest, CaptureKeepsLinesOfEveryLevelAndNestsCaptures) {
    platform::Log::Capture outer;
    platform::Log::Info("coins 12");
    {
        // The innermost capture takes the line, so the outer one does not see "pool". When this
        // one goes out of scope, lines reach the outer one again.
        platform::Log::Capture inner;
        platform::Log::Warn("pool 0 is empty");
        EXPECT_EQ(inner.Lines().size(), 1u);
    }
    platform::Log::Error("no scene at build index 4");
    EXPECT_EQ(outer.Lines().size(), 2u);
    EXPECT_TRUE(outer.Contains("coins"));
    EXPECT_FALSE(outer.Contains("pool"));
    EXPECT_EQ(outer.Count("index"), 1u);
}

}  // namespace

/*
 * Steps a 64-bit state to draw 32-bit numbers and derives the integer and float ranges from those
 * draws, so the order of calls decides what each caller gets.
 */
#include "platform/services/random.h"

namespace platform {

void Random::Seed(uint64_t seed) {
    state_ = 0;
    // The increment is forced odd, which the generator needs for its full period.
    inc_ = (seed << 1u) | 1u;
    NextU32();
    state_ += seed ^ 0xda3e39cb94b95bdbULL;
    NextU32();
}

uint32_t Random::NextU32() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // For rot 0 the mask turns a shift by 32, which is undefined, into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Rejection sampling keeps every value equally likely.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % span;
    // With a span of 6 the limit is 4294967292, so the four highest draws are thrown away and
    // redrawn.
    uint32_t r;
    do {
        r = NextU32();
    } while (r >= limit);
    return static_cast<int>(static_cast<int64_t>(minInclusive) + r % span);
}

// 24 bits fit a float exactly, so the largest result is 16777215/16777216, still below 1.
float Random::Value01() { return static_cast<float>(NextU32() >> 8) / static_cast<float>(1u << 24); }

float Random::Range(float minInclusive, float maxInclusive) {
    // Both ends can come up, as the range promises: 24 bits over [0, 1].
    const float t = static_cast<float>(NextU32() >> 8) / static_cast<float>((1u << 24) - 1);
    return minInclusive + (maxInclusive - minInclusive) * t;
}

}  // namespace platform

#pragma once
// The game's one random generator (PCG32): the same seed gives the same draws on
// every machine, so a headless run is a pure function of its seed and input.

#include <cstdint>

namespace platform {

class Random {
public:
    explicit Random(uint64_t seed = 0x853c49e6748fea9bULL) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    // A uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // A uniform float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    // A uniform float in [0, 1).
    float Value01();

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

}  // namespace platform

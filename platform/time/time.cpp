/*
 * Turns each frame's real seconds into a clamped delta, a scaled and an unscaled clock, and an
 * accumulator that TakeFixedStep drains one physics step per call.
 */
#include "platform/time/time.h"

#include <algorithm>

namespace platform {

// The floor matters: with a step of 0, TakeFixedStep would return true forever.
void GameTime::SetFixedDeltaTime(float seconds) { fixedDeltaTime_ = std::max(seconds, 0.0005f); }

void GameTime::BeginFrame(double unscaledSeconds) {
    const double dt = std::clamp(unscaledSeconds, 0.0, static_cast<double>(MAX_DELTA));
    unscaledDeltaTime_ = static_cast<float>(dt);
    deltaTime_ = static_cast<float>(dt * timeScale_);
    Advance(unscaledTime_, unscaledTimeCarry_, dt);
    Advance(time_, timeCarry_, dt * timeScale_);
    accumulator_ += dt * timeScale_;
    ++frameCount_;
}

bool GameTime::TakeFixedStep() {
    // A tiny tolerance keeps 0.02 s steps aligned with 1/60 s frames despite rounding.
    if (accumulator_ + 1e-9 < fixedDeltaTime_) return false;
    // From empty, a 0.05 s frame gives two 0.02 s steps and leaves 0.01 s.
    accumulator_ -= fixedDeltaTime_;
    // The tolerance can let a step overdraw slightly.
    if (accumulator_ < 0) accumulator_ = 0;
    return true;
}

void GameTime::Advance(double& clock, double& carry, double seconds) {
    const double y = seconds - carry;
    const double t = clock + y;
    carry = (t - clock) - y;
    clock = t;
}

void GameTime::Reset() { *this = GameTime(); }

}  // namespace platform

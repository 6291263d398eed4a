#include "platform/time/time.h"

#include <algorithm>
#include <cmath>

namespace platform {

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
    accumulator_ -= fixedDeltaTime_;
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

float GameTime::ApproachShare(float perSecond) const {
    const float dt = DeltaTime();
    // A fixed step lasts as long at every frame rate.
    if (inFixedStep_) return std::clamp(perSecond * dt, 0.0f, 1.0f);
    const float real = unscaledDeltaTime_;
    if (real <= 0 || dt <= 0 || perSecond <= 0) return 0;
    // What one 60 fps frame would cover at this time scale.
    const float tuned = perSecond * dt * (TUNED_FRAME / real);
    if (tuned >= 1) return 1;
    const double frames = static_cast<double>(real) / static_cast<double>(TUNED_FRAME);
    if (frames == 1.0) return tuned;
    return static_cast<float>(1.0 - std::pow(1.0 - static_cast<double>(tuned), frames));
}

float KeepOverFrame(float keepPerTunedFrame, float seconds) {
    const float keep = std::clamp(keepPerTunedFrame, 0.0f, 1.0f);
    if (seconds <= 0) return 1;
    const double frames = static_cast<double>(seconds) / static_cast<double>(GameTime::TUNED_FRAME);
    if (frames == 1.0) return keep;
    return static_cast<float>(std::pow(static_cast<double>(keep), frames));
}

}  // namespace platform

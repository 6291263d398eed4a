#include "platform/time/time.h"

#include <algorithm>
#include <cmath>

namespace platform {

// The floor matters: with a step of 0, TakeFixedStep would return true forever.
void GameTime::SetFixedDeltaTime(float seconds) { fixedDeltaTime_ = std::max(seconds, 0.0005f); }

void GameTime::BeginFrame(double unscaledSeconds) {
    const double dt = std::clamp(unscaledSeconds, 0.0, static_cast<double>(MAX_DELTA));
    unscaledDeltaTime_ = static_cast<float>(dt);
    // The share of the frame inside a hit pause stands still.
    double running = dt;
    if (hold_ > 0) {
        const double held = std::min(hold_, dt);
        running = dt - held;
        hold_ -= held;
        heldTotal_ += held;
        // Rounding must not leave a sliver of a pause, nor of a frame.
        if (hold_ < HOLD_EPSILON) hold_ = 0;
        if (running < HOLD_EPSILON) running = 0;
    }
    unpausedDeltaTime_ = static_cast<float>(running);
    const double scaled = running * timeScale_;
    deltaTime_ = static_cast<float>(scaled);
    Advance(unscaledTime_, unscaledTimeCarry_, dt);
    Advance(time_, timeCarry_, scaled);
    accumulator_ += scaled;
    ++frameCount_;
}

void GameTime::HoldFor(double realSeconds) {
    if (!(realSeconds > 0)) return;  // also refuses NaN
    hold_ = std::max(hold_, std::min(realSeconds, static_cast<double>(MAX_HOLD)));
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

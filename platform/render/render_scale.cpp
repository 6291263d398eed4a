#include "platform/render/render_scale.h"

#include <algorithm>
#include <cmath>

namespace platform {

void RenderScale::Configure(glm::ivec2 drawable, glm::ivec2 window, float fixedScale, bool adapt) {
    drawable = glm::max(drawable, glm::ivec2(1));
    window = glm::max(window, glm::ivec2(1));
    if (drawable == drawable_ && window == window_ && fixedScale == fixed_ && adapt == adapt_) return;
    drawable_ = drawable;
    window_ = window;
    fixed_ = fixedScale;
    adapt_ = adapt && fixedScale <= 0;
    // The floor: MIN_DENSITY scene pixels per window unit, never above 1.
    const float density = float(drawable.x) / float(window.x);
    floor_ = std::min(1.0f, MIN_DENSITY / std::max(density, 1e-3f));
    lowest_ = 0;
    while (std::pow(SCALE_STEP, float(lowest_ + 1)) > floor_ + 1e-4f) ++lowest_;
    if (floor_ < 1) ++lowest_;  // the floor itself is the last step
    int start = 0;
    if (fixedScale > 0) {
        // The step nearest the asked scale, the floor and 1 included.
        const float want = std::clamp(fixedScale, floor_, 1.0f);
        for (int k = 0; k <= lowest_; ++k) {
            if (std::abs(ScaleAt(k) - want) < std::abs(ScaleAt(start) - want)) start = k;
        }
    } else {
        const double pixels = double(drawable.x) * double(drawable.y);
        while (start < lowest_ && pixels * ScaleAt(start) * ScaleAt(start) > PIXEL_BUDGET) ++start;
    }
    step_ = start;
    upWait_ = UP_WAIT;
    sinceUp_ = -1;
    onTargetSeconds_ = 0;
    Restart();
}

float RenderScale::ScaleAt(int step) const {
    if (step <= 0) return 1;
    if (step >= lowest_) return floor_;
    return std::max(floor_, std::pow(SCALE_STEP, float(step)));
}

glm::ivec2 RenderScale::SceneSize() const {
    if (step_ == 0) return drawable_;
    const float s = Scale();
    return glm::max(glm::ivec2(1), glm::ivec2(int(std::lround(float(drawable_.x) * s)),
                                              int(std::lround(float(drawable_.y) * s))));
}

void RenderScale::Restart() {
    windowSeconds_ = 0;
    windowFrames_ = 0;
}

void RenderScale::Change(int step, bool up) {
    step = std::clamp(step, 0, lowest_);
    if (step == step_) return;
    step_ = step;
    ++changes_;
    sinceUp_ = up ? 0 : -1;
    onTargetSeconds_ = 0;
    Restart();
}

void RenderScale::Frame(double seconds, double targetSeconds) {
    if (!adapt_ || targetSeconds <= 0) return;
    seconds = std::clamp(seconds, 0.0, MAX_FRAME);
    windowSeconds_ += seconds;
    ++windowFrames_;
    if (sinceUp_ >= 0) sinceUp_ += seconds;
    if (windowSeconds_ < WINDOW_SECONDS) return;
    const double mean = windowSeconds_ / windowFrames_;
    const double judged = windowSeconds_;
    Restart();
    if (mean > targetSeconds * SLOW) {
        if (sinceUp_ >= 0 && sinceUp_ <= PROBATION) {
            // The step up did not fit: back to the step that did, and wait longer next time.
            upWait_ = std::min(upWait_ * 2, MAX_UP_WAIT);
            Change(step_ + 1, false);
            return;
        }
        // Too slow: the pixels shrink with the square of the scale; aim a little
        // under the target, and go down at least one step.
        const float want = Scale() * float(std::sqrt(targetSeconds / mean * 0.9));
        int step = step_ + 1;
        while (step < lowest_ && ScaleAt(step) > want) ++step;
        Change(step, false);
        return;
    }
    if (sinceUp_ > PROBATION) {
        // The last step up held: the next one may come as soon as the first did.
        upWait_ = UP_WAIT;
        sinceUp_ = -1;
    }
    if (mean > targetSeconds * ON_TARGET) {
        onTargetSeconds_ = 0;
        return;
    }
    onTargetSeconds_ += judged;
    if (step_ > 0 && onTargetSeconds_ >= upWait_) Change(step_ - 1, true);
}

}  // namespace platform

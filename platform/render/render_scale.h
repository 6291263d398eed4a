#pragma once
// RenderScale: how many pixels the 3D scene is drawn with, as a fraction of the
// screen's (the interface is always drawn at the full pixel density, so its text
// stays sharp). Plain logic, no GL: the Render system feeds it each drawn frame's
// real length and reads the scene's size back.
//
// The scale moves in steps of SCALE_STEP (linear) from 1 down to a floor of
// MIN_DENSITY scene pixels per window unit (a CSS pixel in the browser), so even
// the lowest step of a ratio-3 phone is drawn finer than a ratio-1 screen's.
//  - Start: the highest step whose scene fits PIXEL_BUDGET pixels (a ratio-3 phone
//    starts near 0.66; a 540 x 960 window at 1).
//  - Frames running long: each window of WINDOW_SECONDS is judged by its mean frame
//    time against the target frame time (1 / target frame rate). Beyond SLOW it
//    steps down at once, as many steps as the excess asks for (the pixels to shade
//    shrink with the square of the scale), so a slow phone settles in a second or two.
//  - Room: after UP_WAIT seconds of windows on target it tries one step up. A step
//    up that makes frames run long within PROBATION seconds is taken back and the
//    next try waits twice as long (up to MAX_UP_WAIT): the hysteresis that keeps the
//    picture from flickering between two steps.
// A fixed scale (--render-scale) or a run on the virtual clock never adapts.

#include "platform/scene/math.h"

namespace platform {

class RenderScale {
public:
    static constexpr double PIXEL_BUDGET = 1.3e6;  // scene pixels at the start (about 780 x 1690)
    static constexpr float MIN_DENSITY = 0.75f;    // scene pixels per window unit at the lowest step
    static constexpr float SCALE_STEP = 0.9f;      // each step down draws 0.9 as many pixels each way
    static constexpr double WINDOW_SECONDS = 0.5;  // frames judged together
    static constexpr double SLOW = 1.2;            // mean frame time beyond 1.2 x the target: too slow
    static constexpr double ON_TARGET = 1.1;       // within 1.1 x the target: room to try more pixels
    static constexpr double UP_WAIT = 3;           // seconds on target before the first step up
    static constexpr double MAX_UP_WAIT = 48;
    static constexpr double PROBATION = 2;         // a step up that runs long this soon is taken back
    static constexpr double MAX_FRAME = 0.25;      // one frame counts at most this long (a hitch)

    // The screen: its drawable pixels and its size in window units (what the
    // interface and the pointer use). `fixedScale` > 0 pins the scale (clamped to
    // the floor and 1); `adapt` false keeps the starting step. Starts afresh when
    // the screen's size changes.
    void Configure(glm::ivec2 drawable, glm::ivec2 window, float fixedScale, bool adapt);
    // One drawn frame of `seconds` (real time); `targetSeconds` is the frame time aimed at.
    void Frame(double seconds, double targetSeconds);
    // Starts the current window afresh (after a pause: the time away is no frame's).
    void Restart();

    float Scale() const { return ScaleAt(step_); }
    // The scene's size in pixels (at least 1 x 1; the drawable itself at scale 1).
    glm::ivec2 SceneSize() const;
    int Step() const { return step_; }
    int LowestStep() const { return lowest_; }
    int Changes() const { return changes_; }
    float ScaleAt(int step) const;

private:
    void Change(int step, bool up);

    glm::ivec2 drawable_{0, 0};
    glm::ivec2 window_{0, 0};
    float fixed_ = 0;
    bool adapt_ = false;
    float floor_ = 1;  // the lowest step's scale
    int lowest_ = 0;
    int step_ = 0;
    int changes_ = 0;
    // The window being measured.
    double windowSeconds_ = 0;
    int windowFrames_ = 0;
    // Step-up bookkeeping.
    double onTargetSeconds_ = 0;
    double upWait_ = UP_WAIT;
    double sinceUp_ = -1;  // seconds since the last step up (-1: none on probation)
};

}  // namespace platform

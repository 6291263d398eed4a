#pragma once
// Game time. Scaled time drives gameplay, physics and scaled tweens; unscaled
// (real) time drives the camera moves, the fade-out and the pause pulses.

#include <cstdint>

namespace platform {

class GameTime {
public:
    // Seconds of the current frame, scaled; inside a physics step it reads the fixed step.
    float DeltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    // Seconds since start, scaled and unscaled.
    double TimeSeconds() const { return time_; }
    double UnscaledTimeSeconds() const { return unscaledTime_; }
    int64_t FrameCount() const { return frameCount_; }

    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    // A hit pause: scaled time stands still for `realSeconds` of real time from the
    // next frame on, whatever the time scale says. It multiplies the time scale
    // rather than writing it, so the scale's own writers (slow motion, pause, the
    // tutorial) keep what they set; a pause asked for during one lasts as long as
    // the longer of the two. The part of a frame past the pause's end runs at the
    // scale again, so the pause is as long at every frame rate. Real time goes on.
    void HoldFor(double realSeconds);
    // Real seconds of the hit pause still to come (0 when none): while above 0 at the
    // end of a frame, the next frame begins held.
    double HeldSeconds() const { return hold_; }
    // Real seconds of this frame outside a hit pause: what a held finger charges by
    // (the whole frame when there is no pause, 0 in a frame the pause fills).
    float UnpausedDeltaTime() const { return unpausedDeltaTime_; }
    // Real seconds spent in hit pauses since start.
    double HeldTotalSeconds() const { return heldTotal_; }
    // Seconds of scaled time per physics step (0.02 by default).
    float FixedDeltaTime() const { return fixedDeltaTime_; }
    void SetFixedDeltaTime(float seconds);
    bool InFixedStep() const { return inFixedStep_; }

    // The share of the remaining way that a chase of `perSecond` × the frame's scaled
    // time covers this frame (slerp toward a target by rate × Δt, the way the game was
    // tuned at 60 fps), made the same per second at any frame rate: exactly
    // min(1, perSecond × Δt) in a frame of exactly 1/60 s, and the same approach
    // compounded over other frame lengths. 0 for a rate of 0 or less, or a frame of no time.
    float ApproachShare(float perSecond) const;

    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // Longest frame that the clock accepts; longer frames are clamped (a stall never
    // turns into a burst of physics steps).
    static constexpr float MAX_DELTA = 0.1f;
    // The longest hit pause a call may ask for (a stray huge value never freezes the game).
    static constexpr float MAX_HOLD = 0.5f;
    // The virtual clock of headless runs: one sixtieth of a second a frame unless
    // the run asks for another rate (--fps).
    static constexpr double VIRTUAL_FRAME = 1.0 / 60.0;
    // The frame the game's per-frame rules were tuned at (60 fps), as the clock
    // reports it: rules kept per frame are rescaled from it.
    static constexpr float TUNED_FRAME = 1.0f / 60.0f;

    // --- Driven by the engine's frame loop.
    void BeginFrame(double unscaledSeconds);
    bool TakeFixedStep();  // true while the accumulator holds a whole step
    void SetInFixedStep(bool in) { inFixedStep_ = in; }
    double Accumulator() const { return accumulator_; }
    void Reset();

private:
    // Adds a frame's seconds to a clock with the rounding carried along (Kahan), so
    // 600 virtual frames make exactly 10 s and long runs do not drift.
    static void Advance(double& clock, double& carry, double seconds);
    static constexpr double HOLD_EPSILON = 1e-6;  // seconds: rounding, not time

    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    float unpausedDeltaTime_ = 0;
    double time_ = 0;
    double unscaledTime_ = 0;
    double timeCarry_ = 0;
    double unscaledTimeCarry_ = 0;
    double accumulator_ = 0;
    int64_t frameCount_ = 0;
    float timeScale_ = 1;
    double hold_ = 0;       // real seconds of hit pause left
    double heldTotal_ = 0;  // real seconds of hit pause so far
    float fixedDeltaTime_ = 0.02f;
    int targetFrameRate_ = -1;
    bool inFixedStep_ = false;
};

// The share of a quantity kept over a frame of `seconds` when `keepPerTunedFrame`
// of it is kept every 1/60 s (a per-frame damping of the 60 fps game): compounded
// over the frame's length, and exactly `keepPerTunedFrame` for a frame of exactly
// 1/60 s. Clamped to [0, 1].
float KeepOverFrame(float keepPerTunedFrame, float seconds);

}  // namespace platform

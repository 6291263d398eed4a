#pragma once
// The throw's charge, one rule for the player and the cannon. While the finger is
// held the force grows by the scene's `multiForce` every sixtieth of a second of
// real time (the game was tuned at 60 frames a second, one step a frame), so a hold
// of the same length throws as far on a 30 Hz phone as on a 144 Hz one; at exactly
// 60 fps it is one `multiForce` a frame, as it always was. The held frame that
// first reaches or passes `maxForce` may stand above it by less than one frame's
// growth; the next held frame settles on `maxForce`, where it stays.
//
// The hold is timed by the touches' own moments (Input::PointerHeldShare): a press
// late in a long frame charges only for the part of the frame after it, and the frame
// that sees the release charges for the part before it.
//
// Real time, not scaled: a finger held through slow motion charges as fast as ever;
// only a hit pause (GameTime::UnpausedDeltaTime) stops it, with the rest of the game.

namespace game {

// Seconds of holding that one `multiForce` step stands for.
inline constexpr float CHARGE_STEP_SECONDS = 1.0f / 60.0f;

// How much a charge of `step` grows in `seconds` of holding.
inline float ChargeGrowth(float step, float seconds) { return step * (seconds / CHARGE_STEP_SECONDS); }

// The force after one more held frame of `seconds`: grows while below `max`, a frame
// at or past it sets `max`.
inline float NextCharge(float force, float step, float max, float seconds) {
    return force < max ? force + ChargeGrowth(step, seconds) : max;
}

// The force after a frame of `seconds` of which the finger was down `heldShare`
// (Input::PointerHeldShare): the held part of the frame charges, so a touch charges
// by how long it was held, not by how many frames saw it. A share below 0 (a release
// read late) takes back what was counted after the finger let go; a frame with no
// holding leaves the force as it is.
inline float ChargeOverFrame(float force, float step, float max, float seconds, float heldShare) {
    return heldShare != 0 ? NextCharge(force, step, max, seconds * heldShare) : force;
}

}  // namespace game

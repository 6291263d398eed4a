#pragma once
// ThrowPlanner: the flight of a thrown bomb or a cannon ball, stepped the way the
// physics runs it, so that the autoplay bot can pick the charge whose landing
// point meets its target. Pure functions of their inputs.
//
// One fixed step of a launched explosive, in the engine's order: its own extra
// fall (velocity += gravity.y × FALL_GRAVITY_MULTIPLIER × step, ExplosiveItem),
// then the physics step: gravity when the body uses it, drag (speed × e^(−drag ×
// step)), and the move (position += velocity × step).
//
// Units: metres, seconds of scaled game time, kilograms, newton-seconds.

#include "platform/scene/math.h"

namespace game {

struct FlightModel {
    platform::Vec3 gravity{0, -9.81f, 0};  // the physics world's, m/s²
    float fallMultiplier = 2.5f;           // the explosive's own extra fall, × gravity.y
    bool useGravity = true;                // the body's own switch
    float mass = 1;                        // kg
    float drag = 0;                        // 1/s
    float fixedStep = 0.02f;               // s
};

struct Landing {
    platform::Vec3 point{0};  // where the flight first comes down to the ground height
    float seconds = 0;        // flight time
    bool lands = false;       // false: still above the ground after the time limit
};

// The flight of a body at `start` given the impulse `impulse` (from rest), down to
// the height `groundY`; gives up after `maxSeconds`.
Landing SimulateFlight(const FlightModel& model, const platform::Vec3& start, const platform::Vec3& impulse,
                       float groundY, float maxSeconds = 6.0f);

// The next held frame's force from `force` (the player's and the cannon's rule:
// each held frame adds `step` while below `max`; a frame at or past it sets `max`).
inline float NextCharge(float force, float step, float max) {
    return force < max ? force + step : max;
}

}  // namespace game

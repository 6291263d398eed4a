#pragma once
// ThrowPlanner: the flight of a thrown bomb or a cannon ball, stepped the way the
// physics runs it, so that the autoplay bot can pick the charge whose landing
// point meets its target. Pure functions of their inputs.
//
// The step is FlightModel's (game/weapons/flight_model.h).
//
// Units: metres, seconds of scaled game time, kilograms, newton-seconds.

#include "game/core/charge.h"
#include "game/weapons/flight_model.h"
#include "platform/scene/math.h"

namespace game {

struct Landing {
    platform::Vec3 point{0};  // where the flight first comes down to the ground height
    float seconds = 0;        // flight time
    bool lands = false;       // false: still above the ground after the time limit
};

// The flight of a body at `start` given the impulse `impulse` (from rest), down to
// the height `groundY`; gives up after `maxSeconds`.
Landing SimulateFlight(const FlightModel& model, const platform::Vec3& start, const platform::Vec3& impulse,
                       float groundY, float maxSeconds = 6.0f);

}  // namespace game

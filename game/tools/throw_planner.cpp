/*
 * Steps a launched body at the physics' own interval until it falls through the ground height,
 * then interpolates inside that last step.
 */
#include "game/tools/throw_planner.h"

#include <algorithm>
#include <cmath>

namespace game {

Landing SimulateFlight(const FlightModel& m, const platform::Vec3& start, const platform::Vec3& impulse,
                       float groundY, float maxSeconds) {
    Landing out;
    if (m.mass <= 0 || m.fixedStep <= 0) return out;
    platform::Vec3 p = start;
    platform::Vec3 v = impulse / m.mass;
    const float dt = m.fixedStep;
    for (float t = 0; t < maxSeconds; t += dt) {
        platform::Vec3 next = p;
        m.Step(next, v);
        if (next.y <= groundY && v.y < 0) {
            // Where the step crossed the ground height.
            const float f = (p.y - groundY) / std::max(1e-6f, p.y - next.y);
            // Dropping from 1 m above the ground to 3 m below it gives f = 1 / 4, so the landing
            // lies a quarter of the way along the step.
            out.point = p + (next - p) * std::clamp(f, 0.0f, 1.0f);
            out.seconds = t + dt * f;
            out.lands = true;
            return out;
        }
        p = next;
    }
    out.point = p;
    out.seconds = maxSeconds;
    return out;
}

}  // namespace game

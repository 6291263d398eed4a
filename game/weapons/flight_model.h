#pragma once
// FlightModel: how a launched explosive flies, one fixed physics step at a time, in
// the engine's order: its own extra fall (velocity += gravity.y × fallMultiplier ×
// step, ExplosiveItem), then the physics step: gravity when the body uses it, drag
// (speed × e^(−drag × step)), and the move (position += velocity × step). The throw
// preview and the autoplay bot's planner both fly it.
//
// Units: metres, seconds of scaled game time, kilograms, newton-seconds.

#include <algorithm>
#include <cmath>

#include "platform/scene/math.h"

namespace platform {
class SceneObject;
}

namespace game {

struct FlightModel {
    platform::Vec3 gravity{0, -9.81f, 0};  // the physics world's, m/s²
    float fallMultiplier = 2.5f;           // the explosive's own extra fall, × gravity.y
    bool useGravity = true;                // the body's own switch
    float mass = 1;                        // kg
    float drag = 0;                        // 1/s
    float fixedStep = 0.02f;               // s

    // The body's mass, drag and gravity switch, and the extra fall when it is an explosive
    // (none otherwise); gravity and the step stay as they are.
    void TakeBody(const platform::SceneObject& projectile);

    void Step(platform::Vec3& position, platform::Vec3& velocity) const {
        velocity.y += gravity.y * fallMultiplier * fixedStep;
        if (useGravity) velocity += gravity * fixedStep;
        velocity *= std::exp(-std::max(0.0f, drag) * fixedStep);
        position += velocity * fixedStep;
    }
};

}  // namespace game

/*
 * Copies a projectile's flight settings into the model for Step to use; a projectile without a
 * Body leaves mass, drag and the gravity switch as they were.
 */
#include "game/weapons/flight_model.h"

#include "game/core/constant.h"
#include "game/weapons/explosive_item.h"
#include "platform/physics/body.h"
#include "platform/scene/scene_object.h"

namespace game {

void FlightModel::TakeBody(const platform::SceneObject& projectile) {
    if (const auto* body = projectile.GetComponent<platform::Body>()) {
        mass = body->mass;
        drag = body->drag;
        useGravity = body->useGravity;
    }
    fallMultiplier = projectile.GetComponent<ExplosiveItem>() ? Constant::FALL_GRAVITY_MULTIPLIER : 0.0f;
}

}  // namespace game

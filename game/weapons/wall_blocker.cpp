/*
 * Trigger and collision contacts both end in one helper, which calls HitWall only on an object
 * that has the player's tag and carries a PlayerController.
 */
#include "game/weapons/wall_blocker.h"

#include "game/characters/player_controller.h"
#include "game/core/constant.h"
#include "platform/physics/collision.h"
#include "platform/physics/contact_volume.h"
#include "platform/scene/scene_object.h"

namespace game {

namespace {
void HitPlayer(platform::SceneObject* other) {
    // The null test matters for collisions, which hand over a pointer; the trigger path passes a
    // reference's address.
    if (!other || other->tag != Constant::PLAYER) return;
    if (auto* player = other->GetComponent<PlayerController>()) player->HitWall();
}
}  // namespace

void WallBlocker::Describe(platform::FieldTable<WallBlocker>& /*t*/) {}
BLASTLINE_COMPONENT(WallBlocker);

void WallBlocker::OnTriggerBegin(platform::ContactVolume& other) {
    HitPlayer(&other.Object());
}

void WallBlocker::OnCollisionBegin(const platform::Collision& collision) {
    HitPlayer(collision.otherObject);
}

}  // namespace game

/*
 * Passes a ResetRotation call, registered by name, on to the current player's ResetPose, and does
 * nothing when there is no player.
 */
#include "game/boss/animato_event_helper.h"

#include "game/characters/player_controller.h"

namespace game {

void AnimatoEventHelper::Describe(platform::FieldTable<AnimatoEventHelper>& t) {
    t.Method("ResetRotation", &AnimatoEventHelper::ResetRotation);
}
BLASTLINE_COMPONENT(AnimatoEventHelper);

void AnimatoEventHelper::ResetRotation() {
    if (auto* player = PlayerController::Instance()) player->ResetPose();
}

}  // namespace game

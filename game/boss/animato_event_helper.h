#pragma once
// AnimatoEventHelper: sits on the player's model (beside its Animator) and relays
// the charge animation's ResetRotation event to the player's ResetPose.

#include "platform/scene/fields.h"

namespace game {

class AnimatoEventHelper : public platform::Component {
public:
    static void Describe(platform::FieldTable<AnimatoEventHelper>& t);
    void ResetRotation();
};

}  // namespace game

#pragma once
// AnimatorEventController: sits on the boss's model (beside its Animator) and
// relays the attack animation's event, BossHitCannon(direction), to the boss's
// sword blow. The direction is a ForceDirection value (0 Right, 1 Left, 2 Up,
// 3 Down, 4 None).

#include "game/core/constant.h"
#include "platform/scene/fields.h"

namespace game {

class AnimatorEventController : public platform::Component {
public:
    static void Describe(platform::FieldTable<AnimatorEventController>& t);
    void BossHitCannon(ForceDirection direction);
};

}  // namespace game

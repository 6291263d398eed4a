#include "game/boss/animator_event_controller.h"

#include "game/boss/boss.h"

namespace game {

void AnimatorEventController::Describe(platform::FieldTable<AnimatorEventController>& t) {
    t.Method("BossHitCannon", &AnimatorEventController::BossHitCannon);
}
BLASTLINE_COMPONENT(AnimatorEventController);

// The routine belongs to the boss, so it lives on whatever the model does.
void AnimatorEventController::BossHitCannon(ForceDirection direction) {
    if (auto* boss = Boss::Instance()) boss->HitCannon(direction);
}

}  // namespace game

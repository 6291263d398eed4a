#pragma once
// BossZone: a damageable zone in front of the boss. A blast reaching it, or a
// character touching it, sets the boss running and stops the player.

#include "game/core/constant.h"
#include "platform/scene/fields.h"

namespace game {

class BossZone : public platform::Component, public IDamageable {
public:
    static void Describe(platform::FieldTable<BossZone>& t);
    void Damage(platform::SceneObject& t) override;
};

}  // namespace game

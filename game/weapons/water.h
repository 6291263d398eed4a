#pragma once
// Water: swallows whatever falls into its trigger, with a splash (pool WATER_SPLASH) at the
// point of entry + spawnOffset. An enemy is removed whole (the object carrying its
// EnemyController) and struck from the crowd's registry first, so the last one to
// drown can still finish the level; it pays no coins. An explosive goes back to
// its pool without bursting; anything else is destroyed.

#include "platform/scene/fields.h"
#include "platform/scene/math.h"

namespace game {

class Water : public platform::Component {
public:
    platform::Vec3 spawnOffset{0, 0, 0};  // world units from the entry point

    static void Describe(platform::FieldTable<Water>& t);
    void OnTriggerBegin(platform::ContactVolume& other) override;
};

}  // namespace game

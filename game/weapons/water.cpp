#include "game/weapons/water.h"

#include "game/characters/enemy_container.h"
#include "game/characters/enemy_controller.h"
#include "game/core/constant.h"
#include "game/core/object_pool_manager.h"
#include "platform/physics/contact_volume.h"
#include "platform/scene/world.h"

namespace game {

using platform::SceneObject;

void Water::Describe(platform::FieldTable<Water>& t) {
    t.Field("spawnOffset", &Water::spawnOffset);
}
BLASTLINE_COMPONENT(Water);

void Water::OnTriggerBegin(platform::ContactVolume& other) {
    SceneObject& fell = other.Object();
    if (auto* pool = ObjectPoolManager::Instance()) {
        if (SceneObject* splash = pool->GetObject(PoolId::WATER_SPLASH)) {
            splash->SetPosition(fell.Position() + spawnOffset);
            splash->SetActive(true);
        }
    }
    if (other.Tag() == Constant::ENEMY) {
        // The whole enemy goes, not just the part that touched. It leaves the crowd's
        // registry first (it drowned: no coins), or the level could never be won.
        if (auto* enemy = fell.GetComponentInParent<EnemyController>()) {
            if (auto* crowd = EnemyContainer::Instance()) crowd->RemoveEnemy(*enemy);
            GetWorld().Destroy(&enemy->Object());
        }
        return;
    }
    if (other.Tag() == Constant::GRENADE) {
        fell.SetActive(false);  // back to its pool without a burst
        return;
    }
    GetWorld().Destroy(&fell);
}

}  // namespace game

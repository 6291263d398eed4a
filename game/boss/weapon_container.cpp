/*
 * Chooses one child of a rack from the level number, switches it on and hands it to the boss.
 * ChildIndex does the arithmetic, and OnStart checks the result against the rack.
 */
#include "game/boss/weapon_container.h"

#include "game/boss/boss.h"
#include "game/core/level_manager.h"
#include "platform/scene/scene_object.h"

namespace game {

using platform::SceneObject;

void WeaponContainer::Describe(platform::FieldTable<WeaponContainer>& t) {
    t.Field("shield", &WeaponContainer::shield)
        .Field("activeWeapon", &WeaponContainer::activeWeapon)
        .Field("activeShield", &WeaponContainer::activeShield);
}
BLASTLINE_COMPONENT(WeaponContainer);

int WeaponContainer::ChildIndex(bool shieldRack, int level) {
    // Level 9 gives 2 - 1 = 1; levels 0 to 3 give -1, which means no weapon.
    if (!shieldRack) return level / 4 - 1;
    if (level < FIRST_SHIELD_LEVEL) return -1;
    // Level 12 gives 3 - 3 = 0 and level 16 gives 1.
    return level / 4 - 3;
}

void WeaponContainer::OnStart() {
    const auto* levels = LevelManager::Instance();
    // Without a level manager the level counts as 0, which yields -1 for either kind of rack.
    const int index = ChildIndex(shield, levels ? levels->Level : 0);
    // A level that names no child of the rack (too early, or too few children) shows nothing.
    if (index < 0 || index >= Object().ChildCount()) return;
    SceneObject* shown = Object().Child(index);
    shown->SetActive(true);
    Boss* boss = Boss::Instance();
    if (shield) {
        activeShield = shown;
        if (boss) boss->shield = shown;
    } else {
        activeWeapon = shown;
        if (boss) boss->weapon = shown;
    }
}

}  // namespace game

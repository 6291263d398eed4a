#pragma once
// WeaponContainer: the boss's weapon (or shield) rack. Before its first frame it
// shows the child picked by the level number L (integer division): weapons
// child L/4 - 1 (levels 4-7 child 0, 8-11 child 1, ...); shields from level 12 on,
// child L/4 - 3. The child shown becomes the boss's weapon or shield. An index
// that names no child shows nothing and leaves the boss's slot alone.

#include "platform/scene/fields.h"
#include "platform/scene/handle.h"

namespace game {

class WeaponContainer : public platform::Component {
public:
    bool shield = false;                                // set: a shield rack; clear: weapons
    platform::Ref<platform::SceneObject> activeWeapon;  // the weapon child shown
    platform::Ref<platform::SceneObject> activeShield;  // the shield child shown

    static constexpr int FIRST_SHIELD_LEVEL = 12;

    static void Describe(platform::FieldTable<WeaponContainer>& t);
    void OnStart() override;
    // The child index a rack shows on level L, or -1 for none.
    static int ChildIndex(bool shieldRack, int level);
};

}  // namespace game

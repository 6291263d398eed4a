/*
 * Breaks a block on its first damaging touch and tells each enemy once that it may hop. Damage and
 * Hop share no state: _active settles the block's fate, while the sorted enemyList only records
 * who has hopped.
 */
#include "game/weapons/block_item.h"

#include <algorithm>

#include "game/characters/player_controller.h"
#include "platform/physics/contact_volume.h"
#include "platform/scene/world.h"

namespace game {

using platform::SceneObject;

namespace {
uint64_t Key(const SceneObject& o) {
    // Widened before the shift, as a 32-bit index cannot be shifted by 32. Slot 3, generation 2
    // gives 0x0000000300000002.
    return (static_cast<uint64_t>(o.HandleIndex()) << 32) | o.HandleGeneration();
}
}  // namespace

void BlockItem::Describe(platform::FieldTable<BlockItem>& t) {
    t.Field("_active", &BlockItem::_active)
        .Field("mainModel", &BlockItem::mainModel)
        .Field("destroyedModel", &BlockItem::destroyedModel);
}
BLASTLINE_COMPONENT(BlockItem);

void BlockItem::Damage(SceneObject& t) {
    if (t.tag == Constant::ENEMY || _active) return;
    // Set before the player's branch, so a blast after the player's hit returns above.
    _active = true;
    if (t.tag == Constant::PLAYER) {
        // The player ran into it: a wall for the player, and the block stays whole for good.
        if (auto* player = t.GetComponentInParent<PlayerController>()) player->HitWall();
        return;
    }
    if (auto* box = GetComponent<platform::BoxVolume>()) {
        box->SetEnabled(false);  // the shape goes at once: nothing touches the broken block
        GetWorld().Destroy(box);
    }
    if (SceneObject* m = mainModel.Get()) m->SetActive(false);
    if (SceneObject* d = destroyedModel.Get()) d->SetActive(true);
    GetWorld().Destroy(&Object(), DESTROY_DELAY);
}

void BlockItem::AddEnemyToDic(SceneObject& e) {
    const uint64_t key = Key(e);
    // lower_bound keeps the list sorted for CheckEnemyList's binary search: with {5, 9}, key 7
    // goes in before 9, and key 9 changes nothing.
    auto at = std::lower_bound(enemyList.begin(), enemyList.end(), key);
    if (at == enemyList.end() || *at != key) enemyList.insert(at, key);
}

bool BlockItem::CheckEnemyList(SceneObject& e) const {
    return std::binary_search(enemyList.begin(), enemyList.end(), Key(e));
}

bool BlockItem::Hop(SceneObject& enemy) {
    if (CheckEnemyList(enemy)) return false;
    AddEnemyToDic(enemy);
    return true;
}

}  // namespace game

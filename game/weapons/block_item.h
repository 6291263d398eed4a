#pragma once
// BlockItem: a breakable block on the run. A blast breaks it (its box volume goes,
// the broken model shows, the object is destroyed 4 s of scaled time later); the
// player running into it hits a wall instead (the block stays whole and can no
// longer break); an enemy's touch does nothing — enemies hop over it once each,
// remembered in enemyList.

#include <cstdint>
#include <vector>

#include "game/core/constant.h"
#include "platform/scene/fields.h"
#include "platform/scene/handle.h"

namespace game {

class BlockItem : public platform::Component, public IDamageable, public IHopOver {
public:
    bool _active = false;                                 // set by the first Damage that is not an enemy's
    platform::Ref<platform::SceneObject> mainModel;       // the whole block
    platform::Ref<platform::SceneObject> destroyedModel;  // the broken block
    // Enemies that have hopped over this block already, keyed by the object's
    // handle (slot << 32 | generation), so a destroyed enemy's entry never matches
    // a later object that reuses its memory. Sorted; room for a big crowd is made
    // when the block is, so a hop in the middle of a level allocates nothing.
    std::vector<uint64_t> enemyList;
    static constexpr size_t CROWD_ROOM = 256;

    static constexpr float DESTROY_DELAY = 4.0f;

    static void Describe(platform::FieldTable<BlockItem>& t);
    void OnCreate() override { enemyList.reserve(CROWD_ROOM); }
    void Damage(platform::SceneObject& t) override;
    void AddEnemyToDic(platform::SceneObject& e);
    bool CheckEnemyList(platform::SceneObject& e) const;
    // An enemy's touch: its hop, the first time only.
    bool Hop(platform::SceneObject& enemy) override;
};

}  // namespace game

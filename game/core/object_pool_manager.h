#pragma once
// ObjectPoolManager: fixed pools of ready-made copies, one per object template,
// addressed by pool id, so that nothing is instantiated while a level runs. It is
// made by Gamemanager in the first level scene and kept for the whole run; its
// pools are filled once, before its first frame, and the copies (children of
// the manager's object, one parent per pool named like its template) survive
// every scene load with it.
//
// The pools are named in PoolId (game/core/pool_ids.h), which gives each its id.
// The manager's template lists them by name:
//
//   "pools": [{"pool": "explosive", "objectTemplate": "templates/weapons/explosive.json", "amount": 40}, ...]
//
// in any order, each at most once; objectTemplate and amount (one entry per id) are
// made from that list when the manager is built. A manager may instead give
// objectTemplate and amount itself, the index being the id, for pools that are not
// the game's (tests of the pools themselves); a level build's must name its pools.
//
// A copy is free exactly when its own active flag is off. GetObject hands out a
// free copy as it lies in the pool (inactive, where it was last left) and does
// not mark it taken: the taker activates it before asking again. An exhausted
// pool hands out null; the taker skips that one object.

#include <vector>

#include "game/core/instance_slot.h"
#include "game/core/pool_ids.h"
#include "platform/scene/fields.h"
#include "platform/scene/template.h"

namespace game {

// One pool of the manager's template: the pool by name, what it holds and how many.
struct PoolEntry {
    PoolName pool = PoolNamed(-1);  // none until the entry names one
    platform::TemplateRef objectTemplate;
    int amount = 0;
    static void Describe(platform::FieldTable<PoolEntry>& t);
};

class ObjectPoolManager : public platform::Component {
public:
    // --- Template values
    std::vector<PoolEntry> pools;  // the game's pools by name
    // The index of a template is its pool id (made from `pools` when that is given).
    std::vector<platform::TemplateRef> objectTemplate;
    std::vector<int> amount;  // copies made for each pool, and the copies GetObject looks at

    static ObjectPoolManager* Instance() { return instance_.Get(); }
    static void Describe(platform::FieldTable<ObjectPoolManager>& t);

    void OnBuilt() override;
    void OnCreate() override;
    void OnStart() override;

    // Fills objectTemplate and amount from `pools`, by id (once; the level check does
    // it on a manager it only builds).
    void ArrangeNamedPools();

    // The first free copy of pool `id` in creation order, or null when all of the
    // first amount[id] copies are in use (or the id names no pool).
    platform::SceneObject* GetObject(int id);
    // Adds five copies to pool `id` (inactive, under the pool's parent) and lets GetObject see them.
    void ResizePoolSize(int id);

    // Read access for tests and tools.
    bool PoolsBuilt() const { return _built; }
    platform::SceneObject* PoolParent(int id) const;
    int PoolSize(int id) const;
    platform::SceneObject* Copy(int id, int index) const;

private:
    bool ValidId(int id) const;
    platform::SceneObject* MakeCopy(int id);
    void ReportExhausted(int id);

    static inline KeptInstance<ObjectPoolManager> instance_;
    std::vector<platform::Ref<platform::SceneObject>> _parents;
    std::vector<std::vector<platform::Ref<platform::SceneObject>>> _objectsPools;
    // Exhaustion is logged once per pool per scene: the scene count of the last report.
    std::vector<int> _exhaustedInLoad;
    bool _built = false;
};

}  // namespace game

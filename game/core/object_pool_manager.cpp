/*
 * Builds the pools up front, then hands out copies and adds more on request. ArrangeNamedPools
 * turns the named list into two lists indexed by pool id, OnStart makes a parent and the inactive
 * copies for each id, and GetObject scans one pool for a copy whose active flag is off. Templates,
 * amounts, parents, copies and exhaustion reports all share the id as their index, so their lists
 * must keep the same length.
 */
#include "game/core/object_pool_manager.h"

#include <algorithm>
#include <string>

#include "platform/scene/scene_manager.h"
#include "platform/services/log.h"

namespace game {

using platform::Ref;
using platform::SceneObject;

void PoolEntry::Describe(platform::FieldTable<PoolEntry>& t) {
    t.Field("pool", &PoolEntry::pool)
        .Field("objectTemplate", &PoolEntry::objectTemplate)
        .Field("amount", &PoolEntry::amount, platform::AtLeast(0));
}

void ObjectPoolManager::Describe(platform::FieldTable<ObjectPoolManager>& t) {
    t.Field("pools", &ObjectPoolManager::pools)
        .Field("objectTemplate", &ObjectPoolManager::objectTemplate)
        .Field("amount", &ObjectPoolManager::amount, platform::AtLeast(0))
        .Check([](const ObjectPoolManager& m) -> std::optional<platform::FieldProblem> {
            for (size_t i = 0; i < m.pools.size(); ++i) {
                const PoolEntry& e = m.pools[i];
                const auto problem = [&](const std::string& what) {
                    return platform::FieldProblem{"pools", static_cast<int>(i), what};
                };
                // An entry that names no pool still holds -1; it has to be refused before the id
                // is used as an index into NAMES.
                if (PoolOf(e.pool) < 0) return problem("name the entry's pool (\"pool\": \"explosive\")");
                const std::string pool = std::string("the pool \"") + PoolId::NAMES[PoolOf(e.pool)] + "\"";
                if (!e.objectTemplate) return problem(pool + " needs its objectTemplate");
                // Looking only at earlier entries puts the problem on the second of two equal
                // names.
                for (size_t j = 0; j < i; ++j)
                    if (m.pools[j].pool == e.pool) return problem(pool + " is listed twice");
            }
            // This judges the values as written: once ArrangeNamedPools has run, all three lists
            // are filled and a named manager would no longer pass.
            if (!m.pools.empty() && !(m.objectTemplate.empty() && m.amount.empty()))
                return platform::FieldProblem{"pools", -1,
                                              "the pools by name, or objectTemplate and amount by id, not both"};
            // A manager with named pools also passes here, since both of its id lists are still
            // empty.
            if (m.amount.size() == m.objectTemplate.size()) return std::nullopt;
            return platform::FieldProblem{"amount", -1,
                                          "one copy count per template: " + std::to_string(m.amount.size()) +
                                              " counts for " + std::to_string(m.objectTemplate.size()) +
                                              " templates"};
        });
}
BLASTLINE_COMPONENT(ObjectPoolManager);

void ObjectPoolManager::OnBuilt() { ArrangeNamedPools(); }

void ObjectPoolManager::ArrangeNamedPools() {
    // A filled objectTemplate means the lists were given by id or are already arranged, so a
    // second call changes nothing.
    if (pools.empty() || !objectTemplate.empty()) return;
    objectTemplate.assign(PoolId::COUNT, nullptr);
    amount.assign(PoolId::COUNT, 0);
    for (const PoolEntry& e : pools) {
        // The entry's name picks the slot, not its place in the list: "popup" goes to id 2 even
        // when listed first. A pool left out keeps a null template and amount 0. The entry must
        // name a pool, as a -1 would turn into a huge index.
        objectTemplate[static_cast<size_t>(PoolOf(e.pool))] = e.objectTemplate;
        amount[static_cast<size_t>(PoolOf(e.pool))] = e.amount;
    }
}

void ObjectPoolManager::OnCreate() { instance_.Claim(*this); }

void ObjectPoolManager::OnStart() {
    if (_built) return;
    _built = true;
    if (amount.size() < objectTemplate.size()) {
        platform::Log::Warn("ObjectPoolManager: " + std::to_string(objectTemplate.size()) + " templates but only " +
                            std::to_string(amount.size()) + " amounts; the missing pools stay empty");
    }
    // Missing amounts become 0 and surplus ones are cut, so each id has exactly one amount.
    amount.resize(objectTemplate.size(), 0);
    _objectsPools.clear();
    _parents.assign(objectTemplate.size(), nullptr);
    // No scene count equals -1, so the first exhaustion of each pool is reported.
    _exhaustedInLoad.assign(objectTemplate.size(), -1);
    for (size_t i = 0; i < objectTemplate.size(); ++i) {
        const int id = static_cast<int>(i);
        const std::string name = objectTemplate[i] ? objectTemplate[i]->root.name : "Pool " + std::to_string(id);
        _parents[i] = GetWorld().CreateObject(name, &Object());
        // The pool must exist before MakeCopy appends to it. A null template gets an empty pool
        // too, so that later ids keep their index.
        _objectsPools.emplace_back();
        const int n = i < amount.size() ? amount[i] : 0;
        for (int j = 0; j < n && objectTemplate[i]; ++j) MakeCopy(id);
    }
}

SceneObject* ObjectPoolManager::MakeCopy(int id) {
    const auto i = static_cast<size_t>(id);
    SceneObject* copy = GetWorld().Instantiate(*objectTemplate[i]);
    if (!copy) return nullptr;  // logged by the world; the pool stays a copy short
    // GetObject takes an active copy for one in use, so a new copy must be switched off to count
    // as free.
    copy->SetActive(false);
    copy->SetParent(_parents[i].Get());
    _objectsPools[i].emplace_back(copy);
    return copy;
}

bool ObjectPoolManager::ValidId(int id) const {
    // The copy lists are empty until OnStart fills them, so before that no id is valid.
    return id >= 0 && static_cast<size_t>(id) < _objectsPools.size();
}

SceneObject* ObjectPoolManager::GetObject(int id) {
    if (!ValidId(id)) {
        platform::Log::Error("ObjectPoolManager: no pool with id " + std::to_string(id));
        return nullptr;
    }
    const auto& pool = _objectsPools[static_cast<size_t>(id)];
    // The pool can be shorter than its amount when a copy could not be made: amount 40 with 2
    // failures scans 38. A negative amount counts as 0.
    const size_t limit = std::min(pool.size(), static_cast<size_t>(std::max(amount[static_cast<size_t>(id)], 0)));
    for (size_t j = 0; j < limit; ++j) {
        SceneObject* copy = pool[j].Get();
        // A copy destroyed elsewhere reads as null and is passed over; its place is not refilled.
        if (copy && !copy->ActiveSelf()) return copy;
    }
    ReportExhausted(id);
    return nullptr;
}

void ObjectPoolManager::ReportExhausted(int id) {
    auto* scenes = GetWorld().Service<platform::SceneManager>();
    const int load = scenes ? scenes->ScenesLoaded() : 0;
    int& last = _exhaustedInLoad[static_cast<size_t>(id)];
    // One warning per pool and scene load keeps a taker that asks every frame from flooding the
    // log. Without a scene manager the count stays 0, so each pool warns once in all.
    if (last == load) return;
    last = load;
    const SceneObject* parent = _parents[static_cast<size_t>(id)].Get();
    platform::Log::Warn("ObjectPoolManager: pool " + std::to_string(id) + " (" + (parent ? parent->name : "?") +
                        ") is exhausted: all " + std::to_string(amount[static_cast<size_t>(id)]) +
                        " copies are in use");
}

void ObjectPoolManager::ResizePoolSize(int id) {
    if (!ValidId(id) || !objectTemplate[static_cast<size_t>(id)]) {
        platform::Log::Error("ObjectPoolManager: cannot grow pool " + std::to_string(id));
        return;
    }
    // The new copies are made like the first ones (inactive, under the pool's
    // parent): an active root copy would be in use at once and gone at the next
    // scene load.
    for (int k = 0; k < 5; ++k) MakeCopy(id);
    // GetObject looks no further than the amount, so it must grow by as many copies as the loop
    // makes: 40 becomes 45.
    amount[static_cast<size_t>(id)] += 5;
}

SceneObject* ObjectPoolManager::PoolParent(int id) const {
    return ValidId(id) ? _parents[static_cast<size_t>(id)].Get() : nullptr;
}

int ObjectPoolManager::PoolSize(int id) const {
    // Counts places, including those whose copy has since been destroyed; Copy gives null for such
    // a place.
    return ValidId(id) ? static_cast<int>(_objectsPools[static_cast<size_t>(id)].size()) : 0;
}

SceneObject* ObjectPoolManager::Copy(int id, int index) const {
    if (!ValidId(id) || index < 0 || index >= PoolSize(id)) return nullptr;
    return _objectsPools[static_cast<size_t>(id)][static_cast<size_t>(index)].Get();
}

}  // namespace game

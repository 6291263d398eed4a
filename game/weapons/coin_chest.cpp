#include "game/weapons/coin_chest.h"

#include "game/characters/player_controller.h"
#include "game/core/game_events.h"
#include "game/core/object_pool_manager.h"
#include "platform/physics/body.h"
#include "platform/scene/world.h"
#include "platform/services/random.h"

namespace game {

using platform::Body;
using platform::SceneObject;

namespace {

// The object and all its ancestors are switched on. At a scene's load the
// objects are created one after another, so "active in the hierarchy" is not yet
// settled for those further down the scene; the switches are.
bool SwitchedOn(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->Parent()) {
        if (!p->ActiveSelf()) return false;
    }
    return true;
}

void CollectChests(SceneObject& o, std::vector<platform::Ref<CoinChest>>& out) {
    if (!o.ActiveSelf() || o.IsDestroyed()) return;
    std::vector<CoinChest*> here;
    o.GetComponents<CoinChest>(here);
    for (CoinChest* c : here) out.emplace_back(c);
    for (SceneObject* child : o.Children()) CollectChests(*child, out);
}

// Bodies of the opened model's loose parts: the model's own and those of
// descendants switched on (the model itself is usually off until the chest opens).
void CollectBodies(SceneObject& o, std::vector<platform::Ref<Body>>& out) {
    std::vector<Body*> here;
    o.GetComponents<Body>(here);
    for (Body* b : here) out.emplace_back(b);
    for (SceneObject* child : o.Children()) {
        if (child->ActiveSelf()) CollectBodies(*child, out);
    }
}

}  // namespace

void CoinChest::Describe(platform::FieldTable<CoinChest>& t) {
    t.Field("mainModel", &CoinChest::mainModel)
        .Field("destroyedModel", &CoinChest::destroyedModel)
        .Field("active", &CoinChest::active);
}
BLASTLINE_COMPONENT(CoinChest);

void CoinChest::OnCreate() {
    rb.clear();
    if (SceneObject* d = destroyedModel.Get()) CollectBodies(*d, rb);
    coinChests.clear();
    for (SceneObject* root : GetWorld().Roots()) {
        if (SwitchedOn(*root)) CollectChests(*root, coinChests);
    }
}

void CoinChest::Damage(SceneObject& /*t*/) {
    // Copy first: opening a chest may change nothing here, but the list is a field others may read.
    const auto chests = coinChests;
    for (const auto& c : chests) {
        if (CoinChest* chest = c.Get()) chest->OpenChest();
    }
}

void CoinChest::OpenChest() {
    if (active) return;
    active = true;
    SceneObject* opened = destroyedModel.Get();
    if (SceneObject* m = mainModel.Get()) m->SetActive(false);
    if (opened) opened->SetActive(true);
    const platform::Vec3 partsAt = opened ? opened->Position() : Object().Position();

    auto* pool = ObjectPoolManager::Instance();
    if (SceneObject* burst = pool ? pool->GetObject(PoolId::COIN_BURST) : nullptr) {
        burst->SetPosition(Object().Position());
        burst->SetActive(true);
    }
    for (const auto& r : rb) {
        if (Body* body = r.Get()) body->AddExplosionForce(OPEN_POWER, partsAt, OPEN_RADIUS, OPEN_UPWARDS);
    }

    auto* rng = GetWorld().Service<platform::Random>();
    const int draw = rng ? rng->Range(0, static_cast<int>(Constant::ChestAmount.size())) : 0;
    const int amount = Constant::ChestAmount[static_cast<size_t>(draw)];
    Tell(CoinsEarned{GetWorld(), partsAt, amount, /*join=*/false});  // each chest shows its own reward
    // Only the first opening wins: the player refuses CompleteStop once it has stopped.
    if (auto* player = PlayerController::Instance()) player->CompleteStop();
}

}  // namespace game

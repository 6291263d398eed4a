#include "game/characters/enemy_container.h"

#include <algorithm>
#include <limits>

#include "game/characters/end_zone.h"
#include "game/characters/enemy_controller.h"
#include "game/characters/player_controller.h"
#include "game/core/game_events.h"
#include "game/core/level_actors.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"

namespace game {

using platform::SceneObject;

void EnemyContainer::Describe(platform::FieldTable<EnemyContainer>& t) {
    t.Field("enemyMaterial", &EnemyContainer::enemyMaterial).Method("Dance", &EnemyContainer::Dance);
}
BLASTLINE_COMPONENT(EnemyContainer);

// The level starts: every enemy under "-----Enemys-----" runs, in the order of the
// children (a level may have its crowd without a container).
BLASTLINE_HEARS(LevelStarted, Crowd, [](const LevelStarted& e) {
    SceneObject* crowd = e.world.FindObjectByName("-----Enemys-----");
    if (!crowd) return;
    // Copy first: starting an enemy may reorder or remove children.
    std::vector<platform::Ref<SceneObject>> enemies(crowd->Children().begin(), crowd->Children().end());
    for (const auto& ref : enemies) {
        SceneObject* enemy = ref.Get();
        if (auto* controller = enemy ? enemy->GetComponent<EnemyController>() : nullptr) controller->StartPlaying();
    }
});

void EnemyContainer::OnCreate() {
    instance_.Set(*this);
}

void EnemyContainer::OnStart() {
    PlayerController* player = PlayerController::Instance();
    playerTransform = player ? player->Object().Self() : platform::Ref<SceneObject>();
    enemyControllers.clear();
    for (SceneObject* child : Object().Children()) {
        auto* enemy = child->GetComponent<EnemyController>();
        if (!enemy) continue;
        enemyControllers.emplace_back(enemy);
        // Each enemy ends with its own copy of the crowd's material, so a flash touches it alone.
        if (platform::Renderer* r = enemy->renderer.Get()) {
            if (enemyMaterial) r->SetMaterial(enemyMaterial);
            // Read back after SetMaterial; a material fetched earlier would no longer be the one
            // on the renderer.
            enemy->myMaterial = r->Material();
        }
    }
}

void EnemyContainer::RemoveEnemy(EnemyController& enemy) {
    auto it = std::find_if(enemyControllers.begin(), enemyControllers.end(),
                           [&](const platform::Ref<EnemyController>& e) { return e.Get() == &enemy; });
    // An enemy that is not registered, or was already removed, changes nothing and cannot start
    // the finish again.
    if (it == enemyControllers.end()) return;
    enemyControllers.erase(it);
    const bool empty = enemyControllers.empty();
    // A level with a boss does not finish here. scaleTime makes the finish a one-time event.
    if (empty && !LevelActors::HasBoss() && !scaleTime) {
        scaleTime = true;
        if (PlayerController* player = PlayerController::Instance()) player->FreezeFire = true;
        StartRoutine(delayExplotion());
    }
    if (empty) {
        if (PlayerController* player = PlayerController::Instance()) player->fastMove = true;
    }
    // Some enemies may be in the truck already: with the rest gone, the truck is full.
    if (EndZone* zone = EndZone::Instance()) zone->EnemyRemoved();
}

platform::Routine EnemyContainer::delayExplotion() {
    co_await platform::WaitSeconds(FINISH_DELAY);
    Time().SetTimeScale(FINISH_TIME_SCALE);
    Time().SetFixedDeltaTime(FINISH_TIME_SCALE * Constant::FIXED_STEP);
    if (PlayerController* player = PlayerController::Instance()) player->CompleteStop();
}

void EnemyContainer::SetClosestEnemy() {
    // Starting at infinity lets the first live enemy win. Without a player the distance stays
    // infinite and the old index is kept.
    closestDistance = std::numeric_limits<float>::infinity();
    const SceneObject* player = playerTransform.Get();
    if (!player) return;
    for (size_t i = 0; i < enemyControllers.size(); ++i) {
        const EnemyController* enemy = enemyControllers[i].Get();
        if (!enemy) continue;
        tempDistance = glm::distance(player->Position(), enemy->Object().Position());
        // On a tie the earlier enemy stays: distances 9, 4 and 4 select index 1.
        if (tempDistance < closestDistance) {
            closestEnemyIndex = static_cast<int>(i);
            closestDistance = tempDistance;
        }
    }
}

SceneObject* EnemyContainer::GetClosestEnemy() const {
    // Also protects the size() - 1 below, which would wrap around on an empty list. With a stored
    // index of 4 and three enemies left, the clamp gives 2.
    if (enemyControllers.empty()) return nullptr;
    // The registry may have shrunk since the last search: never read past its end.
    const size_t index =
        std::min(static_cast<size_t>(std::max(closestEnemyIndex, 0)), enemyControllers.size() - 1);
    const EnemyController* enemy = enemyControllers[index].Get();
    return enemy ? &enemy->Object() : nullptr;
}

void EnemyContainer::Dance() {
    // Copy first: a dance changes nothing in the registry, but a dancer's hooks might.
    const std::vector<platform::Ref<EnemyController>> crowd = enemyControllers;
    for (const auto& e : crowd) {
        if (EnemyController* enemy = e.Get()) enemy->Dance();
    }
}

}  // namespace game

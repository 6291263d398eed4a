#pragma once
// The crowd fixtures: a small asset root of its own (tests/fixtures/game/crowd)
// with a pool manager, a player with three throw points, three enemies of a
// one-hit kind and a fade controller without an image (a fade changes the scene
// at once, so its timing is the delay's).

#include <gtest/gtest.h>

#include "game/characters/enemy_container.h"
#include "game/characters/enemy_controller.h"
#include "game/characters/player_controller.h"
#include "game/core/object_pool_manager.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "tests/game/core_run.h"

namespace game_test {

using game::PoolId;

inline std::filesystem::path CrowdRoot() {
    return FixtureRoot() / "crowd";
}

inline RunOptions CrowdScene(const std::string& scene) {
    return AtScene(scene, CrowdRoot());
}
inline RunOptions CrowdLevel(int level) {
    RunOptions o = AtLevel(level);
    o.assets = CrowdRoot();
    return o;
}

// The crowd's i-th child (enemies take their kind's name, so they are found by place).
inline platform::SceneObject* EnemyObject(GameRun& run, int i) {
    return run.Named("-----Enemys-----")->Child(i);
}
inline game::EnemyController* Enemy(GameRun& run, int i) {
    return EnemyObject(run, i)->GetComponent<game::EnemyController>();
}

// Copies of pool `id` that are out (active).
inline int ActiveInPool(int id) {
    game::ObjectPoolManager* pool = game::ObjectPoolManager::Instance();
    int n = 0;
    for (int i = 0; pool && i < pool->PoolSize(id); ++i) n += pool->Copy(id, i)->ActiveSelf() ? 1 : 0;
    return n;
}

inline platform::Input& InputOf(GameRun& run) {
    return *run.Engine().Get<platform::Input>();
}

}  // namespace game_test

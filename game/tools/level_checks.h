#pragma once
// The level checker: what --check-build and --check-scene verify beyond a strict
// load. Every scene that carries the game's actors is held to the level contract:
//
//  - an object named "waypoints", active, with at least one child (the path);
//  - exactly one player (tagged "Player") whose firePoint has a throw point;
//  - a LevelManager whose Level is the scene's place in the build (index + 1), so
//    every scene has its own number; an end zone (the truck) or a cannon; a boss wherever there is
//    a cannon, and no boss without one;
//  - the tags the game compares: enemies "Enemy" (on the enemy or one of its
//    volumes), dead zones "DeadZone", the truck's zone "EndZone", blocks "Block",
//    gates "UpgradeWall", the cannon "Cannon", and a solid ground tagged "Ground";
//  - every enemy a direct child of "-----Enemys-----" (which carries the
//    EnemyContainer), every child of it an enemy;
//  - pools that cover the most copies the level can have out at once: pool EXPLOSIVE
//    holds throw points x gate copies (each bomb through a good gate flies on and
//    makes one copy per offsetUpgrade entry), the bombs' burst effects as many,
//    confetti one per burst of the win (PlayerController::WIN_CONFETTI), floating
//    numbers and hit effects the enemies and coins one burst can reach, a cannon
//    ball where there is a cannon, and where there is water a splash for every bomb
//    of a throw (and the cannon ball) drowning at once.
//
// The pool sizes are those of the kept pool manager, whose template the
// Gamemanager of the build's first scene names; they hold for every scene. That
// template names every pool of PoolId, and each pool's template is what its takers
// use: bombs and cannon balls an ExplosiveItem with a Body, tagged "Grenade"; the
// floating number a PopupEffect; the splash a WaterSplash; the burst, confetti, coin
// and hit effects a ParticleBurst; the landing marker something drawn that is no
// bomb. So two pools whose templates are swapped fail the check. Every AudioManager's
// sound table has a clip for every sound of SOUND_NAMES.
// An enemy with a kind restates none of the kind's numbers (tuning_checks.h).
// Scenes with none of the game's actors (engine showcases, test scenes) get only
// the strict load.

#include <string>
#include <vector>

#include "game/core/pool_ids.h"
#include "platform/scene/scene_check.h"

namespace game {

// What the kept pool manager holds, read from the build's first scene.
struct PoolBudget {
    bool found = false;
    std::string source;                     // the first scene's file, for messages
    std::string problem;                    // why nothing was found
    std::string problemFile, problemWhere;  // where, when a file of the pool manager is broken
    std::vector<int> amount;                // copies per pool id
    int bombCopies = 0;                     // offsetUpgrade entries of the bomb
    int bombBurstPool = PoolId::EXPLOSION;  // particleIndex of the bomb
    float bombRange = 0;                    // explosiveRange of the bomb, units
    int ballCopies = 0;                     // offsetUpgrade entries of the cannon ball (copies are bombs)
    std::vector<std::string> build;         // the build's scenes in order (a level's number is its place + 1)
    std::vector<platform::SceneProblem> poolProblems;  // pools missing, or holding what their takers cannot use

    int Amount(int id) const {
        return id >= 0 && id < static_cast<int>(amount.size()) ? amount[static_cast<size_t>(id)] : 0;
    }
};

// Why a built copy of a template cannot serve pool `id`, or "" when it can.
std::string PoolKindProblem(int id, const platform::SceneObject& copy);

// Reads the budget from the first scene of the current asset root's build.
PoolBudget ReadPoolBudget();

// The level contract on one built (inactive) scene; appends what is wrong.
void CheckLevel(const std::string& file, const std::vector<platform::SceneObject*>& roots,
                const PoolBudget& budget, std::vector<platform::SceneProblem>& problems);

}  // namespace game

#pragma once
// The game's pools, declared once, by name: a pool's id is its place in POOL_NAMES.
// The pool manager's template (assets/templates/core/object_pooler.json) lists each
// pool by that name with its template and its copy count, so its order means
// nothing and no id is left without a pool; --check-build holds every pool's
// template to what its takers do with it (PoolKindProblem, game/tools/level_checks.h).
// Code names the pools (GetObject(PoolId::POPUP)); a template field that names a
// pool (an explosive's particleIndex, a trajectory's projectilePool) is a PoolName,
// written as the pool's name ("explosion") or its id.

#include <array>
#include <string_view>

#include "game/core/named_table.h"
#include "platform/scene/fields.h"

namespace game {

// The pools by name, in id order: a pool's id is its place here.
inline constexpr std::array<const char*, 9> POOL_NAMES{
    "explosive",       // the thrown bomb, also the copies a multiplier gate adds
    "explosion",       // burst effect of the bombs and balls (their particleIndex)
    "popup",           // floating number: coins, chests, dying enemies
    "water_splash",    // water swallowing a body
    "cannon_ball",     // the cannon's shot
    "landing_marker",  // end of the throw's arc
    "confetti",        // the player's win, six bursts
    "coin_burst",      // a collected coin or an opened chest
    "hit_effect",      // an enemy hit, the boss losing health
};

struct PoolId {
    static constexpr const auto& NAMES = POOL_NAMES;
    static constexpr int EXPLOSIVE = IdOfName(POOL_NAMES, "explosive");
    static constexpr int EXPLOSION = IdOfName(POOL_NAMES, "explosion");
    static constexpr int POPUP = IdOfName(POOL_NAMES, "popup");
    static constexpr int WATER_SPLASH = IdOfName(POOL_NAMES, "water_splash");
    static constexpr int CANNON_BALL = IdOfName(POOL_NAMES, "cannon_ball");
    static constexpr int LANDING_MARKER = IdOfName(POOL_NAMES, "landing_marker");
    static constexpr int CONFETTI = IdOfName(POOL_NAMES, "confetti");
    static constexpr int COIN_BURST = IdOfName(POOL_NAMES, "coin_burst");
    static constexpr int HIT_EFFECT = IdOfName(POOL_NAMES, "hit_effect");
    static constexpr int COUNT = static_cast<int>(NAMES.size());
};

// A pool id as a template gives it: read by name or by id, written by name.
enum class PoolName : int {};
constexpr int PoolOf(PoolName p) { return static_cast<int>(p); }
constexpr PoolName PoolNamed(int id) { return static_cast<PoolName>(id); }

}  // namespace game

namespace platform {
template <>
struct EnumNames<game::PoolName> {
    static constexpr const auto& names = game::PoolId::NAMES;
};
}  // namespace platform

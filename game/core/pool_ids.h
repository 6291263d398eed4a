#pragma once
// The pool ids: the index of a template in the pool manager's objectTemplate
// list (assets/templates/core/object_pooler.json), and so the number every taker
// hands to ObjectPoolManager::GetObject. The template must list at least COUNT
// templates; ids 4, 8 and 9 are taken by nobody. An explosive's particleIndex is
// a pool id set in its template and may name any pool.

namespace game {

struct PoolId {
    static constexpr int EXPLOSIVE = 0;       // the thrown bomb, also the copies a multiplier gate adds
    static constexpr int EXPLOSION = 1;       // burst effect of the bombs and balls (their particleIndex)
    static constexpr int POPUP = 2;           // floating number: coins, chests, dying enemies
    static constexpr int WATER_SPLASH = 3;    // water swallowing a body
    static constexpr int CANNON_BALL = 5;     // the cannon's shot
    static constexpr int LANDING_MARKER = 6;  // end of the throw's arc
    static constexpr int CONFETTI = 7;        // the player's win, six bursts
    static constexpr int COIN_BURST = 10;     // a collected coin or an opened chest
    static constexpr int HIT_EFFECT = 11;     // an enemy hit, the boss losing health
    static constexpr int COUNT = 12;          // ids 0 to 11
};

}  // namespace game

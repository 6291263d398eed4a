#pragma once
// The systems of a benchmark's engine: every one the game runs with, added the
// way the game's start-up adds them (the engine's in frame order, then the game's).

#include "game/game_systems.h"
#include "platform/app/engine.h"
#include "platform/app/engine_systems.h"

namespace bench {

inline platform::Engine& WithGameSystems(platform::Engine& engine, const game::GameOptions& options = {}) {
    platform::AddEngineSystems(engine);
    game::AddGameSystems(engine, options);
    return engine;
}

}  // namespace bench

#pragma once
// The game on an engine: its own systems, after the engine's. This file stands
// above every folder of game/: it names the systems of them all.

#include "game/tools/game_options.h"

namespace platform {
class Engine;
}

namespace game {

// Adds the game's systems after the engine's (platform::AddEngineSystems), in
// frame order: the game's report lines, the level outcomes, the autoplay bot,
// and publishes `options` as the world service GameOptions.
void AddGameSystems(platform::Engine& engine, const GameOptions& options = {});

}  // namespace game

#pragma once
// The game on an engine: its start-up switches and its own systems.

#include "game/tools/player_model.h"

namespace platform {
class Engine;
}

namespace game {

// The game's switches from its command line, beside the engine's EngineConfig.
// AddGameSystems publishes them as the world service GameOptions.
struct GameOptions {
    bool dev = false;       // development aids: Space sets off the test explosion
    bool autoplay = false;  // a bot plays through the pointer input, level after level
    Skill skill = Skill::Perfect;  // the bot's hand and eye: perfect, or a person's (PlayerModel)
};

// Adds the game's systems after the engine's (platform::AddEngineSystems), in
// frame order: the game's report lines, the level outcomes, the autoplay bot.
void AddGameSystems(platform::Engine& engine, const GameOptions& options = {});

}  // namespace game

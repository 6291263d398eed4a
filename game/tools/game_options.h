#pragma once
// GameOptions: the game's switches from its command line, beside the engine's
// EngineConfig. AddGameSystems (game/game_systems.h) publishes them as the world
// service GameOptions.

#include "game/tools/player_model.h"

namespace game {

struct GameOptions {
    bool dev = false;       // development aids: Space sets off the test explosion
    bool autoplay = false;  // a bot plays through the pointer input, level after level
    Skill skill = Skill::Perfect;  // the bot's hand and eye: perfect, or a person's (PlayerModel)
};

}  // namespace game

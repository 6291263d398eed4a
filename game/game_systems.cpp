#include "game/game_systems.h"

#include "game/core/game_report.h"
#include "game/core/level_outcomes.h"
#include "game/presentation/juice.h"
#include "game/tools/autoplay_bot.h"
#include "platform/app/engine.h"

namespace game {

namespace {

// Keeps the options for the engine's lifetime and publishes them.
class GameOptionsHolder final : public platform::System {
public:
    GameOptionsHolder(platform::Engine& engine, const GameOptions& options) : options_(options) {
        engine.GetWorld().SetService<GameOptions>(&options_);
    }

private:
    GameOptions options_;
};

}  // namespace

// The game's systems come after the engine's: each reads what the engine's have
// done in the same hook (the outcomes and the report read the services' state,
// the bot plans its next touch at the end of the frame, once the physics and
// the services have had their say).
void AddGameSystems(platform::Engine& engine, const GameOptions& options) {
    engine.AddSystem<GameOptionsHolder>(options);
    engine.AddSystem<GameReport>();                   // report: coins, haptics
    engine.AddSystem<Juice>();                        // EndFrame: the shake drains; report: juice
    engine.AddSystem<LevelOutcomes>();                // AfterSceneLoad: a level's clock; report: endings
    engine.AddSystem<AutoplayBot>(options.autoplay, options.skill);  // EndFrame: the next touch, when switched on
}

}  // namespace game

#include "game/core/game_report.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "game/core/game_events.h"
#include "game/core/save_controller.h"
#include "platform/app/engine.h"
#include "platform/services/save_store.h"

namespace game {

GameReport::GameReport(platform::Engine& engine) : engine_(engine) {
    engine.GetWorld().SetService<GameReport>(this);
    haptics_.reserve(HAPTIC_ROOM);
}

// The engine's world is gone before its systems are: nothing to unpublish.
GameReport::~GameReport() = default;

void GameReport::AddToReport(nlohmann::json& report) {
    nlohmann::json coins = nullptr;
    if (auto* store = engine_.GetWorld().Service<platform::SaveStore>()) {
        const std::string key = SaveController::Key(SaveController::CoinTag);
        try {
            if (store->HasKey(key)) coins = store->GetInt(key);
        } catch (const std::exception&) {
            coins = nullptr;  // an unreadable entry: no total to show
        }
    }
    report["coins"] = coins;
    if (report.contains("haptics")) report["hapticPatterns"] = report["haptics"];
    report["haptics"] = haptics_;
    report["bursts"] = bursts_;
    Tell(Reporting{engine_.GetWorld(), report});  // the shop's lines, the pause panel's
}

}  // namespace game

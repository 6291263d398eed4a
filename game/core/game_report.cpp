#include "game/core/game_report.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "game/core/save_controller.h"
#include "game/presentation/ui_controller.h"
#include "game/shop/shop.h"
#include "platform/app/engine.h"
#include "platform/services/save_store.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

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
    AddShopToReport(engine_.GetWorld(), report);
    AddPauseToReport(report);
}

void GameReport::AddPauseToReport(nlohmann::json& report) {
    // Whether the pause panel is up, and where its Resume button stands (the centre,
    // as fractions of the screen), for a run driven from outside (the browser test).
    const UiController* ui = UiController::Instance();
    const platform::SceneObject* panel = ui ? ui->pausePanel.Get() : nullptr;
    if (!panel) return;
    nlohmann::json pause = {{"shown", panel->ActiveInHierarchy()}};
    const platform::SceneObject* resume = ui->resumeButton.Get();
    const auto* rect = resume ? resume->GetComponent<platform::UiRect>() : nullptr;
    const auto* layout = engine_.GetWorld().Service<platform::Ui>();
    // (Laid out in the frame after it was shown.)
    if (panel->ActiveInHierarchy() && rect && rect->ScreenRect().width > 0 && layout && layout->ScreenSize().x > 0 &&
        layout->ScreenSize().y > 0) {
        const platform::Vec2 at = rect->ScreenRect().Center() / layout->ScreenSize();
        pause["resume"] = {at.x, at.y};
    }
    report["pausePanel"] = pause;
}

}  // namespace game

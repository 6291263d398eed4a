#pragma once
// Services: the engine system that opens the game's device services
// from the data directory and publishes them as world services:
//
//     GetWorld().Service<SaveStore>()           save.db
//     GetWorld().Service<Analytics>()           analytics.db (table analytics_events)
//     GetWorld().Service<Haptics>()             controller rumble, every request recorded
//     GetWorld().Service<AttributionService>()  analytics.db (table attribution_events)
//
// The data directory is the engine's (Engine::DataDir: EngineConfig::dataDir, or
// the platform's per-user folder when that is empty). Tests should always set
// dataDir: the per-user folder is the player's real save. --report json gains `analytics`
// ([status, name] pairs of this run, in order), `haptics` (pattern names, in
// order) and `attribution`.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/app/system.h"
#include "platform/services/analytics.h"
#include "platform/services/attribution.h"
#include "platform/services/haptics.h"
#include "platform/services/save_store.h"

namespace platform {

class Engine;

class Services : public System {
public:
    explicit Services(Engine& engine);
    ~Services() override;

    const std::filesystem::path& DataDir() const { return dataDir_; }
    SaveStore& Save() { return *save_; }
    Analytics& GetAnalytics() { return *analytics_; }
    Haptics& GetHaptics() { return *haptics_; }
    AttributionService& GetAttribution() { return *attribution_; }

    void EndFrame() override;
    void AddToReport(nlohmann::json& report) override;

    // A fresh id for one run of the application (UTC time and process id).
    static std::string NewSessionId();

private:
    std::filesystem::path dataDir_;
    std::unique_ptr<SaveStore> save_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<Haptics> haptics_;
    std::unique_ptr<AttributionService> attribution_;
};

}  // namespace platform

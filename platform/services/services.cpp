/*
 * Builds the save store, analytics, haptics and attribution, and publishes each to the world as a
 * raw pointer while this object keeps ownership. Analytics and attribution share one session id,
 * made once at construction. Each frame end advances haptics, and the report reads back what the
 * services hold.
 */
#include "platform/services/services.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <ctime>

#include "platform/app/engine.h"

namespace platform {

// Gives, for example, 20250102T030405Z-4242; two calls within one second of the same process
// return the same id.
std::string Services::NewSessionId() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(stamp) + "-" + std::to_string(static_cast<long>(getpid()));
}

Services::Services(Engine& engine) {
    const EngineConfig& cfg = engine.Config();
    dataDir_ = engine.DataDir();
    const std::string session = NewSessionId();
    // Saves are committed by the store's writer thread: no frame waits on the disk.
    save_ = std::make_unique<SaveStore>(dataDir_, SaveWriting::OffTheFrame);
    analytics_ = std::make_unique<Analytics>(std::make_unique<LocalAnalyticsBackend>(dataDir_), session,
                                             cfg.analyticsLog);
    World* world = &engine.GetWorld();
    // Haptics reads unscaled time through this callback, which must not run once the world is
    // destroyed, and that happens before this object goes.
    haptics_ = std::make_unique<Haptics>(!cfg.headless, [world] { return world->Time().UnscaledTimeSeconds(); });
    attribution_ = std::make_unique<AttributionService>(dataDir_, session);

    World& w = engine.GetWorld();
    w.SetService<Services>(this);
    w.SetService<SaveStore>(save_.get());
    w.SetService<Analytics>(analytics_.get());
    w.SetService<Haptics>(haptics_.get());
    w.SetService<AttributionService>(attribution_.get());
}

// The engine destroys the world before its systems, so nothing is unpublished here.
Services::~Services() = default;

void Services::EndFrame() { haptics_->Advance(); }

void Services::AddToReport(nlohmann::json& report) {
    auto& events = report["analytics"] = nlohmann::json::array();
    for (const auto& e : analytics_->Events()) events.push_back({ProgressionStatusName(e.status), e.name});
    auto& haptics = report["haptics"] = nlohmann::json::array();
    for (const auto& h : haptics_->Records()) haptics.push_back(HapticPatternName(h.pattern));
    // Each inner pair starts with a string, so the braces build a JSON object, not an array of
    // arrays.
    report["attribution"] = {{"started", attribution_->Started()},
                             {"firstStart", attribution_->FirstStart()},
                             {"sessions", attribution_->SessionCount()}};
}

}  // namespace platform

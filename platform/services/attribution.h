#pragma once
// Attribution: remembers where this install came from and how often it is
// played, on the device only. It records the install (the first start ever)
// and each session start in its own table of analytics.db:
//
//     attribution_events(ts REAL, kind TEXT, session TEXT)   kind: "install" | "session"
//
// No network and no keys: a store's attribution SDK would sit behind the same
// Start. The `Attribution` component starts the service when its scene object
// becomes active; starting twice in one run records nothing more.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/scene/component.h"

namespace platform {

class AttributionService {
public:
    AttributionService(const std::filesystem::path& directory, std::string session);
    ~AttributionService();
    AttributionService(const AttributionService&) = delete;
    AttributionService& operator=(const AttributionService&) = delete;

    // Records this session (and the install when none is stored yet). Once per run.
    // The records are committed off the frame (a thread of the service's own); the
    // two reads below and the destructor wait for them.
    void Start();
    bool Started() const { return started_; }
    // True when this run recorded the install.
    bool FirstStart() const;
    // Session starts stored so far, this one included once started (-1 if unreadable).
    int SessionCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string session_;
    bool started_ = false;
};

// Starts the world's AttributionService when this object becomes active.
class Attribution : public Component {
public:
    void OnEnable() override;
};

}  // namespace platform

#pragma once
// Analytics: the game's progression events (a status and a name, such as
// complete "Level_7"), handed to a backend. The local backend appends them to
//
//     analytics_events(ts REAL, session TEXT, status TEXT, name TEXT)
//
// in analytics.db of the data directory (ts: seconds since the Unix epoch;
// session: one id per run of the application). A network backend would
// implement AnalyticsBackend and take the local one's place through SetBackend.
// The events of this run are also kept in memory, in order, for --report json.
// Main thread only.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class ProgressionStatus { Start, Complete, Fail };

// "start", "complete", "fail": the words stored and reported.
const char* ProgressionStatusName(ProgressionStatus status);

struct ProgressionEvent {
    ProgressionStatus status;
    std::string name;
    double timestamp;  // seconds since the Unix epoch
};

class AnalyticsBackend {
public:
    virtual ~AnalyticsBackend() = default;
    // Called once, by Analytics::Initialize.
    virtual void Initialize(const std::string& session) = 0;
    // One event; a backend that cannot deliver it logs and drops it.
    virtual void Send(const std::string& session, const ProgressionEvent& event) = 0;
    // Waits at most `seconds` for the events sent so far to be delivered; true when they are.
    virtual bool Flush(double /*seconds*/) { return true; }
};

// Appends to analytics.db in a folder (made if missing), off the frame: a writer
// thread appends what was sent meanwhile in one transaction (in the browser,
// without threads, on the call). Failures are logged once; the game never waits
// on them. The rollback journal: emptied after each commit (an empty file is left
// beside it), so the events take no room the saves need.
class LocalAnalyticsBackend : public AnalyticsBackend {
public:
    static constexpr const char* FILE_NAME = "analytics.db";
    explicit LocalAnalyticsBackend(const std::filesystem::path& directory);
    ~LocalAnalyticsBackend() override;
    void Initialize(const std::string& session) override;
    void Send(const std::string& session, const ProgressionEvent& event) override;
    bool Flush(double seconds) override;
    const std::filesystem::path& Path() const { return path_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path path_;
};

class Analytics {
public:
    // `session` names this run in every stored event; `logEvents` prints each one.
    Analytics(std::unique_ptr<AnalyticsBackend> backend, std::string session, bool logEvents = false);

    // Starts the backend (once; later calls do nothing). Events sent before it
    // are held and delivered here.
    void Initialize();
    bool IsInitialized() const { return initialized_; }
    void Progression(ProgressionStatus status, std::string_view name);

    // This run's events, in order.
    const std::vector<ProgressionEvent>& Events() const { return events_; }
    const std::string& Session() const { return session_; }
    void SetBackend(std::unique_ptr<AnalyticsBackend> backend);
    // Waits at most `seconds` for the backend to deliver what it was given.
    bool Flush(double seconds) { return !backend_ || backend_->Flush(seconds); }

private:
    std::unique_ptr<AnalyticsBackend> backend_;
    std::string session_;
    bool logEvents_;
    bool initialized_ = false;
    std::vector<ProgressionEvent> events_;
    size_t delivered_ = 0;  // events_[0, delivered_) went to the backend
};

}  // namespace platform

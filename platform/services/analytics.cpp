#include "platform/services/analytics.h"

#include <chrono>

#include "platform/services/log.h"
#include "platform/services/sqlite_file.h"

namespace platform {

namespace {
double EpochSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

const char* ProgressionStatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start: return "start";
        case ProgressionStatus::Complete: return "complete";
        case ProgressionStatus::Fail: return "fail";
    }
    return "?";
}

// ------------------------------------------------------------------ local backend

struct LocalAnalyticsBackend::Impl {
    sqlite::Connection db;
    sqlite::Statement insert;
    bool warned = false;

    void Warn(const std::string& what) {
        if (warned) return;
        warned = true;
        Log::Warn("analytics: " + what + "; events of this run are not stored");
    }
};

LocalAnalyticsBackend::LocalAnalyticsBackend(const std::filesystem::path& directory)
    : impl_(std::make_unique<Impl>()) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    path_ = directory / FILE_NAME;
    std::string error;
    int rc = impl_->db.Open(path_, error, sqlite::Journal::Rollback);
    if (rc != SQLITE_OK && sqlite::IsUnreadableFile(rc) && std::filesystem::is_regular_file(path_, ec)) {
        const auto moved = sqlite::MoveAside(path_);
        if (!moved.empty()) {
            Log::Warn("analytics: " + path_.string() + " is unreadable; moved aside as " + moved.filename().string());
            rc = impl_->db.Open(path_, error, sqlite::Journal::Rollback);
        }
    }
    if (rc == SQLITE_OK)
        rc = impl_->db.Exec("CREATE TABLE IF NOT EXISTS analytics_events(ts REAL, session TEXT, status TEXT, name TEXT)",
                            error);
    if (rc == SQLITE_OK)
        rc = impl_->db.Prepare("INSERT INTO analytics_events(ts, session, status, name) VALUES (?1, ?2, ?3, ?4)",
                               impl_->insert, error);
    if (rc != SQLITE_OK) {
        impl_->insert.Reset();
        impl_->Warn("cannot open " + path_.string() + " (" + error + ")");
    }
}

LocalAnalyticsBackend::~LocalAnalyticsBackend() = default;

void LocalAnalyticsBackend::Initialize(const std::string& /*session*/) {}

void LocalAnalyticsBackend::Send(const std::string& session, const ProgressionEvent& event) {
    auto& st = impl_->insert;
    if (!st) return;
    sqlite3_bind_double(st.Get(), 1, event.timestamp);
    st.BindText(2, session);
    st.BindText(3, ProgressionStatusName(event.status));
    st.BindText(4, event.name);
    if (sqlite3_step(st.Get()) != SQLITE_DONE)
        impl_->Warn(std::string("could not append an event (") + sqlite3_errmsg(impl_->db.Get()) + ")");
    st.Rewind();
    sqlite::Persist();
}

// ------------------------------------------------------------------ front

Analytics::Analytics(std::unique_ptr<AnalyticsBackend> backend, std::string session, bool logEvents)
    : backend_(std::move(backend)), session_(std::move(session)), logEvents_(logEvents) {}

void Analytics::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    if (!backend_) return;
    backend_->Initialize(session_);
    for (; delivered_ < events_.size(); ++delivered_) backend_->Send(session_, events_[delivered_]);
}

void Analytics::Progression(ProgressionStatus status, std::string_view name) {
    events_.push_back(ProgressionEvent{status, std::string(name), EpochSeconds()});
    if (logEvents_) Log::Info(std::string("analytics: ") + ProgressionStatusName(status) + " " + std::string(name));
    if (initialized_ && backend_) {
        backend_->Send(session_, events_.back());
        delivered_ = events_.size();
    }
}

void Analytics::SetBackend(std::unique_ptr<AnalyticsBackend> backend) {
    backend_ = std::move(backend);
    if (initialized_ && backend_) backend_->Initialize(session_);
}

}  // namespace platform

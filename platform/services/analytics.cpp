/*
 * Keeps a run's progression events in memory and hands each to a backend, here one that inserts
 * them as rows of a SQLite file. Progression stamps and stores an event; it goes to the backend at
 * once when Initialize has run, otherwise Initialize sends it later. With threads, Send only
 * queues a copy and the writer thread commits whole batches; without them Send commits on the
 * call. The mutex guards queue, writing and stop, while the connection and its statement belong to
 * the writer once it runs.
 */
#include "platform/services/analytics.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/app/host.h"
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

    // Events on their way to the file, and the writer thread that appends them.
    struct Queued {
        std::string session;
        ProgressionEvent event;
    };
    std::mutex mutex;
    std::condition_variable wake;  // the writer: events, or stop
    std::condition_variable idle;  // Flush: the queue is written
    std::vector<Queued> queue;
    // True while a batch has left the queue but is not yet handled; without it Flush would take
    // the empty queue for finished work.
    bool writing = false;
    bool stop = false;
    std::thread writer;

    void Warn(const std::string& what) {
        if (warned) return;
        warned = true;
        Log::Warn("analytics: " + what + "; events of this run are not stored");
    }

    // One transaction for what came together: one pair of syncs, not one per event.
    void Append(const std::vector<Queued>& events) {
        std::string error;
        const bool began = db.Exec("BEGIN", error) == SQLITE_OK;
        bool ok = began;
        for (const Queued& q : events) {
            if (!ok) break;
            sqlite3_bind_double(insert.Get(), 1, q.event.timestamp);
            insert.BindText(2, q.session);
            insert.BindText(3, ProgressionStatusName(q.event.status));
            insert.BindText(4, q.event.name);
            ok = sqlite3_step(insert.Get()) == SQLITE_DONE;
            // Copied before the rewind and the rollback, since later calls on the connection can
            // replace the message.
            if (!ok) error = sqlite3_errmsg(db.Get());
            insert.Rewind();
        }
        if (ok) ok = db.Exec("COMMIT", error) == SQLITE_OK;
        if (!ok) {
            // A string of its own, so the rollback cannot overwrite the error that caused it. If
            // the third of five events fails, none of the five is stored.
            std::string rollbackError;
            if (began) db.Exec("ROLLBACK", rollbackError);
            Warn("could not append an event (" + error + ")");
            return;
        }
        host::PersistStoredFiles();  // after a commit
    }

    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || !queue.empty(); });
            // Stop alone does not end the loop: events still queued are appended first.
            if (queue.empty()) return;  // stopping, everything written
            std::vector<Queued> batch;
            // The swap empties the queue in one step, so Send can go on pushing while the file is
            // written without the lock.
            batch.swap(queue);
            writing = true;
            lock.unlock();
            Append(batch);
            lock.lock();
            writing = false;
            idle.notify_all();
        }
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
        // An empty insert marks the store as unusable: no writer is started and Send drops its
        // events.
        impl_->insert.Reset();
        impl_->Warn("cannot open " + path_.string() + " (" + error + ")");
    }
    // Last, since the thread uses what was set up above. It holds the Impl pointer, which stays
    // valid because the destructor joins before impl_ goes.
    if (HOST.threads && impl_->insert) impl_->writer = std::thread([d = impl_.get()] { d->Run(); });
}

LocalAnalyticsBackend::~LocalAnalyticsBackend() {
    if (!impl_->writer.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // Set under the mutex, so it cannot fall between the writer's check and its sleep, where
        // the wake-up would be lost.
        impl_->stop = true;
    }
    impl_->wake.notify_one();
    impl_->writer.join();  // after the last events are written
}

void LocalAnalyticsBackend::Initialize(const std::string& /*session*/) {}

void LocalAnalyticsBackend::Send(const std::string& session, const ProgressionEvent& event) {
    if (!impl_->insert) return;
    if (!impl_->writer.joinable()) {
        impl_->Append({{session, event}});
        return;
    }
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->queue.push_back({session, event});
    }
    impl_->wake.notify_one();
}

bool LocalAnalyticsBackend::Flush(double seconds) {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    // Without a writer the queue stays empty, so this returns true at once.
    return impl_->idle.wait_for(lock, std::chrono::duration<double>(seconds),
                                [&] { return impl_->queue.empty() && !impl_->writing; });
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
        // The reference holds only until the next push_back, so a backend that works later needs
        // its own copy, as the local queue takes.
        backend_->Send(session_, events_.back());
        delivered_ = events_.size();
    }
}

void Analytics::SetBackend(std::unique_ptr<AnalyticsBackend> backend) {
    // Destroys the old backend first; a local one writes out its queue before it goes. If already
    // initialized, the new one gets only events from here on.
    backend_ = std::move(backend);
    if (initialized_ && backend_) backend_->Initialize(session_);
}

}  // namespace platform

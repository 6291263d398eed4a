/*
 * Stores one row per session, plus one install row when the table has none, in the same database
 * file the local analytics backend uses. The constructor opens it and prepares both statements;
 * the component's OnEnable calls Start, which writes the rows on a thread or, without threads, on
 * the call. That thread shares the connection, the statements and firstStart with the readers, so
 * each of them joins it through Settle first.
 */
#include "platform/services/attribution.h"

#include <chrono>
#include <thread>

#include "platform/app/host.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"
#include "platform/services/analytics.h"
#include "platform/services/log.h"
#include "platform/services/sqlite_file.h"

namespace platform {

struct AttributionService::Impl {
    sqlite::Connection db;
    sqlite::Statement insert;
    sqlite::Statement countKind;
    // The start's records are committed here, off the frame: a commit waits on
    // the disk (a few syncs), and the level that starts the service should not.
    // While it runs the connection is its own; Settle() waits for it.
    std::thread recorder;
    bool firstStart = false;

    // Can be called repeatedly: a thread never started or already joined is not joinable.
    void Settle() {
        if (recorder.joinable()) recorder.join();
    }
};

AttributionService::AttributionService(const std::filesystem::path& directory, std::string session)
    : impl_(std::make_unique<Impl>()), session_(std::move(session)) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    const auto path = directory / LocalAnalyticsBackend::FILE_NAME;
    std::string error;
    int rc = impl_->db.Open(path, error, sqlite::Journal::Rollback);
    if (rc == SQLITE_OK)
        rc = impl_->db.Exec("CREATE TABLE IF NOT EXISTS attribution_events(ts REAL, kind TEXT, session TEXT)", error);
    if (rc == SQLITE_OK)
        rc = impl_->db.Prepare("INSERT INTO attribution_events(ts, kind, session) VALUES (?1, ?2, ?3)",
                               impl_->insert, error);
    if (rc == SQLITE_OK)
        rc = impl_->db.Prepare("SELECT count(*) FROM attribution_events WHERE kind = ?1", impl_->countKind, error);
    if (rc != SQLITE_OK) {
        // Both go together, so Start needs to test only insert, and Count answers -1.
        impl_->insert.Reset();
        impl_->countKind.Reset();
        Log::Warn("attribution: cannot open " + path.string() + " (" + error + "); starts are not recorded");
    }
}

AttributionService::~AttributionService() {
    // Also needed because destroying a std::thread that is still joinable ends the program.
    impl_->Settle();  // the start is recorded before the game closes
    impl_->insert.Reset();
    impl_->countKind.Reset();
}

namespace {
int Count(sqlite::Statement& st, const char* kind) {
    if (!st) return -1;
    st.BindText(1, kind);
    int n = -1;
    if (sqlite3_step(st.Get()) == SQLITE_ROW) n = sqlite3_column_int(st.Get(), 0);
    st.Rewind();
    return n;
}

bool Record(sqlite::Statement& st, sqlite3* db, const char* kind, const std::string& session, double at) {
    sqlite3_bind_double(st.Get(), 1, at);
    st.BindText(2, kind);
    st.BindText(3, session);
    // No transaction is open here, so the step itself commits the row.
    const bool ok = sqlite3_step(st.Get()) == SQLITE_DONE;
    if (!ok) Log::Warn(std::string("attribution: could not record the ") + kind + " (" + sqlite3_errmsg(db) + ")");
    st.Rewind();
    if (ok) host::PersistStoredFiles();  // after a commit
    return ok;
}
}  // namespace

bool AttributionService::FirstStart() const {
    impl_->Settle();
    return impl_->firstStart;
}

int AttributionService::SessionCount() const {
    impl_->Settle();
    return Count(impl_->countKind, "session");
}

void AttributionService::Start() {
    if (started_) return;
    started_ = true;
    if (!impl_->insert) return;
    using namespace std::chrono;
    // Taken once before the thread starts, so both rows carry the time of the call, not of the
    // write.
    const double at = duration<double>(system_clock::now().time_since_epoch()).count();
    const auto record = [d = impl_.get(), session = session_, at] {
        // Only an exact 0 counts as a new install; -1, an unreadable table, does not. A first run
        // stores install and session, so SessionCount gives 1; the next run finds 1 install, adds
        // a session and gives 2.
        if (Count(d->countKind, "install") == 0) d->firstStart = Record(d->insert, d->db.Get(), "install", session, at);
        Record(d->insert, d->db.Get(), "session", session, at);
    };
    if (HOST.threads) {
        impl_->recorder = std::thread(record);
    } else {
        record();  // no threads: the page copies the files to IndexedDB on its own time
    }
}

void Attribution::OnEnable() {
    if (auto* service = GetWorld().Service<AttributionService>()) service->Start();
}

BLASTLINE_COMPONENT(Attribution);

}  // namespace platform

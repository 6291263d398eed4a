#include "platform/services/sqlite_file.h"

#include <ctime>
#include <system_error>

namespace platform::sqlite {

namespace {
std::string Message(sqlite3* db, int code) {
    if (db) return sqlite3_errmsg(db);
    return sqlite3_errstr(code);
}
}  // namespace

int Connection::Open(const std::filesystem::path& file, std::string& error) {
    Close();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        error = Message(db_, rc);
        Close();
        return rc;
    }
    sqlite3_extended_result_codes(db_, 0);
    sqlite3_busy_timeout(db_, 250);  // another process holding the file: fail soon, keep the game moving
    // The first statement that touches the file: a file that is not a database
    // fails here with SQLITE_NOTADB.
    Statement mode;
    rc = Prepare("PRAGMA journal_mode=WAL", mode, error);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(mode.Get());
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(mode.Get(), 0);
        journalMode_ = text ? reinterpret_cast<const char*>(text) : "";
    } else if (rc != SQLITE_DONE) {
        error = Message(db_, rc);
        return rc;
    }
    mode.Reset();
    // Each commit is synced before it returns (see save_store.h for the reasons).
    return Exec("PRAGMA synchronous=FULL", error);
}

void Connection::Close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    journalMode_.clear();
}

int Connection::Exec(const char* sql, std::string& error) {
    char* msg = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) error = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return rc;
}

int Connection::Prepare(const char* sql, Statement& out, std::string& error) {
    out.Reset();
    const int rc = sqlite3_prepare_v2(db_, sql, -1, out.Out(), nullptr);
    if (rc != SQLITE_OK) {
        error = Message(db_, rc);
        out.Reset();
    }
    return rc;
}

int Connection::QuickCheck(std::string& error) {
    Statement check;
    int rc = Prepare("PRAGMA quick_check", check, error);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(check.Get());
    if (rc != SQLITE_ROW) {
        error = Message(db_, rc);
        return rc;
    }
    const unsigned char* text = sqlite3_column_text(check.Get(), 0);
    const std::string verdict = text ? reinterpret_cast<const char*>(text) : "";
    if (verdict != "ok") {
        error = "integrity check: " + verdict;
        return SQLITE_CORRUPT;
    }
    return SQLITE_OK;
}

bool IsUnreadableFile(int code) {
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_ERROR:  // a schema that is not ours (a table without our columns)
        case SQLITE_MISMATCH:
            return true;
        default:
            return false;
    }
}

std::filesystem::path MoveAside(const std::filesystem::path& file) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::filesystem::path target = file;
    target += std::string(".corrupt-") + stamp;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(target, ec); ++n) {
        target = file;
        target += std::string(".corrupt-") + stamp + "-" + std::to_string(n);
    }
    std::filesystem::rename(file, target, ec);
    if (ec) return {};
    // The log belongs to the old file: keep it beside it, so nothing is lost and
    // the fresh store does not replay it. The -shm index is rebuilt from the log.
    auto wal = file;
    wal += "-wal";
    if (std::filesystem::exists(wal, ec)) {
        auto walTarget = target;
        walTarget += "-wal";
        std::filesystem::rename(wal, walTarget, ec);
    }
    auto shm = file;
    shm += "-shm";
    std::filesystem::remove(shm, ec);
    return target;
}

}  // namespace platform::sqlite

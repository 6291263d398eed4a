#include "platform/services/sqlite_file.h"

#include <ctime>
#include <system_error>

namespace platform::sqlite {

namespace {
std::string Message(sqlite3* db, int code) {
    if (db) return sqlite3_errmsg(db);
    return sqlite3_errstr(code);
}

// A path as the path part of a file: URI ("%", "?" and "#" escaped).
std::string Escaped(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            static const char* hex = "0123456789ABCDEF";
            out += '%';
            out += hex[(static_cast<unsigned char>(c) >> 4) & 0xf];
            out += hex[static_cast<unsigned char>(c) & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}
}  // namespace

int Connection::Open(const std::filesystem::path& file, std::string& error, Journal journal) {
    Close();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        error = Message(db_, rc);
        Close();
        return rc;
    }
    journal_ = journal;
    if (journal == Journal::PrivateLog) SetFoldOnClose(false);
    return Configure(error);
}

int Connection::OpenReadOnly(const std::filesystem::path& file, std::string& error) {
    Close();
    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db_, 0);
        sqlite3_busy_timeout(db_, 250);
        rc = Check("PRAGMA quick_check", error);
        if (rc == SQLITE_OK) return rc;
    } else {
        error = Message(db_, rc);
    }
    if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB) {
        Close();
        return rc;
    }
    // A write-ahead-log file whose -shm cannot be opened or made here: read the
    // file as it stands (SQLite's "immutable" mode takes no locks and needs no -shm).
    Close();
    const std::string uri = "file:" + Escaped(file.string()) + "?immutable=1";
    fileAlone_ = true;
    rc = sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        error = Message(db_, rc);
        Close();
        return rc;
    }
    sqlite3_extended_result_codes(db_, 0);
    return SQLITE_OK;
}

int Connection::Configure(std::string& error) {
    int rc = SQLITE_OK;
    sqlite3_extended_result_codes(db_, 0);
    const bool privateLog = journal_ == Journal::PrivateLog;
    // Another process holding a shared file: fail soon, keep the game moving. A
    // private log is taken at once or not at all (its owner tries again later).
    sqlite3_busy_timeout(db_, privateLog ? 0 : 250);
    // Locked for the connection's life, so the log's index needs no -shm file:
    // 32 KB less on a full disk, and no second writer.
    if (privateLog && (rc = Exec("PRAGMA locking_mode=EXCLUSIVE", error)) != SQLITE_OK) return rc;
    // The first statement that touches the file: a file that is not a database
    // fails here with SQLITE_NOTADB.
    // A rollback journal is emptied at each commit, not deleted: no file made and
    // removed (and the folder synced) at every commit. A journal left by a commit
    // cut short is rolled back on the first read, as before.
    Statement mode;
    rc = Prepare(privateLog ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=TRUNCATE", mode, error);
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
    fileAlone_ = false;
}

int Connection::FoldLog() {
    if (!db_ || journalMode_ != "wal") return SQLITE_OK;
    return sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void Connection::SetFoldOnClose(bool fold) {
    if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, fold ? 0 : 1, nullptr);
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

int Connection::QuickCheck(std::string& error) { return Check("PRAGMA quick_check", error); }

int Connection::IntegrityCheck(std::string& error) { return Check("PRAGMA integrity_check", error); }

int Connection::Check(const char* pragma, std::string& error) {
    Statement check;
    int rc = Prepare(pragma, check, error);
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

namespace {
// `file` + suffix + "-<UTC timestamp>", with "-2", "-3"... where that name is taken.
std::filesystem::path StampedName(const std::filesystem::path& file, const char* suffix) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::filesystem::path target = file;
    target += std::string(suffix) + "-" + stamp;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(target, ec); ++n) {
        target = file;
        target += std::string(suffix) + "-" + stamp + "-" + std::to_string(n);
    }
    return target;
}
}  // namespace

std::filesystem::path SetLogAside(const std::filesystem::path& file) {
    auto wal = file;
    wal += "-wal";
    const auto target = StampedName(wal, ".foreign");
    std::error_code ec;
    std::filesystem::rename(wal, target, ec);
    if (ec) return {};
    auto shm = file;
    shm += "-shm";
    std::filesystem::remove(shm, ec);
    return target;
}

std::filesystem::path MoveAside(const std::filesystem::path& file) {
    const std::filesystem::path target = StampedName(file, ".corrupt");
    std::error_code ec;
    std::filesystem::rename(file, target, ec);
    if (ec) return {};
    // The log belongs to the old file: keep it beside it, so nothing is lost and
    // the fresh store does not replay it. The -shm index is rebuilt from the log.
    auto wal = file;
    wal += "-wal";
    if (std::filesystem::exists(wal, ec) && std::filesystem::file_size(wal, ec) == 0) {
        std::filesystem::remove(wal, ec);  // an empty log holds nothing
    } else if (std::filesystem::exists(wal, ec)) {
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

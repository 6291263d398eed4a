#pragma once
// SQLite plumbing shared by the save store and the local analytics: an owned
// connection, owned prepared statements, opening a file with the durable
// settings, and moving an unreadable file aside. Private to platform/services
// (it includes sqlite3.h; game code never sees it).

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::sqlite {

// How a file keeps its journal.
enum class Journal {
    // A write-ahead log that only this connection uses: the file is locked for the
    // connection's whole life (another program can neither read nor write it
    // meanwhile), the log's index lives in memory (no -shm file), one sync per
    // commit. The log is not folded back on close unless SetFoldOnClose(true):
    // the owner first checks that the log beside the file is the file's own.
    PrivateLog,
    // The rollback journal: several connections may share the file; the journal
    // beside it is kept between commits, emptied (no bytes left in it).
    Rollback,
};

// One prepared statement, finalised with its owner.
class Statement {
public:
    Statement() = default;
    ~Statement() { Reset(); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& o) noexcept : stmt_(o.stmt_) { o.stmt_ = nullptr; }
    Statement& operator=(Statement&& o) noexcept {
        if (this != &o) {
            Reset();
            stmt_ = o.stmt_;
            o.stmt_ = nullptr;
        }
        return *this;
    }
    void Reset() {
        if (stmt_) sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    sqlite3_stmt* Get() const { return stmt_; }
    sqlite3_stmt** Out() { return &stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }

    // Binds text by length (embedded zero bytes survive), copied by SQLite.
    void BindText(int index, std::string_view text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    // Clears bindings and the last result so the statement can run again.
    void Rewind() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// An open connection, closed with its owner (statements must go first).
class Connection {
public:
    Connection() = default;
    ~Connection() { Close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens or creates the file with the given journal and synchronous=FULL (every
    // commit synced before it returns). A private log fails at once when another
    // program holds the file; a shared file waits briefly for it. Returns
    // SQLITE_OK or the first failing result code; `error` gets the message.
    int Open(const std::filesystem::path& file, std::string& error, Journal journal);
    // Opens an existing file for reading only (a read-only folder or file): no
    // journal change, nothing written. When the file's write-ahead log cannot be
    // shared (no -shm beside it and no right to make one) the file is read as it
    // stands on disk.
    int OpenReadOnly(const std::filesystem::path& file, std::string& error);
    // True when OpenReadOnly reads the file as it stands, without its log.
    bool ReadsFileAlone() const { return fileAlone_; }
    void Close();
    sqlite3* Get() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }

    // Runs fixed SQL (no outside values). Returns the result code.
    int Exec(const char* sql, std::string& error);
    int Prepare(const char* sql, Statement& out, std::string& error);
    // PRAGMA quick_check: SQLITE_OK when the file reads as a sound database.
    int QuickCheck(std::string& error);
    // PRAGMA integrity_check: as QuickCheck, and every index agrees with its table
    // (a key missing from its index reads one value and writes another).
    int IntegrityCheck(std::string& error);
    std::string JournalMode() const { return journalMode_; }
    // Folds a write-ahead log back into the file and truncates it to nothing (a
    // no-op for the rollback journal). Returns the result code.
    int FoldLog();
    // Whether closing folds the log back and deletes it (SQLite's default).
    void SetFoldOnClose(bool fold);

private:
    int Check(const char* pragma, std::string& error);
    int Configure(std::string& error);
    sqlite3* db_ = nullptr;
    Journal journal_ = Journal::Rollback;
    bool fileAlone_ = false;
    std::string journalMode_;
};

// True for result codes that mean "this file is not a readable database" (as
// opposed to a folder we may not write, a busy lock or a full disk, after which
// the file itself is fine and must be left alone).
bool IsUnreadableFile(int code);

// Moves `file` (and its -wal log) aside as `file`.corrupt-<UTC timestamp> and
// drops its -shm index. Returns the new path ("" when the move failed).
std::filesystem::path MoveAside(const std::filesystem::path& file);

// Moves only the -wal log of `file` aside as `file`-wal.foreign-<UTC timestamp>
// (a log that is not the file's own) and drops the -shm index. Returns the new
// path ("" when the move failed).
std::filesystem::path SetLogAside(const std::filesystem::path& file);

}  // namespace platform::sqlite

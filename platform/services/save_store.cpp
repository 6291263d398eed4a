#include "platform/services/save_store.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <thread>
#include <variant>
#include <vector>

#include "platform/app/host.h"
#include "platform/services/log.h"
#include "platform/services/sqlite_file.h"

namespace platform {

// A value as it is stored: the type name and the column's content.
struct SaveStore::Value {
    std::string type;
    // The monostate stands for a NULL column; the typed getters refuse it as unreadable.
    std::variant<std::monostate, int64_t, double, std::string> data;
};

namespace {
using Clock = std::chrono::steady_clock;
// How long a store that would not write waits before it is tried again.
constexpr auto RETRY_AFTER = std::chrono::milliseconds(500);

std::filesystem::path WithSuffix(const std::filesystem::path& p, const char* suffix) {
    auto out = p;
    out += suffix;
    return out;
}

// What the file says of itself before its log is read: the store's own number
// (the header's user_version, written with every commit) and whether it holds
// more than its first page, i.e. anything that could be lost.
struct FileHead {
    int32_t storeId = 0;
    bool holdsData = false;
};
std::optional<FileHead> ReadHead(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[100];
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
    if (std::memcmp(h, "SQLite format 3", 16) != 0) return std::nullopt;  // the 16 bytes include the NUL
    uint32_t pageSize = (uint32_t{h[16]} << 8) | h[17];
    if (pageSize == 1) pageSize = 65536;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    FileHead head;
    const uint32_t id = (uint32_t{h[60]} << 24) | (uint32_t{h[61]} << 16) | (uint32_t{h[62]} << 8) | h[63];
    head.storeId = static_cast<int32_t>(id);
    head.holdsData = !ec && pageSize >= 512 && size >= 2ull * pageSize;
    return head;
}

// A log with at least one frame after its 32-byte header.
bool HasLogFrames(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(WithSuffix(file, "-wal"), ec);
    return !ec && size > 32;
}

// A folder or file that may never be written (rights, a read-only medium), as
// opposed to one that cannot be written now (a full disk, a lock).
bool MayNeverWrite(const std::filesystem::path& file) {
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (::access(dir.c_str(), W_OK) != 0) return true;
    return ::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), W_OK) != 0;
}

int32_t NewStoreId() {
    std::random_device seed;
    return std::uniform_int_distribution<int32_t>(1, std::numeric_limits<int32_t>::max())(seed);
}

}  // namespace

struct SaveStore::Impl {
    // A change on its way to the disk: a value, or nothing for a deleted key.
    using Change = std::optional<Value>;
    using Batch = std::map<std::string, Change, std::less<>>;
    // A key's room on the way to the disk, made the first time the key is
    // written and kept for the run: a level writes the same few keys again and
    // again (the coin total on every pickup), and such a write allocates nothing.
    struct Slot {
        Change waiting;           // the latest change the writer has not taken yet
        bool isWaiting = false;
        Change writing;           // the writer's: the change it commits now
    };
    // A slot of the batch being committed, with its key.
    struct Taken {
        const std::string* key;
        Slot* slot;
    };
    enum class Disk {
        Writing,     // open for writing
        Retrying,    // the stored progress was read (or there was none); opened for writing when it can be
        ReadOnly,    // may never be written: this run's values stay in memory
        MemoryOnly,  // a file that could not be read: never written over, this run lives in memory
    };

    std::filesystem::path file;

    // --- The main thread's: every value of the store as this run sees it.
    std::map<std::string, Value, std::less<>> entries;
    bool inTransaction = false;
    Batch transaction;

    // --- The writer's: the writer thread while it runs, otherwise the caller's.
    sqlite::Connection db;
    sqlite::Statement upsert;
    sqlite::Statement remove;
    std::string setStoreId;  // "PRAGMA user_version = <the store's number>", run in every commit
    Clock::time_point reopenAt{};

    // --- Shared, under `mutex`.
    std::atomic<Disk> disk{Disk::MemoryOnly};
    mutable std::mutex mutex;
    std::condition_variable wake;     // the writer: changes to write, a flush, or stop
    std::condition_variable written;  // Flush: a batch was tried
    // Every key written this run, in key order; slots are never removed, so the
    // writer may read a taken slot's `writing` while the main thread adds keys.
    std::map<std::string, Slot, std::less<>> slots;
    size_t waitingCount = 0;  // slots with a change waiting
    size_t inFlight = 0;      // slots the writer commits now
    uint64_t queued = 0;     // batches handed over so far
    uint64_t committed = 0;  // every batch up to this one is on disk
    bool failing = false;    // the last attempt failed (quiets the log, paces the writer)
    bool hurry = false;      // a flush waits: try now
    bool stop = false;
    std::filesystem::path logAside;  // where a log that was not the file's own went
    std::thread writer;
    std::vector<Taken> batch;  // the writer's: what it commits now, in key order

    bool Writable() const {
        const Disk d = disk.load();
        return d == Disk::Writing || d == Disk::Retrying;
    }

    void CloseDb() {
        upsert.Reset();
        remove.Reset();
        db.Close();
    }

    // Opens the file for writing; a log beside it that is not its own is set
    // aside (one line) and the file opened as it stands.
    int OpenForWriting(std::string& error) {
        const auto head = ReadHead(file);
        // SQLite deletes a log that has no file with it when it makes a fresh one: keep it beside instead.
        std::error_code ec;
        const bool noFile = !std::filesystem::exists(file, ec) || std::filesystem::file_size(file, ec) == 0;
        if (noFile && HasLogFrames(file)) {
            const auto aside = sqlite::SetLogAside(file);
            if (!aside.empty()) {
                SetLogAsidePath(aside);
                Log::Warn("save: a log without its store lay beside " + file.string() + "; set it aside as " +
                          aside.filename().string() + ", starting a fresh store");
            }
        }
        int rc = TryOpen(head, error);
        if (rc != SQLITE_OK && sqlite::IsUnreadableFile(rc) && head && head->holdsData && HasLogFrames(file)) {
            CloseDb();
            const auto aside = sqlite::SetLogAside(file);
            if (!aside.empty()) {
                std::string aloneError;
                if (TryOpen(head, aloneError) == SQLITE_OK) {
                    SetLogAsidePath(aside);
                    Log::Warn("save: the log beside " + file.string() + " is not its own (" + error +
                              "); set it aside as " + aside.filename().string() + " and kept the store as it stands");
                    return SQLITE_OK;
                }
                CloseDb();
                std::error_code ec;
                // The file is no store either: the log goes back, to go aside with it.
                std::filesystem::rename(aside, WithSuffix(file, "-wal"), ec);
            }
        }
        return rc;
    }

    void SetLogAsidePath(const std::filesystem::path& aside) {
        std::lock_guard<std::mutex> lock(mutex);  // read by the main thread
        logAside = aside;
    }

    int TryOpen(const std::optional<FileHead>& head, std::string& error) {
        CloseDb();
        int rc = db.Open(file, error, sqlite::Journal::PrivateLog);
        // Every commit writes the store's number into the file's first page, so a
        // log of this store carries it: a log that reads as another number (or a
        // fresh store's 0) belongs to another file and would replace this one.
        if (rc == SQLITE_OK && head && head->holdsData && HasLogFrames(file)) {
            int32_t logId = 0;
            rc = UserVersion(logId, error);
            if (rc == SQLITE_OK && logId != head->storeId) {
                error = "its log belongs to another store";
                rc = SQLITE_NOTADB;
            }
        }
        // The whole check, indexes included (the store is a few rows): an index that
        // lost a key would serve reads from one row and writes to another. An index
        // is rebuilt from its table; a table that does not read goes aside.
        if (rc == SQLITE_OK) rc = db.IntegrityCheck(error);
        if (rc == SQLITE_CORRUPT) {
            std::string reindexError;
            if (db.Exec("REINDEX", reindexError) == SQLITE_OK && db.IntegrityCheck(reindexError) == SQLITE_OK) {
                Log::Warn("save: " + file.string() + " had a damaged index (" + error + "); rebuilt it");
                rc = SQLITE_OK;
            }
        }
        if (rc == SQLITE_OK)
            rc = db.Exec("CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)",
                         error);
        // A table of another shape fails here, before anything is written.
        if (rc == SQLITE_OK)
            rc = db.Prepare("INSERT OR REPLACE INTO entries(key, type, value) VALUES (?1, ?2, ?3)", upsert, error);
        if (rc == SQLITE_OK) rc = db.Prepare("DELETE FROM entries WHERE key = ?1", remove, error);
        int32_t id = 0;
        if (rc == SQLITE_OK) rc = UserVersion(id, error);
        if (rc == SQLITE_OK) {
            if (id == 0) id = NewStoreId();  // a new store, or one from before stores had numbers
            setStoreId = "PRAGMA user_version = " + std::to_string(id);
            rc = db.Exec(setStoreId.c_str(), error);
        }
        if (rc != SQLITE_OK) {
            CloseDb();
            return rc;
        }
        // The log is this file's own: fold it in now, and on close from here on.
        db.FoldLog();
        db.SetFoldOnClose(true);
        // An index file left by a run before this one; a private log keeps its index in memory.
        std::error_code ec;
        std::filesystem::remove(WithSuffix(file, "-shm"), ec);
        return SQLITE_OK;
    }

    int UserVersion(int32_t& out, std::string& error) {
        sqlite::Statement st;
        int rc = db.Prepare("PRAGMA user_version", st, error);
        if (rc != SQLITE_OK) return rc;
        rc = sqlite3_step(st.Get());
        if (rc != SQLITE_ROW) {
            error = sqlite3_errmsg(db.Get());
            return rc;
        }
        out = sqlite3_column_int(st.Get(), 0);
        return SQLITE_OK;
    }

    // One row's value column.
    static Value ColumnValue(sqlite3_stmt* st, int typeColumn) {
        Value v;
        const auto* type = sqlite3_column_text(st, typeColumn);
        v.type = type ? reinterpret_cast<const char*>(type) : "";
        const int col = typeColumn + 1;
        switch (sqlite3_column_type(st, col)) {
            case SQLITE_INTEGER: v.data = static_cast<int64_t>(sqlite3_column_int64(st, col)); break;
            case SQLITE_FLOAT: v.data = sqlite3_column_double(st, col); break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, col));
                const int n = sqlite3_column_bytes(st, col);
                v.data = std::string(bytes ? bytes : "", static_cast<size_t>(n));
                break;
            }
            default: break;
        }
        return v;
    }

    // Every row into `entries` (main thread, before the writer starts).
    int ReadAll(sqlite::Connection& from, std::string& error) {
        sqlite::Statement all;
        int rc = from.Prepare("SELECT key, type, value FROM entries", all, error);
        if (rc != SQLITE_OK) return rc;
        std::map<std::string, Value, std::less<>> read;
        while ((rc = sqlite3_step(all.Get())) == SQLITE_ROW) {
            const auto* key = static_cast<const char*>(sqlite3_column_blob(all.Get(), 0));
            const int n = sqlite3_column_bytes(all.Get(), 0);
            read[std::string(key ? key : "", static_cast<size_t>(n))] = ColumnValue(all.Get(), 1);
        }
        if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(from.Get());
            return rc;
        }
        entries = std::move(read);
        return SQLITE_OK;
    }

    int Store(const std::string& key, const Value& v, std::string& error) {
        upsert.BindText(1, key);
        upsert.BindText(2, v.type);
        if (auto* i = std::get_if<int64_t>(&v.data)) sqlite3_bind_int64(upsert.Get(), 3, *i);
        else if (auto* d = std::get_if<double>(&v.data)) sqlite3_bind_double(upsert.Get(), 3, *d);
        else if (auto* s = std::get_if<std::string>(&v.data)) upsert.BindText(3, *s);
        else sqlite3_bind_null(upsert.Get(), 3);
        return Step(upsert, error);
    }

    int Step(sqlite::Statement& st, std::string& error) {
        const int rc = sqlite3_step(st.Get());
        if (rc != SQLITE_DONE) error = sqlite3_errmsg(db.Get());
        st.Rewind();
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // One transaction for the whole batch, so writes made together land together.
    int Commit(std::string& error) {
        int rc = db.Exec("BEGIN IMMEDIATE", error);
        for (auto it = batch.begin(); rc == SQLITE_OK && it != batch.end(); ++it) {
            if (const Change& change = it->slot->writing) {
                rc = Store(*it->key, *change, error);
            } else {
                remove.BindText(1, *it->key);
                rc = Step(remove, error);
            }
        }
        if (rc == SQLITE_OK) rc = db.Exec(setStoreId.c_str(), error);
        if (rc == SQLITE_OK) rc = db.Exec("COMMIT", error);
        if (rc != SQLITE_OK) {
            std::string rollbackError;
            db.Exec("ROLLBACK", rollbackError);
        }
        return rc;
    }

    // Takes what is pending to the disk: true when it all committed. `now` tries a
    // store that waits to be opened again without waiting for its turn.
    bool WriteBatch(bool now) {
        uint64_t upto = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (waitingCount == 0) return true;
            batch.clear();
            for (auto& [key, slot] : slots) {
                if (!slot.isWaiting) continue;
                slot.writing = std::move(slot.waiting);
                slot.isWaiting = false;
                batch.push_back(Taken{&key, &slot});
            }
            waitingCount = 0;
            inFlight = batch.size();
            upto = queued;
        }
        std::string error;  // filled only by a failure: a steady commit allocates nothing
        int rc = SQLITE_CANTOPEN;
        bool reopened = false;
        if (disk == Disk::Retrying && (now || Clock::now() >= reopenAt)) {
            rc = OpenForWriting(error);
            reopenAt = Clock::now() + RETRY_AFTER;
            if (rc == SQLITE_OK) {
                disk = Disk::Writing;
                reopened = true;
            }
        }
        if (disk == Disk::Writing) rc = Commit(error);
        const bool ok = rc == SQLITE_OK;
        if (!ok && error.empty()) error = "the store is not open";
        bool wasFailing = false;
        const size_t count = batch.size();
        {
            std::lock_guard<std::mutex> lock(mutex);
            inFlight = 0;
            wasFailing = failing;
            if (ok) {
                committed = upto;
            } else {
                for (const Taken& t : batch) {
                    if (t.slot->isWaiting) continue;  // newer changes win
                    t.slot->waiting = std::move(t.slot->writing);
                    t.slot->isWaiting = true;
                    ++waitingCount;
                }
            }
            failing = !ok;
        }
        written.notify_all();
        if (ok) {
            db.FoldLog();
            host::PersistStoredFiles();  // after a commit
            if (wasFailing || reopened) Log::Info("save: writing to " + file.string() + " works again");
        } else if (!wasFailing && disk == Disk::Writing) {
            Log::Error("save: could not write " + std::to_string(count) + " entr" + (count == 1 ? "y" : "ies") +
                       " to " + file.string() + " (" + error +
                       "); the values are kept in memory and written as soon as the disk takes them");
        }
        return ok;
    }

    // One change of the main thread: into the open transaction, or to the writer.
    void Hand(std::string_view key, Change&& change) {
        if (inTransaction) {
            const auto it = transaction.find(key);
            if (it != transaction.end()) it->second = std::move(change);
            else transaction.emplace(std::string(key), std::move(change));
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            Wait(key, std::move(change));
            ++queued;
        }
        Wake();
    }

    // Hands changes to the writer (all of them in one batch).
    void Queue(Batch& changes) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto& [key, change] : changes) Wait(key, std::move(change));
            ++queued;
        }
        Wake();
    }

    // A change waits in its key's slot (under `mutex`); a newer one replaces it.
    void Wait(std::string_view key, Change&& change) {
        auto it = slots.find(key);
        if (it == slots.end()) it = slots.emplace(std::string(key), Slot{}).first;
        Slot& slot = it->second;
        slot.waiting = std::move(change);
        if (!slot.isWaiting) ++waitingCount;
        slot.isWaiting = true;
    }

    void Wake() {
        if (!Writable()) return;
        if (writer.joinable()) wake.notify_one();
        else WriteBatch(false);
    }

    // The writer thread: each round takes everything that came meanwhile; after a
    // failure it waits RETRY_AFTER (or a flush) before it tries again.
    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        Clock::time_point retryAt{};
        for (;;) {
            if (stop) return;
            if (waitingCount == 0) {
                wake.wait(lock);
                continue;
            }
            if (failing && !hurry && Clock::now() < retryAt) {
                wake.wait_until(lock, retryAt);
                continue;
            }
            hurry = false;
            lock.unlock();
            const bool ok = WriteBatch(true);
            lock.lock();
            if (!ok) retryAt = Clock::now() + RETRY_AFTER;
        }
    }
};

SaveStore::SaveStore(const std::filesystem::path& directory, SaveWriting writing) : impl_(std::make_unique<Impl>()) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    path_ = directory / FILE_NAME;
    Impl& d = *impl_;
    d.file = path_;
    std::string error;
    int rc = d.OpenForWriting(error);
    if (rc != SQLITE_OK && sqlite::IsUnreadableFile(rc) && std::filesystem::is_regular_file(path_, ec)) {
        d.CloseDb();
        movedAside_ = sqlite::MoveAside(path_);
        if (!movedAside_.empty()) {
            Log::Warn("save: " + path_.string() + " is not a readable store (" + error + "); moved aside as " +
                      movedAside_.filename().string() + ", starting a fresh one");
            rc = d.OpenForWriting(error);
        }
    }
    if (rc == SQLITE_OK) rc = d.ReadAll(d.db, error);
    if (rc == SQLITE_OK) {
        d.disk = Impl::Disk::Writing;
    } else {
        d.CloseDb();
        const bool isFile = std::filesystem::is_regular_file(path_, ec);
        const bool nothingStored =
            !std::filesystem::exists(path_, ec) || (isFile && std::filesystem::file_size(path_, ec) == 0);
        const auto inMemoryOnly = [&] {
            Log::Error("save: cannot open " + path_.string() + " (" + error +
                       "); this run keeps its saves in memory only");
        };
        std::string readError;
        sqlite::Connection reader;
        if (nothingStored) {
            // Nothing to lose: a store is made as soon as the disk lets it.
            if (MayNeverWrite(path_)) {
                inMemoryOnly();
            } else {
                d.disk = Impl::Disk::Retrying;
                Log::Error("save: cannot make " + path_.string() + " now (" + error +
                           "); this run's saves are kept in memory and written as soon as the disk takes them");
            }
        } else if (isFile && reader.OpenReadOnly(path_, readError) == SQLITE_OK &&
                   d.ReadAll(reader, readError) == SQLITE_OK) {
            // Play with the stored progress; this run's changes wait in memory.
            if (reader.ReadsFileAlone() && HasLogFrames(path_)) {
                // Read without its log, so perhaps older than what is stored: never written over,
                // or a total could fall.
                Log::Warn("save: " + path_.string() + " can be read only without its log now (" + error +
                          "); playing with what it shows, but nothing of this run will be saved");
            } else if (MayNeverWrite(path_)) {
                d.disk = Impl::Disk::ReadOnly;
                Log::Warn("save: " + path_.string() + " cannot be written (" + error +
                          "); playing with the stored progress, but nothing of this run will be saved");
            } else {
                d.disk = Impl::Disk::Retrying;
                Log::Warn("save: " + path_.string() + " cannot be written now (" + error +
                          "); playing with the stored progress and saving this run's as soon as it can be written");
            }
        } else {
            // A folder where the file should be, a file that does not read: never written over.
            inMemoryOnly();
        }
        d.reopenAt = Clock::now() + RETRY_AFTER;
    }
    if (HOST.threads && writing == SaveWriting::OffTheFrame && d.Writable()) d.writer = std::thread([&d] { d.Run(); });
}

SaveStore::~SaveStore() {
    Impl& d = *impl_;
    if (d.Writable()) Flush(QUIT_WAIT_SECONDS);
    if (d.writer.joinable()) {
        {
            std::lock_guard<std::mutex> lock(d.mutex);
            d.stop = true;
        }
        d.wake.notify_one();
        d.writer.join();
    }
    const size_t left = UnsavedCount();
    if (left > 0 && d.Writable())
        Log::Error("save: " + std::to_string(left) + " value(s) of this run could not be written to " + path_.string() +
                   " before the game closed");
    d.CloseDb();  // folds the log back
}

bool SaveStore::Flush(double seconds) {
    Impl& d = *impl_;
    if (d.Writable() && !d.writer.joinable()) d.WriteBatch(true);
    std::unique_lock<std::mutex> lock(d.mutex);
    if (d.writer.joinable() && d.Writable()) {
        const uint64_t target = d.queued;
        d.hurry = true;
        d.wake.notify_one();
        d.written.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return d.committed >= target; });
    }
    return d.waitingCount == 0 && d.inFlight == 0;
}

bool SaveStore::IsPersistent() const { return impl_->disk == Impl::Disk::Writing; }

bool SaveStore::IsReadOnly() const { return impl_->disk == Impl::Disk::ReadOnly; }

std::filesystem::path SaveStore::SetAsideLogPath() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);  // the writer sets it when it opens the file again
    return impl_->logAside;
}

size_t SaveStore::UnsavedCount() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->waitingCount + impl_->inFlight;
}

bool SaveStore::HasKey(std::string_view key) const { return impl_->entries.find(key) != impl_->entries.end(); }

std::string SaveStore::TypeOf(std::string_view key) const {
    const auto it = impl_->entries.find(key);
    return it != impl_->entries.end() ? it->second.type : std::string();
}

SaveStore::Value SaveStore::Read(std::string_view key, const char* type) const {
    const auto it = impl_->entries.find(key);
    if (it == impl_->entries.end()) throw SaveLoadError("save: no entry \"" + std::string(key) + "\"");
    if (it->second.type != type) {
        throw SaveLoadError("save: entry \"" + std::string(key) + "\" holds a " + it->second.type + ", not a " + type);
    }
    return it->second;
}

namespace {
// Being noreturn, it lets the getters use their pointer after the check and lets GetFloat end
// without a return.
[[noreturn]] void Unreadable(std::string_view key, const char* type) {
    throw SaveLoadError("save: entry \"" + std::string(key) + "\" does not read as a " + type);
}
}  // namespace

int32_t SaveStore::GetInt(std::string_view key) const {
    const Value v = Read(key, TYPE_INT);
    const auto* i = std::get_if<int64_t>(&v.data);
    // The column holds 64 bits, so 2147483648 is refused here instead of wrapping to a negative
    // number.
    if (!i || *i < std::numeric_limits<int32_t>::min() || *i > std::numeric_limits<int32_t>::max())
        Unreadable(key, TYPE_INT);
    return static_cast<int32_t>(*i);
}

float SaveStore::GetFloat(std::string_view key) const {
    const Value v = Read(key, TYPE_FLOAT);
    if (const auto* d = std::get_if<double>(&v.data)) return static_cast<float>(*d);
    if (const auto* i = std::get_if<int64_t>(&v.data)) return static_cast<float>(*i);  // SQLite keeps 2.0 as 2
    Unreadable(key, TYPE_FLOAT);
}

bool SaveStore::GetBool(std::string_view key) const {
    const Value v = Read(key, TYPE_BOOL);
    const auto* i = std::get_if<int64_t>(&v.data);
    // Only 0 and 1 count as a bool; a stored 2 throws rather than reading as true.
    if (!i || (*i != 0 && *i != 1)) Unreadable(key, TYPE_BOOL);
    return *i == 1;
}

std::string SaveStore::GetString(std::string_view key) const {
    // Not const, unlike in the other getters, so the text can be moved out.
    Value v = Read(key, TYPE_TEXT);
    auto* s = std::get_if<std::string>(&v.data);
    if (!s) Unreadable(key, TYPE_TEXT);
    return std::move(*s);
}

SaveStore::IntBoolMap SaveStore::GetIntBoolMap(std::string_view key) const {
    const Value v = Read(key, TYPE_MAP_INT_BOOL);
    const auto* s = std::get_if<std::string>(&v.data);
    if (!s) Unreadable(key, TYPE_MAP_INT_BOOL);
    // With exceptions off, malformed text gives a discarded value, which is not an array, so it
    // ends as a SaveLoadError like other bad content.
    const auto j = nlohmann::json::parse(*s, nullptr, false);
    if (!j.is_array()) Unreadable(key, TYPE_MAP_INT_BOOL);
    IntBoolMap out;
    // For example [[3,true],[7,false]] gives 3 as true and 7 as false. An empty list gives an
    // empty map, and for a repeated key the last pair wins.
    for (const auto& pair : j) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() || !pair[1].is_boolean())
            Unreadable(key, TYPE_MAP_INT_BOOL);
        const auto k = pair[0].get<int64_t>();
        if (k < std::numeric_limits<int32_t>::min() || k > std::numeric_limits<int32_t>::max())
            Unreadable(key, TYPE_MAP_INT_BOOL);
        out[static_cast<int32_t>(k)] = pair[1].get<bool>();
    }
    return out;
}

// Widened to int64_t because that is the variant's one integer alternative, shared with bools.
void SaveStore::SetInt(std::string_view key, int32_t value) { Write(key, Value{TYPE_INT, int64_t{value}}); }

void SaveStore::SetFloat(std::string_view key, float value) {
    Write(key, Value{TYPE_FLOAT, static_cast<double>(value)});
}

void SaveStore::SetBool(std::string_view key, bool value) { Write(key, Value{TYPE_BOOL, int64_t{value ? 1 : 0}}); }

void SaveStore::SetString(std::string_view key, std::string_view value) {
    Write(key, Value{TYPE_TEXT, std::string(value)});
}

void SaveStore::SetIntBoolMap(std::string_view key, const IntBoolMap& value) {
    // Starting from an array makes an empty map store as []; a default json would be written as
    // null, which GetIntBoolMap refuses.
    nlohmann::json j = nlohmann::json::array();
    for (const auto& [k, b] : value) j.push_back({k, b});
    Write(key, Value{TYPE_MAP_INT_BOOL, j.dump()});
}

void SaveStore::Write(std::string_view key, Value value) {
    // An existing key keeps its room: no allocation on a level's writes.
    auto& entries = impl_->entries;
    if (const auto it = entries.find(key); it != entries.end()) it->second = value;
    else entries.emplace(std::string(key), value);
    impl_->Hand(key, std::move(value));
}

void SaveStore::Atomically(const std::function<void()>& writes) {
    Impl& d = *impl_;
    if (d.inTransaction) {
        writes();
        return;
    }
    d.inTransaction = true;
    d.transaction.clear();
    // What was written before a throw is in this run's values: it goes to the disk together too.
    struct Close {
        Impl& d;
        ~Close() {
            d.inTransaction = false;
            d.Queue(d.transaction);
            d.transaction.clear();
        }
    } close{d};
    writes();
}

void SaveStore::DeleteKey(std::string_view key) {
    if (const auto it = impl_->entries.find(key); it != impl_->entries.end()) impl_->entries.erase(it);
    impl_->Hand(key, std::nullopt);
}

}  // namespace platform

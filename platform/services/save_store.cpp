/*
 * Keeps typed values in a SQLite table and falls back to memory when the disk refuses them. The
 * setters wrap their value with a type name and go through Write, which stores the row or parks
 * the value in the unsaved map; the getters go through Read, which looks in that map before the
 * table and checks the type name. The constructor picks the mode: writable, writable after moving
 * a bad file aside, read-only, or memory only. Later calls tell these modes apart by which
 * prepared statements exist. Atomically brackets a group of writes and remembers them, so that a
 * rollback can move them to memory.
 */
#include "platform/services/save_store.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/services/log.h"
#include "platform/services/sqlite_file.h"

namespace platform {

// A value as it is stored: the type name and the column's content.
struct SaveStore::Value {
    std::string type;
    // The monostate stands for a NULL column; the typed getters refuse it as unreadable.
    std::variant<std::monostate, int64_t, double, std::string> data;
};

struct SaveStore::Impl {
    // Declared before the statements, so it is destroyed after them.
    sqlite::Connection db;
    sqlite::Statement select;
    // Prepared only when the file opened for writing, so its presence also answers IsPersistent.
    sqlite::Statement upsert;
    sqlite::Statement remove;
    // Values whose write did not reach the disk; reads see them first.
    std::unordered_map<std::string, Value> unsaved;
    bool failing = false;  // a write failed and none has succeeded since (quiets the log)
    // Inside Atomically: the values written so far, and whether one of them failed.
    bool inTransaction = false;
    bool transactionFailed = false;
    // A list in write order, repeats included, because replaying it after a rollback must let the
    // last write to a key win.
    std::vector<std::pair<std::string, Value>> transaction;

    // Each step runs only while rc is SQLITE_OK, and any failure closes everything, so a failed
    // open leaves no statement behind that would make the store look writable.
    int Open(const std::filesystem::path& file, std::string& error) {
        select.Reset();
        upsert.Reset();
        remove.Reset();
        int rc = db.Open(file, error);
        // The whole check, indexes included (the store is a few rows): an index that
        // lost a key would serve reads from one row and writes to another. An index
        // is rebuilt from its table; a table that does not read goes aside.
        if (rc == SQLITE_OK) rc = db.IntegrityCheck(error);
        // The second check decides whether the rebuild was enough. Its messages go to a separate
        // string, so the log and the caller still see the original damage.
        if (rc == SQLITE_CORRUPT) {
            std::string reindexError;
            if (db.Exec("REINDEX", reindexError) == SQLITE_OK && db.IntegrityCheck(reindexError) == SQLITE_OK) {
                Log::Warn("save: " + file.string() + " had a damaged index (" + error + "); rebuilt it");
                rc = SQLITE_OK;
            }
        }
        // The value column has no declared type, so SQLite applies no conversion to what is bound
        // there.
        if (rc == SQLITE_OK)
            rc = db.Exec("CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)",
                         error);
        // Preparing also tests the schema: an existing entries table without these columns fails
        // here, and the constructor then treats the file as unreadable.
        if (rc == SQLITE_OK) rc = db.Prepare("SELECT type, value FROM entries WHERE key = ?1", select, error);
        if (rc == SQLITE_OK)
            rc = db.Prepare("INSERT OR REPLACE INTO entries(key, type, value) VALUES (?1, ?2, ?3)", upsert, error);
        if (rc == SQLITE_OK) rc = db.Prepare("DELETE FROM entries WHERE key = ?1", remove, error);
        if (rc != SQLITE_OK) Close();
        return rc;
    }

    // Reading only: the entries table must be there already.
    int OpenReadOnly(const std::filesystem::path& file, std::string& error) {
        // Close also drops upsert and remove, and they stay empty here, which sends later writes
        // to memory.
        Close();
        int rc = db.OpenReadOnly(file, error);
        if (rc == SQLITE_OK) rc = db.Prepare("SELECT type, value FROM entries WHERE key = ?1", select, error);
        if (rc != SQLITE_OK) Close();
        return rc;
    }

    // The statements go first: sqlite3_close_v2 keeps a connection alive until the last statement
    // on it is finalized.
    void Close() {
        select.Reset();
        upsert.Reset();
        remove.Reset();
        db.Close();
    }

    std::optional<Value> Load(std::string_view key) {
        // An unsaved value is newer than the row on disk, so it has to win.
        if (!unsaved.empty()) {
            if (auto it = unsaved.find(std::string(key)); it != unsaved.end()) return it->second;
        }
        // Without an open file, a key that is not in memory counts as missing.
        if (!select) return std::nullopt;
        select.BindText(1, key);
        std::optional<Value> out;
        if (sqlite3_step(select.Get()) == SQLITE_ROW) {
            Value v;
            const auto* type = sqlite3_column_text(select.Get(), 0);
            v.type = type ? reinterpret_cast<const char*>(type) : "";
            switch (sqlite3_column_type(select.Get(), 1)) {
                case SQLITE_INTEGER: v.data = static_cast<int64_t>(sqlite3_column_int64(select.Get(), 1)); break;
                case SQLITE_FLOAT: v.data = sqlite3_column_double(select.Get(), 1); break;
                case SQLITE_TEXT:
                case SQLITE_BLOB: {
                    // SQLite returns a null pointer for a zero-length blob, hence the fallback
                    // below. The explicit length keeps embedded zero bytes.
                    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select.Get(), 1));
                    const int n = sqlite3_column_bytes(select.Get(), 1);
                    v.data = std::string(bytes ? bytes : "", static_cast<size_t>(n));
                    break;
                }
                default: break;
            }
            out = std::move(v);
        }
        // Rewinding comes after the copy, since column pointers do not outlive the statement's
        // current row.
        select.Rewind();
        return out;
    }

    // Writes one value; returns the result code (the message in `error`).
    int Store(std::string_view key, const Value& v, std::string& error) {
        // This covers both the memory-only and the read-only store; Write reacts to the code by
        // keeping the value in memory.
        if (!upsert) {
            error = "the store is not open";
            return SQLITE_CANTOPEN;
        }
        upsert.BindText(1, key);
        upsert.BindText(2, v.type);
        // The variant's alternative picks the column's storage class, which Load maps back to the
        // same alternative.
        if (auto* i = std::get_if<int64_t>(&v.data)) sqlite3_bind_int64(upsert.Get(), 3, *i);
        else if (auto* d = std::get_if<double>(&v.data)) sqlite3_bind_double(upsert.Get(), 3, *d);
        else if (auto* s = std::get_if<std::string>(&v.data)) upsert.BindText(3, *s);
        else sqlite3_bind_null(upsert.Get(), 3);
        const int rc = sqlite3_step(upsert.Get());
        // The message is fetched before Rewind, because another call on the connection may replace
        // it.
        if (rc != SQLITE_DONE) error = sqlite3_errmsg(db.Get());
        upsert.Rewind();
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
};

// Tries the modes from best to worst, and the first that opens wins. Failures end in a log line
// and a working object rather than an error for the caller.
SaveStore::SaveStore(const std::filesystem::path& directory) : impl_(std::make_unique<Impl>()) {
    std::error_code ec;
    // A failure here is not checked, because it shows up as a failed open just below.
    std::filesystem::create_directories(directory, ec);
    path_ = directory / FILE_NAME;
    std::string error;
    int rc = impl_->Open(path_, error);
    // Only codes that mean bad content lead to a move. A file that is merely locked or not
    // permitted stays where it is, as it may hold good progress.
    if (rc != SQLITE_OK && sqlite::IsUnreadableFile(rc) && std::filesystem::is_regular_file(path_, ec)) {
        movedAside_ = sqlite::MoveAside(path_);
        // An empty path means the rename failed; rc then keeps its error and the read-only attempt
        // follows.
        if (!movedAside_.empty()) {
            Log::Warn("save: " + path_.string() + " is not a readable store (" + error + "); moved aside as " +
                      movedAside_.filename().string() + ", starting a fresh one");
            rc = impl_->Open(path_, error);
        }
    }
    if (rc != SQLITE_OK && std::filesystem::is_regular_file(path_, ec)) {
        // A folder or file we may not write (a read-only medium, a locked-down
        // account): play with the stored progress, keeping this run's changes in memory.
        std::string readError;
        if (impl_->OpenReadOnly(path_, readError) == SQLITE_OK) {
            readOnly_ = true;
            Log::Warn("save: " + path_.string() + " cannot be written (" + error +
                      "); playing with the stored progress, but nothing of this run will be saved");
            // Returning here skips the memory-only message, which would be wrong for a store that
            // can still read.
            return;
        }
    }
    if (rc != SQLITE_OK) {
        Log::Error("save: cannot open " + path_.string() + " (" + error +
                   "); this run keeps its saves in memory only");
    }
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
SaveStore::~SaveStore() = default;

bool SaveStore::IsPersistent() const { return static_cast<bool>(impl_->upsert); }

size_t SaveStore::UnsavedCount() const { return impl_->unsaved.size(); }

// True for a value of whatever type, including one held only in memory.
bool SaveStore::HasKey(std::string_view key) const { return impl_->Load(key).has_value(); }

std::string SaveStore::TypeOf(std::string_view key) const {
    auto v = impl_->Load(key);
    return v ? v->type : std::string();
}

// Shared front of the typed getters: a missing key and a wrong type name both throw here, so the
// getters only have to check the content.
SaveStore::Value SaveStore::Read(std::string_view key, const char* type) const {
    auto v = impl_->Load(key);
    if (!v) throw SaveLoadError("save: no entry \"" + std::string(key) + "\"");
    if (v->type != type) {
        throw SaveLoadError("save: entry \"" + std::string(key) + "\" holds a " + v->type + ", not a " + type);
    }
    return std::move(*v);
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
    std::string error;
    // Recorded before the outcome is known, because a rollback also undoes the writes that
    // succeeded.
    if (impl_->inTransaction) impl_->transaction.emplace_back(std::string(key), value);
    const int rc = impl_->Store(key, value, error);
    if (rc != SQLITE_OK && impl_->inTransaction) impl_->transactionFailed = true;
    if (rc == SQLITE_OK) {
        // An older unsaved value for this key must go, or reads would prefer it and the retry loop
        // below would write it over the new one.
        if (!impl_->unsaved.empty()) impl_->unsaved.erase(std::string(key));
        if (impl_->failing) {
            impl_->failing = false;
            Log::Info("save: writing works again");
        }
        // Values kept in memory by earlier failures get another chance.
        for (auto it = impl_->unsaved.begin(); it != impl_->unsaved.end();) {
            std::string retryError;
            // Stops at the first failure; the remaining values wait for the next successful write.
            if (impl_->Store(it->first, it->second, retryError) != SQLITE_OK) break;
            it = impl_->unsaved.erase(it);
        }
        sqlite::Persist();
        return;
    }
    // Only the first failure of a streak is logged. Without upsert the constructor has already
    // reported that nothing will be saved.
    if (!impl_->failing && impl_->upsert) {
        Log::Error("save: could not write \"" + std::string(key) + "\" to " + path_.string() + " (" + error +
                   "); the value is kept in memory for this run");
    }
    impl_->failing = true;
    impl_->unsaved[std::string(key)] = std::move(value);
}

// Runs the callback between BEGIN and COMMIT, with Write doing the storing and the bookkeeping.
// One failed write is enough to roll back the whole group.
void SaveStore::Atomically(const std::function<void()>& writes) {
    if (impl_->inTransaction) {
        // The inner writes join the outer transaction and share its fate.
        writes();
        return;
    }
    std::string error;
    // IMMEDIATE takes the write lock at once, so a file locked by another process shows up before
    // the callback runs.
    const bool began = impl_->upsert && impl_->db.Exec("BEGIN IMMEDIATE", error) == SQLITE_OK;
    impl_->inTransaction = began;
    impl_->transactionFailed = false;
    impl_->transaction.clear();
    writes();
    impl_->inTransaction = false;
    if (!began) return;  // each write went its own way (and failed into memory, the store being closed)
    if (!impl_->transactionFailed && impl_->db.Exec("COMMIT", error) == SQLITE_OK) {
        impl_->transaction.clear();
        return;
    }
    // A separate string keeps the commit's message for the log. The rollback's own result is
    // ignored, since SQLite may already have rolled back after an error such as a full disk.
    std::string rollbackError;
    impl_->db.Exec("ROLLBACK", rollbackError);
    Log::Error("save: could not commit " + std::to_string(impl_->transaction.size()) + " writes together to " +
               path_.string() + (error.empty() ? "" : " (" + error + ")") + "; they are kept in memory for this run");
    impl_->failing = true;
    // Going in write order, a key set to 1 and then to 2 ends up as 2 in memory.
    for (auto& [key, value] : impl_->transaction) impl_->unsaved[key] = std::move(value);
    impl_->transaction.clear();
}

// The memory copy goes first, because Load would otherwise keep finding the key there after its
// row is gone.
void SaveStore::DeleteKey(std::string_view key) {
    impl_->unsaved.erase(std::string(key));
    if (!impl_->remove) return;
    impl_->remove.BindText(1, key);
    // Deleting a key that has no row also ends in SQLITE_DONE, so it is not an error.
    if (sqlite3_step(impl_->remove.Get()) != SQLITE_DONE)
        Log::Error("save: could not delete \"" + std::string(key) + "\" (" + sqlite3_errmsg(impl_->db.Get()) + ")");
    impl_->remove.Rewind();
    sqlite::Persist();
}

}  // namespace platform

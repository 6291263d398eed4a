#pragma once
// SaveStore: the game's keyed save store, one SQLite file (save.db) in the data
// directory, one table
//
//     entries(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)
//
// with typed values by text key: 32-bit int ("int"), 32-bit float ("float"),
// bool ("bool"), text ("text") and a map from int to bool ("map_int_bool",
// stored as a JSON list of [key, value] pairs).
//
// Durability: every Set* has committed to disk when it returns. The file runs
// in WAL journal mode with synchronous=FULL: a commit appends to the log and
// syncs it once, so a killed process or a power cut keeps every write that
// returned, and a write that was cut off leaves the previous value. (The
// rollback journal with FULL is as safe but syncs two files per commit.) Where
// the file system refuses WAL the store keeps the rollback journal, still FULL.
//
// Failures: a store whose index disagrees with its table gets the index rebuilt
// (one log line). A file that is not a readable store is moved aside as
// save.db.corrupt-<timestamp> and a fresh store is made (one log line). A write
// that fails (full disk) is logged and the value stays in memory, so reads in
// this run return it; nothing throws out of a Set*. A store that cannot be
// written at all (a read-only folder or file) is opened for reading: the stored
// progress plays, this run's writes stay in memory, and one line says so.
// Reads throw SaveLoadError for a missing key or a value of another type.
//
// Main thread only. Every statement is prepared; keys and values are bound.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// A typed load that cannot be served: no such key, a value of another type, or
// a stored value that does not read as its type.
class SaveLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SaveStore {
public:
    // The type names of the `type` column.
    static constexpr const char* TYPE_INT = "int";
    static constexpr const char* TYPE_FLOAT = "float";
    static constexpr const char* TYPE_BOOL = "bool";
    static constexpr const char* TYPE_TEXT = "text";
    static constexpr const char* TYPE_MAP_INT_BOOL = "map_int_bool";
    static constexpr const char* FILE_NAME = "save.db";

    using IntBoolMap = std::map<int32_t, bool>;

    // Opens (or creates) `directory`/save.db; the directory is made if missing.
    // Never throws: a store that cannot be opened at all works from memory (logged).
    explicit SaveStore(const std::filesystem::path& directory);
    ~SaveStore();
    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;

    bool HasKey(std::string_view key) const;
    // The type name of a stored key ("" when missing).
    std::string TypeOf(std::string_view key) const;

    int32_t GetInt(std::string_view key) const;
    float GetFloat(std::string_view key) const;
    bool GetBool(std::string_view key) const;
    std::string GetString(std::string_view key) const;
    IntBoolMap GetIntBoolMap(std::string_view key) const;

    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetBool(std::string_view key, bool value);
    void SetString(std::string_view key, std::string_view value);
    void SetIntBoolMap(std::string_view key, const IntBoolMap& value);

    void DeleteKey(std::string_view key);

    // Runs `writes` (Set* calls on this store) as one transaction: after a kill or a
    // power cut either every one of its writes is stored or none is. A transaction
    // that cannot be committed is rolled back and its values are kept in memory for
    // this run, like any failed write. Not nested: a call inside `writes` just runs.
    void Atomically(const std::function<void()>& writes);

    const std::filesystem::path& Path() const { return path_; }
    // False when the file could not be opened for writing: the store lives in
    // memory only, or (IsReadOnly) reads the file it may not write.
    bool IsPersistent() const;
    bool IsReadOnly() const { return readOnly_; }
    // Keys whose last write did not reach the disk (their values are held in memory).
    size_t UnsavedCount() const;
    // Where the last unreadable file was moved ("" when none was found this run).
    const std::filesystem::path& MovedAsidePath() const { return movedAside_; }

private:
    struct Impl;
    struct Value;
    void Write(std::string_view key, Value value);
    Value Read(std::string_view key, const char* type) const;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path path_;
    std::filesystem::path movedAside_;
    bool readOnly_ = false;
};

}  // namespace platform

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
// Durability: a committed write survives a killed process or a power cut, and a
// write that was cut off leaves the previous value. The file keeps a write-ahead
// log of its own (synchronous=FULL, one sync per commit), locked for as long as
// the store is open, folded back into the file after every commit: beside the
// few pages of the store the disk needs room for one commit (about 12 KB), not
// for a growing log.
//
// Writing: with SaveWriting::OnTheCall every Set* has committed when it returns
// (tools, tests, the browser, whose page copies the files to IndexedDB on its
// own time). With SaveWriting::OffTheFrame (the game on the desktop) a Set*
// changes the store's values at once and returns; a writer thread commits what
// came meanwhile as one transaction, so no frame waits on a sync, a lock or a
// slow disk. Reads always see this run's latest values.
//
// Failures: a store whose index disagrees with its table gets the index rebuilt
// (one log line). A file that is not a readable store is moved aside as
// save.db.corrupt-<timestamp> and a fresh store is made (one log line). A log
// beside the file that is not its own (another store's) is set aside as
// save.db-wal.foreign-<timestamp> and the file plays as it stands (one line). A
// write that fails (full disk) is logged once and the values stay in memory:
// reads in this run return them, and they are written again as soon as the disk
// takes them; nothing throws out of a Set*. A store that cannot be opened for
// writing although its folder may be written (a full disk, another program
// holding it) plays its stored progress and is opened again when writing works.
// A store that may never be written (a read-only folder, file or medium) is read:
// the stored progress plays, this run's writes stay in memory, and one line says
// so. Reads throw SaveLoadError for a missing key or a value of another type.
//
// Main thread only (the writer thread is the store's own). Every statement is
// prepared; keys and values are bound.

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

// Who waits for a write to reach the disk.
enum class SaveWriting {
    OnTheCall,    // the caller: each Set* returns once it is committed
    OffTheFrame,  // nobody: a writer thread commits behind the caller (without threads: as OnTheCall)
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
    explicit SaveStore(const std::filesystem::path& directory, SaveWriting writing = SaveWriting::OnTheCall);
    // Gives writes still on their way up to QUIT_WAIT_SECONDS to reach the disk;
    // says in one line how many could not.
    ~SaveStore();
    static constexpr double QUIT_WAIT_SECONDS = 2.0;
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
    // that cannot be committed is rolled back and its values are kept in memory,
    // like any failed write, and later committed together. Not nested: a call
    // inside `writes` just runs.
    void Atomically(const std::function<void()>& writes);

    // Waits until every write made so far has committed, at most `seconds`
    // (trying a failing store once more at once). True when nothing is left unsaved.
    bool Flush(double seconds);

    const std::filesystem::path& Path() const { return path_; }
    // True while the file is open for writing. False when it lives in memory
    // only, reads a file it may never write (IsReadOnly), or waits until the
    // file can be opened for writing again (a full disk, a lock).
    bool IsPersistent() const;
    bool IsReadOnly() const;
    // Keys whose last write has not reached the disk yet (their values are held in memory).
    size_t UnsavedCount() const;
    // Where the last unreadable file was moved ("" when none was found this run).
    const std::filesystem::path& MovedAsidePath() const { return movedAside_; }
    // Where a log that was not the file's own was set aside ("" when none was found).
    std::filesystem::path SetAsideLogPath() const;

private:
    struct Impl;
    struct Value;
    void Write(std::string_view key, Value value);
    Value Read(std::string_view key, const char* type) const;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path path_;
    std::filesystem::path movedAside_;
};

}  // namespace platform

#include "platform/services/save_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <limits>
#include <thread>

#include "platform/services/log.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

using platform::SaveLoadError;
using platform::SaveStore;

namespace {

std::vector<std::filesystem::path> CorruptCopies(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().filename().string().rfind("save.db.corrupt-", 0) == 0) out.push_back(e.path());
    }
    return out;
}

// Runs one statement on the file behind the store's back.
void RawExec(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT leaves only this function, not the calling test, and needs it to return
    // void. Opening creates a missing file, which the foreign table test relies on.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// Runs `sql` on the file and leaves what it commits in the file's log, unfolded,
// as a run killed after its commit leaves it.
void LeaveInLog(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const std::string all = "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; " + sql;
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, all.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// A store that plays its stored progress and waits until it can be written (not
// one that may never be written), having said so once.
void ExpectWaitingToWrite(const SaveStore& s, const platform::Log::Capture& log) {
    EXPECT_FALSE(s.IsPersistent());
    EXPECT_FALSE(s.IsReadOnly());
    EXPECT_EQ(log.Count("cannot be written now"), 1u);
}

}  // namespace

TEST(SaveStore, ValuesSurviveReopeningTheFile) {
    testsupport::TempDir dir;
    {
        SaveStore s(dir.Path());
        EXPECT_TRUE(s.IsPersistent());
        s.SetInt("coin", 120);
        s.SetInt("coin", 125);  // replaces
        s.SetInt("low", std::numeric_limits<int32_t>::min());
        s.SetFloat("volume", 0.3f);
        s.SetBool("muted", true);
        s.SetBool("tutorial", false);
    }
    SaveStore s(dir.Path());
    EXPECT_EQ(s.GetInt("coin"), 125);
    EXPECT_EQ(s.GetInt("low"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(s.GetFloat("volume"), 0.3f);  // exact: a float goes through a double and back
    EXPECT_TRUE(s.GetBool("muted"));
    EXPECT_FALSE(s.GetBool("tutorial"));
    EXPECT_EQ(s.TypeOf("coin"), "int");
    EXPECT_EQ(s.TypeOf("muted"), "bool");
}

// Off the frame a key's room is reused from write to write: whatever a key went
// through between commits (rewrites, a delete, a change of type, a long text), the
// last change is what is stored, and keys left alone keep their values.
TEST(SaveStore, OffTheFrameTheLastChangeOfEachKeyIsStored) {
    testsupport::TempDir dir;
    const std::string longKey(40, 'k');  // longer than a string holds without the heap
    {
        SaveStore s(dir.Path(), platform::SaveWriting::OffTheFrame);
        s.SetInt("coin", 1);
        s.SetInt("level", 2);
        s.SetString(longKey, "first");
        ASSERT_TRUE(s.Flush(5));
        for (int i = 0; i < 50; ++i) s.SetInt("coin", i);  // racing the writer
        s.DeleteKey("level");
        s.SetString(longKey, std::string(100, 'x'));
        s.SetInt("gone", 7);
        s.DeleteKey("gone");
        s.SetInt("retyped", 3);
        s.SetBool("retyped", true);
        ASSERT_TRUE(s.Flush(5));
        EXPECT_EQ(s.UnsavedCount(), 0u);
        s.SetInt("level", 9);  // back after its delete
    }
    SaveStore s(dir.Path());
    EXPECT_EQ(s.GetInt("coin"), 49);
    EXPECT_EQ(s.GetInt("level"), 9);
    EXPECT_EQ(s.GetString(longKey), std::string(100, 'x'));
    EXPECT_FALSE(s.HasKey("gone"));
    EXPECT_TRUE(s.GetBool("retyped"));
}
TEST(SaveStore, TextRoundTripsUnchanged) {
    const std::string cases[] = {
        "",
        "plain",
        "it's \"quoted\" \\ back",
        "Grüße, 漢字, emoji \xF0\x9F\x92\xA3",
        "'); DROP TABLE entries; --",
        "Robert'); DELETE FROM entries WHERE ('1'='1",
        std::string("zero\0byte", 9),
        std::string(20000, 'x'),
    };
    testsupport::TempDir dir;
    {
        SaveStore s(dir.Path());
        for (size_t i = 0; i < std::size(cases); ++i) s.SetString("text" + std::to_string(i), cases[i]);
        s.SetString(cases[4], "a key that looks like SQL");
    }
    SaveStore s(dir.Path());
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(s.GetString("text" + std::to_string(i)), cases[i]) << i;
    EXPECT_EQ(s.GetString(cases[4]), "a key that looks like SQL");
    EXPECT_TRUE(s.HasKey("text0"));  // the table is still there
}

TEST(SaveStore, MapFromIntToBoolRoundTrips) {
    testsupport::TempDir dir;
    // Covers a negative key, zero and the largest int32, with both truth values: an entry that is
    // false must come back as false, not drop out of the map.
    const SaveStore::IntBoolMap map{{-3, true}, {0, false}, {7, true}, {std::numeric_limits<int32_t>::max(), false}};
    {
        SaveStore s(dir.Path());
        s.SetIntBoolMap("chests", map);
        s.SetIntBoolMap("none", {});
    }
    SaveStore s(dir.Path());
    EXPECT_EQ(s.GetIntBoolMap("chests"), map);
    EXPECT_TRUE(s.GetIntBoolMap("none").empty());
}

TEST(SaveStore, MissingKeyIsReportedMissingAndFailsToLoad) {
    testsupport::TempDir dir;
    SaveStore s(dir.Path());
    EXPECT_FALSE(s.HasKey("never"));
    EXPECT_EQ(s.TypeOf("never"), "");
    EXPECT_THROW(s.GetInt("never"), SaveLoadError);
    EXPECT_THROW(s.GetString("never"), SaveLoadError);
    s.SetInt("gone", 1);
    s.DeleteKey("gone");
    EXPECT_FALSE(s.HasKey("gone"));
}

TEST(SaveStore, LoadOfAnotherTypeRaisesLoadFailure) {
    testsupport::TempDir dir;
    SaveStore s(dir.Path());
    s.SetInt("int", 5);
    s.SetFloat("float", 2.0f);
    s.SetBool("bool", true);
    // The text is made of digits, so loading it as an int would succeed if the store converted
    // values. It has to go by the recorded type instead.
    s.SetString("text", "12");
    s.SetIntBoolMap("map", {{1, true}});
    struct Case {
        const char* key;
        std::function<void()> load;
    };
    const Case cases[] = {
        {"int as float", [&] { s.GetFloat("int"); }},    {"int as bool", [&] { s.GetBool("int"); }},
        {"int as text", [&] { s.GetString("int"); }},    {"float as int", [&] { s.GetInt("float"); }},
        {"bool as int", [&] { s.GetInt("bool"); }},      {"text as int", [&] { s.GetInt("text"); }},
        {"text as map", [&] { s.GetIntBoolMap("text"); }}, {"map as text", [&] { s.GetString("map"); }},
    };
    for (const auto& c : cases) EXPECT_THROW(c.load(), SaveLoadError) << c.key;
    EXPECT_EQ(s.GetInt("int"), 5);  // a failed load changes nothing
}

TEST(SaveStore, StoredValuesThatDoNotReadAsTheirTypeFailToLoad) {
    testsupport::TempDir dir;
    // Opening and closing a store creates the entries table that the raw INSERT needs.
    const auto file = dir.Path() / "save.db";
    { SaveStore s(dir.Path()); }
    // Rows hold key, type and value. Each type is right for the getter called below, and the value
    // is what fails: abc is no number, 5000000000 is above the int32 limit of 2147483647, a bool
    // of 2 is neither 0 nor 1, one map is not JSON, and the other has text where the bool belongs.
    RawExec(file,
            "INSERT INTO entries VALUES ('coin', 'int', 'abc'), ('big', 'int', 5000000000), ('flag', 'bool', 2),"
            " ('map', 'map_int_bool', '{not json'), ('pairs', 'map_int_bool', '[[1,\"yes\"]]')");
    SaveStore s(dir.Path());
    for (const char* key : {"coin", "big"}) EXPECT_THROW(s.GetInt(key), SaveLoadError) << key;
    EXPECT_THROW(s.GetBool("flag"), SaveLoadError);
    for (const char* key : {"map", "pairs"}) EXPECT_THROW(s.GetIntBoolMap(key), SaveLoadError) << key;
}

TEST(SaveStore, GarbageFileIsMovedAsideAndAFreshStoreStarts) {
    testsupport::TempDir dir;
    const auto file = dir.Path() / "save.db";
    const std::string garbage = "this is no database at all, just bytes written by something else\n";
    { std::ofstream(file) << garbage; }
    // The capture has to exist before the store, which moves the file and logs it while being
    // constructed.
    platform::Log::Capture log;
    SaveStore s(dir.Path());
    EXPECT_TRUE(s.IsPersistent());
    EXPECT_FALSE(s.HasKey("Quellbarrow.qb?SpeceficSign=QuellbarrowCoinTag"));
    EXPECT_EQ(log.Count("moved aside"), 1u);
    const auto copies = CorruptCopies(dir.Path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(s.MovedAsidePath(), copies[0]);
    std::ifstream kept(copies[0]);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), garbage);
    s.SetInt("coin", 3);
    EXPECT_EQ(SaveStore(dir.Path()).GetInt("coin"), 3);  // the fresh store is a real one
}

TEST(SaveStore, ForeignTableIsMovedAside) {
    testsupport::TempDir dir;
    // This file is a sound SQLite database whose entries table has other columns, so the table's
    // shape, not a read error, makes the store set it aside.
    RawExec(dir.Path() / "save.db", "CREATE TABLE entries(name TEXT, amount INTEGER)");
    SaveStore s(dir.Path());
    EXPECT_EQ(CorruptCopies(dir.Path()).size(), 1u);
    s.SetBool("ok", true);
    EXPECT_TRUE(s.GetBool("ok"));
}

// Another program holding the store when the game starts (the store is locked
// for as long as it is open, so that is the only time one can): the stored
// progress plays, this run's writes wait in memory, and they are written once
// the other program lets go, in both ways of writing.
TEST(SaveStore, AStoreHeldByAnotherProgramPlaysAndIsWrittenOnceLetGo) {
    for (const auto writing : {platform::SaveWriting::OnTheCall, platform::SaveWriting::OffTheFrame}) {
        testsupport::TempDir dir;
        { SaveStore(dir.Path()).SetInt("coin", 10); }
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open((dir.Path() / "save.db").c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        platform::Log::Capture log;
        {
            SaveStore s(dir.Path(), writing);
            ExpectWaitingToWrite(s, log);
            EXPECT_EQ(s.GetInt("coin"), 10);
            s.SetInt("coin", 11);
            s.SetInt("coin", 12);
            EXPECT_EQ(s.GetInt("coin"), 12);
            // The rewrite waits as one change; off the frame the writer may be holding
            // the first one already, still refused by the lock, beside it.
            if (writing == platform::SaveWriting::OnTheCall) {
                EXPECT_EQ(s.UnsavedCount(), 1u);
            } else {
                EXPECT_GE(s.UnsavedCount(), 1u);
                EXPECT_LE(s.UnsavedCount(), 2u);
            }
            ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(other);
            EXPECT_TRUE(s.Flush(5.0));
            EXPECT_TRUE(s.IsPersistent());
            EXPECT_EQ(s.UnsavedCount(), 0u);
        }
        EXPECT_EQ(log.Count("works again"), 1u);
        EXPECT_EQ(SaveStore(dir.Path()).GetInt("coin"), 12);
    }
}

// The log is folded back after every commit: a round's worth of coin writes keeps
// it to one commit's size. (It grew past 4 MB before it was folded back.)
TEST(SaveStore, TheLogNeverHoldsMoreThanOneCommit) {
    testsupport::TempDir dir;
    const auto wal = dir.Path() / "save.db-wal";
    SaveStore s(dir.Path());
    uintmax_t largest = 0;
    for (int32_t coin = 1; coin <= 300; ++coin) {
        s.SetInt("coin", coin);
        s.SetInt("level", coin / 20);
        std::error_code ec;
        if (const auto size = std::filesystem::file_size(wal, ec); !ec) largest = std::max(largest, size);
    }
    EXPECT_LE(largest, 16u * 1024u);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "save.db-shm")) << "the log's index lives in memory";
}

// A log beside save.db that is not its own (another store's, written before or
// after this one had a number) was replayed over the file: 1,000 coins and level
// 3 became a fresh store without a word. It is set aside now, whole, with one line.
TEST(SaveStore, ALogThatIsNotTheStoresOwnIsSetAsideAndTheStoreKept) {
    const std::string coin = "Quellbarrow.qb?SpeceficSign=QuellbarrowCoinTag";
    const std::string level = "Quellbarrow.qb?SpeceficSign=QuellbarrowLevelTag";
    struct Case {
        const char* name;
        int storeNumber;  // the foreign store's user_version (0: a store from before they had numbers)
    };
    for (const Case c : {Case{"a fresh store's log", 0}, Case{"another numbered store's log", 4242}}) {
        testsupport::TempDir dir;
        {
            SaveStore s(dir.Path());
            s.SetInt(coin, 1000);
            s.SetInt(level, 3);
        }
        // The other store: its log left unfolded, as a killed game leaves it.
        testsupport::TempDir otherDir;
        LeaveInLog(otherDir.Path() / "save.db",
                   "CREATE TABLE entries(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);"
                   "PRAGMA user_version=" + std::to_string(c.storeNumber) + ";" +
                       "INSERT INTO entries VALUES ('" + coin + "', 'int', 0), ('" + level + "', 'int', 0);");
        const auto foreignLog = otherDir.Path() / "save.db-wal";
        ASSERT_GT(std::filesystem::file_size(foreignLog), 32u) << c.name;
        std::filesystem::copy_file(foreignLog, dir.Path() / "save.db-wal");
        std::ifstream foreignIn(foreignLog, std::ios::binary);
        const std::string foreignBytes(std::istreambuf_iterator<char>(foreignIn), {});

        platform::Log::Capture log;
        SaveStore s(dir.Path());
        EXPECT_EQ(s.GetInt(coin), 1000) << c.name;
        EXPECT_EQ(s.GetInt(level), 3) << c.name;
        EXPECT_EQ(log.Count("is not its own"), 1u) << c.name;
        EXPECT_TRUE(CorruptCopies(dir.Path()).empty()) << c.name;
        const auto aside = s.SetAsideLogPath();
        ASSERT_FALSE(aside.empty()) << c.name;
        EXPECT_EQ(aside.parent_path(), dir.Path());
        EXPECT_EQ(aside.filename().string().rfind("save.db-wal.foreign-", 0), 0u) << aside;
        std::ifstream kept(aside, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), foreignBytes) << c.name;
    }
}

// A log with no store beside it (save.db deleted, its log left) was deleted without
// a word when the fresh store was made; it is kept beside it now.
TEST(SaveStore, ALogWithoutItsStoreIsKeptBesideTheFreshOne) {
    testsupport::TempDir dir, otherDir;
    LeaveInLog(otherDir.Path() / "save.db",
               "CREATE TABLE entries(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);"
               "INSERT INTO entries VALUES ('coin', 'int', 900)");
    std::filesystem::copy_file(otherDir.Path() / "save.db-wal", dir.Path() / "save.db-wal");
    const auto size = std::filesystem::file_size(dir.Path() / "save.db-wal");
    platform::Log::Capture log;
    SaveStore s(dir.Path());
    EXPECT_TRUE(s.IsPersistent());
    EXPECT_FALSE(s.HasKey("coin"));
    EXPECT_EQ(log.Count("a log without its store"), 1u);
    const auto aside = s.SetAsideLogPath();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(std::filesystem::file_size(aside), size);
}

// The store's own log, left unfolded by a killed run, is replayed, not set aside.
TEST(SaveStore, ItsOwnLogLeftByAKilledRunIsReplayed) {
    testsupport::TempDir dir;
    { SaveStore(dir.Path()).SetInt("coin", 1000); }
    LeaveInLog(dir.Path() / "save.db", "UPDATE entries SET value = 1001");
    ASSERT_GT(std::filesystem::file_size(dir.Path() / "save.db-wal"), 32u);
    platform::Log::Capture log;
    SaveStore s(dir.Path());
    EXPECT_EQ(s.GetInt("coin"), 1001);
    EXPECT_TRUE(s.SetAsideLogPath().empty());
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

TEST(SaveStore, UnopenableFileLeavesAStoreInMemory) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "save.db");  // a folder where the file should be
    platform::Log::Capture log;
    SaveStore s(dir.Path());
    EXPECT_FALSE(s.IsPersistent());
    EXPECT_TRUE(log.Contains("in memory only"));
    EXPECT_TRUE(CorruptCopies(dir.Path()).empty());  // nothing of the player's is moved
    s.SetString("name", "kept");
    EXPECT_EQ(s.GetString("name"), "kept");
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "save.db"));
}

// A store whose key index lost two of its rows (the table itself reads): before the
// index was rebuilt, a written coin total read back as the old value.
TEST(SaveStore, DamagedIndexIsRebuiltSoWritesReadBack) {
    testsupport::TempDir dir;
    std::filesystem::copy_file(BLASTLINE_FIXTURE_DIR "/services/save_damaged_index.db", dir.Path() / "save.db");
    const std::string coin = "Quellbarrow.qb?SpeceficSign=QuellbarrowCoinTag";
    const std::string level = "Quellbarrow.qb?SpeceficSign=QuellbarrowLevelTag";
    platform::Log::Capture log;
    {
        SaveStore s(dir.Path());
        EXPECT_EQ(log.Count("rebuilt it"), 1u);
        EXPECT_TRUE(CorruptCopies(dir.Path()).empty());  // nothing of the player's is lost
        EXPECT_EQ(s.GetInt(level), 0);
        s.SetInt(coin, 41);
        EXPECT_EQ(s.GetInt(coin), 41);
    }
    SaveStore reopened(dir.Path());
    EXPECT_EQ(reopened.GetInt(coin), 41);
    // The capture covers both openings, so a count still at 1 means the second one found a sound
    // index and the repair was saved to the file.
    EXPECT_EQ(log.Count("rebuilt it"), 1u);
}

// Runs `body` in a child process that may read `dir` but not write it (as root, the
// child gives up its rights to the user nobody first). Returns the child's exit code.
static int AsReaderOnly(const std::filesystem::path& dir, const std::function<int()>& body) {
    testsupport::MakeReadOnly(dir);
    const pid_t pid = ::fork();
    // The child leaves through _exit, so it runs neither the test program's exit handlers nor the
    // TempDir destructor, which would delete the parent's folder.
    if (pid == 0) {
        // Root ignores permission bits, so its rights must go first. The group is changed before
        // the user, because after setuid the process may no longer change its group. 90 marks a
        // failure here.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Only the folder gets its write right back, which is enough to delete the files in it; the
    // files keep their read-only mode.
    testsupport::MakeWritable(dir);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 91;
}

TEST(SaveStore, ReadOnlyFolderServesTheStoredValuesAndKeepsThisRunsInMemory) {
    testsupport::TempDir dir;
    const std::string coin = "Quellbarrow.qb?SpeceficSign=QuellbarrowCoinTag";
    {
        SaveStore s(dir.Path());
        s.SetInt(coin, 737);
        s.SetInt("level", 7);
    }
    const int code = AsReaderOnly(dir.Path(), [&] {
        platform::Log::SetQuietBelow(3);
        SaveStore s(dir.Path());
        if (!s.IsReadOnly() || s.IsPersistent()) return 1;
        if (s.GetInt(coin) != 737 || s.GetInt("level") != 7) return 2;
        s.SetInt(coin, 800);  // this run's earnings, held in memory
        if (s.GetInt(coin) != 800) return 3;
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(SaveStore(dir.Path()).GetInt(coin), 737);  // the file is as it was
}
// A round of play's writes (a coin total at every kill, the level at every win)
// with little free space: every one reaches the disk. Before the log was folded
// back after each commit, 64 KB free saved none of a round and 1 MB a seventh.
TEST(SaveStoreSmallDisk, ARoundOfWritesIsSavedWithLittleFreeSpace) {
    // Written on the call, each write is its own commit: the most the log can be asked to hold.
    for (const auto writing : {platform::SaveWriting::OnTheCall, platform::SaveWriting::OffTheFrame})
        for (const size_t free : {size_t{64} << 10, size_t{256} << 10, size_t{1} << 20}) {
            testsupport::SmallDisk disk(free + (size_t{512} << 10));
            BLASTLINE_NEED_SMALL_DISK(disk);
            { SaveStore(disk.Data()).SetInt("coin", 0); }
            disk.LeaveFree(free);
            {
                SaveStore s(disk.Data(), writing);
                ASSERT_TRUE(s.IsPersistent()) << free;
                for (int32_t coin = 1; coin <= 3000; ++coin) {
                    s.SetInt("coin", coin);
                    if (coin % 75 == 0) s.SetInt("level", coin / 75);
                }
                EXPECT_TRUE(s.Flush(10.0)) << free;
            }
            SaveStore reopened(disk.Data());
            EXPECT_EQ(reopened.GetInt("coin"), 3000) << free;
            EXPECT_EQ(reopened.GetInt("level"), 40) << free;
        }
}

// A disk that is full when the game starts, and again in the middle of a run:
// the stored progress plays, the run's values wait in memory, and the writer
// takes them to disk by itself once there is room. (A full disk at start used
// to leave the store read-only for the whole run.)
TEST(SaveStoreSmallDisk, AFullDiskIsWrittenOnceThereIsRoomAgain) {
    testsupport::SmallDisk disk(size_t{512} << 10);
    BLASTLINE_NEED_SMALL_DISK(disk);
    {
        SaveStore s(disk.Data());
        s.SetInt("coin", 1000);
        s.SetInt("level", 3);
    }
    const auto waitUntilSaved = [](const SaveStore& s, int tries = 100) {
        for (int i = 0; i < tries && s.UnsavedCount() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return s.UnsavedCount() == 0;
    };
    disk.LeaveFree(0);
    platform::Log::Capture log;
    {
        SaveStore s(disk.Data(), platform::SaveWriting::OffTheFrame);
        ExpectWaitingToWrite(s, log);
        EXPECT_EQ(s.GetInt("coin"), 1000);
        s.SetInt("coin", 1500);
        s.SetInt("level", 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));  // a retry or so, still no room
        EXPECT_EQ(s.UnsavedCount(), 2u);
        disk.RemoveFiller();
        EXPECT_TRUE(waitUntilSaved(s));  // no flush: the writer tries again by itself
        EXPECT_TRUE(s.IsPersistent());

        disk.LeaveFree(0);  // full again in the middle of the run
        s.SetInt("coin", 1600);
        s.SetInt("coin", 1700);
        EXPECT_FALSE(waitUntilSaved(s, 12));
        EXPECT_EQ(s.GetInt("coin"), 1700);
        disk.RemoveFiller();
        EXPECT_TRUE(waitUntilSaved(s));
    }
    EXPECT_EQ(log.Count("could not write"), 1u);  // once per failing streak
    SaveStore reopened(disk.Data());
    EXPECT_EQ(reopened.GetInt("coin"), 1700);
    EXPECT_EQ(reopened.GetInt("level"), 4);
}

// A full disk when the game starts after a kill that left the store's newest
// commit in its log: if the file can only be read without its log, what it shows
// may be older than what is stored, and is never written over (a total could fall).
TEST(SaveStoreSmallDisk, AStoreReadWithoutItsNewestCommitIsNeverWrittenOver) {
    testsupport::SmallDisk disk(size_t{512} << 10);
    BLASTLINE_NEED_SMALL_DISK(disk);
    { SaveStore(disk.Data()).SetInt("coin", 1000); }
    LeaveInLog(disk.Data() / "save.db", "UPDATE entries SET value = 1200");
    std::filesystem::remove(disk.Data() / "save.db-shm");
    disk.LeaveFree(0);
    platform::Log::Capture log;
    {
        SaveStore s(disk.Data(), platform::SaveWriting::OffTheFrame);
        const int32_t shown = s.GetInt("coin");
        if (shown == 1000) {
            EXPECT_EQ(log.Count("nothing of this run will be saved"), 1u);
        }
        EXPECT_TRUE(shown == 1000 || shown == 1200) << shown;
        s.SetInt("coin", shown + 50);
        disk.RemoveFiller();
        s.Flush(2.0);
        if (s.IsPersistent()) {
            EXPECT_EQ(shown, 1200) << "written over a store read without its log";
        }
    }
    disk.RemoveFiller();
    EXPECT_GE(SaveStore(disk.Data()).GetInt("coin"), 1200);
}

/*
 * Checks the services an engine publishes (saves, analytics, haptics, attribution) and the lock on
 * a data folder, looking at what reaches disk as well as at what the objects answer. Engine tests
 * build a ModuleEngine on a fresh temporary folder, act on the services got from it, then compare
 * its JSON report or rows read back through a separate SQLite connection. Analytics rows are
 * written off the frame, so they are read after a flush or once their writer is gone. Other tests
 * drive a single class directly, and one runs the built game as a process of its own.
 */
#include "platform/services/services.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/app/engine.h"
#include "platform/services/data_folder_lock.h"
#include "platform/services/log.h"
#include "support/temp_dir.h"
#include "support/module_engine.h"

using namespace platform;

namespace {

// Sets the data folder and leaves every other setting at its default. Two engines made from the
// same folder therefore share its files, which the tests that restart an engine rely on.
EngineConfig Config(const testsupport::TempDir& dir) {
    EngineConfig cfg;
    cfg.dataDir = dir.Str();
    return cfg;
}

// Rows of a query as text, one string per row with columns joined by '|'.
std::vector<std::string> Rows(const std::filesystem::path& file, const char* sql) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    // Read-only, so that looking at a missing database fails instead of creating an empty one.
    // SQLite usually hands back a handle even when opening fails, hence the close on that path
    // too.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* st = nullptr;
    // A statement that does not compile gives no rows, just like a file that does not open; the
    // finalize below accepts the null statement this leaves.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c) row += "|";
                const auto* t = sqlite3_column_text(st, c);
                // SQLite returns a null pointer for an SQL NULL, and appending that to a string
                // would be undefined behaviour.
                row += t ? reinterpret_cast<const char*>(t) : "NULL";
            }
            out.push_back(row);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

}  // namespace

TEST(Services, PublishesTheStoresOfTheDataDirectory) {
    testsupport::TempDir dir;
    {
        testsupport::ModuleEngine engine(Config(dir));
        auto* services = engine.Get<Services>();
        ASSERT_NE(services, nullptr);
        EXPECT_EQ(services->DataDir(), dir.Path());
        ASSERT_NE(engine.Get<SaveStore>(), nullptr);
        ASSERT_NE(engine.Get<Analytics>(), nullptr);
        ASSERT_NE(engine.Get<Haptics>(), nullptr);
        ASSERT_NE(engine.Get<AttributionService>(), nullptr);
        engine.Get<SaveStore>()->SetInt("coin", 42);
    }
    // The first engine is gone by now, so the 42 has to come from the data folder and not from
    // memory.
    testsupport::ModuleEngine again(Config(dir));
    EXPECT_EQ(again.Get<SaveStore>()->GetInt("coin"), 42);
}

TEST(Services, ProgressionEventsAreStoredReportedAndLogged) {
    testsupport::TempDir dir;
    auto cfg = Config(dir);
    cfg.analyticsLog = true;
    testsupport::ModuleEngine engine(cfg);
    Analytics& a = *engine.Get<Analytics>();
    Log::Capture log;
    a.Progression(ProgressionStatus::Complete, "Level_7");  // before Initialize: held, then delivered
    a.Initialize();
    a.Initialize();
    a.Progression(ProgressionStatus::Start, "7");
    a.Progression(ProgressionStatus::Fail, "Level_7");
    // Three events, three lines. If the second Initialize delivered the held event again, there
    // would be four.
    EXPECT_EQ(log.Count("analytics: "), 3u);
    EXPECT_TRUE(log.Contains("analytics: complete Level_7"));

    const auto report = engine.Report();
    EXPECT_EQ(report["analytics"], nlohmann::json::parse(R"([["complete","Level_7"],["start","7"],["fail","Level_7"]])"));
    EXPECT_TRUE(a.Flush(5.0));  // appended off the frame
    // The order of rowid is the order of insertion, so the held event must come first here as
    // well.
    const auto rows = Rows(dir.Path() / "analytics.db", "SELECT session, status, name FROM analytics_events ORDER BY rowid");
    ASSERT_EQ(rows.size(), 3u);
    const std::string s = a.Session();
    EXPECT_EQ(rows[0], s + "|complete|Level_7");
    EXPECT_EQ(rows[1], s + "|start|7");
    EXPECT_EQ(rows[2], s + "|fail|Level_7");
}

TEST(Services, AnotherBackendTakesTheLocalOnesPlace) {
    struct Recording : AnalyticsBackend {
        // Analytics takes ownership of the backend, so the calls are noted in a vector outside it.
        // The vector is declared before the Analytics object and so outlives it.
        std::vector<std::string>* sent;
        explicit Recording(std::vector<std::string>* s) : sent(s) {}
        void Initialize(const std::string&) override { sent->push_back("init"); }
        void Send(const std::string&, const ProgressionEvent& e) override { sent->push_back(e.name); }
    };
    std::vector<std::string> sent;
    Analytics a(std::make_unique<Recording>(&sent), "s1");
    a.Progression(ProgressionStatus::Start, "early");
    EXPECT_TRUE(sent.empty());
    a.Initialize();
    a.Progression(ProgressionStatus::Complete, "late");
    EXPECT_EQ(sent, (std::vector<std::string>{"init", "early", "late"}));
}

TEST(Services, AttributionRecordsTheInstallOnceAndEverySession) {
    testsupport::TempDir dir;
    for (int run = 1; run <= 2; ++run) {
        testsupport::ModuleEngine engine(Config(dir));
        auto* keeper = engine.GetWorld().CreateObject("AttributionInstancer");
        auto* child = engine.GetWorld().CreateObject("Attribution", keeper);
        // Switched off before the component is added; on an active object the component could
        // start the service at once, and the check for an unstarted service would fail.
        child->SetActive(false);
        child->AddComponent<Attribution>();
        auto& service = *engine.Get<AttributionService>();
        EXPECT_FALSE(service.Started()) << "an inactive object starts nothing";
        child->SetActive(true);
        EXPECT_TRUE(service.Started());
        child->SetActive(false);
        child->SetActive(true);  // a second activation records nothing more
        EXPECT_EQ(service.FirstStart(), run == 1);
        EXPECT_EQ(service.SessionCount(), run);
        EXPECT_EQ(engine.Report()["attribution"]["sessions"], run);
    }
    // Run 1 adds an install and a session, run 2 only a session: three rows. The repeated
    // activation in each run must add none, or there would be more.
    EXPECT_EQ(Rows(dir.Path() / "analytics.db", "SELECT kind FROM attribution_events ORDER BY rowid"),
              (std::vector<std::string>{"install", "session", "session"}));
    EXPECT_TRUE(Rows(dir.Path() / "save.db", "SELECT key FROM entries").empty()) << "no save entries of its own";
}

TEST(Services, HapticRequestsAreRecordedWithoutAController) {
    testsupport::TempDir dir;
    testsupport::ModuleEngine engine(Config(dir));  // headless: SDL's controllers are never opened
    Haptics& h = *engine.Get<Haptics>();
    EXPECT_FALSE(h.HasController());
    engine.Step();
    h.Play(HapticPattern::Selection);
    engine.Step();
    h.Play(HapticPattern::HeavyImpact);
    h.Play(HapticPattern::Failure);
    ASSERT_EQ(h.Records().size(), 3u);
    EXPECT_FALSE(h.Records()[0].rumbled);
    // Two frames of 1/60 s have passed before the second request, so its time is 2/60 s. The
    // record carries game time and not the wall clock, which makes the value repeatable.
    EXPECT_NEAR(h.Records()[1].time, 2.0 / 60.0, 1e-9);
    EXPECT_EQ(engine.Report()["haptics"], nlohmann::json::parse(R"(["Selection","HeavyImpact","Failure"])"));
}

TEST(Services, PatternKindsReadByNameAndHaveTheirOwnRhythm) {
    const auto& names = EnumNames<HapticPattern>::names;
    ASSERT_EQ(names.size(), 9u);
    for (size_t i = 0; i < names.size(); ++i) {
        // The cast relies on the enumerators counting up from 0 in the same order as the names.
        const auto p = static_cast<HapticPattern>(i);
        EXPECT_STREQ(HapticPatternName(p), names[i]);
        for (const auto& pulse : PatternPulses(p)) {
            EXPECT_GT(pulse.seconds, 0.0f) << names[i];
            // One of the two strengths may be zero, but not both, or the pulse would not be felt.
            EXPECT_GT(pulse.low + pulse.high, 0.0f) << names[i];
        }
    }
    EXPECT_EQ(PatternPulses(HapticPattern::Failure).size(), 3u);
    EXPECT_GT(PatternPulses(HapticPattern::HeavyImpact)[0].low, PatternPulses(HapticPattern::LightImpact)[0].low);
}

TEST(Services, HeadlessRunLeavesBothStoresInTheDataDirectory) {
    testsupport::TempDir dir;
    const auto data = dir.Path() / "data";
    // The paths are in single quotes for the shell. The output file sits beside the data folder,
    // not in it, and takes standard error too.
    const std::string cmd = std::string(BLASTLINE_EXE) + " --headless --data-dir '" + data.string() +
                            "' --frames 60 --report json > '" + (dir.Path() / "out.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    EXPECT_TRUE(std::filesystem::is_regular_file(data / "save.db"));
    EXPECT_TRUE(std::filesystem::is_regular_file(data / "analytics.db"));
    // count(*) gives one row even for an empty table, so a size of 1 shows that the file opens and
    // the table exists, whatever it holds.
    EXPECT_EQ(Rows(data / "save.db", "SELECT count(*) FROM entries").size(), 1u);
    EXPECT_EQ(Rows(data / "analytics.db", "SELECT count(*) FROM analytics_events").size(), 1u);
    std::ifstream out(dir.Path() / "out.txt");
    std::string line, last;
    // Log lines may come before the report, so the last line that is not empty is taken as the
    // JSON.
    while (std::getline(out, line))
        if (!line.empty()) last = line;
    // With exceptions off, bad JSON gives a discarded value, which is not an object; the assertion
    // then prints the offending line.
    const auto report = nlohmann::json::parse(last, nullptr, false);
    ASSERT_TRUE(report.is_object()) << last;
    EXPECT_TRUE(report.contains("analytics"));
    EXPECT_TRUE(report.contains("haptics"));
}

TEST(Services, ADataFolderIsLockedForOneGameAtATime) {
    testsupport::TempDir dir;
    std::string refusal;
    auto first = DataFolderLock::Take(dir.Path(), refusal);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(refusal.empty());
    // The second attempt comes from the same process and must still be refused. The process named
    // in the refusal is the holder, which here is this test.
    EXPECT_EQ(DataFolderLock::Take(dir.Path(), refusal), nullptr);
    EXPECT_NE(refusal.find("already running"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("(process " + std::to_string(getpid()) + ")"), std::string::npos) << refusal;
    first.reset();  // the game quit (or was killed: the system drops the lock either way)
    refusal.clear();
    EXPECT_NE(DataFolderLock::Take(dir.Path(), refusal), nullptr) << refusal;
}

// A commit cut short (the game killed mid-write) leaves a journal beside the file:
// the next open rolls the file back to its last whole commit, the events go on
// being appended, and the journal is then kept empty, never grown by the events.
TEST(Services, AnalyticsRollsBackACommitCutShortAndKeepsItsJournalEmpty) {
    testsupport::TempDir dir;
    const auto live = dir.Path() / "live";
    const auto crashed = dir.Path() / "crashed";
    std::filesystem::create_directories(live);
    std::filesystem::create_directories(crashed);
    const auto file = live / LocalAnalyticsBackend::FILE_NAME;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The first row commits by itself; the BEGIN after it is left open. Its 400 rows of about 2000
    // bytes come to some 800 KB, far more than a cache of two pages holds, so SQLite has to write
    // changed pages into the file before any commit, with the originals saved in the journal.
    const char* setup =
        "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA cache_size=2;"
        "CREATE TABLE analytics_events(ts REAL, session TEXT, status TEXT, name TEXT);"
        "INSERT INTO analytics_events VALUES (1, 'old', 'start', '1');"
        "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
        " INSERT INTO analytics_events SELECT i, 'cut', 'fail', printf('%.2000c', 'x') FROM n;";
    ASSERT_EQ(sqlite3_exec(db, setup, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // The files as they stand mid-commit: what a kill at this moment leaves behind.
    auto journal = file;
    // Appended without a separator: SQLite finds a journal by the database's exact name plus this
    // suffix, so both copies must keep their names.
    journal += "-journal";
    ASSERT_GT(std::filesystem::file_size(journal), 0u);
    std::filesystem::copy_file(file, crashed / LocalAnalyticsBackend::FILE_NAME);
    std::filesystem::copy_file(journal, crashed / (std::string(LocalAnalyticsBackend::FILE_NAME) + "-journal"));
    // Closing rolls the open transaction back and removes the journal, so the copies have to be
    // made first.
    sqlite3_close(db);

    const auto reopened = crashed / LocalAnalyticsBackend::FILE_NAME;
    auto reopenedJournal = reopened;
    reopenedJournal += "-journal";
    {
        LocalAnalyticsBackend backend(crashed);
        backend.Initialize("new");
        backend.Send("new", {ProgressionStatus::Complete, "Level_2", 2.0});
        ASSERT_TRUE(backend.Flush(5.0));
        std::error_code ec;
        // For a missing file file_size returns its error value, not 0, so the journal must exist
        // and be empty; a deleted one fails as well.
        EXPECT_EQ(std::filesystem::file_size(reopenedJournal, ec), 0u) << ec.message();
        backend.Send("new", {ProgressionStatus::Fail, "Level_3", 3.0});
        ASSERT_TRUE(backend.Flush(5.0));
        EXPECT_EQ(std::filesystem::file_size(reopenedJournal, ec), 0u) << ec.message();
    }
    // None of the 'cut' rows may appear: the old row survives and the new ones follow it.
    EXPECT_EQ(Rows(reopened, "SELECT session, status, name FROM analytics_events ORDER BY rowid"),
              (std::vector<std::string>{"old|start|1", "new|complete|Level_2", "new|fail|Level_3"}));
    EXPECT_EQ(Rows(reopened, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "game/core/save_controller.h"
#include "platform/services/save_store.h"
#include "support/run_blastline.h"
#include "tests/game/core_run.h"

using game_test::TempDir;

namespace {

// Runs the game's executable headless and returns the report (its last line of output).
nlohmann::json RunGame(const std::string& args, const std::string& prefix = "") {
    // The prefix sits after the variable assignments, so a wrapper such as timeout inherits them
    // and hands them on to the game. Dropping stderr keeps log text out of the parsed output.
    const std::string cmd = "SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null " + prefix + std::string(BLASTLINE_EXE) +
                            " --headless --report json " + args + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        std::array<char, 4096> buf{};
        while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
        ::pclose(p);
    }
    // Trailing newlines are skipped first, or the search would stop at the final one: for "a\nb\n"
    // end is 2, start is 1 and the line kept begins at b.
    const size_t end = out.find_last_not_of('\n');
    const size_t start = out.rfind('\n', end);
    const std::string last = out.substr(start == std::string::npos ? 0 : start + 1);
    // With exceptions off, empty or malformed output gives a discarded value, which the callers'
    // is_object() asserts catch.
    return nlohmann::json::parse(last, nullptr, false);
}

std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

}  // namespace

TEST(GameCommandLine, TappingPlayReportsTheStartEventsAndTheSavedCoins) {
    TempDir data;
    const auto script = data.Path() / "play.json";
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the game starts.
    std::ofstream(script) << R"({"events": [{"t": 1.2, "tap": [0.5, 0.828]}]})";
    const auto report = RunGame("--frames 120 --input " + Quoted(script) + " --data-dir " + Quoted(data.Path()));
    ASSERT_TRUE(report.is_object()) << report;
    // The explicit array matters: a bare list of string-keyed pairs would become a JSON object.
    const nlohmann::json started = nlohmann::json::array({{"start", "Level_1"}, {"start", "1"}});
    EXPECT_EQ(report["analytics"], started);
    EXPECT_EQ(report["coins"], 0);
    EXPECT_EQ(report["haptics"], nlohmann::json::array({5}));
}

TEST(GameCommandLine, ASecondRunWithTheSameDataResumesTheLevelSavedAtQuit) {
    TempDir data;
    const std::string common = " --assets " + Quoted(game_test::FixtureRoot()) + " --data-dir " + Quoted(data.Path());
    auto first = RunGame("--level 3 --frames 30" + common);
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(first["buildIndex"], 3);
    // Build index 0 starts; the fade's resume check moves to the saved level.
    auto second = RunGame("--frames 30" + common);
    ASSERT_TRUE(second.is_object());
    EXPECT_EQ(second["buildIndex"], 3);
}

TEST(GameCommandLine, ATerminateSignalRunsTheQuitPathAndSavesTheLevel) {
    TempDir data;
    const std::string common = " --assets " + Quoted(game_test::FixtureRoot()) + " --data-dir " + Quoted(data.Path());
    // No --frames: the run goes on until the signal.
    auto stopped = RunGame("--level 2" + common, "timeout -s TERM 2 ");
    ASSERT_TRUE(stopped.is_object());
    EXPECT_EQ(stopped["buildIndex"], 2);
    auto next = RunGame("--frames 30" + common);
    ASSERT_TRUE(next.is_object());
    EXPECT_EQ(next["buildIndex"], 2);
}

TEST(GameCommandLine, AReadOnlyDataFolderPlaysTheStoredCoinsAndLevel) {
    TempDir data;
    const std::string folder = " --data-dir " + Quoted(data.Path());
    {
        platform::SaveStore store(data.Path());
        store.SetInt(game::SaveController::Key(game::SaveController::CoinTag), 737);
        store.SetInt(game::SaveController::Key(game::SaveController::LevelTag), 7);
    }
    testsupport::MakeReadOnly(data.Path());
    // Root writes anywhere: the game then runs as the user nobody.
    const std::string asReader = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const auto report = RunGame("--frames 60" + folder, asReader);
    // Restored before the asserts, because a failing one returns at once and would leave the
    // folder read-only.
    testsupport::MakeWritable(data.Path());
    ASSERT_TRUE(report.is_object()) << report;
    EXPECT_EQ(report["buildIndex"], 7);
    EXPECT_EQ(report["coins"], 737);
}

// Two copies of the game on one data folder overwrote each other's coins (6 of 6
// trials lost 40-52 % of what both earned). The second copy is refused now, with
// one line, before it touches the folder; the first plays on and keeps all it earns.
TEST(GameCommandLine, ASecondCopyOnTheSameDataFolderIsRefusedAndTheFirstLosesNothing) {
    TempDir data;
    const std::string folder = " --data-dir " + Quoted(data.Path());
    nlohmann::json first;
    // The first copy plays for 8 s; on a loaded machine its start (the lock taken)
    // may take seconds, so the second waits for the lock for up to 6 s of that.
    std::thread firstRun([&] { first = RunGame("--autoplay" + folder, "timeout -s TERM 8 "); });
    const auto lockFile = data.Path() / "blastline.lock";
    for (int i = 0; i < 600 && (!std::filesystem::exists(lockFile) || std::filesystem::file_size(lockFile) == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto second = testsupport::RunBlastline("--headless --autoplay --frames 600 --report json" + folder);
    firstRun.join();
    EXPECT_EQ(second.exitCode, 3) << second.out;
    EXPECT_NE(second.out.find("already running with the data folder"), std::string::npos) << second.out;
    EXPECT_EQ(second.out.find("\"frames\""), std::string::npos) << "the second copy never played";
    ASSERT_TRUE(first.is_object()) << first;
    ASSERT_GT(first["coins"].get<int>(), 0);
    platform::SaveStore store(data.Path());
    EXPECT_EQ(store.GetInt(game::SaveController::Key(game::SaveController::CoinTag)), first["coins"].get<int>());
}

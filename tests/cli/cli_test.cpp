// The executable: a headless run with a report, and the scene checker on broken files.

#include <ostream>
#include <gmock/gmock.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

#include "support/run_blastline.h"

namespace {

using Result = testsupport::ExeResult;
// Arguments travel as one string, so joined pieces must bring their own separating spaces.
const auto RunGame = testsupport::RunBlastline;

const std::string FIXTURES = BLASTLINE_FIXTURE_DIR "/cli";
// Reads FIXTURES, so it must stay below it: globals in one file are initialised in order of
// declaration. The trailing space lets a test append its options directly.
const std::string ASSETS = "--assets " + FIXTURES + " ";

// Picks the JSON report out of output that may hold other lines first: "loading\n{}\n" gives "{}".
// Text without a newline comes back whole, and empty text stays empty.
std::string LastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    // The trailing newlines must be gone by now, or this would find the final one and the result
    // would be empty.
    const size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

TEST(Cli, HeadlessRunReportsItsFramesAndSimulatedSecondsOnTheLastLine) {
    const Result r = RunGame(ASSETS + "--headless --scene " + FIXTURES + "/scenes/good.json --frames 600 --report json");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // The last argument turns parse exceptions off. Output that isn't JSON becomes a discarded
    // value, which fails the is_object check and gets the raw output printed.
    const auto report = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_TRUE(report.is_object()) << r.out;
    EXPECT_EQ(report["frames"], 600);
    // With no --fps given, 600 frames in 10.0 s means 60 frames per second. The comparison is
    // exact, so accumulated rounding would fail it.
    EXPECT_EQ(report["simSeconds"], 10.0);
    // Real time depends on the machine, so just its type is checked.
    EXPECT_TRUE(report["wallSeconds"].is_number());
    EXPECT_EQ(report["buildIndex"], 0);  // the scene is the build's first
}

// Each frame of the virtual clock lasts 1/N s: 300 frames at 120 fps are 2.5 s.
TEST(Cli, FpsSetsTheVirtualClocksRate) {
    const Result r =
        RunGame(ASSETS + "--headless --scene " + FIXTURES + "/scenes/good.json --fps 120 --frames 300 --report json");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto report = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    EXPECT_EQ(report["frames"], 300);
    // 1/120 has no exact binary form, hence a tolerance here.
    EXPECT_NEAR(report["simSeconds"].get<double>(), 2.5, 1e-9);
}

TEST(Cli, LevelOptionStartsAtThatBuildIndex) {
    const Result r = RunGame(ASSETS + "--headless --level 1 --frames 3 --report json");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto report = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    EXPECT_EQ(report["buildIndex"], 1);
    EXPECT_EQ(report["frames"], 3);
    // A place the fixture build can't supply must end with exit code 1, while the shipped build
    // accepts 220 and 300 further down.
    EXPECT_EQ(RunGame(ASSETS + "--headless --level 9 --frames 3").exitCode, 1);
}

TEST(Cli, HelpDescribesTheOptions) {
    const Result r = RunGame("--help");
    EXPECT_EQ(r.exitCode, 0);
    // "--check-scene" can't stand in for "--scene" in this search, because it has a single hyphen
    // before "scene".
    for (const char* option : {"--headless", "--frames", "--fps", "--scene", "--level", "--seed", "--data-dir",
                               "--check-scene", "--check-build", "--report"}) {
        EXPECT_THAT(r.out, ::testing::HasSubstr(option));
    }
    EXPECT_NE(RunGame("--frames lots").exitCode, 0);
}

TEST(Cli, CheckBuildAcceptsAGoodBuild) {
    const Result r = RunGame(ASSETS + "--check-build");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(RunGame(ASSETS + "--check-scene scenes/good.json").exitCode, 0);
}

// One refused option. The name becomes part of the test's name, so it must be unique and hold just
// letters, digits and underscores; message need only be a part of the output.
struct BadArguments {
    const char* name;
    // A std::string, because one case builds its arguments from FIXTURES at run time.
    std::string args;
    const char* message;
    friend void PrintTo(const BadArguments& c, std::ostream* os) { *os << c.args; }
};

class CommandLine : public ::testing::TestWithParam<BadArguments> {};

// Each gets one line naming the option and what was wrong, and nothing starts.
TEST_P(CommandLine, RefusesTheValueWithAClearError) {
    const BadArguments& c = GetParam();
    // The single frame keeps the run short if a bad value is wrongly accepted. The
    // fraction_of_frames case passes --frames a second time, and that later value must still be
    // refused.
    const Result r = RunGame(ASSETS + "--headless --frames 1 " + c.args);
    EXPECT_NE(r.exitCode, 0) << r.out;
    // The check above would let -1 through, since it is also nonzero.
    EXPECT_NE(r.exitCode, -1) << r.out;  // no crash
    EXPECT_THAT(r.out, ::testing::HasSubstr(c.message)) << r.out;
    EXPECT_LT(r.out.size(), 300u) << r.out;  // no 300-digit bounds
}

// The numeric cases sit at or beyond the edges of their ranges: 18446744073709551616 is one more
// than 64 unsigned bits hold and would wrap to 0, and -1 would wrap to the maximum.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    ::testing::Values(
        BadArguments{"empty_check_scene", "--check-scene ''", "--check-scene: expected a path, found \"\""},
        BadArguments{"empty_data_dir", "--data-dir ''", "--data-dir: expected a path, found \"\""},
        BadArguments{"empty_scene", "--scene ''", "--scene: expected a path"},
        BadArguments{"seed_with_exponent", "--seed 1e23", "--seed: expected a whole number from 0 to 18446744073709551615"},
        BadArguments{"negative_seed", "--seed -1", "found \"-1\""},
        BadArguments{"seed_too_large", "--seed 18446744073709551616", "--seed: expected a whole number"},
        BadArguments{"negative_level", "--level -1", "--level: expected a whole number from 0 to 2147483647"},
        BadArguments{"fraction_of_frames", "--frames 1.5", "--frames: expected a whole number"},
        BadArguments{"fps_of_zero", "--fps 0", "--fps: expected a whole number from 10 to 1000, found \"0\""},
        BadArguments{"fps_too_high", "--fps 5000", "--fps: expected a whole number from 10 to 1000"},
        BadArguments{"fractional_fps", "--fps 59.94", "--fps: expected a whole number"},
        BadArguments{"input_number_too_large", "--input " + FIXTURES + "/input_1e999.json",
                     "number overflow parsing '1e999'"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BrokenFile {
    const char* file;
    const char* pointer;
    const char* message;
};
// Googletest finds this by the argument's namespace, so it must stay beside BrokenFile. Without it
// a failing case is shown as raw bytes.
[[maybe_unused]] static void PrintTo(const BrokenFile& c, std::ostream* os) { *os << c.file; }

class CheckScene : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(CheckScene, ExitsOneWithTheFileAndTheJsonPointer) {
    const BrokenFile& c = GetParam();
    const Result r = RunGame(ASSETS + "--check-scene " + c.file);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    // The expected text is, for example, "broken/wrong_key_type.json: /objects/0/active: ". The
    // closing colon makes the pointer match to its end, so an error reported deeper in the file
    // doesn't pass.
    EXPECT_THAT(r.out, ::testing::HasSubstr(std::string(c.file) + ": " + c.pointer + ": ")) << r.out;
    EXPECT_THAT(r.out, ::testing::HasSubstr(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CheckScene,
    ::testing::Values(
        BrokenFile{"broken/truncated.json", "/objects/0/children/0/position/2", "not valid JSON"},
        BrokenFile{"broken/unknown_component.json", "/objects/0/components/0/type", "unknown component \"Sprinkler\""},
        BrokenFile{"broken/unknown_field.json", "/objects/0/components/0/sped", "unknown field \"sped\""},
        BrokenFile{"broken/wrong_type.json", "/objects/0/components/0/speed", "expected a number"},
        BrokenFile{"broken/wrong_key_type.json", "/objects/0/active", "expected true or false"},
        BrokenFile{"broken/dangling.json", "/objects/0/components/0/rootMotionTarget", "no object at this path"},
        BrokenFile{"broken/missing_template.json", "/objects/1/use", "no asset file \"templates/barrel.json\""},
        BrokenFile{"broken/leaves_assets.json", "/objects/0/use", "leaves assets/"},
        BrokenFile{"broken/no_such_file.json", "/", "no asset file"}),
    [](const auto& info) {
        // Test names can't hold slashes or dots, so "broken/wrong_type.json" is cut to
        // "wrong_type".
        std::string n = info.param.file;
        n = n.substr(n.find('/') + 1);
        return n.substr(0, n.find('.'));
    });

}  // namespace

namespace {

// A data folder of the test's own, so that runs of the shipped game keep no save of the user's.
std::string OwnData(const std::string& name) {
    // The process id keeps test processes running side by side apart, and the name separates runs
    // within one process. The same name in one process gives the same folder again.
    return "--data-dir " + ::testing::TempDir() + "blastline-cli-" + name + "-" + std::to_string(::getpid()) + " ";
}

// A failed run is recorded but doesn't stop the caller, because ASSERT macros can't be used in a
// function that returns a value. Callers must check is_object before indexing the result.
nlohmann::json ReportOf(const std::string& args) {
    const Result r = RunGame(args + " --report json --mute");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return nlohmann::json::parse(LastLine(r.out), nullptr, false);
}

// The bot with a person's limits: the same seed plays the same game, another seed
// another one, and the report says who played.
TEST(Cli, ThePlayerModelPlaysTheSameGameForTheSameSeed) {
    const std::string run = "--headless --level 1 --autoplay --skill new --frames 1500 ";
    // Separate folders keep the first run's save from influencing the second, so a and b share
    // everything that should matter, and c differs in its seed.
    const auto a = ReportOf(run + OwnData("a") + "--seed 4");
    const auto b = ReportOf(run + OwnData("b") + "--seed 4");
    const auto c = ReportOf(run + OwnData("c") + "--seed 5");
    ASSERT_TRUE(a.is_object() && b.is_object() && c.is_object());
    EXPECT_EQ(a["autoplaySkill"], "new");
    // Two empty arrays would compare equal and prove nothing, so there must be recorded play
    // first.
    ASSERT_TRUE(a["autoplay"].is_array() && !a["autoplay"].empty()) << a.dump();
    EXPECT_EQ(a["autoplay"], b["autoplay"]);
    EXPECT_EQ(a["levels"], b["levels"]);
    EXPECT_NE(a["autoplay"], c["autoplay"]);
    const Result bad = RunGame("--headless --autoplay --skill expert --frames 3");
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_THAT(bad.out, ::testing::HasSubstr("--skill"));
}

// Levels past the build's scenes: --level names the place in the campaign (0 = LEVEL 1),
// and a place past the last scene plays the scene the build repeats there, counting on.
struct PlaceRun {
    // Counted from 0, while the analytics name counts from 1: place 56 reports "Level_57".
    int level;
    int buildIndex;
    const char* analytics;  // the level's name once Play is tapped
};
[[maybe_unused]] static void PrintTo(const PlaceRun& c, std::ostream* os) { *os << "--level " << c.level; }
class LevelPlace : public ::testing::TestWithParam<PlaceRun> {};

TEST_P(LevelPlace, PlaysTheSceneOfThatPlaceUnderItsOwnNumber) {
    const PlaceRun& c = GetParam();
    // The 120 frames leave the bot time to tap Play, without which no level name is reported.
    const auto report = ReportOf("--headless --autoplay --frames 120 " + OwnData("place") + "--level " +
                                 std::to_string(c.level));
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["buildIndex"], c.buildIndex);
    ASSERT_TRUE(report["analytics"].is_array() && !report["analytics"].empty()) << report.dump();
    EXPECT_EQ(report["analytics"][0][1], c.analytics);
}

// Place 56 plays its own scene. Places 220 and 300 both play the scene 160 places earlier, 60 and
// 140, yet keep their own numbers in the analytics.
INSTANTIATE_TEST_SUITE_P(Shipped, LevelPlace,
                         ::testing::Values(PlaceRun{56, 56, "Level_57"}, PlaceRun{220, 60, "Level_221"},
                                           PlaceRun{300, 140, "Level_301"}));

}  // namespace

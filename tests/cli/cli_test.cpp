// The executable: a headless run with a report, and the scene checker on broken files.

#include <gmock/gmock.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "support/run_blastline.h"

namespace {

using Result = testsupport::ExeResult;
const auto RunGame = testsupport::RunBlastline;

const std::string FIXTURES = BLASTLINE_FIXTURE_DIR "/cli";
const std::string ASSETS = "--assets " + FIXTURES + " ";

std::string LastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    const size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

TEST(Cli, HeadlessRunReportsItsFramesAndSimulatedSecondsOnTheLastLine) {
    const Result r = RunGame(ASSETS + "--headless --scene " + FIXTURES + "/scenes/good.json --frames 600 --report json");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto report = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    ASSERT_TRUE(report.is_object()) << r.out;
    EXPECT_EQ(report["frames"], 600);
    EXPECT_EQ(report["simSeconds"], 10.0);
    EXPECT_TRUE(report["wallSeconds"].is_number());
    EXPECT_EQ(report["buildIndex"], 0);  // the scene is the build's first
}

TEST(Cli, LevelOptionStartsAtThatBuildIndex) {
    const Result r = RunGame(ASSETS + "--headless --level 1 --frames 3 --report json");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto report = nlohmann::json::parse(LastLine(r.out), nullptr, false);
    EXPECT_EQ(report["buildIndex"], 1);
    EXPECT_EQ(report["frames"], 3);
    EXPECT_EQ(RunGame(ASSETS + "--headless --level 9 --frames 3").exitCode, 1);
}

TEST(Cli, HelpDescribesTheOptions) {
    const Result r = RunGame("--help");
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--headless", "--frames", "--scene", "--level", "--seed", "--data-dir",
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

struct BrokenFile {
    const char* file;
    const char* pointer;
    const char* message;
};

class CheckScene : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(CheckScene, ExitsOneWithTheFileAndTheJsonPointer) {
    const BrokenFile& c = GetParam();
    const Result r = RunGame(ASSETS + "--check-scene " + c.file);
    EXPECT_EQ(r.exitCode, 1) << r.out;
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
        std::string n = info.param.file;
        n = n.substr(n.find('/') + 1);
        return n.substr(0, n.find('.'));
    });

}  // namespace

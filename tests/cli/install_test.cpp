// The installed game: `cmake --install` into a fresh prefix, then the installed
// program run from / on its own data, with no source tree named anywhere.

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/run_blastline.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testsupport::RunCommand;

std::string LastLineOf(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t nl = text.rfind('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

TEST(Install, TheInstalledGameRunsFromRootOnItsOwnData) {
    testsupport::TempDir prefix, home;
    const auto install = RunCommand(std::string(BLASTLINE_CMAKE) + " --install " BLASTLINE_BUILD_DIR " --prefix " +
                                    prefix.Str());
    ASSERT_EQ(install.exitCode, 0) << install.out;
    for (const char* file : {"bin/blastline", "share/blastline/assets/build.json",
                             "share/applications/blastline.desktop", "share/icons/hicolor/256x256/apps/blastline.png"})
        EXPECT_TRUE(fs::is_regular_file(prefix.Path() / file)) << file;
    EXPECT_FALSE(fs::is_empty(prefix.Path() / "share/blastline/sounds"));

    // From /, with no --assets and no --data-dir: the save goes to the per-user folder.
    const std::string game = "cd / && XDG_DATA_HOME=" + home.Str() + " " + (prefix.Path() / "bin/blastline").string();
    const auto run = RunCommand(game + " --headless --frames 60 --report json");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const auto report = nlohmann::json::parse(LastLineOf(run.out), nullptr, false);
    ASSERT_TRUE(report.is_object()) << run.out;
    EXPECT_EQ(report["frames"], 60);
    EXPECT_EQ(report["buildIndex"], 0);
    EXPECT_FALSE(fs::is_empty(home.Path() / "Blastline" / "Blastline")) << "no save in the per-user folder";

    // The assets it plays are the installed ones: a build list broken in the
    // prefix is what the installed program's checker reports.
    std::ofstream(prefix.Path() / "share/blastline/assets/build.json") << "{";
    const auto check = RunCommand(game + " --check-build");
    EXPECT_EQ(check.exitCode, 1) << check.out;
    EXPECT_THAT(check.out, HasSubstr("build.json"));
}

}  // namespace

// Where an asset path leads: inside the asset folder only, through links or "..",
// the first time and again once its folders are remembered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/scene/assets.h"
#include "platform/scene/scene_error.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// root/ is the asset folder, outside/ sits beside it. The root goes back afterwards.
class AssetPaths : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = platform::Assets::Root();
        root_ = dir_.Path() / "root";
        const fs::path outside = dir_.Path() / "outside";
        for (const fs::path& d : {root_ / "inside" / "sub", outside / "inside"}) fs::create_directories(d);
        for (const fs::path& f : {root_ / "inside" / "a.json", root_ / "inside" / "sub" / "b.json",
                                  outside / "secret.json", outside / "inside" / "a.json"})
            std::ofstream(f) << "{}";
        fs::create_directory_symlink("../outside", root_ / "out");           // a folder leading out
        fs::create_directory_symlink("../../outside", root_ / "inside" / "escape");  // the same, one folder down
        fs::create_directory_symlink("inside", root_ / "in_dir");            // a folder leading in
        fs::create_directory_symlink("..", root_ / "inside" / "up");         // back to the root
        fs::create_symlink("../outside/secret.json", root_ / "link.json");   // a file leading out
        fs::create_symlink("inside/a.json", root_ / "ok_link.json");         // a file leading in
        platform::Assets::SetRoot(root_);
    }
    void TearDown() override { platform::Assets::SetRoot(saved_); }

    // The resolved file relative to the root, or the error's text.
    std::string Outcome(const std::string& path) {
        try {
            return fs::relative(platform::Assets::Resolve(path, "", ""), fs::canonical(root_)).string();
        } catch (const platform::SceneError& e) {
            return std::string("error: ") + e.what();
        }
    }

    testsupport::TempDir dir_;
    fs::path root_;
    fs::path saved_;
};

struct PathCase {
    std::string path;
    std::string file;   // relative to the root; empty when refused
    std::string error;  // part of the refusal's text
};

// In this order, so that folders inside are remembered before a link beside them leads out.
const std::vector<PathCase> CASES = {
    {"inside/a.json", "inside/a.json", ""},
    {"inside/sub/b.json", "inside/sub/b.json", ""},
    {"inside/escape/secret.json", "", "leaves assets/"},
    {"inside/sub/../escape/secret.json", "", "leaves assets/"},
    {"out/secret.json", "", "leaves assets/"},
    {"out/inside/a.json", "", "leaves assets/"},
    {"out/../root/inside/a.json", "inside/a.json", ""},  // ".." after a link is the link target's parent
    {"inside/../out/secret.json", "", "leaves assets/"},
    {"in_dir/a.json", "inside/a.json", ""},
    {"in_dir/../inside/sub/b.json", "inside/sub/b.json", ""},
    {"inside/up/inside/a.json", "inside/a.json", ""},
    {"inside/up/../outside/secret.json", "", "leaves assets/"},
    {"../root/inside/a.json", "inside/a.json", ""},
    {"../outside/secret.json", "", "leaves assets/"},
    {"inside/sub/../../../outside/secret.json", "", "leaves assets/"},
    {"link.json", "", "leaves assets/"},
    {"ok_link.json", "inside/a.json", ""},
    {"./inside/./a.json", "inside/a.json", ""},
    {"inside/missing.json", "", "no asset file \"inside/missing.json\""},
    {"missing/../inside/a.json", "inside/a.json", ""},
    {"inside/sub", "", "no asset file"},
    {"inside/a.json/b.json", "", "no asset file"},
    {"/etc/passwd", "", "must be relative to assets/"},
    {"inside\\a.json", "", "must be relative to assets/"},
};

TEST_F(AssetPaths, StayInsideTheRootFirstTimeAndOnceFoldersAreRemembered) {
    for (int round = 0; round < 2; ++round) {
        for (const PathCase& c : CASES) {
            const std::string got = Outcome(c.path);
            if (c.file.empty()) {
                EXPECT_EQ(got.rfind("error: ", 0), 0u) << c.path << " round " << round << ": " << got;
                EXPECT_NE(got.find(c.error), std::string::npos) << c.path << " round " << round << ": " << got;
            } else {
                EXPECT_EQ(got, c.file) << c.path << " round " << round;
            }
        }
    }
}

// A folder swapped for a link out while the game runs is refused once the caches are emptied.
TEST_F(AssetPaths, AFolderSwappedForALinkOutIsRefusedAfterClearCache) {
    fs::create_directories(root_ / "swap");
    std::ofstream(root_ / "swap" / "secret.json") << "{}";
    ASSERT_EQ(Outcome("swap/secret.json"), "swap/secret.json");
    fs::remove_all(root_ / "swap");
    fs::create_directory_symlink("../outside", root_ / "swap");
    platform::Assets::ClearCache();
    EXPECT_NE(Outcome("swap/secret.json").find("leaves assets/"), std::string::npos);
    // And a file that went away is missing, not remembered.
    fs::remove(root_ / "inside" / "a.json");
    EXPECT_NE(Outcome("inside/a.json").find("no asset file"), std::string::npos);
}

}  // namespace

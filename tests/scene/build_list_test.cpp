// The build's list of scenes and where it goes on after its last one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/scene/assets.h"
#include "platform/scene/scene_error.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/world.h"

namespace {

namespace fs = std::filesystem;

// An asset folder of its own holding just build.json; the root goes back afterwards.
class BuildFile {
public:
    // The folder name carries a random number so that runs side by side do not share a build.json.
    // The old root is read in the initialiser list, before the body replaces it.
    explicit BuildFile(const std::string& text)
        : dir_(fs::temp_directory_path() / ("blastline-build-" + std::to_string(std::random_device{}()))),
          saved_(platform::Assets::Root()) {
        fs::create_directories(dir_);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a test loads it.
        std::ofstream(dir_ / "build.json") << text;
        platform::Assets::SetRoot(dir_);
    }
    ~BuildFile() {
        platform::Assets::SetRoot(saved_);
        // With an error code, a failed removal is not thrown out of the destructor.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

private:
    fs::path dir_;
    fs::path saved_;
};

// Left without its outer braces so that a case can append further keys before the closing one.
const char* FIVE = R"("scenes": ["a.json", "b.json", "c.json", "d.json", "e.json"])";

struct RepeatCase {
    std::string extra;                 // after the scene list
    std::vector<std::pair<int, int>> at;  // position -> build index
};
[[maybe_unused]] static void PrintTo(const RepeatCase& c, std::ostream* os) { *os << "{" << c.extra << "}"; }
class BuildRepeat : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(BuildRepeat, PositionsPastTheLastSceneGoOnFromTheRepeat) {
    BuildFile file(std::string("{") + FIVE + GetParam().extra + "}");
    platform::World world;
    platform::SceneManager scenes(world);
    scenes.LoadBuildList();
    ASSERT_EQ(scenes.SceneCountInBuild(), 5);
    for (const auto& [position, index] : GetParam().at)
        EXPECT_EQ(scenes.BuildIndexAt(position), index) << "position " << position;
}

// Past the last scene, the index is repeatFrom + (position - 5) % (5 - repeatFrom). With
// repeatFrom 2 the cycle is 2, 3, 4: position 8 gives 2 + 3 % 3 = 2, and position 1000 gives 2 +
// 995 % 3 = 4. Negative positions give -1 with or without a repeat.
INSTANTIATE_TEST_SUITE_P(
    Builds, BuildRepeat,
    ::testing::Values(
        // No repeat: the build's own scenes and nothing past them (a game starts over).
        RepeatCase{"", {{0, 0}, {4, 4}, {5, -1}, {-1, -1}}},
        RepeatCase{R"(, "repeatFrom": 2)", {{0, 0}, {4, 4}, {5, 2}, {6, 3}, {7, 4}, {8, 2}, {1000, 2 + 995 % 3}, {-3, -1}}},
        RepeatCase{R"(, "repeatFrom": 4)", {{5, 4}, {99, 4}}},
        RepeatCase{R"(, "repeatFrom": 0)", {{5, 0}, {12, 2}}}));

// The cases are one past the last index (4), a negative, a number in quotes and a fraction.
TEST(BuildRepeat, ARepeatThatNamesNoSceneOfTheBuildIsOneErrorAtItsPointer) {
    for (const char* bad : {R"(, "repeatFrom": 5)", R"(, "repeatFrom": -1)", R"(, "repeatFrom": "2")",
                            R"(, "repeatFrom": 1.5)"}) {
        BuildFile file(std::string("{") + FIVE + bad + "}");
        platform::World world;
        platform::SceneManager scenes(world);
        try {
            scenes.LoadBuildList();
            ADD_FAILURE() << bad << " was taken";
        } catch (const platform::SceneError& e) {
            EXPECT_NE(std::string(e.what()).find("build.json: /repeatFrom"), std::string::npos) << e.what();
        }
    }
}

}  // namespace

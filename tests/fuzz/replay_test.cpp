// The fuzz programs' checked-in inputs (fuzz/corpus/): each one that once broke a
// loader, and the seeds that reach deepest, goes through the same body as under
// libFuzzer. A crash or a sanitizer report fails the run; the bodies ignore the
// errors a bad file is meant to give.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/targets.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Inputs(const std::string& target) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::path(BLASTLINE_FUZZ_CORPUS) / target)) {
        if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Replay(const std::string& target, void (*body)(const uint8_t*, size_t)) {
    const auto files = Inputs(target);
    ASSERT_FALSE(files.empty()) << "fuzz/corpus/" << target << " is empty";
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.filename().string());
        const std::string bytes = Bytes(f);
        body(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

TEST(FuzzCorpus, EverySceneAndTemplateInputLoadsOrIsRefused) { Replay("scene", fuzz::SceneInput); }

TEST(FuzzCorpus, EverySaveFileInputIsReadOrSetAside) { Replay("save", fuzz::SaveInput); }

TEST(FuzzCorpus, EveryClipAndControllerInputLoadsFinitePosesOrIsRefused) { Replay("clip", fuzz::ClipInput); }

TEST(FuzzCorpus, EverySoundRecipeInputRendersFiniteSamplesOrIsRefused) { Replay("recipe", fuzz::RecipeInput); }

TEST(FuzzCorpus, EveryInputScriptInputReadsInTimeOrderOrIsRefused) { Replay("input", fuzz::InputScriptInput); }

}  // namespace

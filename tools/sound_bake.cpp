// sound_bake: renders every recipe of assets/sounds/ into the baked-sound folder the
// game reads at load (the build runs it whenever a recipe or the synthesiser changes),
// removes the baked files of recipes that are gone or changed, and touches
// OUT_DIR/baked.stamp.
//
//     sound_bake OUT_DIR

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/audio/audio_clip.h"
#include "platform/audio/sound_bake.h"
#include "platform/scene/assets.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
#ifdef BLASTLINE_HOST_ASSETS
    // Under node (the web build's): the host's asset folder, not the page's.
    platform::Assets::SetRoot(BLASTLINE_HOST_ASSETS);
#endif
    const fs::path outDir = argv[1];
    fs::create_directories(outDir);
    std::vector<fs::path> recipes;
    for (const auto& e : fs::directory_iterator(platform::Assets::Root() / "sounds"))
        if (e.path().extension() == ".json") recipes.push_back(e.path());
    std::sort(recipes.begin(), recipes.end());
    int failed = 0;
    std::set<fs::path> written;
    for (const auto& file : recipes) {
        const std::string path = "sounds/" + file.filename().string();
        try {
            std::ifstream in(file, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            const auto clip = platform::AudioClip::FromRecipeText(text.str(), path);
            const fs::path out = platform::sound_bake::FileFor(outDir, path, text.str());
            if (!platform::sound_bake::Write(out, platform::sound_bake::Key(text.str()), clip->SampleRate(),
                                             clip->Samples())) {
                throw std::runtime_error("cannot write " + out.string());
            }
            written.insert(out);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ++failed;
        }
    }
    for (const auto& e : fs::directory_iterator(outDir)) {
        if (e.path().extension() == ".pcm" && !written.count(e.path())) fs::remove(e.path());
    }
    if (failed) return 1;
    std::ofstream(outDir / "baked.stamp") << written.size() << " sounds\n";
    return 0;
}

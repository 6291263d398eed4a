// The page's own sounds, for its tests: each clip of assets/sounds/ as the page
// makes it (from its recipe, through the asset cache the game loads from),
// summed up as {"coin": "44100 30157 1a2b3c4d", ...}: sample rate, sample count and
// a 32-bit FNV-1a of the samples' bytes. The browser test holds these to the
// desktop's baked files.

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/scene/assets.h"

extern "C" EMSCRIPTEN_KEEPALIVE const char* blastline_sound_digests() {
    static std::string text;
    nlohmann::json out = nlohmann::json::object();
    std::vector<std::filesystem::path> recipes;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(platform::Assets::Root() / "sounds", ec))
        if (e.path().extension() == ".json") recipes.push_back(e.path());
    std::sort(recipes.begin(), recipes.end());
    for (const auto& file : recipes) {
        std::shared_ptr<const platform::AudioClip> clip;
        try {
            clip = platform::Assets::Get<platform::AudioClip>("sounds/" + file.filename().string());
        } catch (const std::exception& e) {
            out[file.stem().string()] = std::string("error: ") + e.what();
            continue;
        }
        if (!clip) continue;
        uint32_t h = 2166136261u;
        const auto* bytes = reinterpret_cast<const unsigned char*>(clip->Samples().data());
        for (size_t i = 0; i < clip->SampleCount() * sizeof(float); ++i) h = (h ^ bytes[i]) * 16777619u;
        char digest[48];
        std::snprintf(digest, sizeof digest, "%d %zu %08x", clip->SampleRate(), clip->SampleCount(), h);
        out[clip->Name()] = digest;
    }
    text = out.dump();
    return text.c_str();
}

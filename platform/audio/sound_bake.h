#pragma once
// Baked sounds: every recipe of the game rendered once, at build time, into a file
// of the build's sounds/ folder, so that loading a scene reads samples instead of
// synthesising them (on a sound device or the null one alike). A file is named and
// keyed by a hash of the recipe's exact text and of the synthesiser's version: an
// edited recipe, or a recipe of another asset folder, misses and is rendered at
// load as before, until the next build bakes it. A file that is short, foreign or
// damaged is never trusted: the recipe is rendered instead.
//
// File layout (little-endian): "BLSOUND1", the 64-bit key, the sample rate
// (32-bit), 32 bits of zero, the sample count (64-bit), then the samples as 32-bit
// floats, exactly as rendered.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sound_bake {

// Raise when the synthesiser renders any recipe differently.
constexpr uint32_t SYNTH_VERSION = 2;

// The folder baked sounds are read from: unless set (tests set it), the installed
// game's share/blastline/sounds, else the build's sounds/.
std::filesystem::path Folder();
void SetFolder(const std::filesystem::path& folder);

uint64_t Key(std::string_view recipeText);
// The baked file of a recipe: FOLDER/STEM-KEY.pcm.
std::filesystem::path FileFor(const std::filesystem::path& folder, const std::string& recipePath,
                              std::string_view recipeText);

struct Samples {
    int sampleRate = 0;
    std::vector<float> samples;
};
// The samples of `file` if it is whole and was baked from a recipe with this key.
std::optional<Samples> Read(const std::filesystem::path& file, uint64_t key);
// False when the file cannot be written.
bool Write(const std::filesystem::path& file, uint64_t key, int sampleRate, const std::vector<float>& samples);

}  // namespace platform::sound_bake

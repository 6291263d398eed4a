#pragma once
// AudioClip: a sound as mono PCM samples, shared and immutable once made. Clips
// are assets: a scene names one by its recipe file ("clip": "sounds/coin.json")
// and the synthesiser renders it once (synth.h documents the recipe format).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct AssetSource;

class AudioClip {
public:
    AudioClip(std::string name, std::vector<float> samples, int sampleRate);

    // Renders the recipe of an asset file (throws SceneError for a broken recipe).
    static std::shared_ptr<const AudioClip> LoadAsset(const AssetSource& source);
    // Renders a recipe given as JSON text (tools and tests); `file` names it in errors.
    static std::shared_ptr<const AudioClip> FromRecipeText(const std::string& json, const std::string& file);

    const std::string& Name() const { return name_; }
    const std::vector<float>& Samples() const { return samples_; }  // mono, -1..1
    int SampleRate() const { return sampleRate_; }
    size_t SampleCount() const { return samples_.size(); }
    // Seconds at pitch 1.
    double Duration() const { return static_cast<double>(samples_.size()) / sampleRate_; }

    // Writes a 16-bit mono WAV file. False when the file cannot be written.
    bool WriteWav(const std::filesystem::path& file) const;

    std::string assetPath;  // the recipe's asset path ("" for clips made in code)

private:
    std::string name_;
    std::vector<float> samples_;
    int sampleRate_;
};

}  // namespace platform

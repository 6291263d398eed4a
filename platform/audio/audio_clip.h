#pragma once
// AudioClip: a sound as mono PCM samples, shared and immutable once made. Clips
// are assets: a scene names one by its recipe file ("clip": "sounds/coin.json")
// and the synthesiser renders it once (synth.h documents the recipe format).
//
// A clip loaded from its baked file has its samples at once. One rendered from its
// recipe (the web page's, which ships no samples, or an edited recipe) is checked
// at load and rendered when first heard or asked for, or before that in a spare
// moment: the Audio system renders one waiting clip a frame after the first frame,
// so that a scene's first frame does not wait for every sound it may play. Either
// way the samples are the same, bit for bit.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct AssetSource;
namespace synth {
struct Recipe;
}

class AudioClip {
public:
    AudioClip(std::string name, std::vector<float> samples, int sampleRate);
    // A clip rendered from `recipe` when its samples are first asked for.
    AudioClip(std::string name, synth::Recipe recipe);
    ~AudioClip();

    // Renders the recipe of an asset file (throws SceneError for a broken recipe).
    static std::shared_ptr<const AudioClip> LoadAsset(const AssetSource& source);
    // Renders a recipe given as JSON text (tools and tests); `file` names it in errors.
    static std::shared_ptr<const AudioClip> FromRecipeText(const std::string& json, const std::string& file);

    const std::string& Name() const { return name_; }
    const std::vector<float>& Samples() const {  // mono, -1..1
        Render();
        return samples_;
    }
    int SampleRate() const { return sampleRate_; }
    size_t SampleCount() const { return Samples().size(); }
    // Seconds at pitch 1.
    double Duration() const { return static_cast<double>(SampleCount()) / sampleRate_; }
    // False while the samples of a clip made from its recipe wait to be rendered.
    bool Rendered() const { return rendered_.load(std::memory_order_acquire); }
    // Renders one clip (of those loaded from their recipes) still waiting for its
    // samples; false when none waits. Thread-safe.
    static bool RenderOneWaiting();

    // Writes a 16-bit mono WAV file. False when the file cannot be written.
    bool WriteWav(const std::filesystem::path& file) const;

    std::string assetPath;  // the recipe's asset path ("" for clips made in code)

private:
    void Render() const;

    std::string name_;
    mutable std::vector<float> samples_;
    int sampleRate_;
    mutable std::unique_ptr<synth::Recipe> recipe_;  // until rendered
    mutable std::once_flag renderOnce_;
    mutable std::atomic<bool> rendered_{true};
};

}  // namespace platform

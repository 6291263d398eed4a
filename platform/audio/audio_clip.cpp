/*
 * Makes sound clips from baked sample files or synthesiser recipes and writes them out as WAV.
 * LoadAsset looks for a baked file first; failing that, it keeps the parsed recipe in the clip and
 * puts a weak reference on a process-wide waiting list. A request for the samples or
 * RenderOneWaiting, whichever comes first, then runs Render, which synthesises once per clip. A
 * mutex guards the list, a once-flag and an atomic each clip's own samples.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/audio/sound_bake.h"
#include "platform/audio/synth.h"
#include "platform/scene/assets.h"

namespace platform {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), sampleRate_(sampleRate > 0 ? sampleRate : 44100) {}

// sampleRate_ is declared ahead of recipe_, so the rate is read before the recipe is moved away.
// Clearing rendered_ is what makes Render() do its work.
AudioClip::AudioClip(std::string name, synth::Recipe recipe)
    : name_(std::move(name)),
      sampleRate_(recipe.sampleRate > 0 ? recipe.sampleRate : 44100),
      recipe_(std::make_unique<synth::Recipe>(std::move(recipe))),
      rendered_(false) {}

AudioClip::~AudioClip() = default;

namespace {
std::string StemOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// Clips made from their recipes whose samples may still wait, oldest first.
std::mutex& WaitingMutex() {
    static std::mutex m;
    return m;
}
// Weak references, so the list keeps no unused clip alive. Hold WaitingMutex() while touching it.
std::vector<std::weak_ptr<const AudioClip>>& Waiting() {
    static std::vector<std::weak_ptr<const AudioClip>> clips;
    return clips;
}
}  // namespace

void AudioClip::Render() const {
    // The acquire load pairs with the release store below: a thread that sees true also sees the
    // finished samples_.
    if (rendered_.load(std::memory_order_acquire)) return;
    // Concurrent callers block here until the first has finished; if the synthesis throws, the
    // flag stays open and the next call tries again.
    std::call_once(renderOnce_, [this] {
        samples_ = synth::Render(*recipe_);
        recipe_.reset();
        rendered_.store(true, std::memory_order_release);
    });
}

bool AudioClip::RenderOneWaiting() {
    std::shared_ptr<const AudioClip> clip;
    {
        std::lock_guard<std::mutex> lock(WaitingMutex());
        auto& waiting = Waiting();
        while (!clip && !waiting.empty()) {
            clip = waiting.front().lock();
            waiting.erase(waiting.begin());
            if (clip && clip->Rendered()) clip.reset();  // heard already
        }
    }
    if (!clip) return false;
    // Rendered after the lock is released, so a slow synthesis does not hold up a LoadAsset that
    // wants to add to the list.
    clip->Render();
    return true;
}

std::shared_ptr<const AudioClip> AudioClip::LoadAsset(const AssetSource& source) {
    const std::string text = source.ReadText();
    const std::filesystem::path folder = sound_bake::Folder();
    std::shared_ptr<AudioClip> clip;
    if (!folder.empty()) {
        // Baked from this very text at build time: the same samples, without the synthesiser.
        if (auto baked = sound_bake::Read(sound_bake::FileFor(folder, source.path, text), sound_bake::Key(text))) {
            clip = std::make_shared<AudioClip>(StemOf(source.path), std::move(baked->samples), baked->sampleRate);
        }
    }
    if (!clip) {
        // Checked now (a broken recipe is the load's error); rendered when first needed.
        clip = std::make_shared<AudioClip>(StemOf(source.path), synth::ParseRecipe(source.ReadJson(), source.path));
        std::lock_guard<std::mutex> lock(WaitingMutex());
        Waiting().push_back(clip);
    }
    clip->assetPath = source.path;
    return clip;
}

std::shared_ptr<const AudioClip> AudioClip::FromRecipeText(const std::string& json, const std::string& file) {
    const synth::Recipe recipe = synth::ParseRecipe(ParseJsonText(json, file), file);
    return std::make_shared<AudioClip>(StemOf(file), synth::Render(recipe), recipe.sampleRate);
}

bool AudioClip::WriteWav(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary);
    if (!out) return false;
    auto u32 = [&](uint32_t v) {
        const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
        out.write(b, 4);
    };
    auto u16 = [&](uint16_t v) {
        const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
        out.write(b, 2);
    };
    const auto dataBytes = static_cast<uint32_t>(samples_.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 100 samples make 200 data bytes and
    // a size of 236.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(sampleRate_));
    u32(static_cast<uint32_t>(sampleRate_) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    // Clamping first keeps the product within int16_t: 1.0 becomes 32767, 0.5 rounds to 16384 and
    // -3.0 ends at -32767.
    for (float s : samples_) u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
    return static_cast<bool>(out);
}

}  // namespace platform

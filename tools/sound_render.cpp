// sound_render: renders sound recipes to 16-bit WAV files for listening and
// measuring (sox f.wav -n stat; sox f.wav -n spectrogram -o f.png).
//
//     sound_render OUT_DIR [sounds/coin.json ...]     (default: every recipe in assets/sounds/)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/audio/audio_clip.h"
#include "platform/audio/synth.h"
#include "platform/scene/assets.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR [sounds/NAME.json ...]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    std::filesystem::create_directories(outDir);
    // With OUT_DIR alone both pointers are equal, so the list is empty and the default below
    // applies.
    std::vector<std::string> recipes(argv + 2, argv + argc);
    if (recipes.empty()) {
        for (const auto& e : std::filesystem::directory_iterator(platform::Assets::Root() / "sounds"))
            if (e.path().extension() == ".json") recipes.push_back("sounds/" + e.path().filename().string());
        // Directory order is unspecified, so sorting keeps the printed table in the same order
        // from run to run.
        std::sort(recipes.begin(), recipes.end());
    }
    int failed = 0;
    for (const auto& r : recipes) {
        try {
            const auto clip = platform::Assets::Get<platform::AudioClip>(r);
            const auto file = outDir / (clip->Name() + ".wav");
            // Throwing sends a failed write down the same path as a recipe that fails to load: it
            // is reported and counted, and the loop moves on.
            if (!clip->WriteWav(file)) throw std::runtime_error("cannot write " + file.string());
            // Squares are summed in double because a long clip has many small terms, which a float
            // total would gradually round away.
            double sum = 0;
            float peak = 0;
            for (float s : clip->Samples()) {
                sum += static_cast<double>(s) * s;
                peak = std::max(peak, std::abs(s));
            }
            // The rms is the root of the mean square: samples of 0.5 and -0.5 give a peak of 0.50
            // and an rms of 0.500.
            std::printf("%-24s %6.3f s  peak %.2f  rms %.3f  loudness %6.1f dB  -> %s\n", r.c_str(),
                        clip->Duration(), peak, std::sqrt(sum / static_cast<double>(clip->SampleCount())),
                        platform::synth::Loudness(clip->Samples(), clip->SampleRate()), file.c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ++failed;
        }
    }
    // One bad recipe is enough for exit code 1, even though the others were still rendered; 2 is
    // kept for wrong usage.
    return failed ? 1 : 0;
}

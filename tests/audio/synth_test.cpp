/*
 * Checks the synthesiser from recipe text to finished samples. Recipe texts are parsed and
 * rendered, and the result is measured by RMS level, by zero crossings and by loudness; broken
 * texts must fail with the file and JSON pointer at fault. Generated sine tones check the loudness
 * meter on its own, so that the later tests can use it to judge rendered clips. The last tests
 * read the game's own sounds, scenes and templates under the asset root, which must already point
 * at them.
 */
#include "platform/audio/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>

#include "platform/audio/audio_clip.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_error.h"

using namespace platform;

namespace {

// The path given here is what a SceneError reports as its file, which the broken recipe test
// compares. The text itself must be valid JSON, or nlohmann throws its own error before the recipe
// is looked at.
synth::Recipe Parse(const char* text) { return synth::ParseRecipe(nlohmann::json::parse(text), "sounds/test.json"); }

// Root mean square of the samples from a up to but not including b; b must be above a and within
// the clip. A sine of level 1 over whole cycles gives 1 / sqrt(2), about 0.707, hence the
// divisions by sqrt(2) below.
double Rms(const std::vector<float>& s, size_t a, size_t b) {
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(b - a));
}

// Counts the upward zero crossings, one per cycle of a plain tone, and divides by the length of
// the span in seconds. The result moves in steps of rate / (b - a): 10 Hz for 4410 samples at
// 44100, so tolerances must be wider than one step.
double Frequency(const std::vector<float>& s, size_t a, size_t b, int rate) {
    int crossings = 0;
    for (size_t i = a + 1; i < b; ++i) crossings += s[i - 1] < 0 && s[i] >= 0;
    return crossings * static_cast<double>(rate) / static_cast<double>(b - a);
}

}  // namespace

TEST(Synth, NoteNamesGiveEqualTemperedPitches) {
    struct Case {
        const char* name;
        float hz;
    };
    // C4 is checked against A4 = 440 Hz: nine semitones down, 440 / 2^(9/12) = 261.626. The last
    // case shows that a lower-case letter is accepted too.
    for (const Case c : {Case{"A4", 440.0f}, Case{"C4", 261.626f}, Case{"C#5", 554.365f}, Case{"Bb3", 233.082f},
                         Case{"E6", 1318.51f}, Case{"a2", 110.0f}})
        EXPECT_NEAR(synth::NoteFrequency(c.name), c.hz, 0.01f) << c.name;
    // A negative result means "not a note": no text, a letter outside A to G, a missing octave,
    // the octave first, or stray characters in between.
    for (const char* bad : {"", "H4", "C", "C#", "4C", "Cx4"}) EXPECT_LT(synth::NoteFrequency(bad), 0) << bad;
}

TEST(Synth, SweepsMoveThePitchAndEnvelopesShapeTheLevel) {
    // With a peak of 0 the clip keeps the level its envelope gives it. Scaled to the default peak
    // of 0.9, the first RMS check below would miss its range.
    const auto out = synth::Render(Parse(R"({"peak": 0, "layers": [
        {"wave": "sine", "duration": 1, "freq": 400, "freqEnd": 1600,
         "envelope": {"attack": 0.001, "decay": 0.5, "sustain": 0.25, "release": 0.001}}]})"));
    // One second at the default rate. The windows below index up to sample 44100, so a shorter
    // clip must end the test here.
    ASSERT_EQ(out.size(), 44100u);
    // An exponential sweep passes the geometric middle (800 Hz) half-way.
    EXPECT_NEAR(Frequency(out, 0, 4410, 44100), 400 * std::pow(4.0, 0.05), 20);
    // The window is centred on sample 22050, half a second in. Its 2100 samples give steps of 21
    // Hz, just inside the tolerance of 25.
    EXPECT_NEAR(Frequency(out, 21000, 23100, 44100), 800, 25);
    // The last tenth of a second is centred at 0.95 s, where the sweep is 1600 / 4^0.05, about
    // 1493 Hz.
    EXPECT_NEAR(Frequency(out, 39690, 44100, 44100), 1600 / std::pow(4.0, 0.05), 40);
    // Near full level at first (5 ms into an exponential fall: 0.96), the sustain level once the decay is over.
    EXPECT_NEAR(Rms(out, 100, 400), 0.96 / std::sqrt(2.0), 0.03);
    // Samples 30000 to 40000 lie at 0.68 to 0.91 s, after the attack and decay end at 0.501 s and
    // before the release in the last millisecond.
    EXPECT_NEAR(Rms(out, 30000, 40000), 0.25 / std::sqrt(2.0), 0.01);
}

TEST(Synth, NotesRepeatsAndNoiseRenderTheSameEveryTime) {
    const char* text = R"({"layers": [
        {"wave": "square", "notes": [[0, "C5", 0.1], [0.1, "G5", 0.1]]},
        {"wave": "noise", "duration": 0.05, "repeat": {"count": 3, "interval": 0.06, "volumeJitter": 0.5, "timeJitter": 0.2}}],
        "delay": {"time": 0.05, "feedback": 0.3, "mix": 0.3}, "reverb": {"mix": 0.2}})";
    const auto a = synth::Render(Parse(text));
    // Compared sample for sample, so the noise and both jitters must come out the same on each
    // call. The check of baked sounds against fresh renders needs this as well.
    EXPECT_EQ(a, synth::Render(Parse(text)));
    float peak = 0;
    for (float s : a) peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, 0.9f, 1e-4f);  // normalised to the default peak
    // The second note ends at 0.2 s, which is 8820 samples; a clip no longer than that would have
    // cut off the delay and reverb tails.
    EXPECT_GT(a.size(), 44100u * 2 / 10) << "the echo and the room ring on after the notes";
}

TEST(Synth, BrokenRecipesNameTheirPointer) {
    struct Case {
        const char* text;
        const char* pointer;
    };
    // The pointer names the value at fault where there is one. A missing wave is reported at its
    // layer, while a loop without a length is reported at the place the length belongs. In the
    // last recipe the repeats end after about 199 * 0.25 + 0.5 = 50 s, but 200 repeats of 0.5 s
    // with 8 harmonics add up to 800 seconds of tone, so the whole layer is named.
    const Case cases[] = {
        {R"({"layers": []})", "/layers"},
        {R"({"layers": [{"wave": "sine"}], "volume": 1})", "/volume"},
        {R"({"layers": [{"wave": "chirp"}]})", "/layers/0/wave"},
        {R"({"layers": [{"freq": 440}]})", "/layers/0"},
        {R"({"layers": [{"wave": "sine", "freq": "H9"}]})", "/layers/0/freq"},
        {R"({"layers": [{"wave": "sine", "duration": -1}]})", "/layers/0/duration"},
        {R"({"layers": [{"wave": "sine", "envelope": {"atack": 0.1}}]})", "/layers/0/envelope/atack"},
        {R"({"layers": [{"wave": "sine", "filter": {"type": "notch"}}]})", "/layers/0/filter/type"},
        {R"({"layers": [{"wave": "sine", "notes": [[0, "C4"]]}]})", "/layers/0/notes/0"},
        {R"({"layers": [{"wave": "sine", "notes": [[0, "Q4", 0.1]]}]})", "/layers/0/notes/0/1"},
        {R"({"loop": true, "layers": [{"wave": "sine"}]})", "/length"},
        {R"({"loudness": 0, "layers": [{"wave": "sine"}]})", "/loudness"},
        {R"({"loudness": "loud", "layers": [{"wave": "sine"}]})", "/loudness"},
        {R"({"layers": [{"wave": "sine"}], "delay": {"feedback": 2}})", "/delay/feedback"},
        // Numbers beyond what a float holds, and note names whose octave would overflow.
        {R"({"layers": [{"wave": "sine", "volume": 1e39}]})", "/layers/0/volume"},
        {R"({"layers": [{"wave": "sine", "notes": [[0, "C4", 0.1, 1e39]]}]})", "/layers/0/notes/0/3"},
        {R"({"layers": [{"wave": "sine", "notes": [[0, "C99999999999", 0.1]]}]})", "/layers/0/notes/0/1"},
        {R"({"layers": [{"wave": "sine", "freq": "A11"}]})", "/layers/0/freq"},
        // Recipes inside every single range that would still ask for gigabytes or minutes.
        {R"({"layers": [{"wave": "sine", "notes": [[100000, "C4", 0.1]]}]})", "/layers/0/notes/0/0"},
        {R"({"sampleRate": 96000, "layers": [{"wave": "sine", "duration": 60,
            "repeat": {"count": 1000, "interval": 60}}]})", "/layers/0"},
        {R"({"layers": [{"wave": "sine", "start": 50, "duration": 20}]})", "/layers/0"},
        {R"({"layers": [{"wave": "sine", "duration": 0.5, "harmonics": [1, 1, 1, 1, 1, 1, 1, 1],
            "repeat": {"count": 200, "interval": 0.25}}]})", "/layers/0"},
    };
    for (const auto& c : cases) {
        try {
            Parse(c.text);
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining recipes are still tried.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const SceneError& e) {
            EXPECT_EQ(e.File(), "sounds/test.json");
            EXPECT_EQ(e.Pointer(), c.pointer) << c.text << ": " << e.what();
        }
    }
}

// A tone that starts at phase zero, with its length cut down to whole samples. The phase is worked
// out in double and only the result becomes a float, so long tones don't drift.
std::vector<float> Sine(double hz, double seconds, float level, int rate = 44100) {
    std::vector<float> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = level * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return s;
}

TEST(Loudness, WeighsLikeTheEarOverItsLoudest400Milliseconds) {
    // A full-scale 1 kHz tone reads about -3 dB, at any sample rate.
    EXPECT_NEAR(synth::Loudness(Sine(1000, 1, 1), 44100), -3.0f, 0.1f);
    // The same tone at half the rate must read the same, so the weighting has to follow the sample
    // rate it is given.
    EXPECT_NEAR(synth::Loudness(Sine(1000, 1, 1, 22050), 22050), -3.0f, 0.1f);
    // Half the level: 6 dB down.
    EXPECT_NEAR(synth::Loudness(Sine(1000, 1, 0.5f), 44100), -9.0f, 0.1f);
    // The weighting: bass counts for less, the presence range for more.
    EXPECT_LT(synth::Loudness(Sine(40, 1, 1), 44100), -6.0f);
    // 4 kHz must read at least 2.5 dB above the 1 kHz tone of the same level.
    EXPECT_GT(synth::Loudness(Sine(4000, 1, 1), 44100), -0.5f);
    // A tenth of a second counts as a quarter of a window: 6 dB quieter than a held tone.
    EXPECT_NEAR(synth::Loudness(Sine(1000, 0.1, 1), 44100), -9.0f, 0.2f);
    // Silence, and nothing at all.
    EXPECT_EQ(synth::Loudness(std::vector<float>(44100, 0.0f), 44100), synth::LOUDNESS_SILENCE);
    // An empty clip must give exactly the silence value, not the result of a division by zero or
    // the logarithm of zero.
    EXPECT_EQ(synth::Loudness({}, 44100), synth::LOUDNESS_SILENCE);
}

TEST(Loudness, ARecipeIsScaledToItsLoudnessWithThePeakAsCeiling) {
    // Shared by both recipes, which add their own loudness before it. Its 0.6 s are longer than
    // the 400 ms window, so the reading isn't lowered by a partly filled one.
    const char* layer = R"("layers": [{"wave": "square", "duration": 0.6, "freq": 330, "volume": 0.3}])";
    const auto quiet = synth::Render(Parse((std::string("{\"loudness\": -24, ") + layer + "}").c_str()));
    EXPECT_NEAR(synth::Loudness(quiet, 44100), -24.0f, 0.05f);
    // Asking for more than the ceiling lets: the peak stops at it and the clip is as loud as that allows.
    const auto capped = synth::Render(Parse((std::string("{\"loudness\": -2, \"peak\": 0.5, ") + layer + "}").c_str()));
    EXPECT_NEAR(*std::max_element(capped.begin(), capped.end()), 0.5f, 1e-3f);
    // Clearly below the -2 that was asked for, which shows that the ceiling of 0.5 won over the
    // loudness.
    EXPECT_LT(synth::Loudness(capped, 44100), -4.0f);
}

TEST(Synth, EveryRecipeOfTheGameRendersASound) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Assets::Root() / "sounds"))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    // The loop below only sees files that exist, so a deleted recipe would go unnoticed without
    // this list.
    for (const char* wanted : {"win_bonus", "win", "death", "throw", "run_loop", "splash_1", "splash_2", "coin",
                               "explosion", "cannon_shot", "cannon_wreck", "boss_charge", "click", "gate", "charge"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
    for (const auto& name : names) {
        const auto clip = Assets::Get<AudioClip>("sounds/" + name + ".json");
        const auto& s = clip->Samples();
        EXPECT_EQ(clip->Name(), name);
        EXPECT_GT(clip->Duration(), 0.02) << name;
        EXPECT_LT(clip->Duration(), 4.0) << name;
        EXPECT_GT(Rms(s, 0, s.size()), 0.03) << name << " is nearly silent";
        EXPECT_LE(*std::max_element(s.begin(), s.end()), 1.0f) << name;
        // No click at either end: a clip starts and ends near zero (a loop only where it wraps).
        const bool loops = nlohmann::json::parse(std::ifstream(Assets::Root() / "sounds" / (name + ".json")))
                               .value("loop", false);
        if (!loops) {
            EXPECT_LT(std::abs(s.front()), 0.01f) << name;
            EXPECT_LT(std::abs(s.back()), 0.01f) << name;
        } else {
            // In a loop the last sample is followed by the first, so it is the step between these
            // two that must stay small, not their distance from zero.
            EXPECT_LT(std::abs(s.back() - s.front()), 0.02f) << name;
        }
    }
    const auto a = Assets::Get<AudioClip>("sounds/splash_1.json"), b = Assets::Get<AudioClip>("sounds/splash_2.json");
    EXPECT_NE(a->Samples(), b->Samples()) << "the two splashes differ";
}

// The game's mix is set by loudness in the recipes, and every clip gets the loudness it
// asks for (no ceiling cuts one short): a blast over a coin over the footsteps, a cannon
// shot over the coins, the charge tone under the coins.
TEST(Loudness, TheGamesMixPutsEachSoundInItsPlace) {
    // Measured loudness in dB by recipe name, filled for all recipes before the comparisons
    // between them start.
    std::map<std::string, float> heard;
    for (const auto& e : std::filesystem::directory_iterator(Assets::Root() / "sounds")) {
        if (e.path().extension() != ".json") continue;
        const std::string name = e.path().stem().string();
        const auto recipe = nlohmann::json::parse(std::ifstream(e.path()));
        // Must stop the test: the recipe is const, and reading a missing key from a const JSON
        // object with [] is undefined.
        ASSERT_TRUE(recipe.contains("loudness")) << name << " has no place in the mix";
        const auto clip = Assets::Get<AudioClip>("sounds/" + name + ".json");
        heard[name] = synth::Loudness(clip->Samples(), clip->SampleRate());
        // A clip held back by its peak ceiling reads below what its recipe asks for and fails
        // here.
        EXPECT_NEAR(heard[name], recipe["loudness"].get<float>(), 0.5f) << name;
    }
    struct Over {
        const char* louder;
        const char* quieter;
        float byDb;
    };
    // The numbers are least distances in dB: with the coin at -20, the explosion must read -14 or
    // more.
    for (const Over o : {Over{"explosion", "coin", 6}, Over{"cannon_shot", "coin", 4},
                         Over{"coin", "charge", 3}, Over{"coin", "run_loop", 6}, Over{"explosion", "throw", 6}}) {
        EXPECT_GE(heard[o.louder] - heard[o.quieter], o.byDb) << o.louder << " over " << o.quieter;
    }
    for (const auto& [name, db] : heard) {
        if (name != "explosion") {
            EXPECT_LE(db, heard["explosion"]) << name << " is louder than a blast";
        }
    }
}

// The recipes are the whole mix: no scene or template of the game turns a sound source down.
TEST(Loudness, NoSceneOrTemplateTurnsASourceDown) {
    // A std::function, because the lambda has to call itself by name for nested objects and
    // arrays. Texts, numbers and other plain values end the descent.
    std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& j,
                                                                              const std::string& file) {
        if (j.is_object()) {
            if (j.value("type", "") == "AudioSource") {
                // The mere presence of the key fails, even with a volume of 1.
                EXPECT_FALSE(j.contains("volume")) << file;
            }
            // Goes on below an AudioSource too, and passes the file name down so that a failure
            // says where it was found.
            for (const auto& [key, value] : j.items()) walk(value, file);
        } else if (j.is_array()) {
            for (const auto& value : j) walk(value, file);
        }
    };
    int files = 0;
    for (const char* folder : {"scenes", "templates"}) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(Assets::Root() / folder)) {
            if (e.path().extension() != ".json") continue;
            walk(nlohmann::json::parse(std::ifstream(e.path())), e.path().string());
            ++files;
        }
    }
    // Guards against a wrong root or an empty folder, where the walk would find nothing to object
    // to and pass.
    EXPECT_GT(files, 20);
}

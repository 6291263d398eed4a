#pragma once
// The sound synthesiser: every clip of the game is rendered by this code from a
// small recipe file in assets/sounds/ (no recorded audio ships with the game).
//
// A recipe is a JSON object:
//
//   {
//     "length": 1.2,          seconds of output; default: the end of the last layer plus effect tails
//     "peak": 0.9,            the loudest sample after normalising (0..1); 0 keeps the raw level
//     "loudness": -18,        the clip's place in the game's mix: its loudest 400 ms as the ear
//                             weighs them (Loudness below, dB); the sound is scaled to it and "peak"
//                             becomes the ceiling its samples never pass (1 when 0). Without it the
//                             clip is normalised to "peak"
//     "loop": false,          a loop gets no fade at its ends (its layers must fit inside "length")
//     "sampleRate": 44100,
//     "layers": [ LAYER, ... ],
//     "delay":  {"time": 0.12, "feedback": 0.35, "mix": 0.3},     echo (seconds, 0..0.95, 0..1)
//     "reverb": {"size": 0.6, "mix": 0.25, "damping": 0.4}         small room to hall (0..1 each)
//   }
//
// A layer is one voice, played once, once per note, or repeated:
//
//   {
//     "wave": "sine" | "triangle" | "square" | "saw" | "noise" | "pink" | "brown",
//     "start": 0, "duration": 0.3,             seconds
//     "freq": 440, "freqEnd": 110,             Hz, or note names ("C5", "F#4", "Bb3"); a pitch sweep
//     "sweep": "exp" | "linear", "sweepTime": 0.3,   shape and length of the sweep (default: duration)
//     "duty": 0.5,                              square waves
//     "harmonics": [1, 0.5, 0.25],              sine partials 1, 2, 3 ... and their levels
//     "vibrato": {"rate": 6, "depth": 0.02},    Hz, fraction of the pitch
//     "tremolo": {"rate": 8, "depth": 0.5},     Hz, fraction of the level
//     "volume": 0.5, "drive": 0,                level; soft clipping (0 = clean)
//     "envelope": {"attack": 0.005, "hold": 0, "decay": 0.1, "sustain": 1, "release": 0.05},
//     "filter": {"type": "lowpass" | "highpass" | "bandpass", "cutoff": 2000, "cutoffEnd": 300, "q": 0.7},
//     "notes": [[time, pitch, length], [time, pitch, length, volume], ...],   time from "start"
//     "repeat": {"count": 4, "interval": 0.17, "pitchJitter": 0.05, "volumeJitter": 0.2, "timeJitter": 0.3},
//     "seed": 1                                 noise and jitter are seeded: a recipe always renders the same
//   }
//
// Unknown keys and bad values are errors naming the file and the JSON pointer.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace platform {

struct AssetSource;

namespace synth {

enum class Wave { Sine, Triangle, Square, Saw, Noise, Pink, Brown };
enum class FilterType { None, Lowpass, Highpass, Bandpass };

struct Envelope {
    float attack = 0.005f;  // seconds from silence to full level
    float hold = 0;         // seconds at full level
    float decay = 0;        // seconds from full level down to `sustain` (0: no decay)
    float sustain = 1;      // level held after the decay (0..1)
    float release = 0.02f;  // seconds to silence at the end of the voice
};

struct Filter {
    FilterType type = FilterType::None;
    float cutoff = 1000;    // Hz at the voice's start
    float cutoffEnd = -1;   // Hz at its end (-1: fixed)
    float q = 0.707f;
};

struct Note {
    float time = 0;    // seconds after the layer's start
    float freq = 440;  // Hz
    float length = 0.2f;
    float volume = 1;
};

struct Layer {
    Wave wave = Wave::Sine;
    float start = 0;
    float duration = 0.2f;
    float freq = 440;
    float freqEnd = -1;  // -1: no sweep
    bool linearSweep = false;
    float sweepTime = -1;  // -1: the voice's duration
    float duty = 0.5f;
    std::vector<float> harmonics;
    float vibratoRate = 0, vibratoDepth = 0;
    float tremoloRate = 0, tremoloDepth = 0;
    float volume = 1;
    float drive = 0;
    Envelope envelope;
    Filter filter;
    std::vector<Note> notes;
    int repeatCount = 1;
    float repeatInterval = 0;
    float pitchJitter = 0, volumeJitter = 0;
    float timeJitter = 0;  // fraction of the interval each repeat may move early or late
    uint32_t seed = 1;
};

struct Delay {
    float time = 0, feedback = 0, mix = 0;
};

struct Reverb {
    float size = 0.5f, mix = 0, damping = 0.4f;
};

struct Recipe {
    int sampleRate = 44100;
    float length = -1;
    float peak = 0.9f;
    float loudness = 0;  // dB, below 0; 0: normalise to `peak` instead
    bool loop = false;
    std::vector<Layer> layers;
    Delay delay;
    Reverb reverb;
};

// Reads a recipe; throws SceneError naming `file` and the pointer of a bad value.
Recipe ParseRecipe(const nlohmann::json& j, const std::string& file);

// Renders a recipe to mono samples in [-1, 1] at recipe.sampleRate.
std::vector<float> Render(const Recipe& recipe);

// How loud a sound is to the ear, in dB (loudness units below full scale): the samples
// weighted like the broadcast loudness meter (a +4 dB shelf over the presence range, a
// high-pass under the bass), then the mean square of the loudest 400 ms window (windows
// 100 ms apart; a shorter sound counts as padded with silence). A full-scale 1 kHz sine
// reads about -3. LOUDNESS_SILENCE for silence.
inline constexpr float LOUDNESS_SILENCE = -120.0f;
float Loudness(const std::vector<float>& samples, int sampleRate);

// "A4" -> 440 Hz; "C#5", "Bb3". Returns a negative number for a bad name.
float NoteFrequency(const std::string& name);

}  // namespace synth
}  // namespace platform

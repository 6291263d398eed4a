// Reading sound recipes (the format is documented in synth.h).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/audio/synth.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_error.h"

namespace platform::synth {

namespace {

using Json = nlohmann::json;

// What a recipe may ask for. A sound of the game lasts seconds; these bounds keep a
// broken recipe from asking for gigabytes of samples or minutes of rendering.
constexpr double MAX_SECONDS = 60;       // the whole sound, and any time inside it
constexpr double MAX_FREQUENCY = 30000;  // Hz
constexpr size_t MAX_LAYERS = 64;
constexpr size_t MAX_NOTES = 1000;       // per layer
constexpr size_t MAX_HARMONICS = 64;
constexpr int MAX_VOICES = 10000;        // notes times repeats, over the whole recipe
// Seconds of voices summed over the recipe, each harmonic counted as a voice of its own:
// ten full-length voices of a 60-second sound.
constexpr double MAX_VOICE_SECONDS = 600;

// A JSON object being read, with its pointer for error messages.
class Reader {
public:
    // Checks the value's kind before its keys, so every other method may take `j_` for an object
    // whose keys all belong to the format. Defaults are left to the callers, through the fallback
    // each read passes in.
    Reader(const Json& j, std::string file, std::string pointer, std::initializer_list<const char*> allowed)
        : j_(j), file_(std::move(file)), pointer_(std::move(pointer)) {
        if (!j_.is_object()) Fail(pointer_, "expected an object");
        platform::RequireKnownKeys(j_, allowed, file_, pointer_);
    }

    bool Has(const char* key) const { return j_.contains(key); }
    // The key has to exist: nlohmann's `at` throws its own exception for a missing one, without
    // the file and pointer a SceneError carries. Callers ask Has first.
    const Json& At(const char* key) const { return j_.at(key); }
    std::string Ptr(const char* key) const { return pointer_ + "/" + key; }
    const std::string& File() const { return file_; }

    // The fallback comes back as it is, outside the min/max check, so a caller may pass a value
    // such as -1 that a recipe could not write itself.
    float Number(const char* key, float fallback, float min, float max) const {
        if (!Has(key)) return fallback;
        return static_cast<float>(platform::AssetNumber(At(key), file_, Ptr(key), min, max));
    }

    float Pitch(const char* key, float fallback) const {
        if (!Has(key)) return fallback;
        return ReadPitch(At(key), Ptr(key));
    }

    // Takes the value and its pointer instead of a key, because a pitch inside "notes" is an array
    // element. Pitch uses it for keys and ReadNotes for elements.
    float ReadPitch(const Json& v, const std::string& ptr) const {
        if (v.is_number()) {
            const float f = static_cast<float>(platform::AssetNumber(v, file_, ptr, 0, MAX_FREQUENCY, "a frequency in Hz"));
            // The range handed to AssetNumber starts at 0 itself, so zero is turned away here, as
            // is a tiny number that becomes 0 as a float.
            if (f <= 0) Fail(ptr, "expected a frequency in Hz above 0");
            return f;
        }
        if (v.is_string()) {
            const float f = NoteFrequency(v.get<std::string>());
            // NoteFrequency reports a bad name by a negative result and knows nothing of files or
            // pointers; this is where that becomes an error.
            if (f < 0) Fail(ptr, "unknown note \"" + v.get<std::string>() + "\" (write e.g. \"C5\", \"F#4\", \"Bb3\")");
            return f;
        }
        Fail(ptr, "expected a frequency in Hz or a note name");
    }

    bool Bool(const char* key, bool fallback) const {
        if (!Has(key)) return fallback;
        if (!At(key).is_boolean()) Fail(Ptr(key), "expected true or false");
        return At(key).get<bool>();
    }

    template <class E>
    E Choice(const char* key, E fallback, std::initializer_list<std::pair<const char*, E>> names) const {
        if (!Has(key)) return fallback;
        const Json& v = At(key);
        std::string list;
        // The list of names grows while the search runs, so it is complete when nothing matched. A
        // value that isn't a string matches no name and ends in the same error.
        for (const auto& [n, e] : names) {
            if (v.is_string() && v.get<std::string>() == n) return e;
            list += list.empty() ? "" : ", ";
            list += n;
        }
        Fail(Ptr(key), "expected one of " + list);
    }

    // Always throws, and [[noreturn]] tells the compiler so: ReadPitch and Choice end in a call to
    // it without returning a value.
    [[noreturn]] void Fail(const std::string& pointer, const std::string& message) const {
        throw SceneError(file_, pointer, message);
    }

private:
    // A reference, not a copy: the JSON document must outlive the Reader. Nested Readers point
    // into the same document.
    const Json& j_;
    std::string file_;
    std::string pointer_;
};

Envelope ReadEnvelope(const Reader& parent, const char* key) {
    Envelope e;
    if (!parent.Has(key)) return e;
    Reader r(parent.At(key), parent.File(), parent.Ptr(key), {"attack", "hold", "decay", "sustain", "release"});
    e.attack = r.Number("attack", e.attack, 0, 30);
    e.hold = r.Number("hold", e.hold, 0, 30);
    e.decay = r.Number("decay", e.decay, 0, 30);
    // Must come after "decay", which picks the default. With {"decay": 0.1} the level falls to 0,
    // a plucked sound; without a decay it stays at 1. A "sustain" in the recipe overrides both.
    e.sustain = r.Number("sustain", e.decay > 0 ? 0.0f : 1.0f, 0, 1);
    e.release = r.Number("release", e.release, 0, 30);
    return e;
}

Filter ReadFilter(const Reader& parent, const char* key) {
    Filter f;
    // Without the key the type stays None. Once a "filter" object is there, even an empty one, the
    // type defaults to lowpass.
    if (!parent.Has(key)) return f;
    Reader r(parent.At(key), parent.File(), parent.Ptr(key), {"type", "cutoff", "cutoffEnd", "q"});
    f.type = r.Choice<FilterType>("type", FilterType::Lowpass,
                                  {{"lowpass", FilterType::Lowpass},
                                   {"highpass", FilterType::Highpass},
                                   {"bandpass", FilterType::Bandpass}});
    f.cutoff = r.Number("cutoff", f.cutoff, 10, 22000);
    // The fallback -1 means a fixed cutoff and can't be mistaken for a value from the recipe,
    // whose range starts at 10 Hz.
    f.cutoffEnd = r.Number("cutoffEnd", -1, 10, 22000);
    if (!r.Has("cutoffEnd")) f.cutoffEnd = -1;
    f.q = r.Number("q", f.q, 0.1f, 30);
    return f;
}

std::vector<Note> ReadNotes(const Reader& layer) {
    std::vector<Note> notes;
    // No "notes" gives an empty list, which makes the layer a single voice lasting its "duration".
    // An empty list written in the recipe is refused below, so the two cases don't blur.
    if (!layer.Has("notes")) return notes;
    const Json& list = layer.At("notes");
    const std::string ptr = layer.Ptr("notes");
    if (!list.is_array() || list.empty()) layer.Fail(ptr, "expected a list of [time, pitch, length(, volume)]");
    platform::RequireAtMost(list.size(), MAX_NOTES, layer.File(), ptr, "notes per layer");
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& n = list[i];
        const std::string np = ptr + "/" + std::to_string(i);
        if (!n.is_array() || n.size() < 3 || n.size() > 4)
            layer.Fail(np, "expected [time, pitch, length] or [time, pitch, length, volume]");
        const std::string& file = layer.File();
        Note note;
        note.time = static_cast<float>(platform::AssetNumber(n[0], file, np + "/0", 0, MAX_SECONDS, "a time in seconds"));
        note.freq = layer.ReadPitch(n[1], np + "/1");
        note.length =
            static_cast<float>(platform::AssetNumber(n[2], file, np + "/2", 0, MAX_SECONDS, "a length in seconds"));
        // The range above lets 0 through, so a note without length is refused separately, with the
        // pointer of its third element.
        if (note.length <= 0) layer.Fail(np + "/2", "a note lasts more than 0 seconds");
        note.volume = n.size() == 4 ? static_cast<float>(platform::AssetNumber(n[3], file, np + "/3", 0, 10, "a volume"))
                                    : 1.0f;
        notes.push_back(note);
    }
    return notes;
}

Layer ReadLayer(const Json& j, const std::string& file, const std::string& ptr) {
    Reader r(j, file, ptr,
             {"wave", "start", "duration", "freq", "freqEnd", "sweep", "sweepTime", "duty", "harmonics", "vibrato",
              "tremolo", "volume", "drive", "envelope", "filter", "notes", "repeat", "seed"});
    Layer l;
    // Asked before Choice, which would otherwise quietly take its fallback, a sine, for a layer
    // that names no wave.
    if (!r.Has("wave")) r.Fail(ptr, "a layer needs a \"wave\"");
    l.wave = r.Choice<Wave>("wave", Wave::Sine,
                            {{"sine", Wave::Sine},
                             {"triangle", Wave::Triangle},
                             {"square", Wave::Square},
                             {"saw", Wave::Saw},
                             {"noise", Wave::Noise},
                             {"pink", Wave::Pink},
                             {"brown", Wave::Brown}});
    l.start = r.Number("start", 0, 0, 60);
    l.duration = r.Number("duration", l.duration, 0.001f, 60);
    l.freq = r.Pitch("freq", l.freq);
    l.freqEnd = r.Pitch("freqEnd", -1);
    // The enum here is plain bool: the chosen name directly gives the value of `linearSweep`, and
    // a missing key means an exponential sweep.
    l.linearSweep = r.Choice<bool>("sweep", false, {{"exp", false}, {"linear", true}});
    l.sweepTime = r.Number("sweepTime", -1, 0.001f, 60);
    if (!r.Has("sweepTime")) l.sweepTime = -1;
    l.duty = r.Number("duty", l.duty, 0.01f, 0.99f);
    if (r.Has("harmonics")) {
        const Json& h = r.At("harmonics");
        if (!h.is_array() || h.empty()) r.Fail(r.Ptr("harmonics"), "expected a list of levels");
        platform::RequireAtMost(h.size(), MAX_HARMONICS, file, r.Ptr("harmonics"), "harmonics");
        for (size_t i = 0; i < h.size(); ++i) {
            l.harmonics.push_back(static_cast<float>(
                platform::AssetNumber(h[i], file, r.Ptr("harmonics") + "/" + std::to_string(i), -10, 10, "a level")));
        }
    }
    if (r.Has("vibrato")) {
        Reader v(r.At("vibrato"), file, r.Ptr("vibrato"), {"rate", "depth"});
        // These defaults apply only when the "vibrato" object exists: {} gives 6 Hz at depth 0.02,
        // while a layer without the key keeps rate and depth 0. Tremolo below works the same way.
        l.vibratoRate = v.Number("rate", 6, 0, 100);
        l.vibratoDepth = v.Number("depth", 0.02f, 0, 1);
    }
    if (r.Has("tremolo")) {
        Reader t(r.At("tremolo"), file, r.Ptr("tremolo"), {"rate", "depth"});
        l.tremoloRate = t.Number("rate", 8, 0, 200);
        l.tremoloDepth = t.Number("depth", 0.5f, 0, 1);
    }
    l.volume = r.Number("volume", 1, 0, 10);
    l.drive = r.Number("drive", 0, 0, 50);
    l.envelope = ReadEnvelope(r, "envelope");
    l.filter = ReadFilter(r, "filter");
    l.notes = ReadNotes(r);
    if (r.Has("repeat")) {
        Reader p(r.At("repeat"), file, r.Ptr("repeat"), {"count", "interval", "pitchJitter", "volumeJitter", "timeJitter"});
        // The cast drops a fraction: 2.7 becomes 2. The minimum of 1 keeps `repeatCount - 1` in
        // CheckLayerCost from going negative.
        l.repeatCount = static_cast<int>(p.Number("count", 1, 1, 1000));
        // Defaults to the layer's duration, read above, so that repeats follow one another without
        // a gap.
        l.repeatInterval = p.Number("interval", l.duration, 0.001f, 60);
        l.pitchJitter = p.Number("pitchJitter", 0, 0, 1);
        l.volumeJitter = p.Number("volumeJitter", 0, 0, 1);
        // Half an interval at most: two neighbours moved fully towards each other meet but don't
        // change places.
        l.timeJitter = p.Number("timeJitter", 0, 0, 0.5f);
    }
    // Number works in float, which holds every whole number up to 2^24 exactly, so seeds up to 1e6
    // arrive unchanged.
    l.seed = static_cast<uint32_t>(r.Number("seed", 1, 0, 1e6f));
    return l;
}

// Refuses a layer that would sound past the end of any sound or cost more to render
// than a whole sound may: its last repeat (at its latest jitter) and its last note
// are where it ends.
void CheckLayerCost(const Layer& l, const std::string& file, const std::string& ptr, int& voices,
                    double& voiceSeconds) {
    double voiceEnd = l.duration;
    double perRepeat = l.duration;
    if (!l.notes.empty()) {
        voiceEnd = 0;
        perRepeat = 0;
        // Notes may come in any order and overlap, so the end is a maximum and the cost a sum.
        // Notes of 0.5 s at 0 and at 0.25 end at 0.75 s but cost 1 s of voice.
        for (const Note& n : l.notes) {
            voiceEnd = std::max(voiceEnd, static_cast<double>(n.time) + n.length);
            perRepeat += n.length;
        }
    }
    // An upper bound, since the jitter stretches the whole span. Four repeats 0.5 s apart with
    // jitter 0.2 give 3 * 0.5 * 1.2 = 1.8 s, where the last one can start no later than 1.6 s. A
    // single repeat gives 0.
    const double lastRepeat = (l.repeatCount - 1) * static_cast<double>(l.repeatInterval) * (1.0 + l.timeJitter);
    const double end = l.start + lastRepeat + voiceEnd;
    char buf[160];
    if (end > MAX_SECONDS) {
        std::snprintf(buf, sizeof buf, "this layer sounds until %.6g s; a sound lasts at most %g s", end, MAX_SECONDS);
        throw SceneError(file, ptr, buf);
    }
    // A layer without notes still plays one voice per repeat. Adding can't overflow an int: a
    // layer brings at most 1000 * 1000, and the total carried in from earlier layers has already
    // passed the limit below.
    voices += l.repeatCount * static_cast<int>(std::max<size_t>(1, l.notes.size()));
    // Four repeats of a 0.5 s voice with three harmonics count as 4 * 0.5 * (1 + 3) = 8 voice
    // seconds.
    voiceSeconds += l.repeatCount * perRepeat * (1.0 + static_cast<double>(l.harmonics.size()));
    if (voices > MAX_VOICES) {
        std::snprintf(buf, sizeof buf, "the recipe plays more than %d voices (notes times repeats)", MAX_VOICES);
        throw SceneError(file, ptr, buf);
    }
    if (voiceSeconds > MAX_VOICE_SECONDS) {
        std::snprintf(buf, sizeof buf,
                      "the recipe's voices sound for %.6g s in all (each harmonic counted); at most %g s",
                      voiceSeconds, MAX_VOICE_SECONDS);
        throw SceneError(file, ptr, buf);
    }
}

}  // namespace

// Turns the name into a semitone number counted from C-1 and that into equal-tempered Hz. "Bb3" is
// 11 - 1 = 10 in octave 3, so (3 + 1) * 12 + 10 = 58, eleven semitones below A4: about 233.1 Hz.
float NoteFrequency(const std::string& name) {
    if (name.size() < 2) return -1;
    static const int semis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') return -1;
    int semitone = semis[letter - 'A'];
    size_t i = 1;
    // The letter may be of either case, but a flat is a lowercase 'b' only. One accidental is
    // taken; a second one fails the digit test below.
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    // A name such as "C#" ends after its accidental. This test has to come before name[i] is read
    // for the sign.
    if (i >= name.size()) return -1;
    int octave = 0;
    bool negative = false;
    if (name[i] == '-') {
        negative = true;
        ++i;
    }
    // Octaves -1 to 10 cover every pitch a listener hears: one or two digits.
    if (i >= name.size() || name.size() - i > 2) return -1;
    for (; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        octave = octave * 10 + (name[i] - '0');
    }
    if (negative) octave = -octave;
    if (octave < -1 || octave > 10) return -1;
    // The semitone may leave 0..11 and still land right: "Cb4" is 60 - 1 = 59, the same pitch as
    // B3.
    const int midi = (octave + 1) * 12 + semitone;  // C4 = 60, A4 = 69
    return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
}

Recipe ParseRecipe(const nlohmann::json& j, const std::string& file) {
    // The empty pointer is the document's root, so Ptr("length") yields "/length".
    Reader r(j, file, "", {"length", "peak", "loudness", "loop", "sampleRate", "layers", "delay", "reverb"});
    Recipe out;
    out.sampleRate = static_cast<int>(r.Number("sampleRate", 44100, 8000, 96000));
    out.length = r.Number("length", -1, 0.001f, 60);
    if (!r.Has("length")) out.length = -1;
    out.peak = r.Number("peak", out.peak, 0, 1);
    // 0 stands for no loudness target. The range ends at -1, so a recipe can't write that value
    // itself.
    out.loudness = r.Has("loudness") ? r.Number("loudness", -20, -60, -1) : 0;
    out.loop = r.Bool("loop", false);
    if (!r.Has("layers") || !r.At("layers").is_array() || r.At("layers").empty())
        r.Fail("/layers", "a recipe needs a list of layers");
    const Json& layers = r.At("layers");
    platform::RequireAtMost(layers.size(), MAX_LAYERS, file, "/layers", "layers");
    // Both totals run across all layers, since the limits hold for the whole recipe. The error
    // names the layer that pushes a total over its limit.
    int voices = 0;
    double voiceSeconds = 0;
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string ptr = "/layers/" + std::to_string(i);
        out.layers.push_back(ReadLayer(layers[i], file, ptr));
        CheckLayerCost(out.layers.back(), file, ptr, voices, voiceSeconds);
    }
    if (r.Has("delay")) {
        Reader d(r.At("delay"), file, "/delay", {"time", "feedback", "mix"});
        out.delay.time = d.Number("time", 0.12f, 0.001f, 5);
        out.delay.feedback = d.Number("feedback", 0.3f, 0, 0.95f);
        out.delay.mix = d.Number("mix", 0.3f, 0, 1);
    }
    if (r.Has("reverb")) {
        Reader v(r.At("reverb"), file, "/reverb", {"size", "mix", "damping"});
        out.reverb.size = v.Number("size", out.reverb.size, 0, 1);
        // An empty "reverb" object is audible with mix 0.25, whereas a recipe without the key
        // keeps the struct's mix of 0.
        out.reverb.mix = v.Number("mix", 0.25f, 0, 1);
        out.reverb.damping = v.Number("damping", out.reverb.damping, 0, 1);
    }
    // A negative length can only mean the key was absent, as a written one is at least 0.001.
    if (out.loop && out.length < 0) r.Fail("/length", "a loop needs its \"length\"");
    return out;
}

}  // namespace platform::synth

// Rendering sound recipes: oscillators, noise, envelopes, sweeps, filters,
// layering, echo and a small reverb, all in float at the recipe's sample rate.

#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::synth {

namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;

// Small deterministic generator for noise and jitter (xorshift32).
struct Noise {
    uint32_t state;
    // The multiplication and offset spread neighbouring seeds apart. Xorshift can never leave the
    // state 0, so that one value is replaced by 1.
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 0x9e3779b9u) {
        if (state == 0) state = 1;
    }
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Keeps the top 24 bits, which a float holds exactly: 0 gives -1, 8388608 gives 0 and 16777215
    // just under 1.
    float Bipolar() { return static_cast<float>(Next() >> 8) / 8388608.0f - 1.0f; }  // [-1, 1)
};

// PolyBLEP: rounds off the steps of square and saw waves so high notes do not alias.
double PolyBlep(double t, double dt) {
    // t is the phase since the step, dt the phase per sample; only samples within dt of the step
    // are changed. The correction climbs from 0 to 1 just before the step and returns from -1 to 0
    // after it, so a square jumping from -1 to 1 passes through 0.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// A biquad filter (the audio cookbook forms), coefficients refreshed as the cutoff moves.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    // Past inputs and outputs. Set leaves them alone, so the cutoff can move in mid-sound without
    // restarting the filter.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    void Set(FilterType type, double cutoff, double q, double rate) {
        // Near half the sample rate sin(w0) falls towards 0 and the filter degenerates, so at
        // 44100 Hz the cutoff is held between 10 and 19845.
        cutoff = std::clamp(cutoff, 10.0, rate * 0.45);
        const double w0 = TWO_PI * cutoff / rate;
        const double cw = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        double n0 = 1, n1 = 0, n2 = 0;
        switch (type) {
            case FilterType::Lowpass: n0 = (1 - cw) / 2; n1 = 1 - cw; n2 = (1 - cw) / 2; break;
            case FilterType::Highpass: n0 = (1 + cw) / 2; n1 = -(1 + cw); n2 = (1 + cw) / 2; break;
            case FilterType::Bandpass: n0 = alpha; n1 = 0; n2 = -alpha; break;
            case FilterType::None: return;
        }
        b0 = n0 / a0;
        b1 = n1 / a0;
        b2 = n2 / a0;
        a1 = -2.0 * cw / a0;
        a2 = (1.0 - alpha) / a0;
    }
    double Run(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Level of the envelope `t` seconds into a voice of `length` seconds.
double EnvelopeAt(const Envelope& e, double t, double length) {
    double level;
    if (t < e.attack) {
        level = t / e.attack;
    } else if (t < e.attack + e.hold || e.decay <= 0) {
        // A decay of zero holds the full level: the sustain level is reached only through a decay.
        level = 1.0;
    } else if (t < e.attack + e.hold + e.decay) {
        // An exponential fall that lands exactly on the sustain level.
        const double u = (t - e.attack - e.hold) / e.decay;
        // Subtracting exp(-5) and rescaling makes shape 1 at u = 0 and 0 at u = 1; with sustain
        // 0.4 the level halfway is about 0.45.
        const double shape = (std::exp(-5.0 * u) - std::exp(-5.0)) / (1.0 - std::exp(-5.0));
        level = e.sustain + (1.0 - e.sustain) * shape;
    } else {
        level = e.sustain;
    }
    // The release lies inside the length, not after it: a voice of 1 s with a release of 0.2 s
    // starts to fade at 0.8 s. The fall is squared, so a quarter is left at 0.9 s.
    const double releaseStart = length - e.release;
    if (e.release > 0 && t > releaseStart) {
        const double u = std::clamp((t - releaseStart) / e.release, 0.0, 1.0);
        level *= (1.0 - u) * (1.0 - u);
    }
    return level;
}

// One sounding note with its repeat, jitter and note offset already worked out by VoicesOf.
struct Voice {
    double start;     // seconds
    double length;    // seconds
    double freq;      // Hz at the start
    double freqEnd;   // Hz at the end of the sweep (<= 0: none)
    double volume;
    uint32_t seed;
};

// Adds one voice to the shared mix, cut where the mix ends. Each sample passes oscillator, filter,
// drive and then level; with the level applied before the drive, the distortion would fade along
// with the note.
void RenderVoice(const Layer& l, const Voice& v, int rate, std::vector<float>& out) {
    const auto first = static_cast<size_t>(std::llround(v.start * rate));
    const auto count = static_cast<size_t>(std::llround(v.length * rate));
    if (first >= out.size()) return;
    const size_t n = std::min(count, out.size() - first);
    Noise noise(v.seed);
    Biquad filter;
    const bool filtered = l.filter.type != FilterType::None;
    const double cutoffEnd = l.filter.cutoffEnd > 0 ? l.filter.cutoffEnd : l.filter.cutoff;
    const double sweepTime = l.sweepTime > 0 ? l.sweepTime : v.length;
    double phase = 0;
    double pink[7] = {0, 0, 0, 0, 0, 0, 0};
    double brown = 0;
    // Dividing by this brings an input of 1 back to 1: with drive 1, an input of 0.5 becomes
    // tanh(1) / tanh(2), about 0.79.
    const double driveNorm = l.drive > 0 ? std::tanh(1.0 + l.drive) : 1.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double u = std::min(t / v.length, 1.0);
        // Refreshing the coefficients costs a power, a sine and a cosine, so it is done every 16
        // samples, about 0.36 ms at 44100 Hz. The cutoff moves by equal ratios over the whole
        // voice: from 400 to 1600 Hz it passes 800 halfway.
        if (filtered && i % 16 == 0) {
            const double cut = l.filter.cutoff * std::pow(cutoffEnd / l.filter.cutoff, u);
            filter.Set(l.filter.type, cut, l.filter.q, rate);
        }
        double f = v.freq;
        if (v.freqEnd > 0) {
            // A sweep shorter than the voice ends early and then holds freqEnd. Halfway from 200
            // to 800 Hz the linear form is at 500, the other, which moves by equal ratios, at 400.
            const double s = std::min(t / sweepTime, 1.0);
            f = l.linearSweep ? v.freq + (v.freqEnd - v.freq) * s : v.freq * std::pow(v.freqEnd / v.freq, s);
        }
        if (l.vibratoDepth > 0) f *= 1.0 + l.vibratoDepth * std::sin(TWO_PI * l.vibratoRate * t);
        const double dt = f / rate;
        double x = 0;
        switch (l.wave) {
            case Wave::Sine:
                if (l.harmonics.empty()) {
                    x = std::sin(TWO_PI * phase);
                } else {
                    for (size_t h = 0; h < l.harmonics.size(); ++h) {
                        // Harmonics at or above half the sample rate would alias and are left out:
                        // a 5000 Hz note at 44100 Hz keeps at most its first four.
                        if ((h + 1) * dt < 0.5) x += l.harmonics[h] * std::sin(TWO_PI * phase * static_cast<double>(h + 1));
                    }
                }
                break;
            case Wave::Triangle: x = 1.0 - 4.0 * std::abs(phase - 0.5); break;
            case Wave::Square: {
                x = phase < l.duty ? 1.0 : -1.0;
                x += PolyBlep(phase, dt);
                // The falling edge lies at phase = duty; this shift moves it to 0, where PolyBlep
                // expects a step.
                x -= PolyBlep(std::fmod(phase + 1.0 - l.duty, 1.0), dt);
                break;
            }
            case Wave::Saw: x = 2.0 * phase - 1.0 - PolyBlep(phase, dt); break;
            case Wave::Noise: x = noise.Bipolar(); break;
            case Wave::Pink: {
                // Paul Kellet's economy filter: white noise tilted to -3 dB per octave.
                const double w = noise.Bipolar();
                pink[0] = 0.99886 * pink[0] + w * 0.0555179;
                pink[1] = 0.99332 * pink[1] + w * 0.0750759;
                pink[2] = 0.96900 * pink[2] + w * 0.1538520;
                pink[3] = 0.86650 * pink[3] + w * 0.3104856;
                pink[4] = 0.55000 * pink[4] + w * 0.5329522;
                pink[5] = -0.7616 * pink[5] - w * 0.0168980;
                // pink[6] still holds the previous sample's noise here; it is renewed only after
                // the sum, so the two lines cannot be swapped.
                x = (pink[0] + pink[1] + pink[2] + pink[3] + pink[4] + pink[5] + pink[6] + w * 0.5362) * 0.11;
                pink[6] = w * 0.115926;
                break;
            }
            case Wave::Brown:
                // The division leaks a little away at each step, so the random walk cannot drift
                // beyond -1..1 before it is scaled up.
                brown = (brown + 0.02 * noise.Bipolar()) / 1.02;
                x = brown * 3.5;
                break;
        }
        phase += dt;
        // The wave shapes and PolyBlep need a phase within one cycle. Adding dt per sample,
        // instead of working the phase out from t, keeps the wave continuous while the frequency
        // moves.
        phase -= std::floor(phase);
        if (filtered) x = filter.Run(x);
        if (l.drive > 0) x = std::tanh(x * (1.0 + l.drive)) / driveNorm;
        double level = EnvelopeAt(l.envelope, t, v.length) * v.volume;
        if (l.tremoloDepth > 0) level *= 1.0 - l.tremoloDepth * (0.5 + 0.5 * std::sin(TWO_PI * l.tremoloRate * t));
        out[first + i] += static_cast<float>(x * level);
    }
}

// The voices of one layer: one per note, per repeat, or the layer itself.
std::vector<Voice> VoicesOf(const Layer& l) {
    std::vector<Voice> voices;
    // Kept as a ratio so that every note sweeps by the same interval: a layer going from 400 to
    // 200 Hz takes a 600 Hz note to 300.
    const double sweepRatio = l.freqEnd > 0 ? l.freqEnd / l.freq : -1.0;
    auto add = [&](double start, double length, double freq, double volume, uint32_t seed) {
        voices.push_back(Voice{start, length, freq, sweepRatio > 0 ? freq * sweepRatio : -1.0, volume, seed});
    };
    // The draws come in a fixed order: shift (not for the first repeat), pitch, volume. Adding or
    // reordering one changes how existing recipes sound, and SYNTH_VERSION must then be raised so
    // that older baked files no longer match.
    Noise jitter(l.seed * 7919u + 17u);
    for (int r = 0; r < l.repeatCount; ++r) {
        const double shift = r > 0 ? l.timeJitter * l.repeatInterval * jitter.Bipolar() : 0.0;
        const double offset = l.start + r * static_cast<double>(l.repeatInterval) + shift;
        const double pitch = 1.0 + l.pitchJitter * jitter.Bipolar();
        // Volume jitter only takes away: 0.3 gives between 0.7 and 1 times the layer's volume.
        const double vol = l.volume * (1.0 - l.volumeJitter * 0.5 * (1.0 + jitter.Bipolar()));
        const uint32_t seed = l.seed * 1000u + static_cast<uint32_t>(r);
        if (l.notes.empty()) {
            add(offset, l.duration, l.freq * pitch, vol, seed);
        } else {
            for (size_t k = 0; k < l.notes.size(); ++k) {
                const Note& n = l.notes[k];
                // Notes share their repeat's jitter but get seeds of their own, so noise notes
                // struck together differ: layer seed 2, repeat 3, note 1 gives 2003 + 131 = 2134.
                add(offset + n.time, n.length, n.freq * pitch, vol * n.volume, seed + static_cast<uint32_t>(k) * 131u);
            }
        }
    }
    return voices;
}

void ApplyDelay(const Delay& d, int rate, std::vector<float>& out) {
    // At least one sample, since echo[i] is built from an earlier echo[i - lag] that must be
    // finished.
    const auto lag = static_cast<size_t>(std::max<long long>(1, std::llround(d.time * rate)));
    std::vector<float> echo(out.size(), 0.0f);
    // An impulse of 1 with feedback 0.5 and mix 0.4 comes back as 0.4, 0.2, 0.1, one lag apart.
    // The echo is gathered separately so that out stays dry until the second loop.
    for (size_t i = lag; i < out.size(); ++i) echo[i] = out[i - lag] + d.feedback * echo[i - lag];
    for (size_t i = 0; i < out.size(); ++i) out[i] += d.mix * echo[i];
}

// A Schroeder reverb: four damped combs in parallel, two all-passes in series.
void ApplyReverb(const Reverb& r, int rate, std::vector<float>& out) {
    // Size 0.5 at 44100 Hz gives a scale of 1, which uses the lengths below as they stand; other
    // rates stretch them to keep the same times.
    const double scale = rate / 44100.0 * (0.6 + 0.8 * r.size);
    const int combLengths[] = {1557, 1617, 1491, 1422};
    const int allpassLengths[] = {225, 556};
    const double feedback = 0.7 + 0.25 * r.size;
    std::vector<float> wet(out.size(), 0.0f);
    for (int len : combLengths) {
        const auto n = static_cast<size_t>(len * scale);
        std::vector<double> buf(n, 0.0);
        double low = 0;
        for (size_t i = 0, k = 0; i < out.size(); ++i, k = (k + 1) % n) {
            // buf is a ring one delay long: slot k holds what was written n samples ago and must
            // be read before it is overwritten. The low-pass inside the loop takes off more treble
            // with each pass.
            const double y = buf[k];
            low = y * (1.0 - r.damping) + low * r.damping;
            buf[k] = out[i] + low * feedback;
            wet[i] += static_cast<float>(y * 0.25);
        }
    }
    for (int len : allpassLengths) {
        const auto n = static_cast<size_t>(len * scale);
        std::vector<double> buf(n, 0.0);
        for (size_t i = 0, k = 0; i < wet.size(); ++i, k = (k + 1) % n) {
            const double b = buf[k];
            const double x = wet[i];
            buf[k] = x + b * 0.5;
            wet[i] = static_cast<float>(b - x * 0.5);
        }
    }
    // The dry sound gives up only half of what the reverb gains: a mix of 1 still leaves half of
    // it.
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(out[i] * (1.0 - r.mix * 0.5) + wet[i] * r.mix);
}

// One biquad section, run in place (direct form I, doubles).
void RunBiquad(std::vector<double>& x, double b0, double b1, double b2, double a1, double a2) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& s : x) {
        const double y = b0 * s + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = s;
        y2 = y1;
        y1 = y;
        s = y;
    }
}

}  // namespace

float Loudness(const std::vector<float>& samples, int sampleRate) {
    if (samples.empty() || sampleRate <= 0) return LOUDNESS_SILENCE;
    const double fs = sampleRate;
    std::vector<double> x(samples.begin(), samples.end());
    // The ear's weighting: a high shelf of +4 dB above about 1.7 kHz, then a high-pass
    // at about 38 Hz (the two stages of the broadcast loudness meter, at any rate).
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(std::numbers::pi * f0 / fs);
        const double vh = std::pow(10.0, gainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        RunBiquad(x, (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                  2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0);
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(std::numbers::pi * f0 / fs);
        const double a0 = 1.0 + k / q + k * k;
        RunBiquad(x, 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0);
    }
    // The loudest 400 ms, windows a tenth of a second apart; a shorter sound is
    // measured over a whole window, so a click reads quieter than a held note.
    const auto window = static_cast<size_t>(std::lround(fs * 0.4));
    const auto hop = static_cast<size_t>(std::lround(fs * 0.1));
    // Running totals of the squares, so each overlapping window costs one subtraction instead of a
    // new sum.
    std::vector<double> sums(x.size() + 1, 0.0);
    for (size_t i = 0; i < x.size(); ++i) sums[i + 1] = sums[i] + x[i] * x[i];
    double loudest = 0;
    for (size_t start = 0;; start += hop) {
        const size_t end = std::min(x.size(), start + window);
        loudest = std::max(loudest, (sums[end] - sums[std::min(start, end)]) / static_cast<double>(window));
        // The first window to reach the end is the last one, so a shorter remainder is counted
        // too, though divided by a whole window.
        if (end == x.size()) break;
    }
    if (loudest <= 0) return LOUDNESS_SILENCE;
    return static_cast<float>(std::max(-0.691 + 10.0 * std::log10(loudest), static_cast<double>(LOUDNESS_SILENCE)));
}

// The stages depend on their order: voices are placed to size the buffer, then mixed, echoed,
// reverberated, trimmed and faded, and the level comes last because trimming and fading alter what
// it measures. Even an empty recipe yields one sample.
std::vector<float> Render(const Recipe& recipe) {
    const int rate = recipe.sampleRate;
    std::vector<std::vector<Voice>> voices;
    double end = 0;
    for (const Layer& l : recipe.layers) {
        voices.push_back(VoicesOf(l));
        for (const Voice& v : voices.back()) end = std::max(end, v.start + v.length);
    }
    // A length given in the recipe stands, cutting whatever overruns it. Otherwise the last
    // voice's end gets room for the tails: a delay of 0.1 s with feedback 0.5 adds about 0.84 s, a
    // reverb of size 0.5 one second.
    double length = recipe.length;
    if (length <= 0) {
        length = end;
        if (recipe.delay.mix > 0 && recipe.delay.feedback > 0) {
            // Until the echo has fallen by 50 dB, at most two seconds.
            length += std::min(2.0, recipe.delay.time * std::log(0.003) / std::log(recipe.delay.feedback));
        } else if (recipe.delay.mix > 0) {
            length += recipe.delay.time;
        }
        if (recipe.reverb.mix > 0) length += 0.4 + 1.2 * recipe.reverb.size;
    }
    std::vector<float> out(static_cast<size_t>(std::max<long long>(1, std::llround(length * rate))), 0.0f);
    for (size_t i = 0; i < recipe.layers.size(); ++i) {
        for (const Voice& v : voices[i]) RenderVoice(recipe.layers[i], v, rate, out);
    }
    if (recipe.delay.mix > 0) ApplyDelay(recipe.delay, rate, out);
    if (recipe.reverb.mix > 0) ApplyReverb(recipe.reverb, rate, out);

    float peak = 0;
    for (float s : out) peak = std::max(peak, std::abs(s));
    if (recipe.length <= 0) {
        // Effect tails were guessed long: end where the sound has fallen below -60 dB of its peak.
        const float floor = 0.001f * std::max(peak, 1e-6f);
        // For a silent clip the 1e-6 keeps the floor above zero, so the loop cuts it down to one
        // sample instead of leaving it whole.
        size_t last = out.size();
        while (last > 1 && std::abs(out[last - 1]) < floor) --last;
        // Keeps 10 ms beyond the last sample above the floor, 441 samples at 44100 Hz, as far as
        // the buffer has them.
        out.resize(std::min(out.size(), last + static_cast<size_t>(rate / 100)));
    }
    // A looping clip keeps its ends, since a fade would be heard as a dip at every turn.
    if (!recipe.loop) {
        // A few milliseconds of fade at both ends: no click when a clip starts or is cut.
        const size_t fade = std::min(out.size() / 2, static_cast<size_t>(rate / 500));
        // 88 samples at 44100 Hz, capped at half the clip so that the two ramps never overlap. g
        // starts at 0, which silences the very first and last samples.
        for (size_t i = 0; i < fade; ++i) {
            const float g = static_cast<float>(i) / static_cast<float>(fade);
            out[i] *= g;
            out[out.size() - 1 - i] *= g;
        }
    }
    // The level, measured on the clip as it will sound.
    peak = 0;
    for (float s : out) peak = std::max(peak, std::abs(s));
    float gain = 1;
    if (recipe.loudness < 0 && peak > 0) {
        // The mix: as loud as the recipe asks, the peak never past its ceiling.
        const float measured = Loudness(out, rate);
        // Decibels become a factor: measured -20 and asked for -14, the gain is 10^(6/20), about
        // 2. With a peak of 0.8 and a ceiling of 1 it stops at 1.25, and the clip stays quieter
        // than asked.
        gain = std::pow(10.0f, (recipe.loudness - measured) / 20.0f);
        const float ceiling = recipe.peak > 0 ? recipe.peak : 1.0f;
        gain = std::min(gain, ceiling / peak);
    } else if (recipe.peak > 0 && peak > 0) {
        gain = recipe.peak / peak;
    }
    if (gain != 1) {
        for (float& s : out) s *= gain;
    }
    // Voices add up without limit, so a recipe that sets neither loudness nor peak can arrive here
    // above 1.
    for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
    return out;
}

}  // namespace platform::synth

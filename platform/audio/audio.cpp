/*
 * Keeps the list of playing sounds and moves each on by the real time of a frame, with or without
 * a device. Start appends a voice; Stop, the voice limit, a vanished owner or the end of the clip
 * takes it out, with Release called first so that the device stops its source. ReadInput drives
 * Advance, which copies the owners' settings before it moves the positions. The position kept
 * here, not the device, decides when a voice ends. An attached AudioCapture receives play records
 * from Start and the mix from Advance.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/app/engine.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/sound_device.h"
#include "platform/services/log.h"

namespace platform {

// Start fills this by position in a braced list, so the order of the fields must match the one
// there.
struct Audio::Voice {
    VoiceId id;
    std::shared_ptr<const AudioClip> clip;
    float volume;
    float pitch;
    bool loop;
    double position;  // in clip samples
    Ref<AudioSource> owner;
    bool owned;       // had an owner when started (a vanished owner stops it)
    bool oneShot;     // follows the owner's volume and pitch, never its loop
    // Multiplies the clamped volume and has no upper limit of its own: volume 1 with scale 2 gives
    // gain 2.
    float volumeScale;
    // 0 while no device source belongs to the voice.
    uint32_t alSource;
};

namespace {
// The lower bound keeps playback moving forward, so a voice that does not loop reaches its end.
float ClampPitch(float p) { return std::clamp(p, 0.01f, 4.0f); }
float ClampVolume(float v) { return std::clamp(v, 0.0f, 1.0f); }
}  // namespace

Audio::Audio() {
    playsByClip_.reserve(CLIP_ROOM);
    voices_.reserve(MAX_VOICES);
}

Audio::Audio(Engine& engine) : world_(&engine.GetWorld()) {
    playsByClip_.reserve(CLIP_ROOM);
    voices_.reserve(MAX_VOICES);
    const EngineConfig& cfg = engine.Config();
    muted_ = cfg.mute;
    if (cfg.headless) {
        Log::Info("audio: headless run, sound goes to the null device");
    } else {
        std::string error;
        device_ = OpenSoundDevice(error);
        if (device_) {
            // Set before the first Play, so a run started muted is silent from its first sound.
            device_->SetListenerGain(MasterGain());
        } else {
            Log::Warn("audio: " + error + "; the game plays silently");
        }
    }
    // Listener's calls find the system through this registration.
    world_->SetService<Audio>(this);
}

Audio::~Audio() {
    // The device is a member and still exists while this body runs, so its sources can be stopped
    // here.
    for (auto& v : voices_) Release(v);
    voices_.clear();
}

bool Audio::HasDevice() const { return device_ != nullptr; }

Audio::Voice* Audio::Find(VoiceId id) {
    for (auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

const Audio::Voice* Audio::Find(VoiceId id) const {
    for (const auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

// Returns 0, and counts nothing, for a missing or empty clip. Advance relies on that: it reads
// samples and wraps by the clip's length.
Audio::VoiceId Audio::Start(const PlayParams& params, AudioSource* owner, float volumeScale, bool oneShot) {
    if (!params.clip || params.clip->SampleCount() == 0) return 0;
    // New voices go to the back and erasing keeps the order, so the first match is the oldest. If
    // all of them loop, the oldest loop is dropped.
    if (voices_.size() >= MAX_VOICES) {
        // The oldest voice that will end by itself gives way; loops are kept.
        auto it = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.loop; });
        if (it == voices_.end()) it = voices_.begin();
        Release(*it);
        voices_.erase(it);
    }
    Voice v{nextId_++, params.clip, ClampVolume(params.volume), ClampPitch(params.pitch), params.loop && !oneShot,
            0.0,       Ref<AudioSource>(owner), owner != nullptr, oneShot, std::max(0.0f, volumeScale), 0};
    // After the counter wraps, 0 is skipped, because 0 means no voice.
    if (nextId_ == 0) nextId_ = 1;
    ++playCount_;
    CountPlay(v.clip->Name());
    const float gain = v.volume * v.volumeScale;
    // The master gain is left out here because the device applies it as its listener gain; the
    // capture's record has to multiply it in.
    if (device_) v.alSource = device_->Play(v.clip, gain, v.pitch, v.loop);
    if (capture_) {
        const double now = world_ ? world_->Time().UnscaledTimeSeconds() : 0.0;
        capture_->plays_.push_back(PlayRecord{v.clip->Name(), v.pitch, gain, gain * MasterGain(), now, v.loop});
    }
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

// Leaves the voice in the list; the caller erases it. Clearing the source makes a second call
// harmless.
void Audio::Release(Voice& v) {
    if (device_ && v.alSource) device_->Stop(v.alSource);
    v.alSource = 0;
}

void Audio::Stop(VoiceId id) {
    auto it = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == id; });
    if (it == voices_.end()) return;
    Release(*it);
    voices_.erase(it);
}

bool Audio::IsPlaying(VoiceId id) const { return id != 0 && Find(id) != nullptr; }

// The position counts clip samples, so this is time within the clip, not time elapsed: one second
// at pitch 2 reads 2. A loop starts again from the beginning.
double Audio::PlaybackSeconds(VoiceId id) const {
    const Voice* v = Find(id);
    return v ? v->position / v->clip->SampleRate() : 0.0;
}

size_t Audio::PlayingCount() const { return voices_.size(); }

void Audio::SetListenerGain(float gain) {
    listenerGain_ = std::max(0.0f, gain);
    if (device_) device_->SetListenerGain(MasterGain());
}

// listenerGain_ is left alone, so a gain of 0.5 goes out as 0 while muted and as 0.5 again
// afterwards.
void Audio::SetMuted(bool muted) {
    muted_ = muted;
    if (device_) device_->SetListenerGain(MasterGain());
}

// A voice without an owner keeps the values it started with. When a source's loop is switched off,
// its voice plays on to the end of the clip and then ends.
void Audio::Sync(Voice& v) {
    AudioSource* src = v.owner.Get();
    if (!src) return;
    v.volume = ClampVolume(src->volume);
    v.pitch = ClampPitch(src->pitch);
    if (!v.oneShot) v.loop = src->loop;
    if (device_) device_->Update(v.alSource, v.volume * v.volumeScale, v.pitch, v.loop);
}

void Audio::Suspend(bool suspended) {
    if (suspended == suspended_) return;
    suspended_ = suspended;
    if (device_) device_->Suspend(suspended);
    Log::Info(suspended ? "audio: suspended" : "audio: resumed");
}

void Audio::Advance(double seconds) {
    if (seconds < 0) seconds = 0;
    if (suspended_) {
        // Nothing is heard and nothing moves on: the capture hears the silence.
        if (capture_) {
            // Whole samples are appended and the fraction is carried over. At 1/64 s a frame,
            // 689.0625 samples are due: 689 are written, and the carried 0.0625 adds one extra
            // sample every 16 frames.
            const double want = seconds * MIX_RATE + capture_->carry_;
            const auto count = static_cast<size_t>(want);
            capture_->carry_ = want - static_cast<double>(count);
            capture_->mix_.resize(capture_->mix_.size() + count, 0.0f);
        }
        return;
    }
    // A voice whose source was destroyed goes with it.
    std::erase_if(voices_, [this](Voice& v) {
        if (!v.owned || v.owner) return false;
        Release(v);
        return true;
    });
    // Done before any position moves, so a changed pitch or volume holds for this whole step.
    for (auto& v : voices_) Sync(v);

    size_t mixStart = 0, mixCount = 0;
    if (capture_) {
        const double want = seconds * MIX_RATE + capture_->carry_;
        mixCount = static_cast<size_t>(want);
        capture_->carry_ = want - static_cast<double>(mixCount);
        mixStart = capture_->mix_.size();
        capture_->mix_.resize(mixStart + mixCount, 0.0f);
    }
    const float master = MasterGain();
    for (auto& v : voices_) {
        const auto& samples = v.clip->Samples();
        const double length = static_cast<double>(samples.size());
        // Clip samples per output sample: a 22050 Hz clip at pitch 1.4 moves 0.7 a step.
        const double step = v.pitch * static_cast<double>(v.clip->SampleRate()) / MIX_RATE;
        bool ended = false;
        if (capture_) {
            const float gain = v.volume * v.volumeScale * master;
            float* out = capture_->mix_.data() + mixStart;
            for (size_t i = 0; i < mixCount && !ended; ++i) {
                // Linear interpolation between neighbouring clip samples.
                const auto k = static_cast<size_t>(v.position);
                const double frac = v.position - static_cast<double>(k);
                const float a = samples[k];
                // Past the last sample a loop blends into its first one, and any other clip fades
                // to zero.
                const float b = k + 1 < samples.size() ? samples[k + 1] : (v.loop ? samples[0] : 0.0f);
                out[i] += gain * static_cast<float>(a + (b - a) * frac);
                v.position += step;
                if (v.position >= length) {
                    // Keeps the overshoot, so the loop stays in time: in a clip of 100 samples,
                    // 100.4 becomes 0.4. It also keeps the next index inside the clip.
                    if (v.loop) v.position = std::fmod(v.position, length);
                    else ended = true;
                }
            }
        } else {
            // Without a capture the whole frame is one jump: 0.5 s at pitch 2 and 22050 Hz moves
            // 22050 samples.
            v.position += seconds * v.pitch * v.clip->SampleRate();
            if (v.position >= length) {
                if (v.loop) v.position = std::fmod(v.position, length);
                else ended = true;
            }
        }
        if (ended) {
            Release(v);
            // Only marked here, since erasing would upset the loop over voices_; the marked ones
            // go together below.
            v.id = 0;
        }
    }
    std::erase_if(voices_, [](const Voice& v) { return v.id == 0; });
}

void Audio::ReadInput() {
    // The time since the previous frame began: this frame's clock has not moved yet.
    if (world_) Advance(world_->Time().UnscaledDeltaTime());
    // Sounds made from their recipes are rendered one a frame once the first frame
    // is out (one heard before that is rendered as it starts).
    if (world_ && world_->Time().FrameCount() > 0) AudioClip::RenderOneWaiting();
}

// A linear search by name; a new name is appended, which keeps first-play order.
void Audio::CountPlay(const std::string& clip) {
    for (auto& [name, count] : playsByClip_) {
        if (name == clip) {
            ++count;
            return;
        }
    }
    playsByClip_.emplace_back(clip, 1);
}

uint64_t Audio::PlayCount(const std::string& clip) const {
    for (const auto& [name, count] : playsByClip_) {
        if (name == clip) return count;
    }
    return 0;
}

void Audio::AddToReport(nlohmann::json& report) {
    // Created as an object so that a run without plays reports {} and not null.
    nlohmann::json byClip = nlohmann::json::object();
    for (const auto& [name, count] : playsByClip_) byClip[name] = count;
    report["audio"] = {{"device", device_ ? device_->Name() : std::string("null")},
                       {"plays", playCount_},
                       {"playing", voices_.size()},
                       {"listenerGain", listenerGain_},
                       {"muted", muted_},
                       {"suspended", suspended_},
                       {"byClip", byClip}};
}

void Listener::SetGain(World& world, float gain) {
    if (auto* audio = world.Service<Audio>()) audio->SetListenerGain(gain);
}

float Listener::Gain(const World& world) {
    const auto* audio = world.Service<Audio>();
    return audio ? audio->ListenerGain() : 1.0f;
}

// ------------------------------------------------------------------ capture

AudioCapture::AudioCapture(Audio& audio) : audio_(audio) { audio_.capture_ = this; }

AudioCapture::~AudioCapture() {
    // A capture attached later has taken the pointer over and must stay attached.
    if (audio_.capture_ == this) audio_.capture_ = nullptr;
}

// Times are clamped to the mix: with one second recorded, 0.5 to 2 averages samples 22050 to
// 44099. An empty or reversed range gives 0 and avoids dividing by zero.
double AudioCapture::Rms(double fromSeconds, double toSeconds) const {
    const auto a = static_cast<size_t>(std::max(0.0, fromSeconds) * Audio::MIX_RATE);
    const auto b = std::min(mix_.size(), static_cast<size_t>(std::max(0.0, toSeconds) * Audio::MIX_RATE));
    if (b <= a) return 0.0;
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += static_cast<double>(mix_[i]) * mix_[i];
    return std::sqrt(sum / static_cast<double>(b - a));
}

}  // namespace platform

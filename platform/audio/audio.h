#pragma once
// Audio: the engine system that plays clips. It keeps one voice per
// sound playing and advances each by the real time of a frame times its pitch,
// so a clip ends on time (sooner at a higher pitch) whether or not a device is
// there. Behind it is an OpenAL Soft device and context, or, in headless runs
// and on machines without a sound device, a silent null device (one log line;
// the game runs the same).
//
// Loudness: what a voice sends out is its volume x the listener gain x (0 when
// muted). The listener gain is the game's "global listener volume" (0 silences
// everything); mute is the --mute switch, separate so that the game's own
// volume writes never undo it.
//
// Tests attach an AudioCapture to see what was played and to hear the mix.
// Main thread only; clips are shared, voices are owned here.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/app/system.h"
#include "platform/audio/audio_clip.h"
#include "platform/scene/handle.h"

namespace platform {

class Engine;
class World;
class AudioSource;
class AudioCapture;
class SoundDevice;

class Audio : public System {
public:
    static constexpr int MAX_VOICES = 64;   // the oldest non-looping voice gives way beyond this
    static constexpr int MIX_RATE = 44100;  // sample rate of the capture's mix

    using VoiceId = uint32_t;  // 0 is never a voice
    struct PlayParams {
        std::shared_ptr<const AudioClip> clip;
        float volume = 1;  // 0..1
        float pitch = 1;   // playback speed, 0.01..4 (1.4 plays 1.4 times as fast, higher)
        bool loop = false;
    };

    explicit Audio(Engine& engine);
    // A bare system for tests: never opens a device.
    Audio();
    ~Audio() override;

    // Starts a voice at the clip's first sample. `owner`: the source whose
    // volume, pitch and loop the voice follows each frame (its `volumeScale`
    // multiplies the volume, for one-shots); the voice stops if the owner goes.
    VoiceId Start(const PlayParams& params, AudioSource* owner = nullptr, float volumeScale = 1, bool oneShot = false);
    void Stop(VoiceId voice);
    bool IsPlaying(VoiceId voice) const;
    // Seconds of clip played so far (0 for a voice that is not playing).
    double PlaybackSeconds(VoiceId voice) const;
    size_t PlayingCount() const;

    void SetListenerGain(float gain);
    float ListenerGain() const { return listenerGain_; }
    void SetMuted(bool muted);
    bool Muted() const { return muted_; }
    float MasterGain() const { return muted_ ? 0.0f : listenerGain_; }
    // True when an OpenAL device is open (false: the null device).
    bool HasDevice() const;
    uint64_t PlayCount() const { return playCount_; }
    // Plays of the clip named `clip` since start (reports: audio.byClip).
    uint64_t PlayCount(const std::string& clip) const;

    // Moves every voice on by `seconds` of real time (the frame loop does this once a frame).
    // While suspended the voices stand still and nothing is heard.
    void Advance(double seconds);
    // The whole sound stops where it is and goes on from there later: the
    // application in the background is silent (the device suspended: in the browser
    // its audio context), whatever the game's own volume says.
    void Suspend(bool suspended);
    bool Suspended() const { return suspended_; }

    void ReadInput() override;
    void OnApplicationPause(bool paused) override { Suspend(paused); }
    void AddToReport(nlohmann::json& report) override;

private:
    friend class AudioCapture;
    struct Voice;
    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;
    void Sync(Voice& v);
    void Release(Voice& v);

    World* world_ = nullptr;
    std::unique_ptr<SoundDevice> device_;  // null: the null device
    std::vector<Voice> voices_;
    VoiceId nextId_ = 1;
    float listenerGain_ = 1;
    bool muted_ = false;
    bool suspended_ = false;
    uint64_t playCount_ = 0;
    void CountPlay(const std::string& clip);
    static constexpr size_t CLIP_ROOM = 64;
    // Plays by clip name, for the report, in first-play order; room for CLIP_ROOM clips up front.
    std::vector<std::pair<std::string, uint64_t>> playsByClip_;
    AudioCapture* capture_ = nullptr;
};

// The listener's gain, for code that has a world: works (and does nothing) without an Audio system.
struct Listener {
    static void SetGain(World& world, float gain);
    static float Gain(const World& world);  // 1 without an Audio system
};

// One play call as the capture saw it.
struct PlayRecord {
    std::string clip;     // the clip's name (its recipe's file name without extension)
    float pitch;
    float volume;         // the source's volume (x the one-shot scale)
    float gain;           // what was sent out: volume x listener gain x (0 when muted)
    double time;          // seconds of unscaled game time
    bool loop;
};

// While alive, records every play call and mixes what would be heard into a
// mono buffer at Audio::MIX_RATE, frame by frame, as the voices advance.
class AudioCapture {
public:
    explicit AudioCapture(Audio& audio);
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    const std::vector<PlayRecord>& Plays() const { return plays_; }
    const std::vector<float>& Mix() const { return mix_; }
    double Seconds() const { return static_cast<double>(mix_.size()) / Audio::MIX_RATE; }
    // Root mean square of the mix between two times (seconds since the capture began).
    double Rms(double fromSeconds, double toSeconds) const;

private:
    friend class Audio;
    Audio& audio_;
    std::vector<PlayRecord> plays_;
    std::vector<float> mix_;
    double carry_ = 0;  // fraction of an output sample left over from the last advance
};

}  // namespace platform

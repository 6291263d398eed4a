#pragma once
// AudioSource: plays clips on its scene object. Scene fields:
//
//     {"type": "AudioSource", "clip": "sounds/coin.json", "loop": false,
//      "pitch": 1, "volume": 1, "playOnEnable": false}
//
// Play() starts the clip from its first sample, cutting whatever this source
// was playing (a new clip included); Stop() silences it; IsPlaying() turns
// false when a clip that does not loop has ended. Volume, pitch and loop may be
// changed while playing and are heard from the next frame. PlayOneShot layers
// a clip over the source without cutting it. Disabling the source or its object
// stops it. Plays nothing when the world has no Audio system.

#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_clip.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"

namespace platform {

class AudioSource : public Component {
public:
    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    float pitch = 1;   // playback speed and pitch, 0.01..4
    float volume = 1;  // 0..1
    bool playOnEnable = false;

    static void Describe(FieldTable<AudioSource>& t);

    void OnBuilt() override;  // room for as many one-shots as can sound at once
    void OnEnable() override;
    void OnDisable() override;

    void Play();
    void Stop();
    bool IsPlaying() const;
    // Sets the clip; a different clip stops what this source was playing.
    void SetClip(std::shared_ptr<const AudioClip> newClip);
    // Plays `oneShot` once over whatever the source plays, at volume x volumeScale.
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1);
    // Seconds into the main clip (0 when not playing).
    double PlaybackSeconds() const;

private:
    Audio* AudioSystem() const;
    Audio::VoiceId voice_ = 0;
    std::vector<Audio::VoiceId> oneShots_;
};

}  // namespace platform

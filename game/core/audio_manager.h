#pragma once
// AudioManager: the game's sound clips by sound id. It plays a clip on its own
// audio source (cutting off whatever that source was playing), hands clips to
// components that play them on their own sources, and applies the saved sound
// switch to the listener volume when it starts (a stored true for SoundEnable
// MUTES the game; no entry means sound on).
//
// Sound ids: 0 win of a bonus level, 1 win of a normal level, 2 death, 3 throw,
// 4 running loop, 5 and 6 free, 7 and 8 water splashes (one of the two at random),
// 9 a burst, 10 a cannon shot, 11 a bomb passing a good gate, 12 a bad gate
// swallowing one, 13 the tone of a charging throw (a loop; game/weapons/charge_tone.h).
// Bursts, shots and gates are layered over each other (PlayOneShot), so a volley is
// heard whole; the listener volume, and so the mute switch, holds for them as for
// every sound. How loud each clip is sits in its recipe ("loudness": the mix).

#include <memory>

#include "game/core/instance_slot.h"
#include "game/core/sound_clip_data.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/fields.h"

namespace game {

class AudioManager : public platform::Component {
public:
    // --- Scene values
    std::shared_ptr<const SoundClipData> soundClipData;

    static constexpr int SOUND_WIN_BONUS = 0;
    static constexpr int SOUND_WIN = 1;
    static constexpr int SOUND_DEATH = 2;
    static constexpr int SOUND_THROW = 3;
    static constexpr int SOUND_RUN = 4;
    static constexpr int SOUND_SPLASH_FIRST = 7;
    static constexpr int SOUND_SPLASH_LAST = 8;
    static constexpr int SOUND_EXPLOSION = 9;
    static constexpr int SOUND_CANNON_SHOT = 10;
    static constexpr int SOUND_GATE = 11;
    static constexpr int SOUND_GATE_SWALLOW = 12;
    static constexpr int SOUND_CHARGE = 13;

    static AudioManager* Instance() { return instance_.Get(); }
    static void Describe(platform::FieldTable<AudioManager>& t);

    void OnCreate() override;
    void OnStart() override;

    // Plays clip `id` from its start on the manager's own source.
    void Play(int id);
    // Plays clip `id` once over whatever the manager's source is playing.
    void PlayOneShot(int id);
    // Plays `id` through the level's manager, when the level has one.
    static void PlayEffect(int id);
    // Clip `id`, or null (logged) for an id the table does not have.
    std::shared_ptr<const platform::AudioClip> GetAudio(int id) const;

    platform::AudioSource* Source() const { return _audioSource.Get(); }

private:
    static inline SceneInstance<AudioManager> instance_;
    platform::Ref<platform::AudioSource> _audioSource;  // the AudioSource on this object, found at creation
};

}  // namespace game

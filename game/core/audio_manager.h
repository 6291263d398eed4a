#pragma once
// AudioManager: the game's sound clips by sound id. It plays a clip on its own
// audio source (cutting off whatever that source was playing), hands clips to
// components that play them on their own sources, and applies the saved sound
// switch to the listener volume when it starts (a stored true for SoundEnable
// MUTES the game; no entry means sound on).
//
// Sounds are named in SOUND_NAMES (game/core/sound_clip_data.h), which gives each
// its id; the table file names its clips by the same names.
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

    static constexpr int SOUND_WIN_BONUS = IdOfName(SOUND_NAMES, "win_bonus");
    static constexpr int SOUND_WIN = IdOfName(SOUND_NAMES, "win");
    static constexpr int SOUND_DEATH = IdOfName(SOUND_NAMES, "death");
    static constexpr int SOUND_THROW = IdOfName(SOUND_NAMES, "throw");
    static constexpr int SOUND_RUN = IdOfName(SOUND_NAMES, "run");
    static constexpr int SOUND_COIN = IdOfName(SOUND_NAMES, "coin");
    static constexpr int SOUND_SPLASH_FIRST = IdOfName(SOUND_NAMES, "splash_1");
    static constexpr int SOUND_SPLASH_LAST = IdOfName(SOUND_NAMES, "splash_2");
    static constexpr int SOUND_EXPLOSION = IdOfName(SOUND_NAMES, "explosion");
    static constexpr int SOUND_CANNON_SHOT = IdOfName(SOUND_NAMES, "cannon_shot");
    static constexpr int SOUND_GATE = IdOfName(SOUND_NAMES, "gate");
    static constexpr int SOUND_GATE_SWALLOW = IdOfName(SOUND_NAMES, "gate_swallow");
    static constexpr int SOUND_CHARGE = IdOfName(SOUND_NAMES, "charge");
    static_assert(SOUND_SPLASH_LAST == SOUND_SPLASH_FIRST + 1, "a splash draws one of two neighbouring ids");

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

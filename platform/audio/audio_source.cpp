/*
 * Ties a scene component to the voices it starts in the Audio system. It keeps only voice ids, one
 * for the main clip and a list for the one-shots over it, and asks Audio whether they still sound.
 * Disabling stops both kinds. The system is looked up on each call, and a world without one simply
 * stays silent.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/scene/world.h"

namespace platform {

void AudioSource::Describe(FieldTable<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip)
        .Field("loop", &AudioSource::loop)
        .Field("pitch", &AudioSource::pitch, Above(0))
        .Field("volume", &AudioSource::volume, AtLeast(0))
        .Field("playOnEnable", &AudioSource::playOnEnable)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop);
}

BLASTLINE_COMPONENT(AudioSource);

Audio* AudioSource::AudioSystem() const { return GetWorld().Service<Audio>(); }

void AudioSource::OnBuilt() { oneShots_.reserve(Audio::MAX_VOICES); }

void AudioSource::OnEnable() {
    if (playOnEnable && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Play() {
    // A source on an inactive object is silent; an enabled one whose OnEnable has
    // not run yet (a sibling component playing it from its own OnEnable) plays.
    if (!Enabled() || !Object().ActiveInHierarchy()) return;
    Audio* audio = AudioSystem();
    if (!audio) return;
    // The old voice is cut before the clip is checked, so playing with no clip still silences the
    // main voice. One-shots go on.
    if (voice_) audio->Stop(voice_);
    voice_ = 0;
    if (!clip) return;
    voice_ = audio->Start(Audio::PlayParams{clip, volume, pitch, loop}, this);
}

void AudioSource::Stop() {
    Audio* audio = AudioSystem();
    if (audio) {
        if (voice_) audio->Stop(voice_);
        for (auto id : oneShots_) audio->Stop(id);
    }
    voice_ = 0;
    oneShots_.clear();
}

bool AudioSource::IsPlaying() const {
    const Audio* audio = AudioSystem();
    if (!audio) return false;
    if (voice_ && audio->IsPlaying(voice_)) return true;
    // The list may still hold ids of one-shots that have ended, so each is asked about.
    return std::any_of(oneShots_.begin(), oneShots_.end(), [&](auto id) { return audio->IsPlaying(id); });
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> newClip) {
    // Setting the same clip again leaves it playing; one-shots are untouched either way.
    if (newClip != clip) {
        if (Audio* audio = AudioSystem(); audio && voice_) audio->Stop(voice_);
        voice_ = 0;
    }
    clip = std::move(newClip);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
    if (!oneShot || !Enabled() || !Object().ActiveInHierarchy()) return;
    Audio* audio = AudioSystem();
    if (!audio) return;
    // Ended one-shots are dropped here, otherwise the list would grow until the next Stop().
    std::erase_if(oneShots_, [&](auto id) { return !audio->IsPlaying(id); });
    // Never loops, even when the source does.
    oneShots_.push_back(audio->Start(Audio::PlayParams{oneShot, volume, pitch, false}, this, volumeScale, true));
}

double AudioSource::PlaybackSeconds() const {
    const Audio* audio = AudioSystem();
    return audio && voice_ ? audio->PlaybackSeconds(voice_) : 0.0;
}

}  // namespace platform

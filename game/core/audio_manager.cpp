/*
 * Looks clips up by id and plays them on one audio source found at creation. Play and PlayOneShot
 * both go through GetAudio, which logs a bad id and yields null, so a missing clip or source means
 * silence, not a crash. The saved sound switch is read once, in OnStart.
 */
#include "game/core/audio_manager.h"

#include <string>

#include "game/core/save_controller.h"
#include "platform/audio/audio.h"
#include "platform/services/log.h"

namespace game {

void AudioManager::Describe(platform::FieldTable<AudioManager>& t) {
    t.Field("soundClipData", &AudioManager::soundClipData).Method("Play", &AudioManager::Play);
}
BLASTLINE_COMPONENT(AudioManager);

void AudioManager::OnCreate() {
    instance_.Set(*this);
    _audioSource = GetComponent<platform::AudioSource>();
    if (!_audioSource) platform::Log::Error("AudioManager: " + Object().name + " has no AudioSource");
}

void AudioManager::OnStart() {
    // A stored true silences the game; a device with no entry has sound.
    const SaveController* save = SaveController::Instance();
    // With no save controller the condition is false and the gain is 1, so the level is audible.
    platform::Listener::SetGain(GetWorld(), save && save->SoundEnable() ? 0.0f : 1.0f);
}

std::shared_ptr<const platform::AudioClip> AudioManager::GetAudio(int id) const {
    // The sign test comes before the cast, because -1 as a size_t would be a huge index. With 13
    // clips, ids 0 to 12 pass and 13 is refused.
    if (!soundClipData || id < 0 || static_cast<size_t>(id) >= soundClipData->audios.size()) {
        platform::Log::Error("AudioManager: no sound with id " + std::to_string(id));
        return nullptr;
    }
    return soundClipData->audios[static_cast<size_t>(id)];
}

void AudioManager::Play(int id) {
    platform::AudioSource* source = _audioSource.Get();
    auto clip = GetAudio(id);
    if (!source || !clip) return;
    source->SetClip(std::move(clip));
    source->Play();  // from the start, cutting whatever the source was playing
}


void AudioManager::PlayOneShot(int id) {
    platform::AudioSource* source = _audioSource.Get();
    auto clip = GetAudio(id);
    if (source && clip) source->PlayOneShot(std::move(clip));
}

void AudioManager::PlayEffect(int id) {
    if (AudioManager* audio = Instance()) audio->PlayOneShot(id);
}

}  // namespace game

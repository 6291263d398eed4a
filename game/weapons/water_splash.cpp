/*
 * Plays a randomly chosen splash sound at every enable, on the source cached at creation, so a
 * pooled splash sounds again each time it is reused.
 */
#include "game/weapons/water_splash.h"

#include "game/core/audio_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/world.h"
#include "platform/services/random.h"

namespace game {

void WaterSplash::Describe(platform::FieldTable<WaterSplash>&) {}
BLASTLINE_COMPONENT(WaterSplash);

void WaterSplash::OnCreate() {
    audioSource = GetComponent<platform::AudioSource>();
}

void WaterSplash::OnEnable() {
    auto* audio = AudioManager::Instance();
    platform::AudioSource* source = audioSource.Get();
    if (!audio || !source) return;
    auto* rng = GetWorld().Service<platform::Random>();
    // Range excludes its upper bound, hence the + 1: Range(7, 9) yields 7 or 8.
    const int id = rng ? rng->Range(AudioManager::SOUND_SPLASH_FIRST, AudioManager::SOUND_SPLASH_LAST + 1)
                       : AudioManager::SOUND_SPLASH_FIRST;
    source->SetClip(audio->GetAudio(id));
    source->Play();
}

}  // namespace game

/*
 * Turns a per-frame charging flag and force into one looping sound. Follow gets the source from
 * Source, sets its pitch by PitchFor, and uses playing_ to start it once per charge. Stop clears
 * playing_, so the next charge starts afresh.
 */
#include "game/core/charge_tone.h"

#include <algorithm>
#include <cmath>

#include "game/core/audio_manager.h"
#include "game/core/game_events.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace game {

float ChargeTone::PitchFor(float force, float from, float to) {
    const float span = to - from;
    // An empty or reversed span, or a force that is not finite, gives the low pitch; a share of
    // 0.5 gives 0.8 + 1.2 * 0.5 = 1.4.
    const float share = span > 0 && std::isfinite(force) ? std::clamp((force - from) / span, 0.0f, 1.0f) : 0.0f;
    return PITCH_LOW + (PITCH_HIGH - PITCH_LOW) * share;
}

platform::AudioSource* ChargeTone::Source(platform::Component& owner) {
    if (platform::AudioSource* s = source_.Get()) return s;
    if (silent_) return nullptr;
    AudioManager* audio = AudioManager::Instance();
    auto clip = audio ? audio->GetAudio(AudioManager::SOUND_CHARGE) : nullptr;
    // With no AudioManager yet, silent_ stays false and a later call tries again.
    if (!clip) {
        silent_ = audio != nullptr;  // a sound table without the tone charges in silence (said once)
        return nullptr;
    }
    platform::SceneObject* holder = owner.GetWorld().CreateObject("ChargeTone");
    holder->SetParent(&owner.Object(), false);
    auto* s = holder->AddComponent<platform::AudioSource>();
    s->SetClip(std::move(clip));
    s->loop = true;
    source_ = s;
    return s;
}

void ChargeTone::Follow(platform::Component& owner, bool charging, float force, float from, float to) {
    if (!charging) {
        Stop();
        return;
    }
    platform::AudioSource* s = Source(owner);
    if (!s) return;
    s->pitch = PitchFor(force, from, to);
    if (!playing_) {
        s->Play();
        playing_ = true;
        Tell(ChargeToneStarted{owner.GetWorld()});
    }
}

void ChargeTone::Stop() {
    // Follow comes here on each frame without a charge.
    if (!playing_) return;
    playing_ = false;
    if (platform::AudioSource* s = source_.Get()) s->Stop();
}

}  // namespace game

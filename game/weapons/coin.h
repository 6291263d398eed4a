#pragma once
// Coin: a coin on the run that anything damaging collects once — the player's or
// an enemy's touch, or a blast. It pays one coin with a burst (pool COIN_BURST) and a
// floating "x1" (pool POPUP), plays its pickup sound, vanishes at once and is
// destroyed 1.5 s of scaled time later, when the sound is over.

#include "game/core/constant.h"
#include "platform/scene/fields.h"

namespace platform {
class AudioSource;
}

namespace game {

class Coin : public platform::Component, public IDamageable {
public:
    bool pick = false;                                 // set by the first Damage
    platform::Ref<platform::AudioSource> audioSource;  // its own, taken at creation

    static constexpr float DESTROY_DELAY = 1.5f;

    static void Describe(platform::FieldTable<Coin>& t);
    void OnCreate() override;
    void Damage(platform::SceneObject& t) override;
};

}  // namespace game

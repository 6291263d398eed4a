/*
 * Turns the first hit on a coin into its reward, effect and sound; `pick`, set before anything
 * else, makes later hits during the destroy delay do nothing.
 */
#include "game/weapons/coin.h"

#include "game/core/game_events.h"
#include "game/core/object_pool_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/world.h"

namespace game {

using platform::SceneObject;

void Coin::Describe(platform::FieldTable<Coin>& t) {
    t.Field("pick", &Coin::pick);
}
BLASTLINE_COMPONENT(Coin);

void Coin::OnCreate() {
    audioSource = GetComponent<platform::AudioSource>();
}

void Coin::Damage(SceneObject& /*t*/) {
    if (pick) return;
    pick = true;
    const platform::Vec3 at = Object().Position();

    // Without a pool manager or a free burst object only the effect is skipped; the coin still
    // pays.
    if (auto* pool = ObjectPoolManager::Instance()) {
        if (SceneObject* burst = pool->GetObject(PoolId::COIN_BURST)) {
            burst->SetPosition(at);
            burst->SetActive(true);
        }
    }
    Tell(CoinsEarned{GetWorld(), at, 1});
    if (platform::AudioSource* s = audioSource.Get()) s->Play();
    // Gone from sight at once; the object stays until its pickup sound is over.
    Object().SetLocalScale(platform::Vec3(0));
    GetWorld().Destroy(&Object(), DESTROY_DELAY);
}

}  // namespace game

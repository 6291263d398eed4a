/*
 * Runs a pooled bomb from activation to its return to the pool. Activation starts the fuse and
 * clears the flags; the fuse, a collision or an enemy's trigger volume then leads to Explotion,
 * which acts once per activation and leaves the push and the deactivation to DelayEXP. Gates are
 * the side path: the first one met either switches the bomb off without a burst or makes
 * HitUpgradeWall launch copies, each with its own fuse and flags.
 */
#include "game/weapons/explosive_item.h"

#include "game/characters/enemy_controller.h"
#include "game/core/audio_manager.h"
#include "game/core/constant.h"
#include "game/core/game_events.h"
#include "game/core/game_report.h"
#include "game/core/object_pool_manager.h"
#include "game/weapons/upgrade_wall.h"
#include "platform/physics/body.h"
#include "platform/physics/collision.h"
#include "platform/physics/contact_volume.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

namespace game {

using platform::SceneObject;
using platform::Vec3;

void ExplosiveItem::Describe(platform::FieldTable<ExplosiveItem>& t) {
    t.Field("explosiveTimeout", &ExplosiveItem::explosiveTimeout, platform::AtLeast(0))
        .Field("explosiveRange", &ExplosiveItem::explosiveRange, platform::AtLeast(0))
        .Field("explosivePower", &ExplosiveItem::explosivePower, platform::AtLeast(0))
        .Field("particleIndex", &ExplosiveItem::particleIndex)
        .Field("collideLayer", &ExplosiveItem::collideLayer)
        .Field("offsetUpgrade", &ExplosiveItem::offsetUpgrade)
        .Method("DelayEXP", &ExplosiveItem::DelayEXP);
}
BLASTLINE_COMPONENT(ExplosiveItem);

void ExplosiveItem::OnCreate() {
    myTransform = Object().Self();
    rb = GetComponent<platform::Body>();
}

// Every launch re-arms it.
void ExplosiveItem::OnEnable() {
    _timer = StartRoutine(TimedBurst());
    // A pooled object comes back with its old field values; left set, these flags would make the
    // new flight ignore bursts and gate effects.
    explode = false;
    Upgrade = false;
}

platform::Routine ExplosiveItem::TimedBurst() {
    co_await platform::WaitSeconds(explosiveTimeout);
    Explotion();
}

// It falls faster than plain gravity: 2.5 × gravity more, every step, until it is put away.
void ExplosiveItem::OnPhysicsStep() {
    platform::Body* body = rb.Get();
    const auto* physics = GetWorld().Service<platform::Physics>();
    if (!body || !physics) return;
    const float dt = Time().DeltaTime();
    // The change goes straight into the velocity, so mass plays no part. With gravity.y at -9.81,
    // a multiplier of 2.5 and a 0.02 s step, the y velocity changes by -0.4905 per step.
    body->SetVelocity(body->Velocity() +
                      Vec3(0, 1, 0) * (physics->Gravity().y * Constant::FALL_GRAVITY_MULTIPLIER * dt));
}

void ExplosiveItem::OnCollisionBegin(const platform::Collision& collision) {
    if (!collision.other) return;
    const std::string& tag = collision.other->Tag();
    // Other solid things do not set it off; the fuse keeps running.
    if (tag == Constant::TAG_GROUND || tag == Constant::ENEMY) Explotion();
}

void ExplosiveItem::OnTriggerBegin(platform::ContactVolume& other) {
    const std::string& tag = other.Tag();
    if (tag == Constant::UPGRADEWALL) {
        SceneObject& gate = other.Object();
        GetWorld().Destroy(&gate);
        const UpgradeWall* wall = gate.GetComponent<UpgradeWall>();
        // A gate without an UpgradeWall counts as bad, as does an amount of 0 or less. Only the
        // first gate of a flight affects the bomb: after a gate of 5, one of -3 is still
        // destroyed, with the plain gate sound, and the bomb flies on.
        const bool swallows = !Upgrade && (!wall || wall->amount <= 0);
        AudioManager::PlayEffect(swallows ? AudioManager::SOUND_GATE_SWALLOW : AudioManager::SOUND_GATE);
        if (Upgrade) return;
        Upgrade = true;
        if (swallows) {
            Object().SetActive(false);  // a bad gate swallows it: no burst
            return;
        }
        HitUpgradeWall();
    } else if (tag == Constant::ENEMY) {
        Explotion();
    }
}

// The gate's amount only decides good or bad; the number of copies comes from offsetUpgrade. Three
// offsets give up to three copies whether the gate says 1 or 50, and the original flies on.
void ExplosiveItem::HitUpgradeWall() {
    ObjectPoolManager* pool = ObjectPoolManager::Instance();
    if (!pool) return;
    const Vec3 at = Object().Position();
    for (const Vec3& offset : offsetUpgrade) {
        SceneObject* copy = pool->GetObject(PoolId::EXPLOSIVE);
        if (!copy) continue;  // the pool is spent: this copy is skipped
        copy->SetPositionAndRotation(at + offset, platform::QuatIdentity());
        copy->SetActive(true);
        if (auto* body = copy->GetComponent<platform::Body>()) {
            body->AddForce(Vec3(0, 0, COPY_IMPULSE), platform::ForceMode::Impulse);
        }
    }
}

// The burst: everything damageable in range on collideLayer takes a hit, the effect
// shows, and the push follows 0.05 s later.
void ExplosiveItem::Explotion() {
    if (explode) return;
    explode = true;
    StopRoutine(_timer);
    const Vec3 centre = Object().Position();
    if (auto* physics = GetWorld().Service<platform::Physics>()) {
        physics->OverlapSphere(centre, explosiveRange, _found, collideLayer.value);
        // Damage may add or remove volumes (ragdolls, helmets): hold the hits by handle.
        _hits.clear();
        for (platform::ContactVolume* v : _found) _hits.emplace_back(v);
        // An object with two volumes among the hits is damaged twice, so a Damage handler has to
        // cope with repeats, as Coin does with `pick`.
        for (const auto& ref : _hits) {
            platform::ContactVolume* v = ref.Get();
            if (!v) continue;
            SceneObject& target = v->Object();
            if (auto* enemy = target.GetComponent<EnemyController>()) {
                enemy->Damage(Object());
            } else if (auto* other = target.GetComponent<IDamageable>()) {  // the boss among them
                other->Damage(Object());
            }
        }
    }
    CallAfter(PUSH_DELAY, &ExplosiveItem::DelayEXP);
    AudioManager::PlayEffect(AudioManager::SOUND_EXPLOSION);
    Tell(Impact{GetWorld(), Impact::Kind::Burst, centre});
    if (auto* report = GetWorld().Service<GameReport>()) report->RecordBurst();
    if (ObjectPoolManager* pool = ObjectPoolManager::Instance()) {
        if (SceneObject* effect = pool->GetObject(PoolOf(particleIndex))) {
            effect->SetPosition(centre);
            effect->SetActive(true);
        }
    }
    if (platform::Body* body = rb.Get()) body->SetVelocity(Vec3(0));
}

void ExplosiveItem::DelayEXP() {
    const Vec3 centre = Object().Position();
    if (auto* physics = GetWorld().Service<platform::Physics>()) {
        // A fresh search without a layer mask: it can reach bodies outside collideLayer and those
        // that appeared since the damage pass. The centre is read anew too, since the bomb may
        // have moved in the delay.
        physics->OverlapSphere(centre, explosiveRange, _found);
        for (platform::ContactVolume* v : _found) {
            if (auto* body = v->Object().GetComponent<platform::Body>()) {
                body->AddExplosionForce(explosivePower, centre, explosiveRange, UPWARDS_MODIFIER,
                                        platform::ForceMode::Force);
            }
        }
    }
    Object().SetActive(false);
}

}  // namespace game

/*
 * Runs the boss as a small state machine. Move starts the run, OnFrame carries it toward a target
 * fixed at start, and coming within range begins the attack and its slow motion. The blow arrives
 * separately through HitCannon, whose routine wrecks the cannon and kills the player. Damage takes
 * health and staggers the boss, which then goes back to running; at zero health Dead frees the
 * props, starts the ragdoll and reports the win. The fields active and bossState decide what each
 * frame and each late call may still do.
 */
#include "game/boss/boss.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "game/characters/player_controller.h"
#include "game/core/game_events.h"
#include "game/core/gamemanager.h"
#include "game/core/object_pool_manager.h"
#include "game/weapons/cannon.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/body.h"
#include "platform/physics/collision.h"
#include "platform/physics/contact_volume.h"
#include "platform/physics/physics.h"
#include "platform/physics/puppet.h"
#include "platform/scene/world.h"
#include "platform/services/random.h"
#include "platform/ui/ui_slider.h"

namespace game {

using platform::Body;
using platform::SceneObject;
using platform::Vec3;

void Boss::Describe(platform::FieldTable<Boss>& t) {
    // These names tie scene data to the members, so spellings such as "pupet" must match the
    // scenes that use them. The current health is left out because OnStart derives it from
    // maxHealth.
    t.Field("animator", &Boss::animator)
        .Field("pupet", &Boss::pupet)
        .Field("active", &Boss::active)
        .Field("bossState", &Boss::bossState)
        .Field("moveSpeed", &Boss::moveSpeed, platform::AtLeast(0))
        .Field("attackDistanceNeed", &Boss::attackDistanceNeed, platform::AtLeast(0))
        .Field("SwordPower", &Boss::SwordPower, platform::AtLeast(0))
        .Field("impactCooldown", &Boss::impactCooldown, platform::AtLeast(0))
        .Field("takeImpact", &Boss::takeImpact)
        .Field("maxHealth", &Boss::maxHealth, platform::Above(0))
        .Field("healthBar", &Boss::healthBar)
        .Field("weapon", &Boss::weapon)
        .Field("shield", &Boss::shield)
        .Field("helmet", &Boss::helmet)
        .Method("Move", &Boss::Move)
        .Method("HitCannon", &Boss::HitCannon)
        .Method("ActivePupet", &Boss::ActivePupet);
}
BLASTLINE_COMPONENT(Boss);

// ---------------------------------------------------------------- what the boss hears

namespace {
// The boss's bar off: the lose view shows the fall, not the fight.
void HideBossBar() {
    Boss* boss = Boss::Instance();
    if (platform::UiSlider* bar = boss ? boss->healthBar.Get() : nullptr) bar->Object().SetActive(false);
}
}  // namespace

// The player took over the cannon: the boss sets off.
BLASTLINE_HEARS(CharacterStatusChanged, Boss, [](const CharacterStatusChanged& e) {
    if (Boss* boss = Boss::Instance(); boss && e.status == CharacterStatus::Charge) boss->Move();
});
BLASTLINE_HEARS(LevelLost, Boss, [](const LevelLost& e) {
    if (e.PlayerDied()) HideBossBar();
});
BLASTLINE_HEARS(CannonOverrun, Boss, [](const CannonOverrun& e) {
    if (e.doomed) HideBossBar();
});

// ---------------------------------------------------------------- lifecycle

void Boss::OnCreate() {
    // Seated at creation rather than in OnStart, so that Boss::Instance() can already answer when
    // the weapon racks ask for it in their own OnStart.
    LevelActors::SeatBoss(*this);
}

void Boss::OnStart() {
    audioSource = GetComponent<platform::AudioSource>();
    myTransform = &Object();
    targetPoint = GetWorld().FindObjectWithTag(Constant::CANNON);
    const Vec3 own = Object().Position();
    if (const SceneObject* cannon = targetPoint.Get()) {
        // Taking the boss's own height keeps the run level: the path to the target has no vertical
        // part while the boss stays at that height.
        targetPosition = Vec3(cannon->Position().x, own.y, cannon->Position().z);
    } else {
        // The distance is then 0, so the first Movement after Move goes straight to the attack.
        targetPosition = own;  // no cannon: nothing to run at
    }
    health = maxHealth;
    // The bar waits switched off on the gameplay panel of every level; a boss shows it.
    if (platform::UiSlider* bar = healthBar.Get()) {
        // The bar counts in hundredths of a point, not in shares of maxHealth: a maxHealth of 50
        // would start it at 0.5.
        bar->SetValue(static_cast<float>(maxHealth) / 100.0f);
        bar->Object().SetActive(true);
    }
}

void Boss::OnFrame() {
    if (!active) return;
    // Two separate tests, so the frame in which Movement comes within range also makes the first
    // turn of LookPlayer. In the Impact state neither runs, which is what holds the boss still
    // during a stagger.
    if (bossState == BossState::Run) Movement();
    if (bossState == BossState::Attack) LookPlayer();
}

// The boss kills the player by touch, through its solid body or its trigger.
void Boss::OnCollisionBegin(const platform::Collision& collision) {
    KillPlayerByTouch(collision.otherObject);
}

void Boss::OnTriggerBegin(platform::ContactVolume& other) {
    KillPlayerByTouch(&other.Object());
}

void Boss::KillPlayerByTouch(SceneObject* other) {
    // A fallen boss's ragdoll is thrown about by the blast that felled it: it kills nobody any more.
    if (bossState == BossState::Dead) return;
    if (!other || other->tag != Constant::PLAYER) return;
    // The search goes up through the parents, so touching a tagged child part of the player counts
    // as well.
    if (auto* player = other->GetComponentInParent<PlayerController>()) player->Die(true);
}

// ---------------------------------------------------------------- operations

void Boss::Move() {
    // A dead boss stays dead: a late blast on the boss zone must not set its ragdoll running.
    if (bossState == BossState::Dead) return;
    if (platform::AudioSource* s = audioSource.Get()) s->Play();
    bossState = BossState::Run;
    active = true;
    if (platform::Animator* a = animator.Get()) a->SetBool(Constant::ANIMATOR_HASH_RUN, true);
}

void Boss::Movement() {
    const Vec3 at = Object().Position();
    const float d = glm::distance(at, targetPosition);
    if (d <= attackDistanceNeed) {
        // The state changes before the attack starts, so the next frame turns the boss instead of
        // calling Attack again.
        bossState = BossState::Attack;
        Attack();
        return;
    }
    // Straight at the target, never past it; the boss does not turn while running.
    const float step = moveSpeed * Time().DeltaTime();
    // With moveSpeed 3 and a frame of 0.02 s the step is 0.06; at distance 6 that covers 1/100 of
    // the way left. The division is sound because d is above attackDistanceNeed here, and that is
    // not meant to be negative.
    Object().SetPosition(step >= d ? targetPosition : at + (targetPosition - at) * (step / d));
}

void Boss::Attack() {
    if (platform::Animator* a = animator.Get()) {
        a->applyRootMotion = true;
        a->SetBool(Constant::ANIMATOR_HASH_RUN, false);
    }
    auto* rng = GetWorld().Service<platform::Random>();
    // Without a Random service both picks fall back to 1, so an attack and a dance are still
    // chosen.
    const int attack = rng ? rng->Range(1, 3) : 1;
    const int dance = rng ? rng->Range(1, 5) : 1;
    if (platform::Animator* a = animator.Get()) {
        a->SetInteger(Constant::ANIMATOR_HASH_ATTACK, attack);
        a->SetInteger(Constant::ANIMATOR_HASH_DANCE, dance);
    }
    SetTimeScale(ATTACK_TIME_SCALE);
    StartRoutine(delayTimeScale());
}

// Turns the boss toward targetPosition, the cannon's place, and not toward the player. The height
// difference is dropped so that the boss does not tilt.
void Boss::LookPlayer() {
    Vec3 direction = targetPosition - Object().Position();
    direction.y = 0;
    // Standing exactly on the target leaves no direction, and normalising a zero vector would give
    // an unusable rotation.
    if (direction == Vec3(0)) return;
    tempDirection = direction;
    rotationQuaternion = glm::quatLookAtLH(glm::normalize(direction), platform::VEC_UP);
    const float f = Time().ApproachShare(TURN_FACTOR);
    Object().SetRotation(glm::slerp(Object().Rotation(), rotationQuaternion, f));
}

void Boss::HitCannon(ForceDirection direction) {
    // The swing's moment in a clip that still plays under the fallen boss: a dead boss strikes nothing.
    if (bossState == BossState::Dead) return;
    StartRoutine(DelayHitCannon(direction));
}

void Boss::Damage(SceneObject& /*t*/) {
    // Hits during a stagger are dropped, so a burst of blasts counts once. From 100 health the
    // accepted hits leave 75, 50, 25 and 0, and the fourth one kills.
    if (takeImpact || health <= 0) return;
    Tell(Impact{GetWorld(), Impact::Kind::BossHit, Object().Position()});  // before the last hit wins
    ChangeHp(HIT_DAMAGE);
    // ChangeHp has already run Dead in this case; going on would overwrite the Dead state with
    // Impact and let the cooldown start the boss running again.
    if (health <= 0) return;
    bossState = BossState::Impact;
    takeImpact = true;
    if (platform::Animator* a = animator.Get()) a->SetTrigger(Constant::ANIMATOR_HASH_IMPACT);
    StartRoutine(ImpactCooldown());
}

void Boss::ChangeHp(int amount) {
    health -= amount;
    if (auto* pool = ObjectPoolManager::Instance()) {
        if (SceneObject* effect = pool->GetObject(PoolId::HIT_EFFECT)) {
            const platform::Animator* a = animator.Get();
            // The animator sits on the model, a child object, so the effect appears at the model
            // and falls back to the boss's own position without one.
            effect->SetPosition(a ? a->Object().Position() : Object().Position());
            effect->SetActive(true);
        }
    }
    if (health <= 0) {
        // Clamped because damage need not divide the health evenly: 30 goes to 5, then to -20,
        // which is stored as 0.
        health = 0;
        Dead();
    }
    if (platform::UiSlider* bar = healthBar.Get()) bar->SetValue(static_cast<float>(health) / 100.0f);
}

void Boss::Dead() {
    active = false;
    if (platform::UiSlider* bar = healthBar.Get()) bar->Object().SetActive(false);
    // The sword blow may already have given the weapon a body. Otherwise it gets one here, which
    // is why the weapon's Drop below is told not to add any.
    if (SceneObject* w = weapon.Get(); w && !w->GetComponent<Body>()) AddPhysicToItems(*w);
    if (SceneObject* s = shield.Get()) Drop(*s, true);
    if (SceneObject* h = helmet.Get()) Drop(*h, true);
    if (SceneObject* w = weapon.Get()) Drop(*w, false);
    // Set before the ragdoll starts and the win is reported, so that touches, a late Move or a
    // late swing event find a dead boss and do nothing.
    bossState = BossState::Dead;
    ActivePupet();

    const Vec3 centre = Object().Position();
    if (auto* physics = GetWorld().Service<platform::Physics>()) {
        std::vector<platform::ContactVolume*> found;
        // The sweep comes after the props are dropped, since kinematic bodies do not answer to
        // forces; loose props within the radius are thrown along with everything else that has a
        // Body on the volume's own object.
        physics->OverlapSphere(centre, DEATH_BLAST_RADIUS, found);
        for (platform::ContactVolume* v : found) {
            if (Body* body = v->Object().GetComponent<Body>()) {
                body->AddExplosionForce(DEATH_BLAST_POWER, centre, DEATH_BLAST_RADIUS, DEATH_BLAST_UPWARDS);
            }
        }
    }
    if (auto* manager = Gamemanager::Instance()) manager->WinGame();
}

void Boss::AddPhysicToItems(SceneObject& item) {
    Body* body = item.GetComponent<Body>();
    // An existing body is reused, so a prop that passes through both the sword blow and Dead does
    // not collect a second one.
    if (!body) body = item.AddComponent<Body>();
    body->mass = PROP_MASS;
    body->interpolate = true;
}

void Boss::Drop(SceneObject& item, bool addBody) {
    if (addBody) AddPhysicToItems(item);
    if (Body* body = item.GetComponent<Body>()) body->isKinematic = false;
    item.SetParent(nullptr, true);
}

void Boss::ActivePupet() {
    if (platform::Puppet* p = pupet.Get()) {
        p->SetEnabled(true);
        p->SetMode(platform::PuppetMode::Active);
        p->SetState(platform::PuppetState::Dead);
    }
}

void Boss::SetTimeScale(float scale) {
    Time().SetTimeScale(scale);
    // The physics step shrinks with the time scale: at 0.4 each step covers 0.4 of its usual time,
    // so the number of steps per real second stays the same and slow motion does not look jerky.
    Time().SetFixedDeltaTime(scale * Constant::FIXED_STEP);
}

// ---------------------------------------------------------------- routines

// The sword blow. It runs to its end even if the boss is hit or killed meanwhile.
platform::Routine Boss::DelayHitCannon(ForceDirection direction) {
    const Cannon* struck = Cannon::Instance();
    // Told before DestroyCannon, while the cannon's position can still be read; without a cannon
    // the boss's own position stands in.
    Tell(Impact{GetWorld(), Impact::Kind::BossBlow, struck ? struck->Object().Position() : Object().Position()});
    if (auto* cannon = Cannon::Instance()) cannon->DestroyCannon(direction, SwordPower);
    if (auto* player = PlayerController::Instance()) {
        player->Die(true);
        player->ForceDirection(SwordPower);
    }
    Tell(ScreenAsked{GameStatus::Hide});
    // This wait runs on scaled time: during the 0.4 slow motion, 0.05 s takes 0.125 s of real
    // time.
    co_await platform::WaitSeconds(FORCE_BACK_DELAY);
    // Looked up again after the wait, because the player may have gone while the routine was
    // suspended.
    if (auto* player = PlayerController::Instance()) player->ForceBack(SwordPower);
    co_await platform::WaitSeconds(DROP_DELAY);
    // The boss lets go of its weapon and shield after the blow.
    if (SceneObject* w = weapon.Get()) {
        AddPhysicToItems(*w);
        w->SetParent(nullptr, true);
    }
    if (SceneObject* s = shield.Get()) {
        AddPhysicToItems(*s);
        s->SetParent(nullptr, true);
    }
}

platform::Routine Boss::ImpactCooldown() {
    co_await platform::WaitSeconds(impactCooldown);
    takeImpact = false;
    // A boss staggered within attack range meets Movement again on its next frame and starts a new
    // attack. One hit before Move also gets the Run state here, but stands still because active is
    // not set.
    if (bossState != BossState::Dead) bossState = BossState::Run;
}

// The attack's slow motion lasts 2 s of real time whatever the time scale is.
platform::Routine Boss::delayTimeScale() {
    // A scaled wait of the same length would stretch to 5 s at the 0.4 scale.
    co_await platform::WaitRealSeconds(SLOW_MOTION_SECONDS);
    SetTimeScale(1.0f);
}

}  // namespace game

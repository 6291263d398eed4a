#pragma once
// Boss: the sword-carrying boss of a cannon level. It waits until told to Move,
// runs straight at the cannon (tagged "Cannon"), and within attackDistanceNeed
// stops, faces it and swings: the game drops to 0.4 speed for 2 real seconds
// while the attack animation plays, and the animation's event (through
// AnimatorEventController) starts the sword blow, which wrecks the cannon, kills
// the player and drops the weapon and shield a second later. Each accepted hit
// costs 25 health (100 fills the bar) and staggers it for impactCooldown s, during
// which further hits are ignored; at 0 it falls as a ragdoll, drops its weapon,
// shield and helmet, blows nearby bodies away and wins the level. A dead boss
// stays dead: Move does nothing to it.
//
// Units: world units and seconds of scaled time unless a comment says real time.
// The boss owns nothing; its parts are Refs set in the scene or chosen by the
// weapon racks before the first frame.

#include "game/core/constant.h"
#include "game/core/level_actors.h"
#include "platform/scene/fields.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace platform {
class Animator;
class AudioSource;
class Puppet;
class UiSlider;
}  // namespace platform

namespace game {

class Boss : public platform::Component, public IDamageable {
public:
    // --- Scene values and state, in the order the boss's behaviour reads them
    platform::Ref<platform::Animator> animator;        // on the boss's model, a child object
    platform::Ref<platform::Puppet> pupet;             // the ragdoll, dead at the boss's death
    platform::Ref<platform::AudioSource> audioSource;  // the running cry, taken before the first frame
    platform::Ref<platform::SceneObject> myTransform;  // its own object, taken before the first frame
    bool active = false;                               // acts each frame; set by Move, cleared by Dead
    BossState bossState = BossState::Idle;
    float moveSpeed = 3;           // world units per second
    float attackDistanceNeed = 3;  // distance to the target at which it stops and attacks
    float SwordPower = 300;        // the blow's push on the cannon's pieces and on the player
    float impactCooldown = 0.6f;   // stagger after a hit
    bool takeImpact = false;       // set while staggering; hits are ignored meanwhile
    int maxHealth = 100;
    int health = 100;                                  // never below 0; maxHealth at start, not a scene value
    platform::Ref<platform::UiSlider> healthBar;       // shows health / 100
    platform::Ref<platform::SceneObject> targetPoint;  // the cannon, found before the first frame
    platform::Vec3 targetPosition{0};  // the cannon's x and z at the boss's own starting height
    platform::Vec3 tempDirection{0};
    platform::Quat rotationQuaternion{1, 0, 0, 0};
    platform::Ref<platform::SceneObject> weapon;  // chosen by the weapon rack before the first frame
    platform::Ref<platform::SceneObject> shield;  // may be empty
    platform::Ref<platform::SceneObject> helmet;  // may be empty

    static constexpr int HIT_DAMAGE = 25;
    static constexpr float ATTACK_TIME_SCALE = 0.4f;
    static constexpr float SLOW_MOTION_SECONDS = 2.0f;  // real time
    static constexpr float FORCE_BACK_DELAY = 0.05f;
    static constexpr float DROP_DELAY = 1.0f;
    static constexpr float TURN_FACTOR = 80.0f;  // per second, capped at a full turn
    static constexpr float DEATH_BLAST_RADIUS = 5.0f;
    static constexpr float DEATH_BLAST_POWER = 2500.0f;
    static constexpr float DEATH_BLAST_UPWARDS = 10.0f;
    static constexpr float PROP_MASS = 10.0f;  // kilograms of a dropped weapon, shield or helmet

    // The slot is the level's (game/core/level_actors.h), so that the figures can ask after the boss.
    static Boss* Instance() { return static_cast<Boss*>(LevelActors::Boss()); }
    static void Describe(platform::FieldTable<Boss>& t);

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnCollisionBegin(const platform::Collision& collision) override;
    void OnTriggerBegin(platform::ContactVolume& other) override;

    void Move();
    void Damage(platform::SceneObject& t) override;
    // Starts the sword blow in `direction` (the attack animation's event does this).
    void HitCannon(ForceDirection direction);
    // Gives a prop its own body: 10 kg, interpolated.
    void AddPhysicToItems(platform::SceneObject& item);
    void ActivePupet();

private:
    void Movement();
    void LookPlayer();
    void Attack();
    void ChangeHp(int amount);
    void Dead();
    void KillPlayerByTouch(platform::SceneObject* other);
    void SetTimeScale(float scale);
    platform::Routine DelayHitCannon(ForceDirection direction);
    platform::Routine ImpactCooldown();
    platform::Routine delayTimeScale();
    // Detaches a prop (keeping its world pose) and lets gravity have it.
    void Drop(platform::SceneObject& item, bool addBody);

};

}  // namespace game

#pragma once
// PlayerController: the player's figure. It runs along the path, stands while the
// finger is held and charges a throw (the arc under TrajectoryParent previews it),
// throws one explosive from pool EXPLOSIVE out of each child of firePoint 0.1 s after the
// release, and runs on delayMove later — fast while it catches up with the nearest
// enemy. Its touch passes Damage on; dead zones, walls and blocks kill it; it dances
// among confetti when the level is won; the boss's blow pushes it.
//
// Units: forces are impulse magnitudes (newton-seconds) on the explosive's body;
// delays are seconds of scaled time unless named real; speeds are units per second.

#include <string>
#include <vector>

#include "game/characters/character.h"
#include "game/core/charge_tone.h"
#include "game/core/instance_slot.h"
#include "game/core/layer_mask.h"

namespace platform {
class AudioSource;
class Body;
}  // namespace platform

namespace game {

class PlayerController : public Character {
public:
    // --- Scene values and state
    platform::Ref<platform::SceneObject> firePoint;  // one explosive per child, at its pose
    float fireForce = 300;                           // current force; the scene value is the uncharged throw
    float multiForce = 6;                            // added every 1/60 s held (charge.h)
    float maxForce = 600;                            // charge limit
    float fireRateDelay = 0.6f;                      // seconds after the throw before the next charge
    float defaultFireForce = 300;                    // recorded from fireForce before the first frame
    bool _canFire = true;
    bool _aiming = false;  // a held touch is charging a throw: its release throws wherever it is
    bool FreezeFire = false;  // the last enemy fell: no more input
    bool ChaseMode = false;
    float fastChaseSpeed = 8;
    platform::Ref<platform::SceneObject> closestEnemy;
    float limitDistance = 12;
    float delayMove = 0.4f;  // seconds after the throw before running on
    platform::Ref<platform::Body> bodyRb;
    bool won = false;  // set by the win; a player who has won no longer dies
    bool fastMove = false;  // no enemy left: always fast, walls are harmless
    LayerMask playerLayer;  // searched by the boss's sideways knock
    float chaseAnimSpeed = 1.5f;
    platform::Ref<platform::AudioSource> audioSource;
    platform::Ref<platform::SceneObject> TrajectoryParent;  // on while charging

    static constexpr float FIRE_DELAY = 0.1f;         // release → Fire, scaled seconds
    static constexpr float ARRIVE_DISTANCE = 0.2f;    // a waypoint counts as reached within this
    static constexpr float CHASE_PITCH = 1.4f;        // footsteps while running fast
    static constexpr float FAST_MOVE_SECONDS = 1.0f;  // a crowd-less run-on's fast stretch
    static constexpr float CHARGE_ROOT_SECONDS = 2.27f;
    static constexpr float SLOW_MOTION_REAL_SECONDS = 1.5f;
    static constexpr float KNOCK_RADIUS = 2.0f;
    static constexpr float DEATH_FADE_SECONDS = 3.0f;
    static constexpr float BOSS_DEATH_FADE_SECONDS = 5.0f;
    // The win's confetti: rows of bursts over the dancer, 1.5 units apart, 0.1 s between bursts.
    static constexpr int WIN_CONFETTI_ROWS = 2;
    static constexpr int WIN_CONFETTI_COLUMNS = 3;
    static constexpr int WIN_CONFETTI = WIN_CONFETTI_ROWS * WIN_CONFETTI_COLUMNS;

    static PlayerController* Instance() { return instance_.Get(); }
    static void Describe(platform::FieldTable<PlayerController>& t);

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnTriggerBegin(platform::ContactVolume& other) override;
    void OnCollisionBegin(const platform::Collision& collision) override;

    // --- Running and throwing
    void Movement() override;
    void HandleInput() override;
    void Fire();
    void ChargeAnim();
    void ResetPose();
    void ChaseDetection();
    bool IsFastSpeed() const { return moveSpeed == fastChaseSpeed; }

    // --- Contacts, death and victory
    void HitWall();
    void Die(bool boss);
    void DelayDie(float delay);
    void ForceDirection(float power);
    void ForceBack(float power);
    void CompleteStop();
    void WinGame();

private:
    platform::Routine FireDelay();
    platform::Routine DelayMoveCor();
    platform::Routine DelayFastMove(float delay);
    platform::Routine delayDie(float delay);
    platform::Routine DelaySlowmotion();
    platform::Routine SpawnWinParticle();
    platform::Routine delayApplyroot();

    void Touch(platform::SceneObject* other, const std::string& tag);
    void SetTrajectory(bool on);
    void SetMoveSpeedParameter(float value);
    void StopFootsteps();
    bool PointerHeld() const;
    float PointerHeldShare() const;
    bool PointerPressed() const;
    bool PointerReleased() const;
    bool PointerOverInterface() const;

    std::vector<platform::ContactVolume*> _knocked;  // the sideways knock's query buffer, reused
    ChargeTone _chargeTone;
    platform::RoutineHandle _moveRoutine;
    platform::RoutineHandle _fastMoveRoutine;
    static inline SceneInstance<PlayerController> instance_;
};

}  // namespace game

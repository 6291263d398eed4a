/*
 * Runs the figure from frame to frame: while Play is set, OnFrame moves it along the path, reads
 * the touch, then fits sound and animation to the resulting speed. A throw is a chain across
 * frames: holding sets Idle and shows the arc, releasing sets Firing and schedules Fire, and Fire
 * starts two independent waits, DelayMoveCor to run on and FireDelay to unlock _canFire. moveSpeed
 * is shared state, written by the chase, fastMove and the fast-stretch routine. One audio source
 * serves both footsteps and throw, so each use sets clip and loop again.
 */
#include "game/characters/player_controller.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "game/characters/enemy_container.h"
#include "game/core/audio_manager.h"
#include "game/core/charge.h"
#include "game/core/game_events.h"
#include "game/core/object_pool_manager.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/physics/puppet.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

namespace game {

using platform::SceneObject;
using platform::Vec3;

// defaultFireForce and audioSource are left out because OnStart fills them itself, the first from
// fireForce and the second from this object's components.
void PlayerController::Describe(platform::FieldTable<PlayerController>& t) {
    t.Inherit<Character>()
        .Field("firePoint", &PlayerController::firePoint)
        .Field("fireForce", &PlayerController::fireForce, platform::AtLeast(0))
        .Field("multiForce", &PlayerController::multiForce, platform::AtLeast(0))
        .Field("maxForce", &PlayerController::maxForce, platform::AtLeast(0))
        .Field("fireRateDelay", &PlayerController::fireRateDelay, platform::AtLeast(0))
        .Field("FreezeFire", &PlayerController::FreezeFire)
        .Field("fastChaseSpeed", &PlayerController::fastChaseSpeed, platform::AtLeast(0))
        .Field("limitDistance", &PlayerController::limitDistance, platform::AtLeast(0))
        .Field("delayMove", &PlayerController::delayMove, platform::AtLeast(0))
        .Field("bodyRb", &PlayerController::bodyRb)
        .Field("fastMove", &PlayerController::fastMove)
        .Field("playerLayer", &PlayerController::playerLayer)
        .Field("chaseAnimSpeed", &PlayerController::chaseAnimSpeed, platform::AtLeast(0))
        .Field("TrajectoryParent", &PlayerController::TrajectoryParent)
        .Method("Fire", &PlayerController::Fire)
        .Method("ChargeAnim", &PlayerController::ChargeAnim)
        .Method("ResetPose", &PlayerController::ResetPose)
        .Method("HitWall", &PlayerController::HitWall)
        .Method("CompleteStop", &PlayerController::CompleteStop)
        .Method("WinGame", &PlayerController::WinGame);
}
BLASTLINE_COMPONENT(PlayerController);

// The level starts: the player runs, to its footsteps.
BLASTLINE_HEARS(LevelStarted, Player, [](const LevelStarted&) {
    PlayerController* player = PlayerController::Instance();
    if (!player) return;
    player->StartPlaying();
    if (platform::AudioSource* source = player->audioSource.Get()) source->Play();
});

// ---------------------------------------------------------------- set-up

void PlayerController::OnCreate() {
    instance_.Set(*this);
}

void PlayerController::OnStart() {
    characterStatus = CharacterStatus::Idle;
    if (SceneObject* path = GetWorld().FindObjectByName("waypoints")) SetWaypoints(*path, 0);
    if (platform::Puppet* p = pupet.Get()) p->SetEnabled(false);
    if (platform::Renderer* r = renderer.Get()) myMaterial = r->Material();
    // Both defaults are recorded before the first chase or charge changes the live values; every
    // later return to normal speed or uncharged force copies them back.
    defaultSpeed = moveSpeed;
    defaultFireForce = fireForce;
    // Relies on SetWaypoints above having filled the list. With no waypoints, targetPoint keeps
    // the value it had.
    if (!waypoints.empty()) targetPoint = waypoints.front();
    audioSource = GetComponent<platform::AudioSource>();
    _chargeTone.Prepare(*this);
    if (!myTransform) myTransform = Object().Self();
    defaultYPos = Object().Position().y;
}

// ---------------------------------------------------------------- each frame

void PlayerController::OnFrame() {
    if (!Play) {
        _chargeTone.Stop();  // dead or won: a charge held through it is dropped
        return;
    }
    if (characterStatus == CharacterStatus::Moving) {
        ChaseDetection();
        // Must follow ChaseDetection, whose near branch puts moveSpeed back to defaultSpeed, and
        // precede Movement, which spends the speed.
        if (fastMove) moveSpeed = fastChaseSpeed;
        Movement();
    } else if (characterStatus == CharacterStatus::Charge) {
        // The pose is set again on each frame of Charge, and the early return keeps touches from
        // starting a throw meanwhile.
        ResetPose();
        return;
    }
    if (!FreezeFire && _canFire) HandleInput();
    // The arc is up exactly while a throw is being charged.
    const SceneObject* arc = TrajectoryParent.Get();
    // Called after HandleInput, so the tone follows this frame's arc and force and not those of
    // the frame before.
    _chargeTone.Follow(*this, arc && arc->ActiveSelf(), fireForce, defaultFireForce, maxForce);
    // An exact comparison works because the speeds set here are whole copies of defaultSpeed or
    // fastChaseSpeed. It also means that a different but slower speed counts as fast.
    const bool fast = moveSpeed != defaultSpeed;
    if (platform::AudioSource* a = audioSource.Get()) a->pitch = fast ? CHASE_PITCH : 1.0f;
    SetMoveSpeedParameter(fast ? chaseAnimSpeed : 1.0f);
}

// Ends a chase once and for all: with limitDistance 12, an enemy 15 units away keeps the figure at
// fastChaseSpeed, and the first frame at 12 or less restores defaultSpeed and clears ChaseMode.
// Falling behind again does not resume it; only the run-on after another throw does.
void PlayerController::ChaseDetection() {
    SceneObject* enemy = closestEnemy.Get();
    SceneObject* me = myTransform.Get();
    if (!ChaseMode || !enemy || !me) return;
    if (glm::distance(me->Position(), enemy->Position()) > limitDistance) {
        moveSpeed = fastChaseSpeed;
        SetMoveSpeedParameter(chaseAnimSpeed);
    } else {
        moveSpeed = defaultSpeed;
        SetMoveSpeedParameter(1.0f);
        ChaseMode = false;
    }
}

// Spends the frame's running time in a loop, so that reaching a waypoint does not cost the rest of
// the frame: what StopAtWaypoint returns goes toward the next point. A step toward the goal ends
// the call. The loop relies on ReachPoint or StopAtWaypoint moving targetPoint on or using up the
// time; otherwise it would not end.
void PlayerController::Movement() {
    SceneObject* me = myTransform.Get();
    if (!me) return;
    for (float left = RunTimeLeft(); left > 0;) {
        const Vec3 position = me->Position();
        if (glm::distance(position, targetPoint) <= ARRIVE_DISTANCE) {
            ReachPoint();
            // Reaching a point can change the status, and then the remaining time must not be run.
            if (characterStatus != CharacterStatus::Moving) return;
            left = StopAtWaypoint(left);
            continue;
        }
        // Past the last waypoint the figure walks to its last target (it is within reach of it).
        const bool onPath = waypointIndex >= 0 && waypointIndex < static_cast<int>(waypoints.size());
        const Vec3 goal = onPath ? waypoints[static_cast<size_t>(waypointIndex)] : targetPoint;
        const Vec3 toGoal = goal - position;
        const float distance = glm::length(toGoal);
        const float step = moveSpeed * RunSeconds(left);
        // Never oversteps: at speed 8 for 0.02 s the step is 0.16, so a goal 0.1 away is landed on
        // exactly. The distance test also keeps the division away from zero.
        me->SetPosition(distance <= step || distance <= 0.0f ? goal : position + toGoal / distance * step);
        return;
    }
}

// Charging sits outside the held branch so that the release frame still adds its held share. With
// the default values the force climbs from 300 to 600 in 50 steps of 6, about 0.83 s.
void PlayerController::HandleInput() {
    // A touch on the interface is the interface's; an aim once begun is the throw's to
    // its release, wherever the finger is then: a prompt closing under the finger brings
    // the pause button back beneath it, and the runner must not stay frozen in the aim.
    if (PointerOverInterface() && !_aiming) return;
    if (PointerHeld()) {
        _aiming = true;
        if (platform::AudioSource* a = audioSource.Get(); a && a->IsPlaying()) a->Stop();
        ChangeCharacterstatus(CharacterStatus::Idle);
        Tell(AimHeld{});  // a tutorial prompt that is up closes
        SetTrajectory(true);
    }
    // The held part of the frame charges (a hit pause freezes it with the rest of the game).
    fireForce = ChargeOverFrame(fireForce, multiForce, maxForce, Time().UnpausedDeltaTime(), PointerHeldShare());
    // Cancels the pending return to defaultSpeed, so it cannot change the speed in the middle of
    // this aim.
    if (PointerPressed()) StopRoutine(_fastMoveRoutine);
    if (PointerReleased()) {
        _aiming = false;
        // Locks input until FireDelay ends: 0.1 s to Fire plus the default fireRateDelay of 0.6 s,
        // so 0.7 s after the release.
        _canFire = false;
        SetTrajectory(false);
        ChangeCharacterstatus(CharacterStatus::Firing);
        CallAfter(FIRE_DELAY, &PlayerController::Fire);
    }
}

// ---------------------------------------------------------------- the throw

void PlayerController::Fire() {
    if (platform::AudioSource* a = audioSource.Get()) {
        if (AudioManager* audio = AudioManager::Instance())
            a->SetClip(audio->GetAudio(AudioManager::SOUND_THROW));
        // DelayMoveCor leaves the shared source looping for the footsteps; without this the throw
        // sound would repeat.
        a->loop = false;
        a->Play();
    }
    ObjectPoolManager* pool = ObjectPoolManager::Instance();
    if (SceneObject* points = firePoint.Get(); points && pool) {
        for (SceneObject* point : points->Children()) {
            SceneObject* bomb = pool->GetObject(PoolId::EXPLOSIVE);
            if (!bomb) continue;  // an exhausted pool skips this throw point
            bomb->SetPositionAndRotation(point->Position(), point->Rotation());
            bomb->SetActive(true);
            if (auto* body = bomb->GetComponent<platform::Body>()) {
                // Pooled explosives are reused, so motion left from an earlier throw is cleared
                // before the impulse; otherwise it would add to this one.
                body->SetVelocity(Vec3(0));
                body->SetAngularVelocity(Vec3(0));
                body->AddForce(bomb->Forward() * fireForce, platform::ForceMode::Impulse);
            }
        }
    }
    Tell(Thrown{GetWorld(), Object().Position(), false});
    // Reset only after the loop, so that each throw point fires with the same charge.
    fireForce = defaultFireForce;
    if (PointerPressed()) {
        ChangeCharacterstatus(CharacterStatus::Idle);
    } else {
        // Drops an earlier run-on still waiting, so that only the latest throw sets the figure
        // moving.
        StopRoutine(_moveRoutine);
        _moveRoutine = StartRoutine(DelayMoveCor());
    }
    StartRoutine(FireDelay());
}

platform::Routine PlayerController::FireDelay() {
    co_await platform::WaitSeconds(fireRateDelay);
    _canFire = true;
}

platform::Routine PlayerController::DelayMoveCor() {
    co_await platform::WaitSeconds(delayMove);
    if (platform::AudioSource* a = audioSource.Get()) {
        if (AudioManager* audio = AudioManager::Instance())
            a->SetClip(audio->GetAudio(AudioManager::SOUND_RUN));
        a->Play();
        a->loop = true;
    }
    ChangeCharacterstatus(CharacterStatus::Moving);
    if (EnemyContainer* crowd = EnemyContainer::Instance()) {
        // The nearest enemy is worked out afresh before it is read. A crowd with nobody to chase
        // empties closestEnemy, and ChaseDetection then leaves the speed alone.
        crowd->SetClosestEnemy();
        SceneObject* enemy = crowd->GetClosestEnemy();
        closestEnemy = enemy ? enemy->Self() : platform::Ref<SceneObject>();
        if (enemy) ChaseMode = true;
    } else {
        // With no crowd there is no distance to end the fast run, so a timer does. The old timer
        // is stopped first, or it would cut this stretch short.
        StopRoutine(_fastMoveRoutine);
        moveSpeed = fastChaseSpeed;
        _fastMoveRoutine = StartRoutine(DelayFastMove(FAST_MOVE_SECONDS));
    }
}

platform::Routine PlayerController::DelayFastMove(float delay) {
    co_await platform::WaitSeconds(delay);
    moveSpeed = defaultSpeed;
}

// ---------------------------------------------------------------- the cannon's pose

void PlayerController::ChargeAnim() {
    StartRoutine(DelayToggleRootMotion(true, CHARGE_ROOT_SECONDS));
    if (platform::Animator* anim = animator.Get()) anim->SetTrigger(Constant::ANIMATOR_HASH_CHARGE);
}

// Stands aside once the animator applies root motion, since setting the pose each frame would undo
// the movement of the animation.
void PlayerController::ResetPose() {
    platform::Animator* anim = animator.Get();
    if (!anim || anim->applyRootMotion) return;
    anim->Object().SetRotation(platform::QuatIdentity());
    anim->Object().SetLocalPosition(Vec3(0, 0, 1));
}

// ---------------------------------------------------------------- helpers

void PlayerController::SetTrajectory(bool on) {
    // Skips calls that change nothing, as HandleInput asks for the arc on every held frame. The
    // arc's active state is also what OnFrame reads as charging.
    if (SceneObject* arc = TrajectoryParent.Get(); arc && arc->ActiveSelf() != on) arc->SetActive(on);
}

void PlayerController::SetMoveSpeedParameter(float value) {
    if (platform::Animator* anim = animator.Get()) anim->SetFloat(Constant::ANIMATOR_HASH_MOVESPEED, value);
}

void PlayerController::StopFootsteps() {
    if (platform::AudioSource* a = audioSource.Get()) {
        a->loop = false;
        a->Stop();
    }
}

// In this and the helpers below, a missing service reads as no touch, a zero share or no
// interface, so the callers need no null checks.
bool PlayerController::PointerHeld() const {
    const auto* input = GetWorld().Service<platform::Input>();
    return input && input->PointerHeld();
}
float PlayerController::PointerHeldShare() const {
    const auto* input = GetWorld().Service<platform::Input>();
    return input ? input->PointerHeldShare() : 0.0f;
}
bool PlayerController::PointerPressed() const {
    const auto* input = GetWorld().Service<platform::Input>();
    return input && input->PointerPressed();
}
bool PlayerController::PointerReleased() const {
    const auto* input = GetWorld().Service<platform::Input>();
    return input && input->PointerReleased();
}
bool PlayerController::PointerOverInterface() const {
    const auto* ui = GetWorld().Service<platform::Ui>();
    return ui && ui->IsPointerOverInterface();
}

}  // namespace game

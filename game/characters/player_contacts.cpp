// The player's contacts, its death, the boss's pushes and the win.
#include <vector>

#include "game/characters/enemy_container.h"
#include "game/characters/player_controller.h"
#include "game/core/audio_manager.h"
#include "game/core/game_events.h"
#include "game/core/gamemanager.h"
#include "game/core/level_outcomes.h"
#include "game/core/object_pool_manager.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/body.h"
#include "platform/physics/collision.h"
#include "platform/physics/contact_volume.h"
#include "platform/physics/physics.h"
#include "platform/physics/puppet.h"
#include "platform/render/material.h"
#include "platform/scene/world.h"
#include "platform/services/random.h"

namespace game {

using platform::SceneObject;
using platform::Vec3;

// ---------------------------------------------------------------- contacts

void PlayerController::OnTriggerBegin(platform::ContactVolume& other) {
    Touch(&other.Object(), other.Tag());
}

void PlayerController::OnCollisionBegin(const platform::Collision& collision) {
    Touch(collision.otherObject, collision.other ? collision.other->Tag() : std::string());
}

// Whatever damageable thing the player touches takes its touch; a dead zone kills it.
void PlayerController::Touch(SceneObject* other, const std::string& tag) {
    if (other && myTransform) {
        if (auto* target = other->GetComponent<IDamageable>()) target->Damage(*myTransform);
    }
    if (tag == Constant::DEADZONE) Die(false);
}

void PlayerController::HitWall() {
    if (!fastMove) Die(false);
}

// ---------------------------------------------------------------- death

void PlayerController::Die(bool boss) {
    // A won level stays won: a runner reaching the cannon after the boss fell kills nobody.
    if (dead || won) return;
    if (Gamemanager* gm = Gamemanager::Instance()) gm->AnalyticsLevelFail();
    dead = true;
    RecordLevelOutcome(GetWorld(), LevelOutcomes::Outcome::Lost);
    if (EnemyContainer* crowd = EnemyContainer::Instance()) crowd->Dance();
    StopFootsteps();
    if (AudioManager* audio = AudioManager::Instance()) audio->Play(AudioManager::SOUND_DEATH);
    SetTrajectory(false);
    if (myMaterial) myMaterial->SetColor(deadColor);
    Play = false;
    SceneObject* fallen = myTransform.Get();
    if (platform::Puppet* p = pupet.Get()) {
        p->SetEnabled(true);
        p->SetMode(platform::PuppetMode::Active);
        p->SetState(platform::PuppetState::Dead);
        // The push back of a blow moves the ragdoll: the pelvis, not the kinematic root.
        if (platform::Body* pelvis = p->MainBody()) {
            bodyRb = pelvis;
            fallen = &pelvis->Object();
        }
    }
    // The death lands, the pause button goes, the lose view frames the fallen body, the boss's bar
    // goes, and the fade starts the level again (DEATH_FADE_SECONDS, or BOSS_DEATH_FADE_SECONDS, later).
    Tell(LevelLost{GetWorld(), boss ? LevelLost::Cause::PlayerStruck : LevelLost::Cause::PlayerFell, fallen});
}

void PlayerController::DelayDie(float delay) {
    StartRoutine(delayDie(delay));
}

platform::Routine PlayerController::delayDie(float delay) {
    co_await platform::WaitRealSeconds(delay);
    Die(false);
}

// ---------------------------------------------------------------- the boss's blow

void PlayerController::ForceDirection(float power) {
    auto* physics = GetWorld().Service<platform::Physics>();
    SceneObject* me = myTransform.Get();
    if (!physics || !me) return;
    physics->OverlapSphere(me->Position(), KNOCK_RADIUS, _knocked, playerLayer.value);
    // Every part of the ragdoll takes the speed the blow gives its pelvis, so the figure is knocked
    // aside as one, a few metres: the same push on each part would send the light hands off at
    // many times the pelvis's speed, dragging the body twenty metres along the ground.
    const platform::Body* pelvis = pupet ? pupet->MainBody() : nullptr;
    const float pelvisMass = pelvis ? pelvis->mass : 0.0f;
    for (platform::ContactVolume* v : _knocked) {
        if (auto* body = v->Object().GetComponent<platform::Body>()) {
            if (pelvisMass > 0) body->AddForce(body->Right() * (power / pelvisMass), platform::ForceMode::VelocityChange);
            else body->AddForce(body->Right() * power, platform::ForceMode::Impulse);
        }
    }
}

void PlayerController::ForceBack(float power) {
    if (platform::Body* body = bodyRb.Get())
        body->AddForce(-body->Forward() * power, platform::ForceMode::Impulse);
}

// ---------------------------------------------------------------- the win

void PlayerController::CompleteStop() {
    if (!Play) return;
    Play = false;
    StopFootsteps();
    ChangeCharacterstatus(CharacterStatus::Idle);
    if (Gamemanager* gm = Gamemanager::Instance()) gm->WinGame();
    StartRoutine(DelaySlowmotion());
}

platform::Routine PlayerController::DelaySlowmotion() {
    co_await platform::WaitRealSeconds(SLOW_MOTION_REAL_SECONDS);
    Time().SetTimeScale(1.0f);
    Time().SetFixedDeltaTime(Constant::FIXED_STEP);
}

// The level is won: the player dances among confetti.
BLASTLINE_HEARS(LevelWon, Player, [](const LevelWon&) {
    if (PlayerController* player = PlayerController::Instance()) player->WinGame();
});

void PlayerController::WinGame() {
    won = true;
    RecordLevelOutcome(GetWorld(), LevelOutcomes::Outcome::Won);
    if (Gamemanager* gm = Gamemanager::Instance()) gm->AnalyticsLevelComplete();
    Play = false;
    ChangeCharacterstatus(CharacterStatus::Idle);
    StartRoutine(SpawnWinParticle());
    SetTrajectory(false);
    SetRootMotion(true);
    ChangeCharacterstatus(CharacterStatus::Dance);
    // Every winner faces the camera's side (world −z), whatever its heading.
    if (SceneObject* model = Model()) {
        model->SetRotation(platform::EulerToQuat(Vec3(0, 180, 0)));
        model->SetLocalPosition(Vec3(0));
    }
    SetRootMotion(true);
    if (platform::Animator* anim = animator.Get()) {
        platform::Random* rng = GetWorld().Service<platform::Random>();
        anim->SetInteger(Constant::ANIMATOR_HASH_DANCE, rng ? rng->Range(1, 5) : 1);
    }
    StartRoutine(delayApplyroot());
}

platform::Routine PlayerController::SpawnWinParticle() {
    const Vec3 start = Object().Position() + Vec3(-1.5f, 2.0f, 0.0f);
    Vec3 c = start;
    for (int row = 0; row < WIN_CONFETTI_ROWS; ++row) {
        for (int column = 0; column < WIN_CONFETTI_COLUMNS; ++column) {
            if (ObjectPoolManager* pool = ObjectPoolManager::Instance()) {
                if (SceneObject* confetti = pool->GetObject(PoolId::CONFETTI)) {
                    confetti->SetPosition(c);
                    confetti->SetActive(true);
                }
            }
            c.x += 1.5f;
            co_await platform::WaitSeconds(0.1);
        }
        c.x = start.x;
    }
}

platform::Routine PlayerController::delayApplyroot() {
    co_await platform::WaitSeconds(0.2);
    SetRootMotion(true);
}

}  // namespace game

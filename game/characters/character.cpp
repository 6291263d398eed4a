/*
 * Holds what path-running figures have in common: waypoints, status changes, the end of the path
 * and turning. ReachPoint advances the waypoint index or finishes the run, and
 * ChangeCharacterstatus brings status, animator and event into line. Time within a frame is
 * counted in real seconds: _waypointStop is the pause still owed, RunTimeLeft and StopAtWaypoint
 * pay it off, and RunSeconds converts what remains into scaled time. SetWaypoints has to come
 * before the run, since ReachPoint measures its index against that list.
 */
#include "game/characters/character.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "game/characters/end_zone.h"
#include "game/characters/player_controller.h"
#include "game/core/game_events.h"
#include "game/core/level_actors.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/puppet.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "platform/services/random.h"
#include "platform/tween/tweens.h"

namespace game {

using platform::SceneObject;
using platform::Vec3;

void Character::Describe(platform::FieldTable<Character>& t) {
    t.Field("pupet", &Character::pupet)
        .Field("characterStatus", &Character::characterStatus)
        .Field("myTransform", &Character::myTransform)
        .Field("animator", &Character::animator)
        .Field("Play", &Character::Play)
        .Field("moveSpeed", &Character::moveSpeed, platform::AtLeast(0))
        .Field("rotationSpeed", &Character::rotationSpeed, platform::AtLeast(0))
        .Field("hp", &Character::hp, platform::AtLeast(0))
        .Field("renderer", &Character::renderer)
        .Field("deadColor", &Character::deadColor)
        .Field("extractionPoint", &Character::extractionPoint);
}

// ---------------------------------------------------------------- the path

void Character::SetWaypoints(SceneObject& parent, int startIndex) {
    waypoints.clear();
    // Positions are copied, so moving the waypoint objects afterwards does not change the path.
    for (SceneObject* child : parent.Children()) waypoints.push_back(child->Position());
    waypointIndex = startIndex;
}

void Character::StartPlaying() {
    ChangeCharacterstatus(CharacterStatus::Moving);
    Play = true;
}

void Character::ChangeCharacterstatus(CharacterStatus s) {
    characterStatus = s;
    _waypointStop = 0;  // whatever stops the run has stood out the stop at the waypoint
    platform::Animator* anim = animator.Get();
    switch (s) {
        case CharacterStatus::Idle:
            if (anim) {
                anim->SetTrigger(Constant::ANIMATOR_HASH_IDLE);
                anim->SetBool(Constant::ANIMATOR_HASH_MOVE, false);
            }
            break;
        case CharacterStatus::Moving:
            if (anim) anim->SetBool(Constant::ANIMATOR_HASH_MOVE, true);
            if (SceneObject* me = myTransform.Get()) {
                Vec3 p = me->Position();
                // Running takes place at defaultYPos, so this removes any height left over from a
                // jump or hop.
                p.y = defaultYPos;
                me->SetPosition(p);
            }
            break;
        case CharacterStatus::Jump1:
            // Root motion lets the jump clip carry the figure itself; Jump2 below moves it with a
            // tween instead.
            SetRootMotion(true);
            if (anim) {
                anim->SetTrigger(Constant::ANIMATOR_HASH_JUMP1);
                anim->SetBool(Constant::ANIMATOR_HASH_MOVE, false);
            }
            break;
        case CharacterStatus::Jump2:
            if (anim) {
                anim->SetBool(Constant::ANIMATOR_HASH_MOVE, false);
                anim->SetTrigger(Constant::ANIMATOR_HASH_JUMP2);
            }
            if (SceneObject* me = myTransform.Get()) {
                // Up and back down in two yo-yo legs; the hop's end puts the figure back to running.
                platform::Ref<Character> self(this);
                platform::tween::MoveY(*me, me->Position().y + HOP_HEIGHT, HOP_SECONDS)
                    .SetEase(platform::Ease::Linear)
                    .SetLoops(2, platform::LoopType::Yoyo)
                    .OnComplete([self] {
                        // The tween may outlast the figure, so the callback holds a Ref and does
                        // nothing once the figure is gone.
                        if (Character* c = self.Get()) c->ChangeCharacterstatus(CharacterStatus::Moving);
                    });
            }
            break;
        case CharacterStatus::Firing:
            if (anim) {
                anim->SetBool(Constant::ANIMATOR_HASH_MOVE, false);
                anim->SetTrigger(Constant::ANIMATOR_HASH_FIRE);
            }
            break;
        case CharacterStatus::Charge:  // the cannon, the boss and the camera hear of it below
            break;
        case CharacterStatus::Dead:
            break;
        case CharacterStatus::Dance:
            // The nested call sets characterStatus to Idle and tells of Idle; the Tell at the end
            // then reports Dance. One request thus sends two events, and the stored status stays
            // Idle.
            ChangeCharacterstatus(CharacterStatus::Idle);
            if (anim) {
                platform::Random* rng = GetWorld().Service<platform::Random>();
                anim->SetInteger(Constant::ANIMATOR_HASH_DANCE, rng ? rng->Range(1, 5) : 1);
            }
            break;
    }
    // Sent last, so listeners find the animator, the height and the status already changed.
    Tell(CharacterStatusChanged{Object(), s});
}

void Character::ReachPoint() {
    if (endZone) {
        // Cleared before ReachEnd, so one arrival is handled once.
        endZone = false;
        Play = false;
        ReachEnd();
        return;
    }
    ++waypointIndex;
    // With three waypoints the valid indices are 0 to 2, and reaching the last makes the index 3.
    // It stays past the end, where LookWaypoint turns nothing.
    if (waypointIndex >= static_cast<int>(waypoints.size())) {
        PlayerController* player = PlayerController::Instance();
        if (LevelActors::HasCannon()) {
            if (player && player->audioSource) player->audioSource->Stop();
            ChangeCharacterstatus(CharacterStatus::Charge);
            // Root motion is on for the first second of the charge and off afterwards.
            StartRoutine(DelayToggleRootMotion(true, 1.0f));
            if (platform::Animator* anim = animator.Get()) {
                anim->SetTrigger(Constant::ANIMATOR_HASH_RUNTOIDLE);
                anim->SetBool(Constant::ANIMATOR_HASH_MOVE, false);
            }
            return;
        }
        ChangeCharacterstatus(CharacterStatus::Idle);
        if (player && player->audioSource) player->audioSource->Stop();
        return;
    }
    targetPoint = waypoints[static_cast<size_t>(waypointIndex)];
}

float Character::RunTimeLeft() { return StandOut(Time().UnscaledDeltaTime()); }

float Character::StopAtWaypoint(float realLeft) {
    // The pause lasts one TUNED_FRAME of real time and may span several frames. With a pause of
    // 0.02 s and 0.005 s left in this frame, 0.005 s is stood out now and 0.015 s is taken from
    // the following frames by RunTimeLeft.
    _waypointStop = platform::GameTime::TUNED_FRAME;
    return StandOut(realLeft);
}

float Character::StandOut(float realLeft) {
    // Taking the smaller of the two keeps both the pause still owed and the time handed back from
    // going below zero.
    const float stood = std::min(_waypointStop, realLeft);
    _waypointStop -= stood;
    return realLeft - stood;
}

float Character::RunSeconds(float realLeft) const {
    const platform::GameTime& t = Time();
    const float real = t.UnscaledDeltaTime();
    // An untouched frame returns DeltaTime exactly, without rounding from the division below.
    if (realLeft >= real) return t.DeltaTime();
    // The share of the real frame left is applied to the scaled frame: with 0.02 s real, 0.008 s
    // scaled and 0.005 s left, a quarter remains, which is 0.002 s.
    return real > 0 ? t.DeltaTime() * (realLeft / real) : 0.0f;
}

void Character::ReachEnd() {
    if (SceneObject* me = myTransform.Get()) me->SetActive(false);
    // An end zone takes precedence: the arrival is counted there and the cannon is not considered.
    if (EndZone* zone = EndZone::Instance()) {
        zone->CharacterArrived();
        return;
    }
    if (!LevelActors::HasCannon()) return;  // neither a truck nor a cannon: the enemy simply leaves
    bool doomed = false;
    // Only an arrival that finds the cannon standing dooms the player. Later enemies still send
    // the event, but with doomed false, so the delayed death is not started again.
    if (!LevelActors::CannonDestroyed()) {
        if (PlayerController* player = PlayerController::Instance()) {
            player->ChangeCharacterstatus(CharacterStatus::Idle);
            player->Play = false;
            player->DelayDie(DOOMED_PLAYER_SECONDS);
            doomed = true;
        }
    }
    // The view turns to the wreck and the boss's bar goes when the player is doomed; the cannon is wrecked.
    Tell(CannonOverrun{GetWorld(), doomed});
}

platform::Routine Character::DelayToggleRootMotion(bool toggle, float delay) {
    SetRootMotion(toggle);
    co_await platform::WaitSeconds(delay);
    // The end value is the opposite of toggle, not whatever was set before the call.
    SetRootMotion(!toggle);
}

// ---------------------------------------------------------------- turning

void Character::TurnToward(const Vec3& target) {
    SceneObject* me = myTransform.Get();
    if (!me) return;
    Vec3 direction = target - me->Position();
    // Only the heading counts; a target higher or lower must not tilt the figure.
    direction.y = 0;
    tempDirection = direction;
    // Too close to the target there is no usable direction, and normalising a vector of almost no
    // length could spoil the rotation. The figure keeps its present heading.
    if (glm::length(direction) < 0.00001f) return;
    rotationQuaternion = glm::quatLookAtLH(glm::normalize(direction), platform::VEC_UP);
    const float t = Time().ApproachShare(rotationSpeed);
    me->SetRotation(glm::slerp(me->Rotation(), rotationQuaternion, t));
}

void Character::LookWaypoint() {
    // The index may lie outside the list before a path is set and after its end.
    if (waypointIndex < 0 || waypointIndex >= static_cast<int>(waypoints.size())) return;
    TurnToward(waypoints[static_cast<size_t>(waypointIndex)]);
}

bool Character::AnimatorIsPlaying() const {
    const platform::Animator* anim = animator.Get();
    if (!anim) return false;
    const platform::AnimatorStateInfo info = anim->GetCurrentStateInfo();
    return info.length > info.normalizedTime;
}

void Character::SetRootMotion(bool on) {
    if (platform::Animator* anim = animator.Get()) anim->applyRootMotion = on;
}

SceneObject* Character::Model() const {
    // The model is the object that carries the animator, so a figure without one gives null and
    // callers must check.
    const platform::Animator* anim = animator.Get();
    return anim ? &anim->Object() : nullptr;
}

}  // namespace game

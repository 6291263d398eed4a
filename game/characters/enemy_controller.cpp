/*
 * Drives one enemy from set-up through its run to its fall. Each frame turns it if it is heading
 * out, then moves it while its status or the endZone flag says so. Contacts redirect that run by
 * changing status, speed and target, or cost hit points through Damage. Damage and its recovery
 * routine share the hit flag, and the last point leads to Die, which clears Play and so stops the
 * frame work. OnStart must come first, since it fills the speeds, hit points and target that the
 * rest uses.
 */
#include "game/characters/enemy_controller.h"

#include <glm/glm.hpp>

#include "game/characters/end_zone.h"
#include "game/characters/enemy_container.h"
#include "game/characters/player_controller.h"
#include "game/core/game_events.h"
#include "game/core/level_actors.h"
#include "game/core/object_pool_manager.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/body.h"
#include "platform/physics/collision.h"
#include "platform/physics/contact_volume.h"
#include "platform/physics/puppet.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "platform/tween/tweens.h"

namespace game {

using platform::SceneObject;
using platform::Vec3;

void EnemyController::Describe(platform::FieldTable<EnemyController>& t) {
    t.Inherit<Character>()
        .Field("enemyData", &EnemyController::enemyData)
        .Field("helmet", &EnemyController::helmet)
        .Method("ActivePupet", &EnemyController::ActivePupet)
        .Method("Dance", &EnemyController::Dance);
}
BLASTLINE_COMPONENT(EnemyController);

// ---------------------------------------------------------------- set-up

void EnemyController::OnStart() {
    if (platform::Puppet* p = pupet.Get()) p->SetEnabled(false);
    characterStatus = CharacterStatus::Idle;
    if (SceneObject* path = GetWorld().FindObjectByName("waypoints")) SetWaypoints(*path, 0);
    if (platform::Renderer* r = renderer.Get()) myMaterial = r->Material();
    // The kind's file holds its speeds; only an enemy without a kind runs at its scene speed.
    defaultSpeed = moveSpeed;
    endZoneSpeed = EnemyData::DefaultEndZoneSpeed(moveSpeed);
    if (!waypoints.empty()) targetPoint = waypoints.front();
    if (!myTransform) myTransform = Object().Self();
    if (const EnemyData* kind = enemyData.get()) {
        moveSpeed = kind->MoveSpeed;
        endZoneSpeed = kind->EndZoneSpeed;
        hp = static_cast<float>(kind->HP);
        Object().name = kind->name;
        pointAmount = kind->Point;
        if (platform::Animator* anim = animator.Get()) {
            anim->SetFloat(Constant::ANIMATOR_HASH_MOVESPEED, kind->RunAnimationSpeed);
        }
    }
    defaultYPos = Object().Position().y;
    if (SceneObject* h = helmet.Get()) {
        helmetBody_ = MakeHelmetBody();
        h->ReserveComponents(1);
    }
}

std::unique_ptr<platform::Body> EnemyController::MakeHelmetBody() {
    auto body = std::make_unique<platform::Body>();
    body->SetHooks(platform::Component::OverriddenHooks<platform::Body>());
    body->mass = HELMET_MASS;
    body->interpolate = true;
    return body;
}

// ---------------------------------------------------------------- each frame

void EnemyController::OnFrame() {
    if (!Play) return;
    // Turn before moving: Movement goes along Forward, so the step already follows this frame's
    // heading.
    if (endZone) LookExtractionZone();
    if (Runs()) Movement();
}

bool EnemyController::Runs() const {
    return characterStatus == CharacterStatus::Moving || characterStatus == CharacterStatus::Jump2 || endZone;
}

void EnemyController::Movement() {
    SceneObject* me = myTransform.Get();
    if (!me) return;
    // Spends the frame's real time. An arrival takes the waypoint stop out of it and the loop goes
    // on with the rest: of 0.05 s, a stop of 1/60 s leaves about 0.033 s to run. A plain step uses
    // up all that is left, hence the return after it.
    for (float left = RunTimeLeft(); left > 0;) {
        const float d = glm::distance(me->Position(), targetPoint);
        const bool arrived = (endZone && EndZone::Instance() && d <= END_ZONE_ARRIVAL) ||
                             (endZone && LevelActors::HasCannon() && d <= CANNON_ARRIVAL) || d <= WAYPOINT_ARRIVAL;
        if (arrived) {
            // Read before ReachPoint, so leaving the loop depends on what the enemy was heading
            // for when it arrived.
            const bool toEnd = endZone;
            ReachPoint();
            if (toEnd || !Runs()) return;
            left = StopAtWaypoint(left);
            continue;
        }
        // Straight ahead: the crowd never steers toward the waypoints.
        me->SetPosition(me->Position() + me->Forward() * (moveSpeed * RunSeconds(left)));
        return;
    }
}

void EnemyController::LookExtractionZone() {
    if (SceneObject* target = extractionPoint.Get()) TurnToward(target->Position());
}

// ---------------------------------------------------------------- hits

void EnemyController::Damage(SceneObject& /*t*/) {
    // One hit per recovery window, however many contacts report it. With hp 2, the first hit
    // leaves 1 and the flag clears after 1 s; the next leaves 0, no recovery starts, and the flag
    // stays set.
    if (hit) return;
    if (ObjectPoolManager* pool = ObjectPoolManager::Instance()) {
        if (SceneObject* effect = pool->GetObject(PoolId::HIT_EFFECT)) {
            SceneObject* model = Model();
            effect->SetPosition(model ? model->Position() : Object().Position());
            effect->SetActive(true);
        }
    }
    hit = true;
    hp -= 1;
    if (hp <= 0) Die();
    if (hp > 0) {
        if (myMaterial) {
            // Two yoyo loops go to white and back, 0.2 s in all, so the colour is restored well
            // before the next hit can be accepted.
            platform::tween::ColorTo(*this, *myMaterial, platform::Color::White(), FLASH_SECONDS)
                .SetEase(platform::Ease::Linear)
                .SetLoops(2, platform::LoopType::Yoyo);
        }
        StartRoutine(TakeDamageDelay());
    }
}

platform::Routine EnemyController::TakeDamageDelay() {
    co_await platform::WaitSeconds(HIT_RECOVERY_SECONDS);
    hit = false;
}

void EnemyController::Die() {
    // Play doubles as the guard that lets coins, removal and EnemyDied happen once. Dance clears
    // it too, so a dancing enemy no longer dies.
    if (!Play) return;
    Play = false;
    if (auto* box = GetComponent<platform::BoxVolume>()) {
        box->SetEnabled(false);  // the shape goes now; the component at the end of the frame
        GetWorld().Destroy(box);
    }
    if (SceneObject* h = helmet.Get()) {
        h->SetParent(nullptr, true);
        h->AddComponent(helmetBody_ ? std::move(helmetBody_) : MakeHelmetBody());
    }
    ActivePupet();
    Tell(CoinsEarned{GetWorld(), Object().Position(), pointAmount});
    if (myMaterial) myMaterial->SetColor(deadColor);
    // Leaves the registry now, not when the corpse goes 5 s later: the truck check and the
    // empty-crowd finish both depend on that count. Listeners to EnemyDied then find the crowd
    // already without this enemy.
    if (EnemyContainer* crowd = EnemyContainer::Instance()) crowd->RemoveEnemy(*this);
    Tell(EnemyDied{GetWorld(), Object()});
    GetWorld().Destroy(&Object(), CORPSE_SECONDS);
}

void EnemyController::ActivePupet() {
    if (platform::Puppet* p = pupet.Get()) {
        p->SetEnabled(true);
        p->SetMode(platform::PuppetMode::Active);
        p->SetState(platform::PuppetState::Dead);
    }
}

void EnemyController::Dance() {
    Play = false;
    SetRootMotion(true);
    ChangeCharacterstatus(CharacterStatus::Dance);
    if (SceneObject* model = Model()) {
        model->SetRotation(platform::EulerToQuat(Vec3(0, 180, 0)));
        model->SetLocalPosition(Vec3(0));
    }
}

void EnemyController::SetMateiral(std::shared_ptr<const platform::Material> material) {
    if (platform::Renderer* r = renderer.Get()) {
        r->SetMaterial(std::move(material));
        // Fetched again because the flash and the dead colour act on myMaterial, which must be the
        // instance the renderer now shows.
        myMaterial = r->Material();
    }
}

// ---------------------------------------------------------------- contacts

void EnemyController::OnTriggerBegin(platform::ContactVolume& other) {
    SceneObject& obj = other.Object();
    if (auto* target = obj.GetComponent<IDamageable>(); target && myTransform) target->Damage(*myTransform);
    const std::string& tag = other.Tag();
    if (tag == Constant::DEADZONE) {
        // Goes through the same hit gate as a shot, so a dead zone costs one point: an enemy with
        // hp 3 goes on with 2.
        Damage(Object());
    } else if (tag == Constant::ENDZONE) {
        EndZone* zone = EndZone::Instance();
        HeadOut(zone ? zone->extractionPoint.Get() : nullptr);
    } else if (tag == Constant::BLOCK) {
        IHopOver* block = obj.GetComponent<IHopOver>();
        if (!block || !block->Hop(Object())) return;
        ChangeCharacterstatus(CharacterStatus::Jump2);
    } else if (tag == Constant::CANNON) {
        HeadOut(LevelActors::CannonObject());
    }
}

// Turns for the truck or the cannon: a leap, then the run there at the kind's EndZoneSpeed.
void EnemyController::HeadOut(SceneObject* target) {
    if (PlayerController* player = PlayerController::Instance(); player && player->audioSource) {
        player->audioSource->Stop();
    }
    ChangeCharacterstatus(CharacterStatus::Jump1);
    // Jump1 is not a status that Runs accepts, so this flag is what keeps the enemy moving. It
    // also turns on the steering and the wider arrival distances.
    endZone = true;
    moveSpeed = endZoneSpeed;
    extractionPoint = target ? target->Self() : platform::Ref<SceneObject>();
    // Arrival is measured to this copy of the position, while LookExtractionZone reads the
    // target's position afresh each frame. Without a target the old point stays and no turning
    // takes place.
    if (target) targetPoint = target->Position();
}

void EnemyController::OnCollisionBegin(const platform::Collision& collision) {
    if (SceneObject* other = collision.otherObject; other && myTransform) {
        if (auto* target = other->GetComponent<IDamageable>()) target->Damage(*myTransform);
    }
    if (collision.other && collision.other->Tag() == Constant::DEADZONE) Damage(Object());
}

}  // namespace game

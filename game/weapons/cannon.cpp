/*
 * Runs the cannon from the first press to the reload, and its wreck. Two flags gate the input:
 * _freezeFire follows the game's events, and _canFire follows the cycle of a single shot, so
 * either can change without upsetting the other. While both allow it, OnFrame charges fireForce
 * through HandleInput; a release schedules Fire, which launches a pooled ball and starts Reload,
 * and Reload opens the gate again. Winning or being wrecked freezes the input and drops a charge
 * still held.
 */
#include "game/weapons/cannon.h"

#include <string>

#include "game/characters/player_controller.h"
#include "game/core/audio_manager.h"
#include "game/core/charge.h"
#include "game/core/game_events.h"
#include "game/core/object_pool_manager.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/physics/contact_volume.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"
#include "platform/services/log.h"
#include "platform/tween/tweens.h"
#include "platform/ui/ui.h"

namespace game {

using platform::Body;
using platform::ContactVolume;
using platform::SceneObject;
using platform::Vec3;

void Cannon::Describe(platform::FieldTable<Cannon>& t) {
    t.Field("barrel", &Cannon::barrel)
        .Field("mainModel", &Cannon::mainModel)
        .Field("destroyedModel", &Cannon::destroyedModel)
        .Field("cannonLayer", &Cannon::cannonLayer)
        .Field("destroyParticle", &Cannon::destroyParticle)
        .Field("destroyed", &Cannon::destroyed)
        .Field("TrajectoryParent", &Cannon::TrajectoryParent)
        .Field("firePoint", &Cannon::firePoint)
        .Field("fireForce", &Cannon::fireForce, platform::AtLeast(0))
        .Field("multiForce", &Cannon::multiForce, platform::AtLeast(0))
        .Field("maxForce", &Cannon::maxForce, platform::AtLeast(0))
        .Field("fireRateDelay", &Cannon::fireRateDelay, platform::AtLeast(0))
        .Method("Fire", &Cannon::Fire);
}
BLASTLINE_COMPONENT(Cannon);

// ---------------------------------------------------------------- what the cannon hears

// The player took over the cannon at the end of the path: it thaws.
BLASTLINE_HEARS(CharacterStatusChanged, Cannon, [](const CharacterStatusChanged& e) {
    // Other statuses leave the freeze as it is.
    if (Cannon* cannon = Cannon::Instance(); cannon && e.status == CharacterStatus::Charge) cannon->ToggleCannon(false);
});
// A won level's cannon fires no more.
BLASTLINE_HEARS(LevelWon, Cannon, [](const LevelWon&) {
    if (Cannon* cannon = Cannon::Instance()) cannon->ToggleCannon(true);
});
// An escaping enemy reached it: wrecked, its pieces flung every way.
BLASTLINE_HEARS(CannonOverrun, Cannon, [](const CannonOverrun&) {
    // None selects the explosion branch of DestroyCannon, which pushes the pieces outwards from
    // the centre and not along one axis.
    if (Cannon* cannon = Cannon::Instance()) cannon->DestroyCannon(ForceDirection::None, Character::CANNON_WRECK_POWER);
});

void Cannon::OnCreate() {
    audioSource = GetComponent<platform::AudioSource>();
    LevelActors::SeatCannon(*this);
}

void Cannon::OnStart() {
    animator = GetComponent<platform::Animator>();
    if (!animator) animator = Object().GetComponentInChildren<platform::Animator>();
    _canFire = true;
    // Frozen from the start: input is ignored until the Charge status arrives.
    _freezeFire = true;
    // Taken before any charging, since fireForce itself grows during a hold. Fire goes back to
    // this value after each shot.
    defaultFireForce = fireForce;
    _chargeTone.Prepare(*this);
}

void Cannon::OnFrame() {
    if (!_freezeFire && _canFire) HandleInput();
    // Called outside the input gate, so the tone also hears that a charge has ended when the
    // cannon is frozen or reloading.
    _chargeTone.Follow(*this, firing && !_freezeFire, fireForce, defaultFireForce, maxForce);
}

void Cannon::ToggleCannon(bool toggle) {
    // True freezes, false thaws. Thawing leaves _canFire alone, so a reload still running has to
    // finish before the next charge.
    _freezeFire = toggle;
    if (toggle) DropCharge();
}

// A frozen cannon (a won level, a wreck) lets a held charge go without a shot: its arc goes out.
void Cannon::DropCharge() {
    firing = false;
    if (SceneObject* arc = TrajectoryParent.Get()) arc->SetActive(false);
}

void Cannon::HandleInput() {
    const auto* input = GetWorld().Service<platform::Input>();
    if (!input) return;
    // A press on a button (pause, say) is the interface's, not a shot; a charge once begun
    // is the shot's to its release, also when the finger ends on a button.
    if (const auto* ui = GetWorld().Service<platform::Ui>(); ui && ui->IsPointerOverInterface() && !firing) return;

    if (input->PointerHeld()) {
        // Only on the first held frame, while firing is still false; otherwise every frame of the
        // hold would start a new tilt.
        if (!firing) TiltBarrel(CHARGE_TILT);
        firing = true;
        if (SceneObject* arc = TrajectoryParent.Get()) arc->SetActive(true);
    }
    // The held part of the frame charges (a hit pause freezes it with the rest of the game).
    fireForce = ChargeOverFrame(fireForce, multiForce, maxForce, Time().UnpausedDeltaTime(), input->PointerHeldShare());
    // Comes after the charge step, so the held share of the release frame still counts. _canFire
    // drops here and not in Fire: during FIRE_DELAY no new press is taken, and fireForce keeps its
    // charge until the ball leaves.
    if (input->PointerReleased()) {
        _canFire = false;
        firing = false;
        if (SceneObject* arc = TrajectoryParent.Get()) arc->SetActive(false);
        CallAfter(FIRE_DELAY, &Cannon::Fire);
    }
}

void Cannon::Fire() {
    if (auto* player = PlayerController::Instance()) player->ChargeAnim();
    if (platform::Animator* a = animator.Get()) a->SetTrigger(Constant::ANIMATOR_HASH_FIRE);

    auto* pool = ObjectPoolManager::Instance();
    SceneObject* ball = pool ? pool->GetObject(PoolId::CANNON_BALL) : nullptr;
    SceneObject* point = firePoint.Get();
    // With no pool or no free ball nothing is launched, but the force is still reset and the
    // reload still runs, so the cannon does not stay locked.
    if (ball) {
        // Without a fire point the ball leaves from the cannon's own place and rotation.
        const SceneObject& from = point ? *point : Object();
        ball->SetPositionAndRotation(from.Position(), from.Rotation());
        if (Body* body = ball->GetComponent<Body>()) body->SetVelocity(Vec3(0));
        ball->SetActive(true);  // arms it
        if (Body* body = ball->GetComponent<Body>()) {
            body->SetVelocity(Vec3(0));  // a body re-enabled from the pool starts at rest
            // Must follow the activation and the zeroing above, which would wipe out the launch
            // speed. The ball took the fire point's rotation, so its Forward is the line of fire.
            // As an impulse, the force is divided by the mass: 20 on a 2 kg ball adds 10 m/s.
            body->AddForce(ball->Forward() * fireForce, platform::ForceMode::Impulse);
        }
        AudioManager::PlayEffect(AudioManager::SOUND_CANNON_SHOT);
        Tell(Thrown{GetWorld(), ball->Position(), true});
    }
    // Only after the launch has used the charge; the next hold starts from the default again.
    fireForce = defaultFireForce;
    StartRoutine(Reload());
}

platform::Routine Cannon::Reload() {
    TiltBarrel(RELOAD_TILT);
    // The wait starts at the shot, so a release and the next charge lie at least FIRE_DELAY plus
    // fireRateDelay apart. If the cannon is frozen meanwhile, _canFire still comes back, but
    // _freezeFire keeps the input shut.
    co_await platform::WaitSeconds(fireRateDelay);
    _canFire = true;
}

void Cannon::TiltBarrel(float pitch) {
    if (SceneObject* b = barrel.Get()) {
        platform::tween::Rotate(*b, Vec3(pitch, 0, 0), TILT_SECONDS).SetEase(platform::Ease::Linear);
    }
}

void Cannon::DestroyCannon(ForceDirection direction, float power) {
    // Guards the particles alone. The sound, the freeze, the model swap and the push below run on
    // every call.
    if (!destroyed) {
        destroyed = true;
        for (const auto& p : destroyParticle) {
            if (SceneObject* o = p.Get()) o->SetActive(true);
        }
    }
    if (platform::AudioSource* s = audioSource.Get()) s->Play();
    _freezeFire = true;
    DropCharge();
    if (SceneObject* m = mainModel.Get()) m->SetActive(false);
    if (SceneObject* d = destroyedModel.Get()) d->SetActive(true);

    const Vec3 centre = Object().Position();
    std::vector<ContactVolume*> found;
    if (auto* physics = GetWorld().Service<platform::Physics>()) {
        // Looks only at cannonLayer, so bodies on other layers are not flung. With no physics
        // service `found` stays empty and the wreck is just the model swap.
        physics->OverlapSphere(centre, WRECK_RADIUS, found, cannonLayer.value);
    }
    if (direction == ForceDirection::Right) platform::Log::Info("ForceDirection.Right");
    if (direction == ForceDirection::Left) platform::Log::Info("ForceDirection.Left");

    for (ContactVolume* v : found) {
        SceneObject& piece = v->Object();
        Body* body = piece.GetComponent<Body>();
        if (!body) continue;
        // The piece's own axes: a blow from the right throws each piece along its own right.
        switch (direction) {
            case ForceDirection::Right:
                body->AddForce(piece.Right() * power, platform::ForceMode::Impulse);
                break;
            case ForceDirection::Left:
                body->AddForce(-piece.Right() * power, platform::ForceMode::Impulse);
                break;
            case ForceDirection::Up:
                body->AddForce(piece.Up() * power, platform::ForceMode::Impulse);
                break;
            case ForceDirection::Down:
                body->AddForce(-piece.Up() * power, platform::ForceMode::Impulse);
                break;
            case ForceDirection::None:
                // The one case where the direction depends on where a piece lies relative to the
                // centre. It is also a Force and not an Impulse, so it acts over a physics step,
                // and a power chosen for this case does not carry over to the others.
                body->AddExplosionForce(power, centre, WRECK_RADIUS, WRECK_UPWARDS,
                                        platform::ForceMode::Force);
                break;
        }
    }
}

}  // namespace game

#pragma once
// Cannon: the player's cannon at the end of a cannon level. It is frozen until the
// player reaches the end of the path (ToggleCannon(false)); from then on holding
// the pointer tilts the barrel up, shows the aiming arc and charges the shot's
// force by `multiForce` every sixtieth of a second held (game/core/charge.h) up to
// `maxForce`; lifting it fires a cannon ball (pool CANNON_BALL) 0.1 s of scaled time later
// and the cannon reloads for `fireRateDelay` s. A sword blow of the boss or an
// enemy reaching it wrecks it: the intact model gives way to the broken one, whose
// pieces (bodies on `cannonLayer`) fly off in the blow's direction.
//
// Forces are impulses in newton-seconds; times are seconds of scaled time. The
// cannon owns nothing: its parts are Refs set in the scene.

#include <vector>

#include "game/core/charge_tone.h"
#include "game/core/constant.h"
#include "game/core/layer_mask.h"
#include "game/core/level_actors.h"
#include "platform/scene/fields.h"
#include "platform/scene/handle.h"

namespace platform {
class Animator;
class AudioSource;
}  // namespace platform

namespace game {

class Cannon : public CannonSeat {
public:
    // --- Scene values and state, in the order the cannon's behaviour reads them
    platform::Ref<platform::SceneObject> barrel;          // tilted by rotation tweens
    platform::Ref<platform::SceneObject> mainModel;       // the intact cannon
    platform::Ref<platform::SceneObject> destroyedModel;  // the broken one; its pieces carry bodies
    LayerMask cannonLayer;                                // layers of the pieces a wreck pushes
    std::vector<platform::Ref<platform::SceneObject>> destroyParticle;  // switched on at the first wreck
    platform::Ref<platform::Animator> animator;             // the cannon's own, taken before the first frame
    bool destroyed = false;                                 // set by the first wreck, never cleared
    platform::Ref<platform::AudioSource> audioSource;       // the wreck sound, taken at creation
    platform::Ref<platform::SceneObject> TrajectoryParent;  // the aiming arc, shown while charging
    platform::Ref<platform::SceneObject> firePoint;         // where a ball starts; its rotation is the ball's
    float fireForce = 10;        // the current shot force; the scene value is the start value
    float multiForce = 1;        // added to fireForce every 1/60 s held
    float maxForce = 30;         // the cap of the charge
    float fireRateDelay = 0.5f;  // reload after a shot
    float defaultFireForce = 0;  // fireForce's scene value, taken before the first frame
    bool _canFire = true;        // cleared by a release, set again when the reload ends
    bool _freezeFire = true;     // while set the pointer is ignored
    bool firing = false;         // from the first held frame of a charge until the release

    static constexpr float FIRE_DELAY = 0.1f;     // release to shot
    static constexpr float CHARGE_TILT = -30.0f;  // barrel pitch while charging, degrees
    static constexpr float RELOAD_TILT = -20.0f;  // barrel pitch after a shot, degrees
    static constexpr float TILT_SECONDS = 0.2f;
    static constexpr float WRECK_RADIUS = 2.0f;   // pieces within this of the cannon are pushed
    static constexpr float WRECK_UPWARDS = 5.0f;  // upwards modifier of the undirected wreck

    // The slot is the level's (game/core/level_actors.h), so that the figures can ask after the cannon.
    static Cannon* Instance() { return static_cast<Cannon*>(LevelActors::Cannon()); }
    static void Describe(platform::FieldTable<Cannon>& t);

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

    void ToggleCannon(bool toggle);
    void HandleInput();
    void Fire();
    void DestroyCannon(ForceDirection direction, float power);
    platform::SceneObject* GetCannonPosition() { return &Object(); }
    bool Wrecked() const override { return destroyed; }

private:
    ChargeTone _chargeTone;
    platform::Routine Reload();
    void TiltBarrel(float pitch);
    void DropCharge();
};

}  // namespace game

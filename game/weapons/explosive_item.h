#pragma once
// ExplosiveItem: the thrown bomb and the cannon ball. Taken from a pool, placed,
// activated (which re-arms it) and given an impulse by its launcher; it then falls
// at an extra 2.5 × gravity, bursts on the ground, on an enemy or after
// explosiveTimeout seconds, damages what lies on collideLayer within
// explosiveRange, shows its burst effect (pool particleIndex), pushes every body in
// range 0.05 s later and returns to its pool by deactivating. A gate it passes is
// destroyed; a good gate makes one copy per offsetUpgrade entry, a bad one makes
// the bomb vanish.

#include <vector>

#include "game/core/layer_mask.h"
#include "game/core/pool_ids.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace platform {
class Body;
class ContactVolume;
}  // namespace platform

namespace game {

class ExplosiveItem : public platform::Component {
public:
    // The query buffers get room for a crowded burst here, when the pool is built, so
    // that neither the first burst of a pooled bomb nor a later one grows them.
    ExplosiveItem() {
        _found.reserve(256);
        _hits.reserve(256);
    }
    float explosiveTimeout = 3;             // scaled seconds from activation to the timed burst
    float explosiveRange = 4;               // radius of the damage and push passes, units
    float explosivePower = 1500;            // explosion force magnitude (plain force)
    PoolName particleIndex = PoolNamed(PoolId::EXPLOSION);  // pool of the burst effect ("explosion")
    LayerMask collideLayer;                 // layers the damage pass searches
    platform::Ref<platform::Body> rb;
    platform::Ref<platform::SceneObject> myTransform;
    bool explode = false;
    std::vector<platform::Vec3> offsetUpgrade;  // one copy per entry at a good gate, world offsets
    bool Upgrade = false;

    static constexpr float PUSH_DELAY = 0.05f;  // scaled seconds from the burst to the push
    static constexpr float UPWARDS_MODIFIER = 10.0f;
    static constexpr float COPY_IMPULSE = 200.0f;  // world +z, given to each gate copy

    static void Describe(platform::FieldTable<ExplosiveItem>& t);

    void OnCreate() override;
    void OnEnable() override;
    void OnPhysicsStep() override;
    void OnCollisionBegin(const platform::Collision& collision) override;
    void OnTriggerBegin(platform::ContactVolume& other) override;

    void Explotion();
    void DelayEXP();
    void HitUpgradeWall();

private:
    platform::Routine TimedBurst();
    platform::RoutineHandle _timer;
    std::vector<platform::ContactVolume*> _found;               // query buffer, reused
    std::vector<platform::Ref<platform::ContactVolume>> _hits;  // the damage pass's targets, reused
};

}  // namespace game

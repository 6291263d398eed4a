#pragma once
// Physics: the rigid-body world on Bullet, an engine system published as
// a world service: GetWorld().Service<Physics>().
//
// Each fixed step (PhysicsStep, after the components' OnPhysicsStep): the bodies and
// volumes catch up with what game code changed (new and removed components, field
// changes, moved objects), Bullet takes exactly one step of the fixed length (no
// sub-steps of its own), dynamic bodies write their poses back to their objects, and
// then the begin events of that step are delivered, sorted by the volumes' creation
// order so that a run is repeatable.
//
// Contacts. Trigger begin: two volumes start to overlap, one is a trigger and at
// least one belongs to a body (kinematic counts). Collision begin: two solid volumes
// start to touch and at least one belongs to a dynamic body. Both sides get each
// begin once, until the pair separates: the components of each volume's object, and
// of its body's object when that is another object. Handlers may destroy, deactivate
// or create objects and apply forces; a pair whose volume went away meanwhile is not
// delivered. Layers (32, named in project.json) and the collision matrix filter
// contacts; query masks filter queries.
//
// Queries see transforms moved this frame (they sync first) and allocate nothing
// once their buffers have grown.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/app/system.h"
#include "platform/scene/math.h"

namespace platform {

class Body;
class ContactVolume;
class Engine;
class Puppet;
namespace physics_detail {
class Impl;
}

inline constexpr uint32_t ALL_LAYERS = 0xffffffffu;

struct DebugLine {
    Vec3 a, b;
    Color color;
};

struct RaycastHit {
    Vec3 point{0};
    Vec3 normal{0, 1, 0};
    float distance = 0;               // metres from the origin
    ContactVolume* volume = nullptr;  // valid until the world changes
    Body* body = nullptr;             // null for a static volume
};

class Physics final : public System {
public:
    explicit Physics(Engine& engine);
    ~Physics() override;

    // m/s², (0, −9.81, 0) unless set.
    Vec3 Gravity() const;
    void SetGravity(const Vec3& gravity);

    // Every volume on a layer of `layerMask` whose shape overlaps the sphere (shapes,
    // not centres), triggers included unless `includeTriggers` is false; `out` is
    // cleared first and filled in creation order.
    void OverlapSphere(const Vec3& centre, float radius, std::vector<ContactVolume*>& out,
                       uint32_t layerMask = ALL_LAYERS, bool includeTriggers = true);
    // The nearest volume on a layer of `layerMask` hit by the ray within maxDistance
    // metres (triggers only when asked). `direction` need not be unit length.
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                 uint32_t layerMask = ALL_LAYERS, bool includeTriggers = false);

    // Wire outlines of every volume (static grey, dynamic green, sleeping dark green,
    // kinematic blue, triggers yellow) and a red normal at each touching contact point.
    void CollectDebugLines(std::vector<DebugLine>& out) const;

    // Brings Bullet up to date with the scene now (queries and steps do this themselves).
    void SyncTransforms();

    int64_t StepCount() const;
    size_t BodyCount() const;
    size_t VolumeCount() const;

    // --- System hooks
    void PhysicsStep(float fixedSeconds) override;
    void Present() override;
    void EndFrame() override;
    void BeforeSceneUnload() override;
    void AfterSceneLoad() override;
    void AddToReport(nlohmann::json& report) override;

    // --- For the physics components (Body, ContactVolume, Puppet).
    physics_detail::Impl& Internal() { return *impl_; }

private:
    std::unique_ptr<physics_detail::Impl> impl_;
};

}  // namespace platform

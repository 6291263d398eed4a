#pragma once
// Trajectory: the preview of a throw. While its object is active (the thrower
// switches TrajectoryParent on while the finger is held) it flies, every frame, the
// very projectile the thrower will launch: from each throw point (a child of
// throwPoints, or throwPoints itself when it has none) along the point's facing,
// with an impulse of the thrower's force × speceficMultiplier, the projectile's mass
// and drag, gravity and the explosive's extra fall, step by physics step, until the
// flight meets landingLayer or the fuse runs out. Each throw point gets its own path
// of 20 points down to that spot and its own landing marker (pool LANDING_MARKER),
// lying on the ground and as wide as the burst.
// Without throwPoints the flight leaves from the arc's own position along initOffset.

#include <algorithm>
#include <vector>

#include "game/core/instance_slot.h"
#include "game/core/layer_mask.h"
#include "game/core/pool_ids.h"
#include "game/weapons/flight_model.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/math.h"

namespace platform {
class Body;
class LineRenderer;
class Physics;
}  // namespace platform

namespace game {

// What the preview needs to know of a projectile to fly it; the world's gravity and
// step are filled in each frame.
struct ProjectileFlight {
    FlightModel model;      // its body (and extra fall)
    float radius = 0;       // its sphere: it touches the ground this far above it
    float burstRadius = 0;  // what the landing marker shows
    float fuse = 3;         // seconds to the burst in mid-air

    // The flight of a pooled copy of `projectile` (its body, sphere and explosive).
    static ProjectileFlight Of(const platform::SceneObject& projectile);
};

class Trajectory : public platform::Component {
public:
    int _lineSegmentCount = 20;
    platform::Ref<platform::LineRenderer> _lineRenderer;
    std::vector<platform::Vec3> _linePoints;
    platform::Vec3 initOffset{0, 1, 1};  // launch direction without throw points, world axes
    float speceficMultiplier = 1;
    bool isPlayer = true;  // the player's force, else the cannon's
    platform::Ref<platform::SceneObject> throwPoints;  // where the projectiles leave from
    PoolName projectilePool = PoolNamed(PoolId::EXPLOSIVE);  // the pool of what is thrown (the bomb, the ball)
    LayerMask landingLayer;                            // what ends the flight (ground, water)
    platform::Ref<platform::SceneObject> hitpoint;     // the first throw point's marker
    platform::Ref<platform::Body> rb;                  // its mass stands in when no projectile is pooled
    platform::Vec3 velocity{0};                        // launch velocity of the last computation
    float flightDuration = 0;                          // seconds from launch to landing, last computation
    float stepTime = 0;                                // seconds between two drawn points
    float stepTimePassed = 0;
    platform::Vec3 tempPos{0};                         // the last marker's position
    bool landed = false;                               // the last flight met landingLayer before its fuse

    static constexpr int MAX_STEPS = 2000;  // a flight is cut here whatever the fuse
    static constexpr float MARKER_LIFT = 0.03f;  // the marker floats this far over the ground

    static Trajectory* Instance() { return instance_.Get(); }
    static void Describe(platform::FieldTable<Trajectory>& t);

    void OnCreate() override;
    void OnEnable() override;
    void OnFrame() override;
    void OnDisable() override;

    // Flies a projectile given `impulse` at `start` and fills _linePoints with the drawn
    // path; returns where it bursts or drowns (its centre), and sets tempPos to the
    // spot on the ground under it.
    platform::Vec3 UpdateTrajectory(const platform::Vec3& impulse, const ProjectileFlight& projectile,
                                    const platform::Vec3& start);
    // Lays marker `i` (one per throw point) on tempPos, as wide as the burst.
    void SerHitpointPosition(size_t i = 0);

    // The markers of the last frame, one per throw point (none while the pool is spent).
    const std::vector<platform::Ref<platform::SceneObject>>& Markers() const { return _markers; }
    size_t PathCount() const { return _paths.size(); }
    const platform::LineRenderer* Path(size_t i) const;

private:
    float ThrowerForce() const;
    void CountThrowPoints();
    void TakeMarkers();
    size_t Launches() const { return std::max<size_t>(_points.size(), 1); }
    static inline SceneInstance<Trajectory> instance_;

    ProjectileFlight _flight;
    std::vector<platform::SceneObject*> _points;                // this frame's throw points
    std::vector<platform::Ref<platform::LineRenderer>> _paths;  // one per throw point, the first our own
    std::vector<platform::Ref<platform::SceneObject>> _markers;
    std::vector<platform::Vec3> _steps;                         // one flight, a position per physics step
};

}  // namespace game

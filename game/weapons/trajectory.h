#pragma once
// Trajectory: the preview arc of a throw. While its object is active (the thrower
// switches TrajectoryParent on while the finger is held) it recomputes, every frame,
// the flight of a body of rb's mass given an impulse of initOffset × the thrower's
// force × speceficMultiplier over one physics step, draws 20 points of it on the line
// renderer and stands a landing marker from pool LANDING_MARKER at height 1 under its end.
// The explosive really falls at 1 + FALL_GRAVITY_MULTIPLIER times gravity; the arc
// uses plain gravity, so scenes scale initOffset by 1/√3.5 to trace the same curve.

#include <vector>

#include "game/core/instance_slot.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/math.h"

namespace platform {
class Body;
class LineRenderer;
}  // namespace platform

namespace game {

class Trajectory : public platform::Component {
public:
    int _lineSegmentCount = 20;
    platform::Ref<platform::LineRenderer> _lineRenderer;
    std::vector<platform::Vec3> _linePoints;
    platform::Vec3 initOffset{0, 1, 1};  // launch direction and scale, world axes
    float speceficMultiplier = 1;
    bool isPlayer = true;  // the player's force, else the cannon's
    platform::Ref<platform::SceneObject> hitpoint;
    platform::Ref<platform::Body> rb;  // only its mass is read
    platform::Vec3 velocity{0};
    float flightDuration = 0;
    float stepTime = 0;
    float stepTimePassed = 0;
    platform::Vec3 tempPos{0};
    float hitpointHeight = 1;

    static Trajectory* Instance() { return instance_.Get(); }
    static void Describe(platform::FieldTable<Trajectory>& t);

    void OnCreate() override;
    void OnEnable() override;
    void OnFrame() override;
    void OnDisable() override;

    void UpdateTrajectory(const platform::Vec3& force, platform::Body* body, const platform::Vec3& start);
    void SerHitpointPosition();

private:
    float ThrowerForce() const;
    static inline SceneInstance<Trajectory> instance_;
};

}  // namespace game

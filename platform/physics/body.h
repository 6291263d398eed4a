#pragma once
// Body: the rigid body of a scene object, a thin front over the Physics system,
// which owns the Bullet body. Its shape is the solid volumes on its object and on
// descendants that have no nearer body; a body without solid volumes still moves
// (gravity, forces) but touches nothing.
//
// Poses. A kinematic body follows its object: game code (or animation) moves the
// object and the body is placed there before the next step. A dynamic body writes
// its pose to its object after every step, so game code always reads the true,
// simulated pose; writing the object's transform teleports the body (velocity kept).
// `interpolate` only changes what is drawn: while the frame is presented the object
// shows the pose blended between the last two steps, and the true pose is put back
// at the end of the frame.
//
// Units: metres, seconds, kilograms. The fields below may be changed at any time;
// a change takes effect before the next step or query.

#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/math.h"

namespace platform {

class Physics;
namespace physics_detail {
class Impl;
struct BodyState;
}

enum class ForceMode {
    Force,           // newtons, spread over the next step: Δv = F / m × step
    Impulse,         // newton-seconds, at once: Δv = J / m
    Acceleration,    // m/s², over the next step, mass ignored: Δv = a × step
    VelocityChange,  // m/s, at once, mass ignored: Δv = v
};
template <>
struct EnumNames<ForceMode> {
    static constexpr std::array<const char*, 4> names{"Force", "Impulse", "Acceleration", "VelocityChange"};
};

class Body final : public Component {
public:
    ~Body() override;

    // --- Scene fields
    float mass = 1;             // kilograms (> 0; ignored while kinematic)
    bool isKinematic = false;   // moved by its object's transform, pushes others, feels nothing
    bool useGravity = true;
    bool interpolate = false;   // draw the pose blended between steps (see above)
    float drag = 0;             // 1/s: without forces, speed decays as e^(−drag × t)
    float angularDrag = 0.05f;  // 1/s, the same for spin
    bool freezeRotation = false;

    static void Describe(FieldTable<Body>& t);

    void OnEnable() override;
    void OnDisable() override;

    // --- Motion (zero when the body is not in a physics world)
    Vec3 Velocity() const;                 // m/s, of the centre of mass
    void SetVelocity(const Vec3& v);
    Vec3 AngularVelocity() const;          // rad/s, world axes
    void SetAngularVelocity(const Vec3& w);
    // World position of the centre of mass (the mean of its solid volumes' centres).
    Vec3 CentreOfMass() const;
    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 Forward() const;
    Vec3 Right() const;
    Vec3 Up() const;

    // Applied at the centre of mass. Kinematic bodies ignore forces.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    // The explosion push, one formula everywhere. With p the centre of mass and
    // d = |p − centre|: nothing when d > radius; otherwise a push of magnitude
    // power × (1 − d / radius) along the unit vector from (centre − (0, upwardsModifier, 0))
    // to p (straight up when that is zero), applied with `mode`. Lowering the apparent
    // centre by upwardsModifier makes the blast lift what it pushes away.
    void AddExplosionForce(float power, const Vec3& centre, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    // True while Bullet has put the body to sleep (at rest).
    bool IsSleeping() const;
    void WakeUp();

private:
    friend class physics_detail::Impl;
    friend class Puppet;
    Physics* physics_ = nullptr;
    physics_detail::BodyState* state_ = nullptr;
};

}  // namespace platform

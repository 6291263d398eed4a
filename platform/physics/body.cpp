/*
 * Passes motion calls on to the Bullet body reached through state_, which AddBody sets on enable
 * and RemoveBody clears. Without that state the velocity getters return zero, the setters and
 * pushes do nothing, and the pose comes from the scene object. Changed fields are not sent from
 * here: ReconcileBody compares them with its copies, and the force and torque calls run it before
 * they push.
 */
#include "platform/physics/body.h"

#include "platform/physics/physics_bullet.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace platform {

using namespace physics_detail;

void Body::Describe(FieldTable<Body>& t) {
    // A mass assigned directly in code bypasses this table; RebuildBody then warns and uses 1 for
    // zero or less.
    t.Field("mass", &Body::mass, Above(0))
        .Field("isKinematic", &Body::isKinematic)
        .Field("useGravity", &Body::useGravity)
        .Field("interpolate", &Body::interpolate)
        .Field("drag", &Body::drag, AtLeast(0))
        .Field("angularDrag", &Body::angularDrag, AtLeast(0))
        .Field("freezeRotation", &Body::freezeRotation);
}
BLASTLINE_COMPONENT(Body);

Body::~Body() {
    // The world tears objects down without callbacks: let go of the Bullet body here.
    if (physics_ && state_) physics_->Internal().RemoveBody(*this);
}

void Body::OnEnable() {
    if (Physics* p = GetWorld().Service<Physics>()) p->Internal().AddBody(*this);
}

void Body::OnDisable() {
    // RemoveBody nulls both pointers, so the destructor's identical test fails afterwards and
    // nothing is removed twice.
    if (physics_ && state_) physics_->Internal().RemoveBody(*this);
}

Vec3 Body::Velocity() const { return state_ ? FromBt(state_->rb->getLinearVelocity()) : Vec3(0); }

void Body::SetVelocity(const Vec3& v) {
    if (!state_) return;
    state_->rb->setLinearVelocity(ToBt(v));
    // Bullet does not move a sleeping body, so without the wake-up the new velocity would have no
    // effect yet.
    state_->rb->activate(true);
}

Vec3 Body::AngularVelocity() const { return state_ ? FromBt(state_->rb->getAngularVelocity()) : Vec3(0); }

void Body::SetAngularVelocity(const Vec3& w) {
    if (!state_) return;
    state_->rb->setAngularVelocity(ToBt(w));
    state_->rb->activate(true);
}

Vec3 Body::CentreOfMass() const {
    return state_ ? FromBt(state_->rb->getCenterOfMassPosition()) : Object().Position();
}
// The object's origin, which differs from CentreOfMass when the solid volumes sit off centre.
Vec3 Body::Position() const { return Object().Position(); }
Quat Body::Rotation() const { return Object().Rotation(); }
Vec3 Body::Forward() const { return Object().Forward(); }
Vec3 Body::Right() const { return Object().Right(); }
Vec3 Body::Up() const { return Object().Up(); }

void Body::AddForce(const Vec3& f, ForceMode mode) {
    if (!state_) return;
    // A mass or kinematic switch written just before counts.
    physics_->Internal().ReconcileBody(*state_);
    if (state_->kinematic) return;
    btRigidBody& rb = *state_->rb;
    const btVector3 v = ToBt(f);
    switch (mode) {
        case ForceMode::Force: rb.applyCentralForce(v); break;
        // Bullet divides by mass again: 3 m/s² on 2 kg is applied as 6 N and yields 3 m/s².
        case ForceMode::Acceleration: rb.applyCentralForce(v * state_->mass); break;
        case ForceMode::Impulse: rb.applyCentralImpulse(v); break;
        case ForceMode::VelocityChange: rb.setLinearVelocity(rb.getLinearVelocity() + v * rb.getLinearFactor()); break;
    }
    rb.activate(true);
}

void Body::AddTorque(const Vec3& t, ForceMode mode) {
    if (!state_) return;
    physics_->Internal().ReconcileBody(*state_);
    if (state_->kinematic) return;
    btRigidBody& rb = *state_->rb;
    const btVector3 v = ToBt(t);
    switch (mode) {
        case ForceMode::Force: rb.applyTorque(v); break;
        case ForceMode::Impulse: rb.applyTorqueImpulse(v); break;
        case ForceMode::Acceleration:
            // Torque is inertia times angular acceleration; Bullet keeps the inverse tensor, so it
            // is inverted back.
            rb.applyTorque(rb.getInvInertiaTensorWorld().inverse() * v);
            break;
        // The factor is zero under freezeRotation, and setAngularVelocity does not apply it by
        // itself.
        case ForceMode::VelocityChange: rb.setAngularVelocity(rb.getAngularVelocity() + v * rb.getAngularFactor()); break;
    }
    rb.activate(true);
}

void Body::AddExplosionForce(float power, const Vec3& centre, float radius, float upwardsModifier,
                             ForceMode mode) {
    // Written as a negation so that NaN is refused too; the falloff divides by radius.
    if (!state_ || !(radius > 0)) return;
    const Vec3 p = CentreOfMass();
    const float d = glm::length(p - centre);
    if (d > radius) return;
    const Vec3 from = centre - Vec3(0, upwardsModifier, 0);
    Vec3 dir = p - from;
    const float len = glm::length(dir);
    dir = len > 1e-6f ? dir / len : Vec3(0, 1, 0);
    // Falloff uses the real centre, direction the lowered one. With p (3, 0, 0), centre at the
    // origin, radius 6, modifier 4 and power 100, the direction is (0.6, 0.8, 0), the strength 50
    // and the push (30, 40, 0).
    AddForce(dir * (power * (1 - d / radius)), mode);
}

bool Body::IsSleeping() const { return state_ && !state_->kinematic && !state_->rb->isActive(); }

void Body::WakeUp() {
    if (state_) state_->rb->activate(true);
}

}  // namespace platform

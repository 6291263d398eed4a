/*
 * Computes a camera pose in two damped stages, position then rotation, plus a separate shake.
 * Advance keeps the running pose in state_: BodyPosition gives the wanted place, AimFrom the
 * wanted rotation, and DampFactor the share of each gap to close in this step. hasState_ marks
 * that pose as usable; Snap and OnEnable clear it, so the next Advance jumps straight to the
 * target. NoiseAt works from the clock and the settings and leaves state_ untouched.
 */
#include "platform/camera/virtual_camera.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/scene/scene_object.h"

namespace platform {

namespace {

// -ln(0.01): after `damping` seconds, 1% of a gap is left.
constexpr float DAMPING_RESIDUAL_LOG = 4.6051702f;

// Shared by the virtual cameras, so their stamps can be compared. It is incremented before use:
// the first stamp is 1, and 0 means never enabled.
uint64_t g_enableCounter = 0;

// The share of the remaining gap to close in this step. The decay is exponential, so the frame
// rate does not change the result: with damping 1, a 0.5 s step closes 90% and a second one brings
// it to 99%, the same as a single 1 s step. Zero damping closes the gap even when no time passes.
float DampFactor(float damping, float seconds) {
    if (damping <= 0 || seconds <= 0) return damping <= 0 ? 1.0f : 0.0f;
    return 1.0f - std::exp(-DAMPING_RESIDUAL_LOG * seconds / damping);
}

// The rotation whose forward (+Z) points along `dir`, keeping +Y as near up as it can.
Quat LookRotation(const Vec3& dir, const Quat& fallback) {
    const float len = glm::length(dir);
    // The target is at the eye, so there is no direction to normalise.
    if (len < 1e-6f) return fallback;
    const Vec3 z = dir / len;
    Vec3 x = glm::cross(VEC_UP, z);
    // Here the up axis is parallel to z and their cross product is nearly zero, so another axis
    // has to stand in before normalising.
    if (glm::length(x) < 1e-5f) x = glm::cross(Vec3(0, 0, 1), z);  // looking straight up or down
    x = glm::normalize(x);
    const Vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

// Yaw only: the forward axis is flattened onto the ground plane, so pitch and roll drop out. A
// flattened forward of (1, 0) in x and z gives 90 degrees; one pointing straight up or down has no
// heading and gives the identity.
Quat Heading(const Quat& q) {
    const Vec3 f = q * VEC_FORWARD;
    if (f.x * f.x + f.z * f.z < 1e-10f) return QuatIdentity();
    return glm::angleAxis(std::atan2(f.x, f.z), VEC_UP);
}

Vec3 BodyPosition(const VirtualCamera& v) {
    const SceneObject* f = v.follow.Get();
    if (!f) return v.Object().Position();
    const Vec3 offset = v.body.followOffset;
    switch (v.body.space) {
        case FollowSpace::World: return f->Position() + offset;
        case FollowSpace::TargetLocal: return f->Position() + f->Rotation() * offset;
        case FollowSpace::TargetHeading: return f->Position() + Heading(f->Rotation()) * offset;
    }
    return f->Position() + offset;
}

Quat AimFrom(const VirtualCamera& v, const Vec3& eye, const Quat& fallback) {
    const SceneObject* target = v.lookAt.Get();
    if (!target) return v.Object().Rotation();
    return LookRotation(target->Position() + v.aim.trackedObjectOffset - eye, fallback);
}

}  // namespace

void CameraBody::Describe(FieldTable<CameraBody>& t) {
    t.Field("followOffset", &CameraBody::followOffset)
        .Field("space", &CameraBody::space)
        .Field("damping", &CameraBody::damping);
}

void CameraAim::Describe(FieldTable<CameraAim>& t) {
    t.Field("trackedObjectOffset", &CameraAim::trackedObjectOffset).Field("damping", &CameraAim::damping);
}

void CameraNoise::Describe(FieldTable<CameraNoise>& t) {
    t.Field("enabled", &CameraNoise::enabled)
        .Field("amplitude", &CameraNoise::amplitude)
        .Field("frequency", &CameraNoise::frequency);
}

void VirtualCamera::Describe(FieldTable<VirtualCamera>& t) {
    t.Field("priority", &VirtualCamera::priority)
        .Field("follow", &VirtualCamera::follow)
        .Field("lookAt", &VirtualCamera::lookAt)
        .Field("body", &VirtualCamera::body)
        .Field("aim", &VirtualCamera::aim)
        .Field("noise", &VirtualCamera::noise)
        .Field("ignoreTimeScale", &VirtualCamera::ignoreTimeScale);
}
BLASTLINE_COMPONENT(VirtualCamera);

void VirtualCamera::OnEnable() {
    enabledStamp_ = ++g_enableCounter;
    Snap();
}

CameraPose VirtualCamera::DesiredPose() const {
    CameraPose p;
    p.position = BodyPosition(*this);
    p.rotation = AimFrom(*this, p.position, hasState_ ? state_.rotation : Object().Rotation());
    return p;
}

CameraPose VirtualCamera::Advance(float seconds) {
    const Vec3 wantPosition = BodyPosition(*this);
    if (!hasState_) {
        state_.position = wantPosition;
        state_.rotation = AimFrom(*this, wantPosition, Object().Rotation());
        hasState_ = true;
        return state_;
    }
    state_.position = glm::mix(state_.position, wantPosition, DampFactor(body.damping, seconds));
    // The aim looks from where the body has actually got to.
    const Quat wantRotation = AimFrom(*this, state_.position, state_.rotation);
    // Normalising each time keeps rounding errors from building up in state_ over many frames.
    state_.rotation = glm::normalize(glm::slerp(state_.rotation, wantRotation, DampFactor(aim.damping, seconds)));
    return state_;
}

Quat VirtualCamera::NoiseAt(double clock) const {
    if (!noise.enabled || noise.amplitude == 0) return QuatIdentity();
    // Two sines per axis at unrelated rates: smooth, never repeating visibly, and
    // the same on every run.
    const double t = clock * noise.frequency * glm::two_pi<double>();
    // The weights sum to 1, so a wave stays within -1 to 1: amplitude 2 turns the first two axes
    // by at most 2 degrees and the third by at most 1.
    auto wave = [t](double a, double b, double phase) {
        return float(0.65 * std::sin(t * a + phase) + 0.35 * std::sin(t * b + phase * 1.7));
    };
    const Vec3 degrees{noise.amplitude * wave(1.0, 2.31, 0.4), noise.amplitude * wave(0.87, 1.93, 2.1),
                       0.5f * noise.amplitude * wave(1.13, 2.71, 4.3)};
    return EulerToQuat(degrees);
}

}  // namespace platform

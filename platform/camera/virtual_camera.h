#pragma once
// VirtualCamera: a recipe for where the real Camera should be. The CameraRig
// system asks the live virtual camera with the highest priority for a pose every
// frame (after the game, its tweens and animation have moved) and puts the Camera
// there. Its stages:
//
//  - body (where the camera sits): with a follow target, at the target's position
//    + followOffset; the offset is in world axes, in the target's local axes, or
//    in the target's local axes turned by its heading only (yaw). Without a target
//    the camera sits where the virtual camera's own object is.
//  - aim (where it looks), a composer: with a look-at target, straight at the
//    target's position + trackedObjectOffset (world axes), so that point lands in
//    the middle of the screen. Without one it keeps the object's own rotation.
//  - noise (optional): a smooth, deterministic shake of the aim, amplitude in
//    degrees and frequency in cycles per second.
//
// Damping (seconds, per stage; 0 snaps): the time the stage takes to close all but
// 1% of a sudden gap. The rig times damping and noise on unscaled time unless
// `ignoreTimeScale` is off, so camera moves keep their pace in slow motion and
// while paused. The first frame a virtual camera is live, it snaps.
//
// The rig writes the undisturbed pose (without noise) back to this object, as the
// camera's home; the Camera gets the pose with noise. Keep the virtual camera on an
// object of its own, not on the Camera's.

#include <array>

#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace platform {

enum class FollowSpace { World, TargetLocal, TargetHeading };

template <>
struct EnumNames<FollowSpace> {
    static constexpr std::array names{"World", "TargetLocal", "TargetHeading"};
};

// The body stage: a follow offset.
struct CameraBody {
    Vec3 followOffset{0, 5, -10};
    FollowSpace space = FollowSpace::World;
    float damping = 0;  // seconds
    static void Describe(FieldTable<CameraBody>& t);
};

// The aim stage: a composer holding a tracked-object offset.
struct CameraAim {
    Vec3 trackedObjectOffset{0, 0, 0};
    float damping = 0;  // seconds
    static void Describe(FieldTable<CameraAim>& t);
};

// The noise stage.
struct CameraNoise {
    bool enabled = false;
    float amplitude = 0;  // degrees of shake about each axis
    float frequency = 1;  // cycles per second
    static void Describe(FieldTable<CameraNoise>& t);
};

// A pose the rig puts a camera at.
struct CameraPose {
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
};

class VirtualCamera : public Component {
public:
    int priority = 10;
    Ref<SceneObject> follow;
    Ref<SceneObject> lookAt;
    CameraBody body;
    CameraAim aim;
    CameraNoise noise;
    bool ignoreTimeScale = true;

    static void Describe(FieldTable<VirtualCamera>& t);
    void OnEnable() override;

    // --- What the game changes (the view offsets are tweened through these).
    Vec3 FollowOffset() const { return body.followOffset; }
    void SetFollowOffset(Vec3 offset) { body.followOffset = offset; }
    Vec3 TrackedObjectOffset() const { return aim.trackedObjectOffset; }
    void SetTrackedObjectOffset(Vec3 offset) { aim.trackedObjectOffset = offset; }
    SceneObject* Follow() const { return follow.Get(); }
    SceneObject* LookAt() const { return lookAt.Get(); }
    void SetFollow(SceneObject* target) { follow = target; }
    void SetLookAt(SceneObject* target) { lookAt = target; }

    // Where the body and aim stages want the camera this instant, without damping or noise.
    CameraPose DesiredPose() const;
    // Advances the stages by `seconds` (damping) and returns the new undisturbed pose.
    // The first call (or the first after Snap) lands exactly on the desired pose.
    CameraPose Advance(float seconds);
    // The noise to add to a pose at time `clock` (the identity when noise is off).
    Quat NoiseAt(double clock) const;
    // The next Advance lands at the desired pose (a cut).
    void Snap() { hasState_ = false; }
    // When this camera was last enabled (the rig breaks priority ties by it: the latest wins).
    uint64_t EnabledStamp() const { return enabledStamp_; }

private:
    CameraPose state_;
    bool hasState_ = false;
    uint64_t enabledStamp_ = 0;
};

}  // namespace platform

#pragma once
// RigShape and RigPose: what an animator's pose is made of, apart from the figure it
// moves.
//
// A pose depends only on the controller's state, the phase of its clip and the rig
// it lands on (each driven bone's rest pose and which bone each clip channel names).
// A crowd of the same figure running in step samples the same pose again and again,
// so the Animation system keeps one shape per distinct rig and, during its pass, one
// sampled pose per shape, state and phase: every animator asking for the same one gets
// the very numbers the first sampled (`Animation::SharedPose`).

#include <cstdint>
#include <vector>

#include "platform/animation/animator_controller.h"
#include "platform/scene/math.h"

namespace platform {

// Local transforms of a rig's driven bones, by bone index.
struct RigPose {
    std::vector<Vec3> position;
    std::vector<Quat> rotation;
    std::vector<Vec3> scale;
    // glm::normalize of each rotation, as a bone keeps it; filled for shared poses
    // only (NormalizeRotations), so that figures sharing one do not each normalise.
    std::vector<Quat> unitRotation;

    void NormalizeRotations();

    void Resize(size_t bones);
    void Reserve(size_t bones);  // room for this many bones in every list
};

struct RigShape {
    AnimatorControllerRef controller;
    std::vector<Vec3> restPosition;  // the bones' local transforms when the animator bound
    std::vector<Quat> restRotation;
    std::vector<Vec3> restScale;
    // Which parts of each bone some clip animates: ROTATES | MOVES | SCALES.
    std::vector<uint8_t> parts;
    std::vector<std::vector<int>> channelBones;  // per state, per clip channel: bone index or -1

    static constexpr uint8_t ROTATES = 1, MOVES = 2, SCALES = 4;

    size_t BoneCount() const { return restRotation.size(); }
    // The same controller and the same numbers, bit for bit: the two sample the same poses.
    bool SameAs(const RigShape& other) const;
};

// The pose of `state` at phase `u` (0..1 of one pass of its clip): the rest pose, with
// every channel of the clip on top of it.
void SampleRigPose(const RigShape& shape, int state, float u, RigPose& out);

}  // namespace platform

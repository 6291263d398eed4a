/*
 * Turns a rig's rest pose and one clip phase into bone-local transforms, and tells whether two
 * rigs would sample identical poses. SampleRigPose sizes the output itself, but NormalizeRotations
 * has to follow it whenever unitRotation is read, because sampling leaves that list as it was.
 */
#include "platform/animation/rig_pose.h"

#include <cstring>

namespace platform {

void RigPose::Resize(size_t bones) {
    position.resize(bones);
    rotation.resize(bones);
    scale.resize(bones);
}

void RigPose::Reserve(size_t bones) {
    position.reserve(bones);
    rotation.reserve(bones);
    scale.reserve(bones);
    unitRotation.reserve(bones);
}

void RigPose::NormalizeRotations() {
    unitRotation.resize(rotation.size());
    for (size_t i = 0; i < rotation.size(); ++i) unitRotation[i] = glm::normalize(rotation[i]);
}

namespace {
// Bit for bit, so that a -0 and a 0 (equal as numbers, not always as results) stay apart.
template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
    // The empty test keeps memcmp from getting the null pointer that data() may return for an
    // empty vector.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
}  // namespace

bool RigShape::SameAs(const RigShape& other) const {
    return controller == other.controller && SameBits(restPosition, other.restPosition) &&
           SameBits(restRotation, other.restRotation) && SameBits(restScale, other.restScale) &&
           parts == other.parts && channelBones == other.channelBones;
}

void SampleRigPose(const RigShape& shape, int state, float u, RigPose& out) {
    const size_t bones = shape.BoneCount();
    out.Resize(bones);
    // Every bone is reset first, since a reused pose still holds old values and the clip may not
    // drive each bone.
    for (size_t i = 0; i < bones; ++i) {
        out.position[i] = shape.restPosition[i];
        out.rotation[i] = shape.restRotation[i];
        out.scale[i] = shape.restScale[i];
    }
    const AnimationClip& clip = *shape.controller->states[static_cast<size_t>(state)].clip;
    const auto& map = shape.channelBones[static_cast<size_t>(state)];
    for (size_t c = 0; c < clip.channels.size(); ++c) {
        const int b = map[c];
        // Skipped before the cast, which would turn -1 into a huge index.
        if (b < 0) continue;
        const ClipChannel& ch = clip.channels[c];
        const auto bi = static_cast<size_t>(b);
        // Clip values sit on top of the rest pose, so one clip fits every rig's proportions.
        if (!ch.rotation.empty()) out.rotation[bi] = shape.restRotation[bi] * clip.SampleRotation(ch, u);
        // Built from the rest value, not from out, so a later channel on the same bone replaces an
        // earlier one: rest 1 with offsets 0.2 then 0.5 gives 1.5.
        if (!ch.position.empty()) out.position[bi] = shape.restPosition[bi] + clip.SamplePosition(ch, u);
        if (!ch.scale.empty()) out.scale[bi] = shape.restScale[bi] * clip.SampleScale(ch, u);
    }
}

}  // namespace platform

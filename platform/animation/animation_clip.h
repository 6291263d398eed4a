#pragma once
// AnimationClip: a keyframe clip, authored as JSON under assets/animation/clips/.
//
//   {
//     "length": 0.6,                    seconds of one pass at speed 1
//     "loop": true,                     wraps at the end (otherwise holds the last pose)
//     "interpolation": "smooth",        "smooth" (eased in and out between keys) or "linear"
//     "bones": {
//       "upperLeg.L": {"rotation": [[0, [40, 0, 0]], [0.5, [-40, 0, 0]], [1, [40, 0, 0]]]},
//       "pelvis":     {"position": [[0, [0, 0, 0]], [0.25, [0, 0.08, 0]]]},
//       ".":          {"scale":    [[0, [1, 1, 1]], [0.5, [1.2, 1.2, 1.2]]]}
//     },
//     "rootMotion": [[0, [0, 0, 0]], [1, [0, 0, 2.5]]],
//     "events": [{"time": 0.45, "method": "BossHitCannon", "int": 1}]
//   }
//
// Key times and event times are normalised: 0 is the start of a pass, 1 its end.
// Values are relative to the bone's rest pose, so one clip fits every rig: a rotation
// (Euler degrees, z then x then y, as everywhere) turns the bone from its rest rotation,
// a position is added to its rest position, a scale multiplies its rest scale. A bone is named by its object name (searched under the animator's
// object), by a path "a/b", or "." for the animator's object itself.
// `rootMotion` is the figure's displacement over one pass, in the model's own frame
// (+Z forward, metres); the animator applies it only while root motion is on.
// An event calls a method by name on the components of the animator's object once per
// pass; "int" is its argument (an enum by its value), passed to methods that take one.

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/assets.h"
#include "platform/scene/math.h"

namespace platform {

struct Vec3Key {
    float time;  // normalised
    Vec3 value;
};

struct QuatKey {
    float time;  // normalised
    Quat value;
};

// The curves of one bone. Empty curves leave that part of the bone's rest pose alone.
struct ClipChannel {
    std::string bone;
    std::vector<QuatKey> rotation;
    std::vector<Vec3Key> position;
    std::vector<Vec3Key> scale;
};

struct ClipEvent {
    float time = 0;  // normalised, 0..1
    std::string method;
    int argument = 0;
};

class AnimationClip {
public:
    std::string assetPath;
    float length = 1;   // seconds, > 0
    bool loop = false;
    bool smooth = true;  // eased segments; false: linear
    std::vector<ClipChannel> channels;
    std::vector<Vec3Key> rootMotion;
    std::vector<ClipEvent> events;  // sorted by time

    static std::shared_ptr<const AnimationClip> LoadAsset(const AssetSource& src);
    // Parses a clip from JSON; errors name `file` and the JSON pointer.
    static std::shared_ptr<AnimationClip> FromJson(const Json& j, const std::string& file);

    // Curve samples at normalised time t of one pass (clamped to 0..1).
    Quat SampleRotation(const ClipChannel& c, float t) const;
    Vec3 SamplePosition(const ClipChannel& c, float t) const;
    Vec3 SampleScale(const ClipChannel& c, float t) const;
    // Root displacement since the start of the pass, at normalised time t (0..1).
    Vec3 SampleRoot(float t) const;
    // Root displacement from normalised time `from` to `to` of an unwrapped timeline
    // (to >= from; whole passes in between count for looping clips).
    Vec3 RootDelta(double from, double to) const;
    bool HasRootMotion() const { return rootMotion.size() >= 2; }
};

using AnimationClipRef = std::shared_ptr<const AnimationClip>;

}  // namespace platform

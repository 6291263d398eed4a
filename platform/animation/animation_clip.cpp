/*
 * Turns clip JSON into a checked, ready-to-sample clip and evaluates its curves. Loading rejects
 * bad input by throwing, so the samplers can rely on what it establishes: curves present have
 * keys, key times ascend, and neighbouring rotations lie on one hemisphere. Sampling clamps the
 * time, finds the two surrounding keys and blends them, falling back to a neutral value for a
 * missing curve. Root motion goes through the same lookup but is measured from its first key, and
 * RootDelta joins such samples across loop passes.
 */
#include "platform/animation/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace platform {
namespace {

// Never returns, so the code after a failed check may assume the check held.
[[noreturn]] void Fail(const std::string& file, const std::string& pointer, const std::string& message) {
    throw SceneError(file, pointer, message);
}

// What a clip file may ask for: enough for any figure, small enough that a broken
// file cannot take the memory of the game.
constexpr size_t MAX_BONES = 256;
constexpr size_t MAX_KEYS = 1024;   // per curve
constexpr size_t MAX_EVENTS = 256;
constexpr double MAX_LENGTH = 600;  // seconds of one pass

// A curve's values: rotations in Euler degrees (ten turns either way), positions in
// metres, scales as factors. Only finite numbers: one infinity poisons the whole pose.
struct ValueRange {
    // The bound is symmetric, from -most to most, so a scale may also be zero or negative.
    double most;
    const char* what;
};
constexpr ValueRange ROTATION{3600, "a rotation in degrees"};
constexpr ValueRange POSITION{1000, "a position in metres"};
constexpr ValueRange SCALE{100, "a scale factor"};

Vec3 ReadVec3(const Json& j, const std::string& file, const std::string& pointer, const ValueRange& range) {
    if (!j.is_array() || j.size() != 3) Fail(file, pointer, "expected [x, y, z]");
    Vec3 v;
    for (int i = 0; i < 3; ++i) {
        v[i] = static_cast<float>(
            AssetNumber(j[i], file, pointer + "/" + std::to_string(i), -range.most, range.most, range.what));
    }
    return v;
}

// A key list: [[time, [x, y, z]], ...] with times in 0..1, ascending.
template <class Key, class Convert>
std::vector<Key> ReadKeys(const Json& j, const std::string& file, const std::string& pointer, const ValueRange& range,
                          Convert convert) {
    // An empty list is refused here because Locate reads the first and last key without checking.
    if (!j.is_array() || j.empty()) Fail(file, pointer, "expected a list of [time, [x, y, z]] keys");
    RequireAtMost(j.size(), MAX_KEYS, file, pointer, "keys per curve");
    std::vector<Key> keys;
    // Starts below the lowest legal time, so the first key passes the order test.
    float last = -1;
    for (size_t i = 0; i < j.size(); ++i) {
        const std::string p = pointer + "/" + std::to_string(i);
        const Json& k = j[i];
        if (!k.is_array() || k.size() != 2) Fail(file, p, "expected [time, [x, y, z]]");
        const float t = static_cast<float>(AssetNumber(k[0], file, p + "/0", 0, 1, "a normalised key time"));
        // Equal times are allowed: two keys at 0.5 make the curve jump there.
        if (t < last) Fail(file, p + "/0", "key times must not go backwards");
        last = t;
        keys.push_back(Key{t, convert(ReadVec3(k[1], file, p + "/1", range))});
    }
    return keys;
}

// Where t falls between keys: the two keys and the blend between them.
template <class Key>
void Locate(const std::vector<Key>& keys, float t, bool smooth, size_t& a, size_t& b, float& u) {
    // At or before the first key, and likewise at or after the last, both indices name the same
    // key, so the curve holds its end value instead of extrapolating. A single-key curve is
    // therefore constant.
    if (t <= keys.front().time) {
        a = b = 0;
        u = 0;
        return;
    }
    if (t >= keys.back().time) {
        a = b = keys.size() - 1;
        u = 0;
        return;
    }
    // Clips have a handful of keys per curve: a linear walk beats a binary search.
    b = 1;
    while (keys[b].time < t) ++b;
    // The walk needs no bounds check, since t is below the last key's time here. With keys at 0,
    // 0.5 and 1, t = 0.6 stops at b = 2, so a = 1 and u = 0.2.
    a = b - 1;
    const float span = keys[b].time - keys[a].time;
    u = span > 0 ? (t - keys[a].time) / span : 1;
    // The slope is zero at both keys, so movement eases out of one and into the next: u = 0.2
    // becomes 0.104, while 0.5 stays 0.5.
    if (smooth) u = u * u * (3 - 2 * u);
}

Vec3 SampleVec3(const std::vector<Vec3Key>& keys, float t, bool smooth, const Vec3& fallback) {
    if (keys.empty()) return fallback;
    size_t a, b;
    float u;
    Locate(keys, t, smooth, a, b, u);
    return keys[a].value + (keys[b].value - keys[a].value) * u;
}

}  // namespace

std::shared_ptr<const AnimationClip> AnimationClip::LoadAsset(const AssetSource& src) {
    // FromJson hands back a mutable clip, so the path can still be set before the clip is shared
    // as const.
    auto clip = FromJson(src.ReadJson(), src.path);
    clip->assetPath = src.path;
    return clip;
}

std::shared_ptr<AnimationClip> AnimationClip::FromJson(const Json& j, const std::string& file) {
    if (!j.is_object()) Fail(file, "", "expected a clip object {\"length\": ..., \"bones\": {...}}");
    RequireKnownKeys(j, {"length", "loop", "interpolation", "bones", "rootMotion", "events"}, file, "");
    auto clip = std::make_shared<AnimationClip>();
    if (!j.contains("length")) Fail(file, "/length", "expected a length in seconds above 0");
    clip->length = static_cast<float>(AssetNumber(j["length"], file, "/length", 0, MAX_LENGTH, "a length in seconds"));
    // Catches an exact 0, and also a positive number so tiny that it becomes 0 as a float.
    if (clip->length <= 0) Fail(file, "/length", "expected a length in seconds above 0");
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) Fail(file, "/loop", "expected true or false");
        clip->loop = j["loop"].get<bool>();
    }
    if (j.contains("interpolation")) {
        const Json& v = j["interpolation"];
        if (v == "smooth") {
            clip->smooth = true;
        } else if (v == "linear") {
            clip->smooth = false;
        } else {
            Fail(file, "/interpolation", "expected \"smooth\" or \"linear\"");
        }
    }
    const auto asIs = [](const Vec3& v) { return v; };
    if (j.contains("bones")) {
        const Json& bones = j["bones"];
        if (!bones.is_object()) Fail(file, "/bones", "expected an object of bone names");
        RequireAtMost(bones.size(), MAX_BONES, file, "/bones", "bones");
        for (auto it = bones.begin(); it != bones.end(); ++it) {
            const std::string p = "/bones/" + it.key();
            if (it.key().empty()) Fail(file, p, "empty bone name");
            if (!it.value().is_object()) Fail(file, p, "expected {\"rotation\": [...], \"position\": [...]}");
            RequireKnownKeys(it.value(), {"rotation", "position", "scale"}, file, p);
            ClipChannel c;
            c.bone = it.key();
            const Json& b = it.value();
            if (b.contains("rotation")) {
                c.rotation = ReadKeys<QuatKey>(b["rotation"], file, p + "/rotation", ROTATION,
                                               [](const Vec3& e) { return EulerToQuat(e); });
                // Neighbouring keys take the short way round: flip a key that lies on the far hemisphere.
                for (size_t i = 1; i < c.rotation.size(); ++i) {
                    // q and -q are the same rotation, but blending towards the far one takes the
                    // long way. Keys of 0 and 270 degrees about one axis have a negative dot
                    // product, so the second is negated and the bone turns 90 degrees backwards. A
                    // longer turn needs keys in between. Going upwards matters: each key is
                    // compared with a predecessor that is already settled.
                    if (glm::dot(c.rotation[i - 1].value, c.rotation[i].value) < 0) {
                        c.rotation[i].value = -c.rotation[i].value;
                    }
                }
            }
            if (b.contains("position")) c.position = ReadKeys<Vec3Key>(b["position"], file, p + "/position", POSITION, asIs);
            if (b.contains("scale")) c.scale = ReadKeys<Vec3Key>(b["scale"], file, p + "/scale", SCALE, asIs);
            if (c.rotation.empty() && c.position.empty() && c.scale.empty()) Fail(file, p, "a bone without curves");
            clip->channels.push_back(std::move(c));
        }
    }
    if (j.contains("rootMotion")) {
        clip->rootMotion = ReadKeys<Vec3Key>(j["rootMotion"], file, "/rootMotion", POSITION, asIs);
        // The same minimum as HasRootMotion, so a clip that gives root motion never has it
        // silently ignored.
        if (clip->rootMotion.size() < 2) Fail(file, "/rootMotion", "root motion needs at least two keys");
    }
    if (j.contains("events")) {
        const Json& events = j["events"];
        if (!events.is_array()) Fail(file, "/events", "expected a list of events");
        RequireAtMost(events.size(), MAX_EVENTS, file, "/events", "events");
        for (size_t i = 0; i < events.size(); ++i) {
            const std::string p = "/events/" + std::to_string(i);
            const Json& e = events[i];
            if (!e.is_object()) Fail(file, p, "expected {\"time\": t, \"method\": \"Name\"}");
            RequireKnownKeys(e, {"time", "method", "int"}, file, p);
            ClipEvent ev;
            if (!e.contains("time")) Fail(file, p + "/time", "expected a normalised time");
            ev.time = static_cast<float>(AssetNumber(e["time"], file, p + "/time", 0, 1, "a normalised event time"));
            // The presence test must come first: indexing a const JSON object with a missing key
            // is undefined.
            if (!e.contains("method") || !e["method"].is_string() || e["method"].get<std::string>().empty()) {
                Fail(file, p + "/method", "expected the name of a method");
            }
            ev.method = e["method"].get<std::string>();
            if (e.contains("int")) {
                if (!e["int"].is_number_integer()) Fail(file, p + "/int", "expected a whole number");
                // This range fits a 32-bit int, so the cast cannot overflow.
                ev.argument = static_cast<int>(AssetNumber(e["int"], file, p + "/int", -1e9, 1e9, "a whole number"));
            }
            clip->events.push_back(std::move(ev));
        }
        // Stable, so events sharing a time keep their order in the file.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }
    return clip;
}

Quat AnimationClip::SampleRotation(const ClipChannel& c, float t) const {
    if (c.rotation.empty()) return QuatIdentity();
    size_t a, b;
    float u;
    Locate(c.rotation, std::clamp(t, 0.0f, 1.0f), smooth, a, b, u);
    // Outside the keyed range there is nothing to blend, so the key is returned as it is.
    if (a == b) return c.rotation[a].value;
    // Keys were put on one hemisphere at load, so a normalised lerp is a fine slerp here.
    return glm::normalize(glm::mix(c.rotation[a].value, c.rotation[b].value, u));
}

Vec3 AnimationClip::SamplePosition(const ClipChannel& c, float t) const {
    return SampleVec3(c.position, std::clamp(t, 0.0f, 1.0f), smooth, Vec3(0));
}

// The neutral scale is 1, not 0, because the value multiplies the rest scale.
Vec3 AnimationClip::SampleScale(const ClipChannel& c, float t) const {
    return SampleVec3(c.scale, std::clamp(t, 0.0f, 1.0f), smooth, Vec3(1));
}

Vec3 AnimationClip::SampleRoot(float t) const {
    if (!HasRootMotion()) return Vec3(0);
    // Root motion is sampled linearly: an eased curve would stall the figure at every key.
    return SampleVec3(rootMotion, std::clamp(t, 0.0f, 1.0f), false, Vec3(0)) - rootMotion.front().value;
}

// Gives no motion when time stands still or runs backwards.
Vec3 AnimationClip::RootDelta(double from, double to) const {
    if (!HasRootMotion() || to <= from) return Vec3(0);
    if (!loop) {
        // Both ends are capped at 1, so a clip that holds its last pose stops moving the figure
        // once the pass is over.
        return SampleRoot(static_cast<float>(std::min(to, 1.0))) - SampleRoot(static_cast<float>(std::min(from, 1.0)));
    }
    const double passFrom = std::floor(from);
    const double passTo = std::floor(to);
    // The pass number is removed while still in double, so a long-running loop keeps its precision
    // within the pass.
    const float a = static_cast<float>(from - passFrom);
    const float b = static_cast<float>(to - passTo);
    if (passFrom == passTo) return SampleRoot(b) - SampleRoot(a);
    const Vec3 whole = SampleRoot(1);
    const double between = passTo - passFrom - 1;
    // The rest of the first pass, the whole passes between, then the start of the last one. With
    // 2.5 m per pass at even speed, 0.75 to 2.25 gives 0.625 + 2.5 + 0.625 = 3.75 m. Subtracting
    // the two wrapped samples alone would lose the passes crossed.
    return (whole - SampleRoot(a)) + whole * static_cast<float>(between) + SampleRoot(b);
}

}  // namespace platform

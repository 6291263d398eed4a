#pragma once
// The world's math types. Axes: +X right, +Y up, +Z forward; a rotation's forward
// is rotation * (0, 0, 1). Euler angles are degrees, applied Z first, then X, then Y.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// r, g, b, a in 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
};

inline Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

inline constexpr Vec3 VEC_FORWARD{0, 0, 1};
inline constexpr Vec3 VEC_UP{0, 1, 0};
inline constexpr Vec3 VEC_RIGHT{1, 0, 0};

// Euler degrees (x, y, z) to a rotation: z first, then x, then y.
Quat EulerToQuat(const Vec3& degrees);
// The inverse of EulerToQuat, each angle in [0, 360).
Vec3 QuatToEuler(const Quat& q);
// Identity rotation.
inline Quat QuatIdentity() { return Quat(1, 0, 0, 0); }

}  // namespace platform

#include "platform/scene/math.h"

#include <cmath>

namespace platform {

Quat EulerToQuat(const Vec3& d) {
    const Vec3 r = glm::radians(d);
    const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

namespace {
float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 359.9995f) a = 0;
    return a;
}
}  // namespace

Vec3 QuatToEuler(const Quat& qIn) {
    // Rotation matrix of q = qy * qx * qz; read the angles back from its entries.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // m[col][row]; for R = Ry Rx Rz: R[1][2] (row 2, col 1) = -sin(x)
    const float sx = -m[2][1];
    float x, y, z;
    if (std::fabs(sx) < 0.99999f) {
        x = std::asin(sx);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold z into y.
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

}  // namespace platform

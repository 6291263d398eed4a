/*
 * Turns the camera's position, rotation and lens fields into matrices, and converts between world
 * points and screen pixels. WorldToScreen goes through both matrices, while ScreenToWorldRay works
 * back directly from the field of view and aspect. Both depend on the stored pixel size and must
 * clamp the lens fields alike to agree.
 */
#include "platform/camera/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/scene_object.h"

namespace platform {

void Camera::Describe(FieldTable<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView, Between(1, 179))
        .Field("nearClipPlane", &Camera::nearClipPlane, Above(0))
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("clearColor", &Camera::clearColor);
}
BLASTLINE_COMPONENT(Camera);

void Camera::SetPixelSize(Vec2 pixels) {
    // Ignoring sizes below one pixel keeps Aspect() and the pixel divisions from dividing by zero.
    if (pixels.x >= 1 && pixels.y >= 1) pixelSize_ = pixels;
}

Mat4 Camera::ViewMatrix() const {
    const SceneObject& o = Object();
    // The conjugate of a unit quaternion is its inverse, hence the normalising first.
    const Mat4 rotation = glm::mat4_cast(glm::conjugate(glm::normalize(o.Rotation())));
    return rotation * glm::translate(Mat4(1), -o.Position());
}

Mat4 Camera::ProjectionMatrix() const {
    const float fov = glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f));
    const float nearPlane = std::max(nearClipPlane, 1e-4f);
    // Keeps the far plane beyond the near one, since equal planes would make the projection divide
    // by zero.
    const float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
    return glm::perspectiveLH_NO(fov, Aspect(), nearPlane, farPlane);
}

Vec3 Camera::WorldToScreen(const Vec3& world) const {
    const Vec4 view = ViewMatrix() * Vec4(world, 1);
    const Vec4 clip = ProjectionMatrix() * view;
    // On the eye plane there is no screen position; report the centre, behind.
    if (std::fabs(clip.w) < 1e-7f) return {pixelSize_.x * 0.5f, pixelSize_.y * 0.5f, view.z};
    const float nx = clip.x / clip.w;
    const float ny = clip.y / clip.w;
    // Screen y runs downwards, so ny = 1 maps to row 0 and ny = -1 to the full height.
    return {(nx * 0.5f + 0.5f) * pixelSize_.x, (0.5f - ny * 0.5f) * pixelSize_.y, view.z};
}

Ray Camera::ScreenToWorldRay(Vec2 pixels) const {
    const float nx = pixels.x / pixelSize_.x * 2 - 1;
    const float ny = 1 - pixels.y / pixelSize_.y * 2;
    const float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)) * 0.5f);
    const Vec3 viewDir{nx * tanHalf * Aspect(), ny * tanHalf, 1};
    const SceneObject& o = Object();
    const Quat rot = glm::normalize(o.Rotation());
    Ray ray;
    ray.direction = glm::normalize(rot * viewDir);
    // viewDir is left unnormalised with z = 1, so scaling it by the near distance lands on the
    // near plane even for pixels off centre.
    ray.origin = o.Position() + rot * (viewDir * std::max(nearClipPlane, 1e-4f));
    return ray;
}

}  // namespace platform

#pragma once
// Camera: the eye the renderer draws the world from, at its scene object's
// position and rotation (it looks along the object's forward, +Z, with +Y up: a
// left-handed view). The CameraRig places it each frame from the live
// VirtualCamera; the renderer draws from the one the rig drives (Main()).
//
// Units: fieldOfView is the vertical angle in degrees; clip planes are world
// units along the view direction; screen positions are pixels with the origin at
// the top-left corner, for a screen of PixelSize() (kept equal to the Input
// system's screen size by the rig).

#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/math.h"

namespace platform {

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};  // unit length
    Vec3 At(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Color clearColor{0.19f, 0.3f, 0.47f, 1};

    static void Describe(FieldTable<Camera>& t);

    // Screen size in pixels used for the aspect and the screen helpers.
    Vec2 PixelSize() const { return pixelSize_; }
    void SetPixelSize(Vec2 pixels);
    float Aspect() const { return pixelSize_.x / pixelSize_.y; }

    // World to view (left-handed: +Z into the screen).
    Mat4 ViewMatrix() const;
    // View to clip space for OpenGL (depth -1..1), at Aspect().
    Mat4 ProjectionMatrix() const;
    Mat4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }

    // A world point on the screen: x, y in pixels (origin top-left), z the
    // distance in front of the camera along its view direction (negative: behind).
    Vec3 WorldToScreen(const Vec3& world) const;
    // The ray from the eye through a pixel (origin on the near plane).
    Ray ScreenToWorldRay(Vec2 pixels) const;

private:
    Vec2 pixelSize_{540, 960};
};

}  // namespace platform

#pragma once
// Collision: what a solid contact tells each side when it begins. Valid only for
// the duration of the OnCollisionBegin call that receives it; keep Refs, not the
// pointers, past that call.

#include <array>

#include "platform/scene/math.h"

namespace platform {

class Body;
class ContactVolume;
class SceneObject;

struct ContactPoint {
    Vec3 point{0};       // world position on the other side's surface, metres
    Vec3 normal{0, 1, 0};  // unit, from the other side toward this side
    float separation = 0;  // metres; negative while the shapes overlap
};

struct Collision {
    ContactVolume* volume = nullptr;      // this side's volume
    ContactVolume* other = nullptr;       // the volume touched
    Body* otherBody = nullptr;            // the other volume's body; null for a static volume
    SceneObject* otherObject = nullptr;   // the other body's object, or the other volume's when static
    Vec3 normal{0, 1, 0};                 // mean contact normal, from the other side toward this side
    // This side's velocity minus the other side's, in metres per second, as they
    // were at the start of the step in which the contact began (the impact speed).
    Vec3 relativeVelocity{0};
    std::array<ContactPoint, 4> points{};
    int pointCount = 0;

    const ContactPoint& Point() const { return points[0]; }
};

}  // namespace platform

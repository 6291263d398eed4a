#pragma once
// Contact volumes: the collision shapes of a scene object. A solid volume collides
// and reports OnCollisionBegin; a trigger (`isTrigger`) lets everything through and
// reports OnTriggerBegin to both sides when another volume starts to overlap it.
//
// Ownership: the component is a thin front; the Physics system owns the shape and
// everything Bullet keeps for it. A volume belongs to the nearest enabled Body on its
// own object or an ancestor (several volumes make one compound body); a volume with
// no body above it is static and follows its object's transform when game code moves
// it. A volume carries its object's tag and layer (read live from the object); the
// object's scale applies to the shape. Disabling or destroying the component removes
// the shape at once and ends all of its contacts.
//
// Sizes are metres in the object's local frame, before the object's scale.

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/math.h"

namespace platform {

class Body;
class Physics;
namespace physics_detail {
class Impl;
struct VolumeState;
}

enum class VolumeShape { Box, Sphere, Capsule };

// Axis of a capsule, in the object's local frame.
enum class Axis { X, Y, Z };
template <>
struct EnumNames<Axis> {
    static constexpr std::array<const char*, 3> names{"X", "Y", "Z"};
};

class ContactVolume : public Component {
public:
    ~ContactVolume() override;

    bool isTrigger = false;
    Vec3 centre{0};  // local offset of the shape's centre from the object's origin

    virtual VolumeShape Shape() const = 0;
    const std::string& Tag() const;
    int Layer() const;
    // The body this volume belongs to (null: a static volume, or not in a physics world).
    Body* AttachedBody() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class physics_detail::Impl;
    friend class Puppet;
    Physics* physics_ = nullptr;
    physics_detail::VolumeState* state_ = nullptr;
};

class BoxVolume final : public ContactVolume {
public:
    Vec3 size{1};  // full edge lengths
    VolumeShape Shape() const override { return VolumeShape::Box; }
    static void Describe(FieldTable<BoxVolume>& t);
};

class SphereVolume final : public ContactVolume {
public:
    float radius = 0.5f;  // scaled by the largest axis of the object's scale
    VolumeShape Shape() const override { return VolumeShape::Sphere; }
    static void Describe(FieldTable<SphereVolume>& t);
};

// A capsule along `direction`: `height` is the full length, caps included (never
// less than twice the radius); the radius scales with the larger of the other two axes.
class CapsuleVolume final : public ContactVolume {
public:
    float radius = 0.5f;
    float height = 2.0f;
    Axis direction = Axis::Y;
    VolumeShape Shape() const override { return VolumeShape::Capsule; }
    static void Describe(FieldTable<CapsuleVolume>& t);
};

}  // namespace platform

#pragma once
// Puppet: a figure's active ragdoll. While the puppet is alive it leaves the bones to
// the animation. When its state becomes Dead (component enabled, mode not Disabled)
// every configured bone gets a Body and a CapsuleVolume on the "Ragdoll" layer, joined
// to its parent bone's body by a cone-twist or hinge joint; the bodies start from the
// bones' current pose and from the velocity of their last two frames, and from then on
// the bones follow the bodies (each part is an ordinary Body: explosions and queries
// reach it). The figure's own other volumes never touch its parts. Back to Alive (a
// pooled figure reused), or disabling the component, removes the ragdoll and gives
// the bones back to the animation.
//
// The parts' components are made once, when the puppet is first enabled, and kept by
// the puppet while it is alive (off the bones, out of the physics world): a death puts
// them on the bones and a revival takes them off again, so a running level builds no
// ragdoll from scratch.
//
// Mode: Active — the parts are dynamic; Kinematic — the parts are kinematic bodies that
// follow the bones; Disabled — no parts even when dead.

#include <memory>
#include <string>
#include <vector>

#include "platform/physics/body.h"
#include "platform/physics/contact_volume.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace platform {

class Body;
class Physics;

enum class PuppetMode { Active, Kinematic, Disabled };
enum class PuppetState { Alive, Dead };
enum class JointKind { ConeTwist, Hinge };
// Direction of a bone's capsule in the bone's local frame.
enum class BoneAxis { X, Y, Z, NegX, NegY, NegZ };

template <>
struct EnumNames<PuppetMode> {
    static constexpr std::array<const char*, 3> names{"Active", "Kinematic", "Disabled"};
};
template <>
struct EnumNames<PuppetState> {
    static constexpr std::array<const char*, 2> names{"Alive", "Dead"};
};
template <>
struct EnumNames<JointKind> {
    static constexpr std::array<const char*, 2> names{"ConeTwist", "Hinge"};
};
template <>
struct EnumNames<BoneAxis> {
    static constexpr std::array<const char*, 6> names{"X", "Y", "Z", "NegX", "NegY", "NegZ"};
};

struct PuppetBone {
    std::string path;                 // object path from the puppet's object ("Model/Pelvis/Spine")
    float radius = 0.08f;             // capsule radius, metres (the bone's scale applies)
    float length = 0.3f;              // capsule length from the bone's origin along `axis`, caps included
    BoneAxis axis = BoneAxis::Y;
    int parent = -1;                  // index of the parent bone in the list; −1 for the root (pelvis)
    JointKind joint = JointKind::ConeTwist;
    float swing = 30;                 // cone-twist: swing half angle, degrees
    float twist = 20;                 // cone-twist: twist half angle, degrees
    Vec3 hingeAxis{1, 0, 0};          // hinge: rotation axis in the bone's local frame
    float low = -90, high = 0;        // hinge: limits, degrees
    float mass = 3;                   // kilograms

    static void Describe(FieldTable<PuppetBone>& t);
};

class Puppet final : public Component {
public:
    // --- Scene fields
    PuppetMode mode = PuppetMode::Active;
    PuppetState state = PuppetState::Alive;
    std::vector<PuppetBone> bones;    // parents before children; bone 0 is the pelvis
    std::string layer = "Ragdoll";    // layer of the parts

    ~Puppet() override;
    static void Describe(FieldTable<Puppet>& t);

    void SetState(PuppetState s);
    void SetMode(PuppetMode m);
    // The pelvis body while the ragdoll exists, else null.
    Body* MainBody() const;
    // A part's body by bone index (null when there is no ragdoll or the bone is missing).
    Body* BoneBody(int index) const;
    // True while the ragdoll drives the bones (dead and active): animation keeps off them.
    bool OwnsBones() const { return built_ && mode == PuppetMode::Active; }
    bool HasRagdoll() const { return built_; }

    void OnEnable() override;
    void OnFrame() override;
    void OnDisable() override;

    // --- From the Physics system.
    void RecordPose();          // end of every frame: the bones' pose, for the starting velocity
    void DetachFromPhysics() { physics_ = nullptr; }

private:
    struct Part {
        Ref<SceneObject> bone;
        Ref<Body> body;
        Ref<CapsuleVolume> volume;
        // The part's components while they are off the bone (alive); null while on it.
        std::unique_ptr<Body> spareBody;
        std::unique_ptr<CapsuleVolume> spareVolume;
        bool onBone = false;  // the components are on the bone: part of the ragdoll
        int joint = 0;
        int savedLayer = 0;
    };
    struct Sample {
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
    };
    void Refresh();
    void PrepareParts();
    void Build();
    void Teardown();
    SceneObject* Bone(size_t i);

    Physics* physics_ = nullptr;
    std::vector<Ref<SceneObject>> boneObjects_;
    std::vector<Part> parts_;
    std::vector<Sample> last_, prev_;
    float lastDelta_ = 0;
    int samples_ = 0;
    uint32_t family_ = 0;
    bool built_ = false;
    bool warned_ = false;
};

}  // namespace platform

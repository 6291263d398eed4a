/*
 * Turns the bones of a figure into a ragdoll while its state is Dead, and takes the ragdoll off
 * again when that ends. A body and a capsule per bone are made ahead of time and kept as spares,
 * and the bone poses of the last two frames are recorded while the figure lives. Build moves the
 * spares onto the bones, lets Prepare create their Bullet bodies, then sets velocities and adds
 * joints. Teardown reverses this and takes the components back for reuse. The Impl methods at the
 * end keep the puppet list, the joints and the family numbers that this relies on.
 */
#include "platform/physics/puppet.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_bullet.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/services/log.h"

namespace platform {

using namespace physics_detail;

namespace {
constexpr float DEG = 3.14159265f / 180.0f;

Vec3 AxisVector(BoneAxis a) {
    switch (a) {
        case BoneAxis::X: return {1, 0, 0};
        case BoneAxis::Y: return {0, 1, 0};
        case BoneAxis::Z: return {0, 0, 1};
        case BoneAxis::NegX: return {-1, 0, 0};
        case BoneAxis::NegY: return {0, -1, 0};
        case BoneAxis::NegZ: return {0, 0, -1};
    }
    // Reached when the value is none of the named axes; Y then stands in, so callers still get a
    // unit vector.
    return {0, 1, 0};
}
}  // namespace

// A length of 0 is allowed because Build raises the capsule's height to two radii. Radius and mass
// must be above 0.
void PuppetBone::Describe(FieldTable<PuppetBone>& t) {
    t.Field("path", &PuppetBone::path)
        .Field("radius", &PuppetBone::radius, Above(0))
        .Field("length", &PuppetBone::length, AtLeast(0))
        .Field("axis", &PuppetBone::axis)
        .Field("parent", &PuppetBone::parent)
        .Field("joint", &PuppetBone::joint)
        .Field("swing", &PuppetBone::swing)
        .Field("twist", &PuppetBone::twist)
        .Field("hingeAxis", &PuppetBone::hingeAxis)
        .Field("low", &PuppetBone::low)
        .Field("high", &PuppetBone::high)
        .Field("mass", &PuppetBone::mass, Above(0));
}

void Puppet::Describe(FieldTable<Puppet>& t) {
    t.Field("mode", &Puppet::mode).Field("state", &Puppet::state).Field("bones", &Puppet::bones).Field("layer", &Puppet::layer);
}
BLASTLINE_COMPONENT(Puppet);

// ------------------------------------------------------------------ lifecycle

Puppet::~Puppet() {
    // The physics side holds a bare pointer to the puppet, which must go before the puppet does.
    // After OnDisable physics_ is null and there is nothing left to do.
    if (physics_) physics_->Internal().RemovePuppet(*this);
}

void Puppet::OnEnable() {
    physics_ = GetWorld().Service<Physics>();
    if (physics_) physics_->Internal().AddPuppet(*this);
    // Poses recorded before the puppet was switched off say nothing about its motion now, so
    // sampling starts over before Refresh can build.
    samples_ = 0;
    if (physics_) PrepareParts();
    Refresh();
}

void Puppet::OnFrame() { Refresh(); }

void Puppet::OnDisable() {
    // Teardown needs physics_ to remove the joints, so it runs before the pointer is cleared.
    Teardown();
    if (physics_) physics_->Internal().RemovePuppet(*this);
    physics_ = nullptr;
}

// Applies the change at once. Code that writes the state field directly sees the effect at the
// next OnFrame.
void Puppet::SetState(PuppetState s) {
    state = s;
    Refresh();
}

void Puppet::SetMode(PuppetMode m) {
    mode = m;
    Refresh();
}

Body* Puppet::MainBody() const { return BoneBody(0); }

// The index is that of the entry in bones. The result is null before Build has marked the ragdoll
// built, outside the range, and for a bone that was not found.
Body* Puppet::BoneBody(int index) const {
    if (!built_ || index < 0 || static_cast<size_t>(index) >= parts_.size()) return nullptr;
    const Part& part = parts_[static_cast<size_t>(index)];
    return part.onBone ? part.body.Get() : nullptr;
}

void Puppet::Refresh() {
    // The one place that decides between building and tearing down, from the current fields, so it
    // can be called at any time and repeated without harm.
    const bool wanted = physics_ && IsActiveAndEnabled() && state == PuppetState::Dead && mode != PuppetMode::Disabled;
    if (wanted && !built_) Build();
    if (!wanted && built_) Teardown();
    if (!built_) return;
    const bool kinematic = mode == PuppetMode::Kinematic;
    for (Part& p : parts_) {
        if (Body* b = p.body.Get(); b && p.onBone) b->isKinematic = kinematic;
    }
}

SceneObject* Puppet::Bone(size_t i) {
    // The cache matches bones by index, so a change in their number discards it. A lookup that
    // failed is tried again on the next call, but the warning is given once per puppet.
    if (boneObjects_.size() != bones.size()) boneObjects_.assign(bones.size(), Ref<SceneObject>());
    SceneObject* o = boneObjects_[i].Get();
    if (!o && !bones[i].path.empty()) {
        o = Object().Find(bones[i].path);
        boneObjects_[i] = o;
        if (!o && !warned_) {
            warned_ = true;
            Log::Warn("Puppet on " + Object().Path() + ": no bone at \"" + bones[i].path + "\"");
        }
    }
    return o;
}

// Build divides the difference of the two poses by lastDelta_, so this must run once per frame. It
// stops while the ragdoll is built, because the bones then no longer follow the figure's own
// motion.
void Puppet::RecordPose() {
    if (built_ || !IsActiveAndEnabled()) return;
    // The older buffer is swapped in and overwritten, which keeps two frames without allocating
    // anew. samples_ goes 0, 1, 2 and stays there.
    std::swap(last_, prev_);
    last_.resize(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        if (SceneObject* b = Bone(i)) last_[i] = Sample{b->Position(), b->Rotation()};
    }
    lastDelta_ = GetWorld().Time().DeltaTime();
    samples_ = std::min(samples_ + 1, 2);
}

// ------------------------------------------------------------------ the ragdoll

// The parts' components, made while the puppet is alive, kept off the bones.
void Puppet::PrepareParts() {
    if (built_) return;
    // Parts match bones by index, so a changed count drops them and starts again.
    if (parts_.size() != bones.size()) {
        parts_.clear();
        parts_.resize(bones.size());
    }
    long made = 0;
    for (size_t i = 0; i < bones.size(); ++i) {
        SceneObject* bone = Bone(i);
        if (!bone) continue;
        Part& part = parts_[i];
        if (part.bone.Get() != bone) {
            part = Part{};
            part.bone = bone;
        }
        if (!part.spareBody) {
            part.spareBody = std::make_unique<Body>();
            part.spareBody->SetHooks(Component::OverriddenHooks<Body>());
            // A second reference beside the owner: it still finds the body once Build has given
            // spareBody away to the bone.
            part.body = part.spareBody.get();
            ++made;
        }
        if (!part.spareVolume) {
            part.spareVolume = std::make_unique<CapsuleVolume>();
            part.spareVolume->SetHooks(Component::OverriddenHooks<CapsuleVolume>());
            part.volume = part.spareVolume.get();
        }
        // Room for the body and the capsule, so that adding them at death need not grow the bone's
        // list.
        bone->ReserveComponents(2);
    }
    // Their physics states come from the pools too.
    if (made > 0 && physics_) physics_->Internal().WantSpares(made);
}

void Puppet::Build() {
    Impl& im = physics_->Internal();
    const int ragdollLayer = im.project->LayerIndex(layer);
    PrepareParts();  // made at enable already, unless a bone came or went since
    for (size_t i = 0; i < parts_.size(); ++i) {
        Part& part = parts_[i];
        SceneObject* bone = part.bone.Get();
        if (!bone || !part.spareBody || !part.spareVolume) continue;
        const PuppetBone& cfg = bones[i];
        part.savedLayer = bone->layer;
        // A layer name that gives a negative index leaves the bone on its own layer. The old layer
        // is saved either way and Teardown restores it.
        if (ragdollLayer >= 0) bone->layer = ragdollLayer;
        // Every field set afresh: an earlier death (or game code) may have changed them.
        Body* body = part.spareBody.get();
        body->mass = cfg.mass;
        body->isKinematic = mode == PuppetMode::Kinematic;
        body->useGravity = true;
        body->interpolate = true;
        body->drag = 0;
        body->angularDrag = 0.5f;
        body->freezeRotation = false;
        CapsuleVolume* capsule = part.spareVolume.get();
        const Vec3 axis = AxisVector(cfg.axis);
        capsule->isTrigger = false;
        capsule->radius = cfg.radius;
        // The height counts both caps, so it is at least two radii: length 0.1 with radius 0.1
        // gives 0.2.
        capsule->height = std::max(cfg.length, 2 * cfg.radius);
        capsule->direction = static_cast<Axis>(std::abs(axis.x) > 0 ? 0 : std::abs(axis.y) > 0 ? 1 : 2);
        // The capsule starts at the bone's origin and runs along the axis, sign included. NegY
        // with length 0.4 and radius 0.1 is centred at -0.2 and reaches from 0 to -0.4.
        capsule->centre = axis * (capsule->height * 0.5f);
        // Ownership passes to the bone and the spare pointers become null, which is how Teardown
        // knows there is something to take back.
        bone->AddComponent(std::move(part.spareBody));
        bone->AddComponent(std::move(part.spareVolume));
        part.onBone = true;
    }
    // The figure's own volumes and bodies keep off its parts.
    family_ = im.NewFamily();
    // Comes after the parts are on the bones, so that they get the family too, and before Prepare,
    // which carries the change into Bullet.
    im.SetFamily(Object(), family_);
    // Creates the Bullet bodies that the velocities and joints below need. built_ follows at once
    // because BoneBody returns null without it.
    im.Prepare(true);
    built_ = true;

    // Start with the motion of the last two frames.
    const bool moving = samples_ >= 2 && lastDelta_ > 0 && last_.size() == bones.size() && prev_.size() == bones.size();
    for (size_t i = 0; i < parts_.size(); ++i) {
        Body* body = BoneBody(static_cast<int>(i));
        if (!body || !moving) continue;
        // A bone that moved 0.1 in a frame of 0.02 seconds starts at speed 5.
        body->SetVelocity((last_[i].position - prev_[i].position) / lastDelta_);
        Quat dq = last_[i].rotation * glm::inverse(prev_[i].rotation);
        // q and -q are the same rotation, and a positive w picks the shorter way round: w of -0.9
        // would read as about 308 degrees, 0.9 as about 52.
        if (dq.w < 0) dq = -dq;
        // Rounding can push w just past 1, where acos gives NaN.
        const float angle = 2 * std::acos(std::clamp(dq.w, -1.0f, 1.0f));
        const Vec3 v(dq.x, dq.y, dq.z);
        if (glm::length(v) > 1e-6f) body->SetAngularVelocity(glm::normalize(v) * (angle / lastDelta_));
    }
    // Joints, from where the bones stand now.
    for (size_t i = 0; i < parts_.size(); ++i) {
        const PuppetBone& cfg = bones[i];
        // Such a bone gets no joint to a parent; a negative index marks a root. A parent may come
        // later in the list, which is why joints wait until the bodies exist.
        if (cfg.parent < 0 || static_cast<size_t>(cfg.parent) >= parts_.size() || static_cast<size_t>(cfg.parent) == i) {
            continue;
        }
        Body* child = BoneBody(static_cast<int>(i));
        Body* parent = BoneBody(cfg.parent);
        if (!child || !parent || !child->state_ || !parent->state_) continue;
        const SceneObject& bone = *parts_[i].bone.Get();
        JointSetup setup;
        setup.hinge = cfg.joint == JointKind::Hinge;
        setup.pivot = bone.Position();
        setup.twistAxis = bone.Rotation() * AxisVector(cfg.axis);
        setup.hingeAxis = bone.Rotation() * cfg.hingeAxis;
        setup.swing = cfg.swing * DEG;
        setup.twist = cfg.twist * DEG;
        setup.low = cfg.low * DEG;
        setup.high = cfg.high * DEG;
        parts_[i].joint = im.AddJoint(*parent->state_, *child->state_, setup);
    }
}

namespace {
// Takes a part's component off its bone; on a bone being destroyed it is switched off
// and destroyed with it instead (null then).
std::unique_ptr<Component> TakeOff(Component& c) {
    SceneObject& bone = c.Object();
    if (!bone.IsDestroyed()) {
        // If the bone does not hand the component over, control falls through to the destroying
        // path below.
        if (std::unique_ptr<Component> taken = bone.TakeComponent(c)) return taken;
    }
    c.SetEnabled(false);
    c.GetWorld().Destroy(&c);
    return nullptr;
}
}  // namespace

void Puppet::Teardown() {
    if (!built_) return;
    built_ = false;
    if (physics_) {
        Impl& im = physics_->Internal();
        // Joints refer to the Bullet bodies on both sides, so they go before the components are
        // taken off.
        for (Part& p : parts_) {
            if (p.joint) im.RemoveJoint(p.joint);
        }
        // Done while the parts are still on the bones, so they return to family 0 together with
        // the figure's own volumes.
        im.SetFamily(Object(), 0);
    }
    for (Part& p : parts_) {
        if (!p.onBone) continue;
        p.onBone = false;
        // Off the bone and out of the world at once, kept for the next death. A bone on
        // its way out takes its parts with it.
        if (CapsuleVolume* v = p.volume.Get(); v && !p.spareVolume) {
            if (std::unique_ptr<Component> taken = TakeOff(*v)) {
                // The cast is sound because the component taken is the capsule passed in. With the
                // spare filled again, PrepareParts makes no new one for the next death.
                p.spareVolume.reset(static_cast<CapsuleVolume*>(taken.release()));
            } else {
                p.volume = nullptr;
            }
        }
        if (Body* b = p.body.Get(); b && !p.spareBody) {
            if (std::unique_ptr<Component> taken = TakeOff(*b)) {
                p.spareBody.reset(static_cast<Body*>(taken.release()));
            } else {
                p.body = nullptr;
            }
        }
        if (SceneObject* bone = p.bone.Get()) bone->layer = p.savedLayer;
        p.joint = 0;
    }
    // The next Build must not take its speed from poses recorded before this ragdoll, so two fresh
    // samples are needed.
    samples_ = 0;
}

// ------------------------------------------------------------------ Physics side

namespace physics_detail {

void Impl::AddPuppet(Puppet& p) {
    if (std::find(puppets.begin(), puppets.end(), &p) == puppets.end()) puppets.push_back(&p);
}

void Impl::RemovePuppet(Puppet& p) { puppets.erase(std::remove(puppets.begin(), puppets.end(), &p), puppets.end()); }

int Impl::AddJoint(BodyState& a, BodyState& b, const JointSetup& j) {
    // The joint frame: cone-twist twists about its X axis, a hinge turns about its Z axis.
    btVector3 main = ToBt(j.hinge ? j.hingeAxis : j.twistAxis);
    // An axis of zero length cannot be normalised, so Y is used instead.
    if (main.length2() < 1e-8f) main = btVector3(0, 1, 0);
    main.normalize();
    btVector3 p, q;
    btPlaneSpace1(main, p, q);
    btMatrix3x3 basis;
    if (j.hinge) {
        // setValue takes rows, so the axes stand in the columns. Here main is the third column, Z,
        // and for the cone-twist it is the first, X; both orders keep the basis right-handed.
        basis.setValue(p.x(), q.x(), main.x(), p.y(), q.y(), main.y(), p.z(), q.z(), main.z());
    } else {
        basis.setValue(main.x(), p.x(), q.x(), main.y(), p.y(), q.y(), main.z(), p.z(), q.z());
    }
    const btTransform frame(basis, ToBt(j.pivot));
    // The same world frame is expressed in both bodies, so the joint starts without error and its
    // limits count from the pose at this moment.
    const btTransform inA = a.rb->getCenterOfMassTransform().inverse() * frame;
    const btTransform inB = b.rb->getCenterOfMassTransform().inverse() * frame;
    std::unique_ptr<btTypedConstraint> c;
    if (j.hinge) {
        auto h = std::make_unique<btHingeConstraint>(*a.rb, *b.rb, inA, inB);
        h->setLimit(j.low, j.high);
        c = std::move(h);
    } else {
        auto ct = std::make_unique<btConeTwistConstraint>(*a.rb, *b.rb, inA, inB);
        ct->setLimit(j.swing, j.swing, j.twist);
        c = std::move(ct);
    }
    // The true stops the two linked bodies from colliding with each other, as neighbouring
    // capsules overlap at the joint.
    world.addConstraint(c.get(), true);
    // Teardown reads 0 as no joint, so an id of 0 must not be handed out.
    const int id = nextJoint++;
    joints.push_back(Joint{id, &a, &b, std::move(c)});
    return id;
}

void Impl::RemoveJoint(int id) {
    for (size_t i = 0; i < joints.size(); ++i) {
        if (joints[i].id != id) continue;
        // The world holds a bare pointer to the constraint, so it is removed there before erase
        // frees it. An unknown id does nothing.
        world.removeConstraint(joints[i].constraint.get());
        joints.erase(joints.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void Impl::SetFamily(SceneObject& root, uint32_t family) {
    std::vector<ContactVolume*>& vols = scratchVolumes;
    vols.clear();
    root.GetComponentsInChildren<ContactVolume>(vols);
    for (ContactVolume* v : vols) {
        VolumeState* s = v->state_;
        if (!s || s->family == family) continue;
        s->family = family;
        // Attach copies the family into the proxy, so an attached volume must be attached again.
        // The flag keeps a volume from being listed twice.
        if (!s->unresolved) {
            s->unresolved = true;
            unresolved.push_back(s);
        }
    }
    std::vector<Body*>& bs = scratchBodies;
    bs.clear();
    root.GetComponentsInChildren<Body>(bs);
    for (Body* b : bs) {
        if (!b->state_) continue;
        b->state_->family = family;
        // The bodies' solids have no proxy of their own, so the new family reaches Bullet with the
        // body's rebuild at the next Prepare.
        MarkRebuild(*b->state_);
    }
    structureDirty = true;
}

}  // namespace physics_detail
}  // namespace platform

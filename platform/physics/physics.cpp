#include "platform/physics/physics.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/app/engine.h"
#include "platform/physics/physics_bullet.h"
#include "platform/physics/puppet.h"
#include "platform/services/log.h"

namespace platform {

using namespace physics_detail;

Physics::Physics(Engine& engine) : impl_(std::make_unique<Impl>(*this, engine)) {
    engine.GetWorld().SetService<Physics>(this);
}

// The engine destroys the world (and so every component) before its systems.
Physics::~Physics() = default;

Vec3 Physics::Gravity() const { return impl_->gravity; }

void Physics::SetGravity(const Vec3& g) {
    impl_->gravity = g;
    impl_->world.setGravity(ToBt(g));
    // Bodies with gravity off keep their zero.
    for (auto& b : impl_->bodies) {
        if (b->rb && !b->gravity) b->rb->setGravity(btVector3(0, 0, 0));
        if (b->rb) b->rb->activate(true);
    }
}

void Physics::OverlapSphere(const Vec3& c, float r, std::vector<ContactVolume*>& out, uint32_t mask,
                            bool triggers) {
    impl_->OverlapSphere(c, r, out, mask, triggers);
}

bool Physics::Raycast(const Vec3& o, const Vec3& d, float maxDistance, RaycastHit& hit, uint32_t mask,
                      bool triggers) {
    return impl_->Raycast(o, d, maxDistance, hit, mask, triggers);
}

void Physics::CollectDebugLines(std::vector<DebugLine>& out) const { impl_->CollectDebugLines(out); }
void Physics::SyncTransforms() { impl_->Prepare(false); }
int64_t Physics::StepCount() const { return impl_->steps; }
size_t Physics::BodyCount() const { return impl_->bodies.size(); }
size_t Physics::VolumeCount() const { return impl_->volumes.size(); }

void Physics::PhysicsStep(float dt) {
    impl_->FlushGraveyard();
    impl_->Prepare(true);
    impl_->Step(dt);
    impl_->WriteBack();
    impl_->ScanContacts();
    impl_->DispatchEvents();
}

void Physics::Present() {
    if (impl_->blend) impl_->BlendPoses();
}

void Physics::EndFrame() {
    impl_->RestorePoses();
    for (Puppet* p : impl_->puppets) p->RecordPose();
    impl_->FlushGraveyard();
}

// The next scene's puppets ask for their spare states afresh.
void Physics::BeforeSceneUnload() { impl_->sparesWanted = 0; }

void Physics::AfterSceneLoad() { impl_->project = ProjectSettings::Current(); }

void Physics::AddToReport(nlohmann::json& report) {
    report["physicsSteps"] = impl_->steps;
    report["bodies"] = impl_->bodies.size();
    // Figures killed in the running scene (their puppets are dead: ragdolls or gone limp).
    report["deadPuppets"] = std::count_if(impl_->puppets.begin(), impl_->puppets.end(),
                                          [](const Puppet* p) { return p->state == PuppetState::Dead; });
}

namespace physics_detail {

// ------------------------------------------------------------------ world

Impl::Impl(Physics& f, Engine& e) : front(f), engine(e), scene(e.GetWorld()) {
    project = ProjectSettings::Current();
    world.setGravity(ToBt(gravity));
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // We refresh the boxes of what we move ourselves; Bullet refreshes active bodies.
    world.setForceUpdateAllAabbs(false);
    blend = !e.Config().headless || e.Config().offscreen;
    // Room for a busy level up front, so that the first crowded steps do not grow them.
    touching.reserve(1024);
    current.reserve(1024);
    events.reserve(256);
    unresolved.reserve(256);
    rescale.reserve(64);
    deadBodies.reserve(64);
    deadVolumes.reserve(128);
    joints.reserve(64);
    queryHits.reserve(256);
    queryStack.reserve(128);
    queryLeaves.reserve(256);
    scratchVolumes.reserve(64);
    scratchBodies.reserve(32);
}

Impl::~Impl() {
    // The components may be gone already (the world goes first); only clear the
    // ones that are still there.
    for (auto& j : joints) world.removeConstraint(j.constraint.get());
    joints.clear();
    for (auto& v : volumes) {
        if (v->object) world.removeCollisionObject(v->object.get());
        if (ContactVolume* c = v->ref.Get()) {
            c->state_ = nullptr;
            c->physics_ = nullptr;
        }
    }
    for (auto& b : bodies) {
        if (b->rb) world.removeRigidBody(b->rb.get());
        if (Body* c = b->ref.Get()) {
            c->state_ = nullptr;
            c->physics_ = nullptr;
        }
    }
    for (Puppet* p : puppets) p->DetachFromPhysics();
}

btTransform Impl::ObjectPose(const SceneObject& o) const { return MakeTransform(o.Position(), o.Rotation()); }

btTransform Impl::VolumePose(const VolumeState& v) const {
    const SceneObject& o = v.volume->Object();
    return MakeTransform(o.TransformPoint(v.volume->centre), o.Rotation());
}

void Impl::FlushGraveyard() {
    if (dispatching) return;
    for (auto& b : deadBodies) spareBodies.push_back(std::move(b));
    for (auto& v : deadVolumes) spareVolumes.push_back(std::move(v));
    deadBodies.clear();
    deadVolumes.clear();
}

namespace {
// Empties a body's compound in place (a fresh compound has the same empty box).
void ClearCompound(btCompoundShape& c) {
    for (int i = c.getNumChildShapes(); i-- > 0;) c.removeChildShapeByIndex(i);
    c.recalculateLocalAabb();
}
}  // namespace

namespace {
// Pools hand out a little more than the puppets ask for: bombs and helmets switch on too.
constexpr long SPARE_SLACK = 32;

// Capacity for n, growing geometrically (reserve alone would grow one at a time).
template <class V>
void Ensure(V& v, size_t n) {
    if (v.capacity() < n) v.reserve(std::max(n, v.capacity() * 2));
}
}  // namespace

void Impl::WantSpares(long parts) {
    sparesWanted = std::max(0L, sparesWanted + parts);
    const size_t target = static_cast<size_t>(sparesWanted + SPARE_SLACK);
    if (parts <= 0) return;
    while (spareBodies.size() < target) {
        auto s = std::make_unique<BodyState>();
        s->compound = std::make_unique<btCompoundShape>(false, 0);
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, s->compound.get(), btVector3(1, 1, 1));
        s->rb = std::make_unique<btRigidBody>(info);
        s->solids.reserve(4);
        s->triggers.reserve(2);
        ++madeBodies;
        Ensure(spareBodies, madeBodies);
        spareBodies.push_back(std::move(s));
    }
    while (spareVolumes.size() < target) {
        ++madeVolumes;
        Ensure(spareVolumes, madeVolumes);
        spareVolumes.push_back(std::make_unique<VolumeState>());
    }
    Ensure(deadBodies, madeBodies);
    Ensure(deadVolumes, madeVolumes);
    Ensure(bodies, madeBodies);
    Ensure(writeOrder, madeBodies);
    Ensure(volumes, madeVolumes);
    Ensure(unresolved, madeVolumes);
    Ensure(joints, static_cast<size_t>(sparesWanted));  // a joint a part at most
}

std::unique_ptr<BodyState> Impl::NewBodyState() {
    if (spareBodies.empty()) {
        // Room in the lists it passes through on its way back to the pool.
        ++madeBodies;
        Ensure(spareBodies, madeBodies);
        Ensure(deadBodies, madeBodies);
        Ensure(writeOrder, madeBodies);
        Ensure(bodies, madeBodies);
        auto s = std::make_unique<BodyState>();
        s->solids.reserve(4);
        s->triggers.reserve(2);
        return s;
    }
    std::unique_ptr<BodyState> s = std::move(spareBodies.back());
    spareBodies.pop_back();
    // Everything back to its default; the Bullet objects and the lists' storage stay.
    std::unique_ptr<btRigidBody> rb = std::move(s->rb);
    std::unique_ptr<btCompoundShape> compound = std::move(s->compound);
    std::vector<VolumeState*> solids = std::move(s->solids);
    std::vector<VolumeState*> triggers = std::move(s->triggers);
    *s = BodyState{};
    solids.clear();
    triggers.clear();
    s->rb = std::move(rb);
    s->compound = std::move(compound);
    s->solids = std::move(solids);
    s->triggers = std::move(triggers);
    return s;
}

std::unique_ptr<VolumeState> Impl::NewVolumeState() {
    if (spareVolumes.empty()) {
        ++madeVolumes;
        Ensure(spareVolumes, madeVolumes);
        Ensure(deadVolumes, madeVolumes);
        Ensure(volumes, madeVolumes);
        Ensure(unresolved, madeVolumes);
        return std::make_unique<VolumeState>();
    }
    std::unique_ptr<VolumeState> s = std::move(spareVolumes.back());
    spareVolumes.pop_back();
    *s = VolumeState{};
    return s;
}

// ------------------------------------------------------------------ bodies

namespace {
int DepthOf(const SceneObject& o) {
    int d = 0;
    for (const SceneObject* p = o.Parent(); p; p = p->Parent()) ++d;
    return d;
}
}  // namespace

void Impl::AddBody(Body& c) {
    std::unique_ptr<BodyState> s = NewBodyState();
    s->body = &c;
    s->ref = &c;
    s->object = &c.Object();
    s->id = nextId++;
    s->depth = DepthOf(c.Object());
    if (s->compound) {
        ClearCompound(*s->compound);
    } else {
        s->compound = std::make_unique<btCompoundShape>(false, 0);
    }
    s->proxy.body = s.get();
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, s->compound.get(), btVector3(1, 1, 1));
    if (s->rb) {
        // A pooled Bullet body starts over as a new one, in the same storage.
        s->rb->~btRigidBody();
        new (s->rb.get()) btRigidBody(info);
    } else {
        s->rb = std::make_unique<btRigidBody>(info);
    }
    s->rb->setUserPointer(&s->proxy);
    s->rb->setCenterOfMassTransform(ObjectPose(c.Object()));
    s->prevPose = s->currPose = s->rb->getWorldTransform();
    s->slot = bodies.size();
    c.state_ = s.get();
    c.physics_ = &front;
    // In the world at once, touching nothing until its shape is built, so that forces
    // and velocities set right after adding the body count.
    world.addRigidBody(s->rb.get(), 0, 0);
    MarkRebuild(*s);
    ReconcileBody(*s);
    bodies.push_back(std::move(s));
    writeOrderDirty = true;
    structureDirty = true;
    // Volumes below may belong to it now.
    std::vector<ContactVolume*>& below = scratchVolumes;
    below.clear();
    c.Object().GetComponentsInChildren<ContactVolume>(below);
    for (ContactVolume* v : below) {
        if (v->state_ && !v->state_->unresolved) {
            v->state_->unresolved = true;
            unresolved.push_back(v->state_);
        }
    }
}

void Impl::RemoveBody(Body& c) {
    BodyState* s = c.state_;
    if (!s) return;
    if (s->showingBlend) {
        s->object->SetLocalPosition(s->savedLocalPosition);
        s->object->SetLocalRotation(s->savedLocalRotation);
        s->showingBlend = false;
    }
    for (size_t i = joints.size(); i-- > 0;) {
        if (joints[i].a == s || joints[i].b == s) RemoveJoint(joints[i].id);
    }
    world.removeRigidBody(s->rb.get());
    // Its volumes fall to a body further up, or become static.
    auto release = [&](VolumeState* v) {
        if (v->object) world.removeCollisionObject(v->object.get());
        v->object.reset();
        v->attached = false;
        v->body = nullptr;
        if (!v->unresolved) {
            v->unresolved = true;
            unresolved.push_back(v);
        }
    };
    for (VolumeState* v : s->solids) release(v);
    for (VolumeState* v : s->triggers) release(v);
    s->alive = false;
    c.state_ = nullptr;
    c.physics_ = nullptr;
    const size_t slot = s->slot;
    std::unique_ptr<BodyState> owned = std::move(bodies[slot]);
    if (slot + 1 != bodies.size()) {
        bodies[slot] = std::move(bodies.back());
        bodies[slot]->slot = slot;
    }
    bodies.pop_back();
    deadBodies.push_back(std::move(owned));
    writeOrderDirty = true;
    structureDirty = true;
}

// Rebuilds the Bullet body from the component's fields and its solid volumes.
static void RebuildBody(Impl& im, BodyState& s) {
    Body& c = *s.body;
    btRigidBody& rb = *s.rb;
    im.world.removeRigidBody(&rb);
    s.mass = c.mass;
    s.kinematic = c.isKinematic;
    s.gravity = c.useGravity;
    s.freeze = c.freezeRotation;
    s.drag = c.drag;
    s.angularDrag = c.angularDrag;

    // Centre of mass: the volume-weighted mean of the solid shapes' centres.
    const btTransform objectPose = im.ObjectPose(*s.object);
    const btTransform toObject = objectPose.inverse();
    btVector3 com(0, 0, 0);
    float total = 0;
    for (VolumeState* v : s.solids) {
        com += toObject(im.VolumePose(*v).getOrigin()) * v->weight;
        total += v->weight;
    }
    if (total > 0) com /= total;
    s.com = FromBt(com);
    const btTransform comPose = objectPose * btTransform(btQuaternion::getIdentity(), com);
    const btTransform toCom = comPose.inverse();

    // One solid volume on the body's own object is the shape itself; anything else is a compound.
    const bool direct = s.solids.size() == 1 && &s.solids[0]->volume->Object() == s.object;
    ClearCompound(*s.compound);
    int group = 0, mask = 0;
    for (size_t i = 0; i < s.solids.size(); ++i) {
        VolumeState* v = s.solids[i];
        v->local = toCom * im.VolumePose(*v);
        v->childIndex = direct ? -1 : static_cast<int>(i);
        v->seenVersion = v->volume->Object().TransformVersion();
        if (!direct) s.compound->addChildShape(v->local, v->shape.get());
        group |= int(1u << (v->built.layer & 31));
        mask |= int(im.project->collisionMask[v->built.layer & 31]);
    }
    btCollisionShape* shape = direct ? s.solids[0]->shape.get() : s.compound.get();
    rb.setCollisionShape(shape);

    float mass = c.mass;
    if (!(mass > 0)) {
        Log::Warn("Body on " + s.object->Path() + ": mass must be above 0, using 1");
        mass = 1;
    }
    btVector3 inertia(0, 0, 0);
    if (!s.solids.empty()) {
        shape->calculateLocalInertia(mass, inertia);
    } else {
        const float r = 0.25f;  // a small ball, so that torques still turn it
        inertia.setValue(0.4f * mass * r * r, 0.4f * mass * r * r, 0.4f * mass * r * r);
    }
    int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT);
    if (s.kinematic) {
        rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setActivationState(DISABLE_DEACTIVATION);
    } else {
        rb.setCollisionFlags(flags);
        rb.setMassProps(mass, inertia);
        rb.forceActivationState(ACTIVE_TAG);
        rb.setDeactivationTime(0);
    }
    rb.updateInertiaTensor();
    rb.setAngularFactor(s.freeze ? 0.0f : 1.0f);
    // drag is a rate (1/s); Bullet's damping is the fraction lost per second.
    rb.setDamping(1 - std::exp(-std::max(0.0f, s.drag)), 1 - std::exp(-std::max(0.0f, s.angularDrag)));
    rb.setFlags(s.gravity ? (rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY) : (rb.getFlags() | BT_DISABLE_WORLD_GRAVITY));
    rb.setCenterOfMassTransform(comPose);
    s.prevPose = s.currPose = objectPose;
    s.proxy.dynamic = !s.kinematic;
    s.proxy.family = s.family;
    s.proxy.group = group;
    s.proxy.mask = mask;
    im.world.addRigidBody(&rb, group, mask);
    rb.setGravity(s.gravity ? ToBt(im.gravity) : btVector3(0, 0, 0));
    s.seenVersion = s.writtenVersion = s.object->TransformVersion();
    // The triggers that follow it learn whether it is dynamic now.
    for (VolumeState* v : s.triggers) {
        v->proxy.dynamic = s.proxy.dynamic;
        v->proxy.family = s.family;
        if (v->object) {
            im.world.removeCollisionObject(v->object.get());
            im.world.addCollisionObject(v->object.get(), v->proxy.group, v->proxy.mask);
        }
    }
    s.rebuild = false;
}

void Impl::ReconcileBody(BodyState& s) {
    const Body& c = *s.body;
    if (s.rebuild || c.mass != s.mass || c.isKinematic != s.kinematic || c.useGravity != s.gravity ||
        c.freezeRotation != s.freeze || c.drag != s.drag || c.angularDrag != s.angularDrag) {
        RebuildBody(*this, s);
    }
}

}  // namespace physics_detail
}  // namespace platform

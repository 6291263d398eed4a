// One step: Bullet's step, the poses written back, and the begin events found by
// comparing this step's touching pairs with the last step's.

#include <algorithm>

#include "platform/physics/physics_bullet.h"
#include "platform/scene/world.h"

namespace platform::physics_detail {

namespace {
// A solid pair begins once its closest points are this near (Bullet keeps contact
// points up to 2 cm apart, so a resting pair does not flicker in and out).
constexpr float SOLID_BEGIN = 0.01f;

uint64_t PairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (uint64_t(a) << 32) | b;
}

uint32_t FamilyOf(const VolumeState& v) { return v.body ? v.body->family : v.family; }

Vec3 VelocityOf(const VolumeState& v) {
    if (!v.body) return Vec3(0);
    return FromBt(v.body->kinematic ? v.body->rb->getLinearVelocity() : v.body->preStepVelocity);
}
}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    const auto* a = static_cast<const Proxy*>(o0->getUserPointer());
    const auto* b = static_cast<const Proxy*>(o1->getUserPointer());
    if (!a || !b) {
        return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
               (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
    }
    if (a->body && a->body == b->body) return false;
    if (a->family && a->family == b->family) return false;
    if (!(a->group & b->mask) || !(b->group & a->mask)) return false;
    if (a->trigger || b->trigger) return a->body || b->body;
    return a->dynamic || b->dynamic;
}

bool VolumesInteract(const VolumeState& a, const VolumeState& b) {
    if (a.body && a.body == b.body) return false;
    const uint32_t fa = FamilyOf(a);
    if (fa && fa == FamilyOf(b)) return false;
    if (a.built.trigger || b.built.trigger) return a.body || b.body;
    return (a.body && !a.body->kinematic) || (b.body && !b.body->kinematic);
}

VolumeState* Impl::VolumeOf(const btCollisionObject* o, int childIndex) const {
    const auto* p = static_cast<const Proxy*>(o->getUserPointer());
    if (!p) return nullptr;
    if (p->volume) return p->volume;
    const btCollisionShape* s = o->getCollisionShape();
    if (s->isCompound()) {
        const auto* c = static_cast<const btCompoundShape*>(s);
        if (childIndex < 0 || childIndex >= c->getNumChildShapes()) return nullptr;
        return static_cast<VolumeState*>(c->getChildShape(childIndex)->getUserPointer());
    }
    return static_cast<VolumeState*>(s->getUserPointer());
}

// ------------------------------------------------------------------ the step

void Impl::Step(float dt) {
    for (auto& b : bodies) {
        if (!b->kinematic) b->preStepVelocity = b->rb->getLinearVelocity();
    }
    world.stepSimulation(dt, 0, dt);
    ++steps;
    boxesStale = true;
}

void Impl::WriteBack() {
    // Parents first, so that a child's world pose is written over its parent's new one.
    for (BodyState* b : writeOrder) {
        if (b->kinematic) continue;
        b->prevPose = b->currPose;
        if (!b->rb->isActive()) continue;
        const btTransform pose =
            b->rb->getCenterOfMassTransform() * btTransform(btQuaternion::getIdentity(), ToBt(-b->com));
        b->currPose = pose;
        b->object->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
    }
    // Only now are all versions final (a parent's write changes its children's).
    for (BodyState* b : writeOrder) {
        if (b->kinematic) continue;
        b->writtenVersion = b->object->TransformVersion();
        for (VolumeState* v : b->triggers) {
            if (!v->object) continue;
            v->object->setWorldTransform(VolumePose(*v));
            world.updateSingleAabb(v->object.get());
            v->seenVersion = v->volume->Object().TransformVersion();
        }
    }
}

void Impl::ScanContacts() {
    current.clear();
    events.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int count = m->getNumContacts();
        if (count == 0) continue;
        // A manifold holds one pair of shapes (compounds get one per child pair).
        const btManifoldPoint& first = m->getContactPoint(0);
        VolumeState* a = VolumeOf(m->getBody0(), first.m_index0);
        VolumeState* b = VolumeOf(m->getBody1(), first.m_index1);
        if (!a || !b || a == b || !VolumesInteract(*a, *b)) continue;
        if (!project->LayersCollide(a->built.layer, b->built.layer)) continue;
        const uint64_t key = PairKey(a->id, b->id);
        if (std::binary_search(touching.begin(), touching.end(), key)) {
            current.push_back(key);
            continue;
        }
        const bool trigger = a->built.trigger || b->built.trigger;
        float nearest = 1e30f;
        for (int j = 0; j < count; ++j) nearest = std::min(nearest, m->getContactPoint(j).getDistance());
        if (nearest > (trigger ? 0.0f : SOLID_BEGIN)) continue;
        current.push_back(key);
        // Seen from the volume with the smaller id; the other side gets the mirror.
        const bool swap = a->id > b->id;
        Event e{key, swap ? b : a, swap ? a : b, trigger, Collision{}, events.size()};
        Collision& c = e.forA;
        Vec3 normal(0);
        const int n = std::min(count, 4);
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            // Bullet's normal points from body1 toward body0.
            const Vec3 nOnB = FromBt(p.m_normalWorldOnB);
            ContactPoint& cp = c.points[static_cast<size_t>(j)];
            cp.normal = swap ? -nOnB : nOnB;
            cp.point = FromBt(swap ? p.getPositionWorldOnA() : p.getPositionWorldOnB());
            cp.separation = p.getDistance();
            normal += cp.normal;
        }
        c.pointCount = n;
        c.normal = glm::length(normal) > 1e-6f ? glm::normalize(normal) : Vec3(0, 1, 0);
        c.relativeVelocity = VelocityOf(*e.a) - VelocityOf(*e.b);
        events.push_back(e);
    }
    std::sort(current.begin(), current.end());
    current.erase(std::unique(current.begin(), current.end()), current.end());
    touching.swap(current);
    std::sort(events.begin(), events.end(),
              [](const Event& x, const Event& y) { return x.key != y.key ? x.key < y.key : x.seq < y.seq; });
    events.erase(std::unique(events.begin(), events.end(), [](const Event& x, const Event& y) { return x.key == y.key; }),
                 events.end());
}

namespace {
// Calls the hook on the live components of the side's volume object and, when it is
// another object, of its body's object. Stops as soon as either volume is gone.
void DeliverTo(VolumeState& self, VolumeState& other, bool trigger, const Collision& c) {
    SceneObject* objects[2] = {&self.volume->Object(), nullptr};
    if (self.body && self.body->object != objects[0]) objects[1] = self.body->object;
    for (SceneObject* obj : objects) {
        if (!obj) continue;
        Ref<SceneObject> guard(obj);
        for (size_t k = 0; guard && k < obj->Components().size(); ++k) {
            if (!self.alive || !other.alive) return;
            Component* comp = obj->Components()[k].get();
            if (!comp->IsActiveAndEnabled()) continue;
            if (!comp->HasStarted()) {
                // Made or woken during this dispatch: it starts before its first event.
                Ref<Component> held(comp);
                obj->GetWorld().RunStarts();
                if (!held || !comp->IsActiveAndEnabled() || !comp->HasStarted()) continue;
                if (!self.alive || !other.alive) return;
            }
            if (trigger) {
                comp->OnTriggerBegin(*other.volume);
            } else {
                comp->OnCollisionBegin(c);
            }
        }
    }
}

void FillSides(Collision& c, VolumeState& self, VolumeState& other) {
    c.volume = self.volume;
    c.other = other.volume;
    c.otherBody = other.body ? other.body->body : nullptr;
    c.otherObject = other.body ? other.body->object : &other.volume->Object();
}
}  // namespace

void Impl::DispatchEvents() {
    dispatching = true;
    for (size_t i = 0; i < events.size(); ++i) {
        Event& e = events[i];
        if (!e.a->alive || !e.b->alive) continue;
        FillSides(e.forA, *e.a, *e.b);
        DeliverTo(*e.a, *e.b, e.trigger, e.forA);
        if (!e.a->alive || !e.b->alive) continue;
        Collision mirror = e.forA;
        FillSides(mirror, *e.b, *e.a);
        mirror.normal = -e.forA.normal;
        mirror.relativeVelocity = -e.forA.relativeVelocity;
        for (int j = 0; j < mirror.pointCount; ++j) {
            ContactPoint& p = mirror.points[static_cast<size_t>(j)];
            p.point = p.point + p.normal * p.separation;
            p.normal = -p.normal;
        }
        DeliverTo(*e.b, *e.a, e.trigger, mirror);
    }
    dispatching = false;
}

// ------------------------------------------------------------------ drawn poses

void Impl::BlendPoses() {
    const GameTime& t = scene.Time();
    const float fixed = t.FixedDeltaTime();
    const float alpha = fixed > 0 ? std::clamp(static_cast<float>(t.Accumulator() / fixed), 0.0f, 1.0f) : 1.0f;
    // A body added or removed since the last step (a killed enemy's helmet, a ragdoll)
    // leaves writeOrder stale until the next sync: skip this frame's blend.
    if (writeOrderDirty) return;
    for (BodyState* b : writeOrder) {
        if (b->kinematic || !b->body->interpolate || !b->rb->isActive()) continue;
        b->savedLocalPosition = b->object->LocalPosition();
        b->savedLocalRotation = b->object->LocalRotation();
        b->showingBlend = true;
        const btVector3 p = b->prevPose.getOrigin().lerp(b->currPose.getOrigin(), alpha);
        const btQuaternion q = b->prevPose.getRotation().slerp(b->currPose.getRotation(), alpha);
        b->object->SetPositionAndRotation(FromBt(p), FromBt(q));
    }
}

void Impl::RestorePoses() {
    bool any = false;
    // Removed bodies restored themselves; writeOrder may name them until the next sync.
    for (auto& owned : bodies) {
        BodyState* b = owned.get();
        if (!b->showingBlend) continue;
        b->object->SetLocalPosition(b->savedLocalPosition);
        b->object->SetLocalRotation(b->savedLocalRotation);
        b->showingBlend = false;
        any = true;
    }
    if (!any) return;
    for (auto& b : bodies) {
        if (!b->kinematic) b->writtenVersion = b->object->TransformVersion();
    }
}

}  // namespace platform::physics_detail

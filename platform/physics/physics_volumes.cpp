// Volumes: registration, attaching each to its body (or making it static), and
// keeping Bullet's poses in step with the scene before every step and query.

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_bullet.h"
#include "platform/scene/scene_object.h"

namespace platform::physics_detail {

namespace {
constexpr float PI = 3.14159265f;

float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

// The Bullet shape for the scaled dimensions of a volume.
std::unique_ptr<btCollisionShape> MakeShape(const VolumeParams& p) {
    switch (p.shape) {
        case VolumeShape::Box: {
            auto box = std::make_unique<btBoxShape>(ToBt(p.scaled));
            // Bullet keeps the margin inside the box; thin boxes need a thinner one.
            const float smallest = std::min({p.scaled.x, p.scaled.y, p.scaled.z});
            // A fifth of the smallest half extent, held between 0.0005 and 0.04: a half extent of
            // 0.05 gives 0.01, and from 0.2 upwards the margin stays at 0.04.
            box->setMargin(std::min(0.04f, std::max(0.0005f, 0.2f * smallest)));
            return box;
        }
        case VolumeShape::Sphere:
            return std::make_unique<btSphereShape>(p.scaled.x);
        case VolumeShape::Capsule: {
            const int axis = static_cast<int>(p.scaled.z);
            // For a capsule, scaled holds the radius, the length between the cap centres and the
            // axis index. Bullet's capsule height leaves out the caps too, so scaled.y goes in
            // unchanged.
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(p.scaled.x, p.scaled.y);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(p.scaled.x, p.scaled.y);
            return std::make_unique<btCapsuleShape>(p.scaled.x, p.scaled.y);
        }
    }
    return nullptr;
}

// Gives Attach the weight of a volume. A box is stored as half extents, hence the 8. A capsule is
// a cylinder plus one sphere: radius 0.5 and length 1 give about 1.31.
float ShapeVolume(const VolumeParams& p) {
    switch (p.shape) {
        case VolumeShape::Box: return 8 * p.scaled.x * p.scaled.y * p.scaled.z;
        case VolumeShape::Sphere: return 4.0f / 3.0f * PI * p.scaled.x * p.scaled.x * p.scaled.x;
        case VolumeShape::Capsule:
            return PI * p.scaled.x * p.scaled.x * (p.scaled.y + 4.0f / 3.0f * p.scaled.x);
    }
    return 0;
}
}  // namespace

// With withScale false the scaled dimensions are copied from what was last built, so a comparison
// with built shows changes to the volume's own fields and the object's scale is not read. Attach
// and SyncTransforms pass true to measure the scale again.
VolumeParams Impl::ParamsOf(const VolumeState& s, bool withScale) const {
    const ContactVolume& v = *s.volume;
    VolumeParams p;
    p.shape = v.Shape();
    p.trigger = v.isTrigger;
    // Kept within 0 to 31, because Attach shifts 1u by it and indexes the project's collision
    // masks with it.
    p.layer = v.Object().layer & 31;
    p.centre = v.centre;
    switch (p.shape) {
        case VolumeShape::Box: p.dims = static_cast<const BoxVolume&>(v).size; break;
        case VolumeShape::Sphere: p.dims = Vec3(static_cast<const SphereVolume&>(v).radius, 0, 0); break;
        case VolumeShape::Capsule: {
            const auto& c = static_cast<const CapsuleVolume&>(v);
            p.dims = Vec3(c.radius, c.height, static_cast<float>(c.direction));
            break;
        }
    }
    if (!withScale) {
        p.scaled = s.built.scaled;
        return p;
    }
    const Vec3 k = v.Object().LossyScale();
    switch (p.shape) {
        case VolumeShape::Box:
            // Half extents, made positive so that a mirrored object still gets a valid box: size 2
            // at scale -1.5 gives 1.5. The floor of 0.001 keeps a flat box from having no
            // thickness.
            p.scaled = glm::max(glm::abs(p.dims * k) * 0.5f, Vec3(0.001f));
            break;
        case VolumeShape::Sphere:
            // A sphere cannot stretch, so the largest scale counts: radius 0.5 at scale (1, -3, 2)
            // becomes 1.5.
            p.scaled = Vec3(std::max(0.001f, std::fabs(p.dims.x) * MaxAbs(MaxAbs(k.x, k.y), k.z)), 0, 0);
            break;
        case VolumeShape::Capsule: {
            const int axis = std::clamp(static_cast<int>(p.dims.z), 0, 2);
            const float across = MaxAbs(k[(axis + 1) % 3], k[(axis + 2) % 3]);
            const float r = std::max(0.001f, std::fabs(p.dims.x) * across);
            // The height includes both caps and cannot be less than them. At scale 1, radius 0.5
            // and height 2 leave a middle of 1, while height 0.5 is raised to 1 and leaves 0, a
            // plain sphere.
            const float h = std::max(std::fabs(p.dims.y * k[axis]), 2 * r);
            p.scaled = Vec3(r, h - 2 * r, static_cast<float>(axis));
            break;
        }
    }
    return p;
}

// ------------------------------------------------------------------ registration

void Impl::AddVolume(ContactVolume& c) {
    std::unique_ptr<VolumeState> s = NewVolumeState();
    s->volume = &c;
    s->ref = &c;
    s->id = nextId++;
    // The index in volumes, which lets RemoveVolume take the entry out without a search. Whoever
    // moves an entry must update it.
    s->slot = volumes.size();
    s->proxy.volume = s.get();
    c.state_ = s.get();
    c.physics_ = &front;
    // Nothing reaches Bullet yet. The next Prepare attaches the volume, by which time its fields
    // and the bodies above it may have been set.
    unresolved.push_back(s.get());
    volumes.push_back(std::move(s));
    structureDirty = true;
}

void Impl::RemoveVolume(ContactVolume& c) {
    VolumeState* s = c.state_;
    if (!s) return;
    Detach(*s);
    if (s->unresolved) unresolved.erase(std::remove(unresolved.begin(), unresolved.end(), s), unresolved.end());
    // Its contacts end now: a later overlap with the same partner begins anew.
    const uint64_t id = s->id;
    // A key packs the ids of two volumes, one in the high 32 bits and one in the low: 3 and 7 make
    // 0x0000000300000007. The volume may be on either side, so both halves are compared.
    touching.erase(std::remove_if(touching.begin(), touching.end(),
                                  [id](uint64_t k) { return (k >> 32) == id || (k & 0xffffffffu) == id; }),
                   touching.end());
    s->alive = false;
    c.state_ = nullptr;
    c.physics_ = nullptr;
    const size_t slot = s->slot;
    std::unique_ptr<VolumeState> owned = std::move(volumes[slot]);
    // The last entry fills the gap and learns its new slot, so volumes does not stay in creation
    // order. OverlapSphere sorts its hits by id for that reason.
    if (slot + 1 != volumes.size()) {
        volumes[slot] = std::move(volumes.back());
        volumes[slot]->slot = slot;
    }
    volumes.pop_back();
    // The state is kept rather than freed here, so a pointer to it that is still held can find
    // alive false.
    deadVolumes.push_back(std::move(owned));
}

// ------------------------------------------------------------------ attaching

void Impl::Attach(VolumeState& s) {
    // The nearest enabled body on the object or above it.
    BodyState* body = nullptr;
    for (const SceneObject* o = &s.volume->Object(); o && !body; o = o->Parent()) {
        for (const auto& comp : o->Components()) {
            auto* b = dynamic_cast<Body*>(comp.get());
            // A body without a state has no Bullet body to attach to, so the search passes over it
            // and goes on upwards.
            if (b && b->IsActiveAndEnabled() && b->state_) {
                body = b->state_;
                break;
            }
        }
    }
    s.built = ParamsOf(s, true);
    s.shape = MakeShape(s.built);
    // ForEachVolume gets from a compound's child shape back to its volume through this pointer.
    s.shape->setUserPointer(&s);
    s.weight = ShapeVolume(s.built);
    s.body = body;
    s.attached = true;
    s.seenVersion = s.volume->Object().TransformVersion();
    const int layer = s.built.layer;
    // A solid under a body gets no collision object of its own. It joins the body's shape when
    // ReconcileBody handles the rebuild marked here, so until then it has no part in collisions.
    if (body && !s.built.trigger) {
        body->solids.push_back(&s);
        MarkRebuild(*body);
        return;
    }
    // A volume of its own: a static solid, or a trigger (static or following its body).
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.shape.get());
    s.object->setWorldTransform(VolumePose(s));
    s.object->setUserPointer(&s.proxy);
    int flags = s.built.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    if (!body) flags |= btCollisionObject::CF_STATIC_OBJECT;
    s.object->setCollisionFlags(flags);
    s.proxy.body = body;
    s.proxy.trigger = s.built.trigger;
    s.proxy.dynamic = body && !body->kinematic;
    s.proxy.family = body ? body->family : s.family;
    // One bit for the layer, so layer 5 gives group 32. The mask holds the layers it may meet, in
    // the same bit order.
    s.proxy.group = int(1u << layer);
    s.proxy.mask = int(project->collisionMask[layer]);
    // Still shapes sleep: pairs with them are tested only while the other side is awake.
    if (!body) s.object->setActivationState(ISLAND_SLEEPING);
    world.addCollisionObject(s.object.get(), s.proxy.group, s.proxy.mask);
    if (body) body->triggers.push_back(&s);
}

// Undoes Attach and does nothing on a volume that is not attached. The shape itself stays in the
// state until the next Attach replaces it, so nothing in Bullet may still point to it after this.
void Impl::Detach(VolumeState& s) {
    if (!s.attached) return;
    if (s.object) {
        world.removeCollisionObject(s.object.get());
        s.object.reset();
    }
    if (BodyState* b = s.body) {
        auto drop = [&](std::vector<VolumeState*>& list) {
            list.erase(std::remove(list.begin(), list.end(), &s), list.end());
        };
        // A change in size after the drop tells whether the volume was one of the body's solids.
        // Losing a trigger leaves the body's shape as it is.
        const size_t before = b->solids.size();
        drop(b->solids);
        drop(b->triggers);
        if (b->solids.size() != before) {
            // The compound must not keep the shape that goes now.
            MarkRebuild(*b);
            // The body leaves the world while its shape changes and comes back with an empty
            // compound, in group 0 with mask 0, until its rebuild. Setting the compound matters as
            // well: the body may have been using the departing shape directly.
            world.removeRigidBody(b->rb.get());
            for (int i = b->compound->getNumChildShapes(); i-- > 0;) b->compound->removeChildShapeByIndex(i);
            b->compound->recalculateLocalAabb();
            b->rb->setCollisionShape(b->compound.get());
            world.addRigidBody(b->rb.get(), 0, 0);
        }
    }
    s.body = nullptr;
    s.attached = false;
    s.childIndex = -1;
}

// ------------------------------------------------------------------ catching up

void Impl::Prepare(bool reconcile) {
    if (structureDirty || !unresolved.empty()) {
        // Attaching never adds to the list, so a plain walk is safe.
        for (VolumeState* v : unresolved) {
            // An entry may be attached already, for instance when SetFamily queued it, so it is
            // taken off first. Detach returns at once for a new volume.
            Detach(*v);
            Attach(*v);
            v->unresolved = false;
        }
        unresolved.clear();
    }
    if (reconcile) {
        // Field changes of volumes (size, trigger flag, layer) rebuild them.
        for (size_t i = 0; i < volumes.size(); ++i) {
            FetchAhead(volumes, i);
            VolumeState* v = volumes[i].get();
            if (!v->attached) continue;
            if (ParamsOf(*v, false) == v->built) continue;
            Detach(*v);
            Attach(*v);
        }
        // Bodies come after the volumes, since re-attaching a solid above marks its body for a
        // rebuild.
        for (size_t i = 0; i < bodies.size(); ++i) {
            FetchAhead(bodies, i);
            ReconcileBody(*bodies[i]);
        }
        rebuildsPending = false;
    } else if (rebuildsPending) {
        for (auto& b : bodies) {
            if (b->rebuild) ReconcileBody(*b);
        }
        rebuildsPending = false;
    }
    if (writeOrderDirty) {
        writeOrder.clear();
        for (auto& b : bodies) writeOrder.push_back(b.get());
        // Ids are unique, so a plain sort gives the one order (a stable sort would allocate).
        std::sort(writeOrder.begin(), writeOrder.end(), [](const BodyState* a, const BodyState* b) {
            // Smaller depth first, then smaller id: depth 1 with id 9 goes before depth 2 with id
            // 3.
            return a->depth != b->depth ? a->depth < b->depth : a->id < b->id;
        });
        writeOrderDirty = false;
    }
    structureDirty = false;
    SyncTransforms();
}

void Impl::SyncTransforms() {
    const uint64_t latest = SceneObject::LatestTransformVersion();
    if (latest == syncedVersion) return;
    // Volumes whose scale changed are collected and re-attached after the loops. Detach and Attach
    // edit the solids lists that the loops are walking.
    rescale.clear();
    auto scaleChanged = [&](VolumeState& v) {
        if (ParamsOf(v, true) != v.built) rescale.push_back(&v);
    };
    for (size_t i = 0; i < bodies.size(); ++i) {
        FetchAhead(bodies, i);
        BodyState& b = *bodies[i];
        const uint64_t ver = b.object->TransformVersion();
        // Kinematic and dynamic bodies compare against different stored versions. The matching
        // branch below stores the new one, so the same move is not applied twice.
        const bool moved = b.kinematic ? ver != b.seenVersion : ver != b.writtenVersion;
        if (moved) {
            // Bullet places a body by its centre of mass, so the offset is applied in the object's
            // frame. An object at (5, 0, 0) turned 90 degrees about Z with com (0, 1, 0) puts the
            // body at (4, 0, 0).
            const btTransform pose = ObjectPose(*b.object) * btTransform(btQuaternion::getIdentity(), ToBt(b.com));
            if (b.kinematic) {
                // Bullet derives the kinematic velocity from the last pose to this one.
                b.rb->setWorldTransform(pose);
                b.seenVersion = ver;
            } else {
                // Game code moved a dynamic body: a teleport, velocity kept.
                b.rb->setCenterOfMassTransform(pose);
                b.rb->activate(true);
                // Both poses take the new place, so blending between them cannot sweep the object
                // across the jump.
                b.prevPose = b.currPose = ObjectPose(*b.object);
                b.writtenVersion = ver;
            }
            world.updateSingleAabb(b.rb.get());
            for (VolumeState* v : b.solids) scaleChanged(*v);
        }
        // Solids on objects below the body's own follow their objects within it.
        if (b.rb->getCollisionShape() != b.compound.get()) continue;
        bool childMoved = false;
        const btTransform toCom = b.rb->getCenterOfMassTransform().inverse();
        for (VolumeState* v : b.solids) {
            if (&v->volume->Object() == b.object || v->childIndex < 0) continue;
            const uint64_t cv = v->volume->Object().TransformVersion();
            if (cv == v->seenVersion) continue;
            v->seenVersion = cv;
            const btTransform local = toCom * VolumePose(*v);
            // The version can change while the solid keeps its place within the body, so shifts
            // under 0.00001 are ignored. The absolute value is needed because q and -q are the
            // same rotation.
            if (local.getOrigin().distance2(v->local.getOrigin()) < 1e-10f &&
                std::fabs(local.getRotation().dot(v->local.getRotation())) > 1 - 1e-7f) {
                continue;
            }
            v->local = local;
            // The false puts off recomputing the compound's bounds, which is done once below after
            // the last child.
            b.compound->updateChildTransform(v->childIndex, local, false);
            childMoved = true;
        }
        if (childMoved) {
            b.compound->recalculateLocalAabb();
            world.updateSingleAabb(b.rb.get());
        }
    }
    for (auto& vp : volumes) {
        VolumeState& v = *vp;
        // Solids in a body's shape were handled above. This loop moves static volumes and
        // triggers, which have their own collision objects.
        if (!v.object) continue;
        const uint64_t ver = v.volume->Object().TransformVersion();
        if (ver == v.seenVersion) continue;
        v.seenVersion = ver;
        v.object->setWorldTransform(VolumePose(v));
        world.updateSingleAabb(v.object.get());
        scaleChanged(v);
    }
    if (!rescale.empty()) {
        for (VolumeState* v : rescale) {
            Detach(*v);
            Attach(*v);
        }
        // Prepare has already done its rebuilds by now, so the bodies marked by this re-attaching
        // must be rebuilt here.
        for (auto& b : bodies) {
            if (b->rebuild) ReconcileBody(*b);
        }
    }
    // Stores the version read on entry, so a transform changed after that read still triggers a
    // sync on the next call.
    syncedVersion = latest;
}

}  // namespace platform::physics_detail

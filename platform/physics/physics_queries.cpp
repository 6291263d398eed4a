// Queries (sphere overlap, ray) and the debug outlines.

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/physics/physics_bullet.h"

namespace platform::physics_detail {

namespace {
bool Accepts(const VolumeState& v, uint32_t mask, bool triggers) {
    if (!v.alive || !v.attached) return false;
    if (!triggers && v.built.trigger) return false;
    // Every layer passes the full mask: no need to reach the object for its layer.
    return mask == ALL_LAYERS || ((mask >> (v.volume->Object().layer & 31)) & 1u);
}

// A query's box as the walk below compares it with every node it reaches: Bullet's
// test (touching counts), without its branches.
struct QueryBox {
#if defined(__SSE2__)
    __m128 mins, maxs;
    explicit QueryBox(const btDbvtAabbMm& b)
        : mins(_mm_load_ps(b.Mins().m_floats)), maxs(_mm_load_ps(b.Maxs().m_floats)) {}
    bool Meets(const btDbvtAabbMm& a) const {
        const __m128 below = _mm_cmple_ps(_mm_load_ps(a.Mins().m_floats), maxs);
        const __m128 above = _mm_cmpge_ps(_mm_load_ps(a.Maxs().m_floats), mins);
        return (_mm_movemask_ps(_mm_and_ps(below, above)) & 7) == 7;
    }
#else
    btVector3 mins, maxs;
    explicit QueryBox(const btDbvtAabbMm& b) : mins(b.Mins()), maxs(b.Maxs()) {}
    bool Meets(const btDbvtAabbMm& a) const {
        const btVector3 &ai = a.Mins(), &ax = a.Maxs();
        // Six comparisons added up rather than joined with && : no branch between them.
        const int sides = (ai.x() <= maxs.x()) + (ax.x() >= mins.x()) + (ai.y() <= maxs.y()) + (ax.y() >= mins.y()) +
                          (ai.z() <= maxs.z()) + (ax.z() >= mins.z());
        return sides == 6;
    }
#endif
};

// Shape against sphere, in the shape's frame: shapes, not centres.
bool TouchesSphere(const VolumeParams& p, const btTransform& pose, const btVector3& centre, float radius) {
    const btVector3 local = pose.invXform(centre);
    switch (p.shape) {
        case VolumeShape::Box: {
            const btVector3 half = ToBt(p.scaled);
            // q is the point of the box nearest the centre. With half extents (1, 1, 1), a centre
            // at (3, 0, 0) clamps to (1, 0, 0), 2 away, so a radius of 2 just touches. A centre
            // inside clamps to itself, at distance zero.
            btVector3 q(std::clamp(local.x(), -half.x(), half.x()), std::clamp(local.y(), -half.y(), half.y()),
                        std::clamp(local.z(), -half.z(), half.z()));
            return (local - q).length2() <= radius * radius;
        }
        case VolumeShape::Sphere: {
            const float r = p.scaled.x + radius;
            return local.length2() <= r * r;
        }
        case VolumeShape::Capsule: {
            const int axis = static_cast<int>(p.scaled.z);
            const float h = p.scaled.y * 0.5f;
            btVector3 d = local;
            // Taking away the nearest point of the core segment turns this into sphere against
            // sphere. With radius 0.5, cylinder length 1 along Y and a centre at (0, 1.5, 0), the
            // offset shrinks to 1; a query radius of 0.5 gives r = 1, a touch.
            d[axis] -= std::clamp(local[axis], -h, h);
            const float r = p.scaled.x + radius;
            return d.length2() <= r * r;
        }
    }
    return false;
}

// Calls fn(volume, world pose of its shape) for every volume of a collision object.
template <class Fn>
void ForEachVolume(const Impl& im, const btCollisionObject* o, Fn&& fn) {
    const auto* p = static_cast<const Proxy*>(o->getUserPointer());
    if (!p) return;
    if (p->volume) {
        fn(*p->volume, o->getWorldTransform());
        return;
    }
    const btCollisionShape* s = o->getCollisionShape();
    if (s->isCompound()) {
        const auto* c = static_cast<const btCompoundShape*>(s);
        for (int i = 0; i < c->getNumChildShapes(); ++i) {
            // Attach stores the VolumeState as the shape's user pointer, which leads from a child
            // back to its volume. A compound emptied by Detach makes no calls.
            fn(*static_cast<VolumeState*>(c->getChildShape(i)->getUserPointer()),
               o->getWorldTransform() * c->getChildTransform(i));
        }
        return;
    }
    // A body can also carry a single shape without the compound; the shape then sits exactly at
    // the body's transform.
    if (VolumeState* v = im.VolumeOf(o, -1)) fn(*v, o->getWorldTransform());
}
}  // namespace

void Impl::OverlapSphere(const Vec3& c, float r, std::vector<ContactVolume*>& out, uint32_t mask,
                         bool triggers) {
    out.clear();
    Prepare(false);
    RefreshBoxes();
    queryHits.clear();
    const btVector3 centre = ToBt(c);
    const btDbvtVolume box = btDbvtVolume::FromCR(centre, r);
    // The walk only gathers the leaves whose boxes meet the query's; their objects
    // and volumes are read afterwards, fetched a few leaves ahead of the test, so
    // the walk never waits on an object and the objects' reads overlap.
    queryLeaves.clear();
    const auto visit = [&](const btDbvtNode& leaf) { queryLeaves.push_back(&leaf); };
    // Walk both broadphase trees ourselves: Bullet's own walk allocates its stack per
    // call. Children are tested before the walk goes down to them: it follows the first
    // that meets the query's box and keeps the second for later, so the stack holds
    // only boxes that meet it (a tree deeper than the local stack spills into
    // queryStack). The answer is sorted below, whatever the walk's order.
    const QueryBox query(box);
    constexpr int LOCAL = 64;
    const btDbvtNode* later[LOCAL];
    for (const btDbvt& tree : broadphase.m_sets) {
        if (!tree.m_root || !query.Meets(tree.m_root->volume)) continue;
        queryStack.clear();
        int top = 0;
        const btDbvtNode* node = tree.m_root;
        for (;;) {
            while (node->isinternal()) {
                const btDbvtNode* first = node->childs[0];
                const btDbvtNode* second = node->childs[1];
                const bool meetsFirst = query.Meets(first->volume), meetsSecond = query.Meets(second->volume);
                if (meetsFirst && meetsSecond) {
                    if (top < LOCAL) {
                        later[top++] = second;
                    } else {
                        queryStack.push_back(second);
                    }
                }
                node = meetsFirst ? first : meetsSecond ? second : nullptr;
                if (!node) break;
            }
            if (node) visit(*node);
            if (!queryStack.empty()) {
                node = queryStack.back();
                queryStack.pop_back();
            } else if (top > 0) {
                node = later[--top];
            } else {
                break;
            }
        }
    }
    const size_t leaves = queryLeaves.size();
    const auto objectOf = [&](size_t i) {
        return static_cast<const btCollisionObject*>(
            static_cast<const btBroadphaseProxy*>(queryLeaves[i]->data)->m_clientObject);
    };
    for (size_t i = 0; i < leaves; ++i) {
        // Each step of the chain leaf → proxy → object → volume one leaf further ahead.
        if (i + 3 < leaves) __builtin_prefetch(queryLeaves[i + 3]->data);
        if (i + 2 < leaves) __builtin_prefetch(&objectOf(i + 2)->getWorldTransform());
        if (i + 1 < leaves) __builtin_prefetch(objectOf(i + 1)->getUserPointer());
        ForEachVolume(*this, objectOf(i), [&](VolumeState& v, const btTransform& pose) {
            // The shape first: it needs nothing beyond the volume's state.
            if (v.alive && v.attached && TouchesSphere(v.built, pose, centre, r) && Accepts(v, mask, triggers)) {
                queryHits.push_back(&v);
            }
        });
    }
    // In creation order. A query finds a handful: an insertion sort costs less than
    // std::sort's set-up there.
    const auto byId = [](const VolumeState* a, const VolumeState* b) { return a->id < b->id; };
    if (queryHits.size() > 16) {
        std::sort(queryHits.begin(), queryHits.end(), byId);
    } else {
        for (size_t i = 1; i < queryHits.size(); ++i) {
            VolumeState* hit = queryHits[i];
            size_t j = i;
            for (; j > 0 && byId(hit, queryHits[j - 1]); --j) queryHits[j] = queryHits[j - 1];
            queryHits[j] = hit;
        }
    }
    for (VolumeState* v : queryHits) out.push_back(v->volume);
}

void Impl::RefreshBoxes() {
    // Bullet boxes moving bodies before it moves them; after a step the boxes lag.
    if (!boxesStale) return;
    world.updateAabbs();
    boxesStale = false;
}

namespace {
// Keeps the nearest accepted volume of a ray test. Bullet reports hits closer than
// m_closestHitFraction, so each accepted hit replaces the one before it without a comparison here.
struct RayCallback final : btCollisionWorld::RayResultCallback {
    const Impl& im;
    uint32_t mask;
    bool triggers;
    VolumeState* best = nullptr;
    btVector3 normal{0, 1, 0};

    RayCallback(const Impl& i, uint32_t m, bool t) : im(i), mask(m), triggers(t) {}
    // All objects go on to the shape test, because layers belong to volumes and one body may mix
    // them; addSingleResult does the filtering.
    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound, Bullet passes the index of the child that was hit in m_triangleIndex.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        VolumeState* v = im.VolumeOf(r.m_collisionObject, child);
        // Giving back the old fraction leaves the ray as long as it was, so a refused volume does
        // not hide one behind it.
        if (!v || !Accepts(*v, mask, triggers)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = v;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};
}  // namespace

bool Impl::Raycast(const Vec3& o, const Vec3& d, float maxDistance, RaycastHit& hit, uint32_t mask,
                   bool triggers) {
    const float len = glm::length(d);
    // Written as negations so that NaN fails along with zero and negative values. hit is left
    // untouched whenever the result is false.
    if (!(len > 0) || !(maxDistance > 0)) return false;
    Prepare(false);
    RefreshBoxes();
    const Vec3 dir = d / len;
    const btVector3 from = ToBt(o), to = ToBt(o + dir * std::min(maxDistance, 1e6f));
    RayCallback cb(*this, mask, triggers);
    world.rayTest(from, to, cb);
    if (!cb.best) return false;
    // The fraction runs along the capped ray, so the same cap applies here: with maxDistance 50, a
    // fraction of 0.2 gives 10.
    hit.distance = cb.m_closestHitFraction * std::min(maxDistance, 1e6f);
    hit.point = o + dir * hit.distance;
    hit.normal = glm::normalize(FromBt(cb.normal));
    hit.volume = cb.best->volume;
    hit.body = cb.best->body ? cb.best->body->body : nullptr;
    return true;
}

// ------------------------------------------------------------------ debug lines

namespace {
void Circle(std::vector<DebugLine>& out, const btTransform& t, int axis, float r, float along, Color c) {
    constexpr int N = 16;
    auto at = [&](int i) {
        const float a = 6.2831853f * static_cast<float>(i) / N;
        btVector3 p(0, 0, 0);
        p[(axis + 1) % 3] = r * std::cos(a);
        p[(axis + 2) % 3] = r * std::sin(a);
        p[axis] = along;
        return FromBt(t(p));
    };
    for (int i = 0; i < N; ++i) out.push_back({at(i), at(i + 1), c});
}

void Outline(std::vector<DebugLine>& out, const VolumeParams& p, const btTransform& t, Color c) {
    switch (p.shape) {
        case VolumeShape::Box: {
            const btVector3 h = ToBt(p.scaled);
            auto corner = [&](int i) {
                return FromBt(t(btVector3(i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(), i & 4 ? h.z() : -h.z())));
            };
            for (int i = 0; i < 8; ++i) {
                for (int bit : {1, 2, 4}) {
                    // The bits of i choose the sign on each axis. Joining a corner only to those
                    // with one more bit set draws each of the 12 edges once: corner 0 joins 1, 2
                    // and 4, corner 7 joins none.
                    if (!(i & bit)) out.push_back({corner(i), corner(i | bit), c});
                }
            }
            break;
        }
        case VolumeShape::Sphere:
            for (int axis = 0; axis < 3; ++axis) Circle(out, t, axis, p.scaled.x, 0, c);
            break;
        case VolumeShape::Capsule: {
            const int axis = static_cast<int>(p.scaled.z);
            const float h = p.scaled.y * 0.5f, r = p.scaled.x;
            Circle(out, t, axis, r, h, c);
            Circle(out, t, axis, r, -h, c);
            // One smaller ring hints at each round cap. 0.7 is close to the sine and cosine of 45
            // degrees, so the ring lies almost on the cap's surface.
            Circle(out, t, axis, r * 0.7f, h + r * 0.7f, c);
            Circle(out, t, axis, r * 0.7f, -h - r * 0.7f, c);
            for (int k = 0; k < 4; ++k) {
                btVector3 a(0, 0, 0);
                a[(axis + 1 + k % 2) % 3] = k < 2 ? r : -r;
                btVector3 b = a;
                a[axis] = h;
                b[axis] = -h;
                out.push_back({FromBt(t(a)), FromBt(t(b)), c});
            }
            break;
        }
    }
}
}  // namespace

// Draws shapes as they were last built and placed: it does not call Prepare, so scene changes
// since then do not show yet.
void Impl::CollectDebugLines(std::vector<DebugLine>& out) const {
    const Color still(0.6f, 0.6f, 0.6f), dynamic(0.2f, 0.9f, 0.3f), sleeping(0.1f, 0.45f, 0.15f),
        kinematic(0.3f, 0.5f, 1.0f), trigger(1.0f, 0.85f, 0.2f), contact(1.0f, 0.2f, 0.2f);
    for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
        const btCollisionObject* o = world.getCollisionObjectArray()[i];
        ForEachVolume(*this, o, [&](VolumeState& v, const btTransform& pose) {
            Color c = still;
            if (v.built.trigger) {
                c = trigger;
            } else if (v.body) {
                c = v.body->kinematic ? kinematic : (v.body->rb->isActive() ? dynamic : sleeping);
            }
            Outline(out, v.built, pose, c);
        });
    }
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            // Bullet also keeps points that are near but not touching; their distance is positive,
            // and negative when shapes overlap. Gaps above 0.01 are left out.
            if (p.getDistance() > 0.01f) continue;
            const Vec3 a = FromBt(p.getPositionWorldOnB());
            out.push_back({a, a + FromBt(p.m_normalWorldOnB) * 0.25f, contact});
        }
    }
}

}  // namespace platform::physics_detail

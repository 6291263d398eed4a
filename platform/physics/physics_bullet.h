#pragma once
// Private to platform/physics: the Bullet side of bodies and volumes. Only the
// physics .cpp files include this header.

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "platform/physics/body.h"
#include "platform/physics/collision.h"
#include "platform/physics/contact_volume.h"
#include "platform/physics/physics.h"
#include "platform/scene/handle.h"
#include "platform/scene/project.h"

namespace platform {
class Engine;
class World;
}

namespace platform::physics_detail {

struct BodyState;
struct VolumeState;

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform MakeTransform(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

// The user pointer of every Bullet collision object we add: what the pair filter and
// the contact scan need to know about it.
struct Proxy {
    BodyState* body = nullptr;     // the body it is or follows (null: static)
    VolumeState* volume = nullptr; // set for a volume's own object (statics, triggers)
    bool trigger = false;
    bool dynamic = false;
    uint32_t family = 0;           // non-zero: never touches the same family
    int group = 0;                 // layer bits
    int mask = 0;                  // layers it touches
};

// What a volume's shape was built from; a difference means a rebuild.
struct VolumeParams {
    // The shape's test reads these two: first, so they share a cache line with the rest a query reads.
    VolumeShape shape = VolumeShape::Box;
    Vec3 scaled{0};   // box: half extents; sphere: (r); capsule: (r, cylinder length, axis)
    bool trigger = false;
    int layer = 0;
    Vec3 centre{0};
    Vec3 dims{0};     // box: size; sphere: (radius); capsule: (radius, height, axis)
    bool operator==(const VolumeParams&) const = default;
};

// Aligned to a cache line: what a query reads of every volume it reaches (the
// proxy, the flags, the order, the shape's kind and size) is one line.
struct alignas(64) VolumeState {
    // What a query reads of every volume it reaches comes first, side by side.
    Proxy proxy;
    bool alive = true;
    bool attached = false;
    bool unresolved = true;
    uint32_t id = 0;                      // creation order: the order of events and query results
    ContactVolume* volume = nullptr;
    VolumeParams built;
    Ref<ContactVolume> ref;
    BodyState* body = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // static solids and triggers; null inside a body
    btTransform local = btTransform::getIdentity();  // in the body's centre-of-mass frame
    uint64_t seenVersion = 0;
    uint32_t family = 0;
    float weight = 0;                     // shape volume, for the centre of mass
    int childIndex = -1;                  // in its body's compound; -1 when it is the body's shape
    size_t slot = 0;
};

struct BodyState {
    Body* body = nullptr;
    Ref<Body> ref;
    SceneObject* object = nullptr;
    uint32_t id = 0;
    bool alive = true;
    bool rebuild = true;
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    Proxy proxy;
    std::vector<VolumeState*> solids;
    std::vector<VolumeState*> triggers;
    Vec3 com{0};                 // centre of mass in the object's rigid frame (metres)
    uint64_t seenVersion = 0;    // kinematic: last pose taken from the object
    uint64_t writtenVersion = 0; // dynamic: the object's version after our last write
    int depth = 0;
    uint32_t family = 0;
    // The configuration the Bullet body was built with.
    float mass = 1;
    bool kinematic = false, gravity = true, freeze = false;
    float drag = 0, angularDrag = 0;
    // Interpolation of the drawn pose.
    btTransform prevPose = btTransform::getIdentity(), currPose = btTransform::getIdentity();
    bool showingBlend = false;
    Vec3 savedLocalPosition{0};
    Quat savedLocalRotation{1, 0, 0, 0};
    btVector3 preStepVelocity{0, 0, 0};
    size_t slot = 0;
};

struct Joint {
    int id = 0;
    BodyState* a = nullptr;
    BodyState* b = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
};

// A joint between two part bodies, in world terms at the moment it is made.
struct JointSetup {
    bool hinge = false;
    Vec3 pivot{0};        // world
    Vec3 twistAxis{0, 1, 0};  // world; cone-twist: the twist axis
    Vec3 hingeAxis{1, 0, 0};  // world; hinge: the rotation axis
    float swing = 0.5f, twist = 0.3f;      // radians (cone-twist half angles)
    float low = -1.0f, high = 1.0f;        // radians (hinge)
};

class PairFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

class Impl {
public:
    Impl(Physics& front, Engine& engine);
    ~Impl();

    // --- Registration (from the components).
    void AddBody(Body& b);
    void RemoveBody(Body& b);
    void AddVolume(ContactVolume& v);
    void RemoveVolume(ContactVolume& v);
    void AddPuppet(Puppet& p);
    void RemovePuppet(Puppet& p);

    // --- Catching up with the scene.
    void Prepare(bool reconcile);  // structure, (fields when reconcile), transforms
    void SyncTransforms();
    void ReconcileBody(BodyState& b);
    // A body whose Bullet side must be built again before the next step or query.
    void MarkRebuild(BodyState& b) {
        b.rebuild = true;
        rebuildsPending = true;
    }

    // --- Stepping.
    void Step(float dt);
    void WriteBack();
    void ScanContacts();
    void DispatchEvents();
    void BlendPoses();
    void RestorePoses();

    // --- Queries.
    void OverlapSphere(const Vec3& c, float r, std::vector<ContactVolume*>& out, uint32_t mask, bool triggers);
    bool Raycast(const Vec3& o, const Vec3& d, float maxDistance, RaycastHit& hit, uint32_t mask, bool triggers);
    void CollectDebugLines(std::vector<DebugLine>& out) const;
    void RefreshBoxes();

    // --- Puppets.
    int AddJoint(BodyState& parent, BodyState& child, const JointSetup& joint);
    void RemoveJoint(int id);
    void SetFamily(SceneObject& root, uint32_t family);
    uint32_t NewFamily() { return ++lastFamily_; }

    // Helpers shared by the .cpp files.
    btTransform ObjectPose(const SceneObject& o) const;
    btTransform VolumePose(const VolumeState& v) const;  // world pose of the shape's centre
    VolumeState* VolumeOf(const btCollisionObject* o, int childIndex) const;
    VolumeParams ParamsOf(const VolumeState& v, bool withScale) const;
    void Attach(VolumeState& v);
    void Detach(VolumeState& v);
    void FlushGraveyard();
    // Pooled states: a removed body's or volume's state (with its Bullet body and the
    // capacity of its lists) is reset and handed to the next one added, so that pooled
    // objects switching on and off allocate nothing once the pools have warmed up.
    std::unique_ptr<BodyState> NewBodyState();
    std::unique_ptr<VolumeState> NewVolumeState();
    // Puppets say how many parts they may bring at once (negative when they go): the
    // spare states are topped up to that, so that a death takes its parts' states from
    // the pools instead of the heap.
    void WantSpares(long parts);

    // Bullet's contact and pair pools, made (and every slot of them written) at start-up:
    // sized for the game's busiest moments rather than Bullet's default 4,096 each,
    // which is megabytes of memory touched before the first frame. Past them Bullet
    // takes the heap.
    static btDefaultCollisionConstructionInfo PoolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 1024;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
        return info;
    }

    Physics& front;
    Engine& engine;
    World& scene;
    std::shared_ptr<const ProjectSettings> project;

    btDefaultCollisionConfiguration config{PoolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    Vec3 gravity{0, -9.81f, 0};

    std::vector<std::unique_ptr<BodyState>> bodies;
    std::vector<std::unique_ptr<VolumeState>> volumes;
    std::vector<BodyState*> writeOrder;  // parents before children
    bool writeOrderDirty = false;
    std::vector<VolumeState*> unresolved;
    std::vector<VolumeState*> rescale;
    std::vector<std::unique_ptr<BodyState>> deadBodies;
    std::vector<std::unique_ptr<VolumeState>> deadVolumes;
    std::vector<std::unique_ptr<BodyState>> spareBodies;
    std::vector<std::unique_ptr<VolumeState>> spareVolumes;
    size_t madeBodies = 0, madeVolumes = 0;  // states ever made: the most the lists above hold
    long sparesWanted = 0;
    // Scratch lists for walks over an object's components (reused, never kept).
    std::vector<ContactVolume*> scratchVolumes;
    std::vector<Body*> scratchBodies;
    std::vector<Joint> joints;
    std::vector<Puppet*> puppets;
    uint64_t syncedVersion = 0;
    bool structureDirty = true;
    bool rebuildsPending = false;  // some body is marked for a rebuild (MarkRebuild)
    uint32_t nextId = 1;
    uint32_t lastFamily_ = 0;
    int nextJoint = 1;
    int64_t steps = 0;
    bool dispatching = false;
    bool boxesStale = false;
    bool blend = false;  // something is drawn: interpolate poses while presenting

    // Contact bookkeeping (kept between steps so that steady steps allocate nothing).
    struct Event {
        uint64_t key;
        VolumeState* a;
        VolumeState* b;
        bool trigger;
        Collision forA;  // as seen by a (other = b); forB is mirrored when delivered
        size_t seq;      // scan order, so that sorting needs no stable (allocating) sort
    };
    std::vector<uint64_t> touching;  // sorted pair keys touching after the last step
    std::vector<uint64_t> current;
    std::vector<Event> events;
    // Query buffers.
    mutable std::vector<const btDbvtNode*> queryStack;
    std::vector<VolumeState*> queryHits;
    std::vector<const btDbvtNode*> queryLeaves;  // the leaves an overlap query reaches
};

// A big crowd's states, components and objects lie all over the heap, and a walk over
// them would wait for each in turn: these ask for the ones a few places ahead first
// (the state eight ahead, what it points to four ahead, the objects two ahead).
inline void FetchAhead(const std::vector<std::unique_ptr<VolumeState>>& list, size_t i) {
    if (i + 8 < list.size()) __builtin_prefetch(list[i + 8].get());
    if (i + 4 < list.size()) __builtin_prefetch(list[i + 4]->volume);
    if (i + 2 < list.size()) {
        if (const ContactVolume* v = list[i + 2]->volume) __builtin_prefetch(&v->Object());
    }
}
inline void FetchAhead(const std::vector<std::unique_ptr<BodyState>>& list, size_t i) {
    if (i + 8 < list.size()) __builtin_prefetch(list[i + 8].get());
    if (i + 4 < list.size()) {
        const BodyState& b = *list[i + 4];
        __builtin_prefetch(b.object);
        __builtin_prefetch(b.body);
        __builtin_prefetch(b.rb.get());
        __builtin_prefetch(b.solids.data());
    }
    if (i + 2 < list.size()) {
        const BodyState& b = *list[i + 2];
        if (!b.solids.empty()) __builtin_prefetch(b.solids.front());
    }
    if (i + 1 < list.size()) {
        const BodyState& b = *list[i + 1];
        if (!b.solids.empty() && b.solids.front()->volume) __builtin_prefetch(b.solids.front()->volume);
    }
}

// The contact rules, shared by the pair filter and the contact scan.
bool VolumesInteract(const VolumeState& a, const VolumeState& b);

}  // namespace platform::physics_detail

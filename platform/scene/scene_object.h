#pragma once
// SceneObject: a node of the scene graph. The World owns every live object and
// each object owns its components; everyone else holds a Ref.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace platform {

// Walks an object path from `start`, as scene files write them: "a/b" goes down
// by child names, ".." up, "." and empty parts stay. `up(node)` and
// `down(node, name)` give the neighbours; the walk ends at null.
template <class Node, class Up, class Down>
Node* WalkObjectPath(Node* start, std::string_view path, Up up, Down down) {
    Node* current = start;
    while (!path.empty() && current) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        current = part == ".." ? up(current) : down(current, part);
    }
    return current;
}

class World;

class SceneObject final : public Handled {
    // What a transform write and the kept-transform walks touch comes first, by cache
    // line: the first (with the handle's) holds the local rotation and position, the
    // stale marks, the version and the parent; the next the children and the scales;
    // then the kept matrices. Objects start on a line (object_memory.h), so a bone
    // written by an animation touches one line, where it used to touch three.
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localPosition_{0, 0, 0};
    // Kept world transforms, each valid while its bit in stale_ is clear. A bit set on
    // an object is set everywhere under it, so marking a changed object stops where
    // the tree is already stale in those kinds.
    enum : uint8_t { STALE_MATRIX = 1, STALE_INVERSE = 2, STALE_ROTATION = 4, STALE_SCALE = 8, STALE_ALL = 15 };
    mutable uint8_t stale_ = STALE_ALL;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // set when the object joins the world
    bool destroyed_ = false;          // marked for destruction
    uint64_t transformVersion_ = 1;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    Vec3 localScale_{1, 1, 1};
    mutable Vec3 worldScale_{1, 1, 1};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Mat4 worldMatrix_{1.0f};
    mutable Mat4 worldInverse_{1.0f};

public:
    SceneObject(World& world, std::string name);
    ~SceneObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;  // 0..31, named in assets/project.json

    World& GetWorld() const { return *world_; }
    Ref<SceneObject> Self() { return Ref<SceneObject>(this); }

    // --- Activation
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // --- Transform (local is relative to the parent; world is absolute)
    const Vec3& LocalPosition() const { return localPosition_; }
    const Quat& LocalRotation() const { return localRotation_; }
    const Vec3& LocalScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);  // normalised on the way in
    // For a rotation that is glm::normalize's result already (a shared pose's): kept
    // as given, the very value SetLocalRotation of the unnormalised one would keep.
    void SetLocalRotationNormalized(const Quat& unit);
    void SetLocalScale(const Vec3& s);
    void SetLocalEuler(const Vec3& degrees) { SetLocalRotation(EulerToQuat(degrees)); }

    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 LossyScale() const;
    Vec3 Euler() const { return QuatToEuler(Rotation()); }
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetEuler(const Vec3& degrees) { SetRotation(EulerToQuat(degrees)); }
    void SetPositionAndRotation(const Vec3& p, const Quat& q);
    // World transforms are kept between calls and worked out again only after this
    // object's or an ancestor's transform (or parent) changed.
    Mat4 LocalToWorld() const { return WorldMatrix(); }
    Mat4 WorldToLocal() const { return WorldInverse(); }
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 Forward() const { return Rotation() * VEC_FORWARD; }
    Vec3 Right() const { return Rotation() * VEC_RIGHT; }
    Vec3 Up() const { return Rotation() * VEC_UP; }
    // Asks the memory for what a transform write touches (a crowd's bones lie far apart).
    void PrefetchTransform() const {
        __builtin_prefetch(&localRotation_, 1);
        __builtin_prefetch(&children_, 0);
    }
    // Changes whenever this object's or any ancestor's transform changes.
    uint64_t TransformVersion() const;
    // The newest transform version handed out to any object: unchanged means no
    // transform anywhere changed since it was last read (systems skip their sync).
    static uint64_t LatestTransformVersion();

    // --- Hierarchy
    SceneObject* Parent() const { return parent_; }
    // A parent change keeps the world pose by default.
    void SetParent(SceneObject* parent, bool keepWorldPose = true);
    const std::vector<SceneObject*>& Children() const { return children_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    SceneObject* Child(int i) const { return children_.at(static_cast<size_t>(i)); }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    SceneObject* Root();
    bool IsChildOf(const SceneObject* ancestor) const;
    // A direct child by name, or a path "a/b/c" of children.
    SceneObject* Find(std::string_view path) const;
    // Path from the root object, "Root/Child/Grandchild".
    std::string Path() const;

    // --- Components
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    Component* AddComponent(std::unique_ptr<Component> c);
    // Takes one of this object's components off it without destroying it: it is
    // disabled (OnDisable) and its routines stop, as when its object goes inactive,
    // and the caller owns it, fields and handle intact. AddComponent(std::move(it))
    // puts it back on an object, where it is enabled again; OnCreate does not run
    // twice. Null when `c` is not one of this object's components, or is destroyed or
    // waiting to be (World::Destroy).
    std::unique_ptr<Component> TakeComponent(Component& c);
    // Room for `count` more components, so that adding them later allocates nothing.
    void ReserveComponents(size_t count) { components_.reserve(components_.size() + count); }
    template <class T>
    T* GetComponent() const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    bool IsDestroyed() const { return destroyed_; }
    bool IsKeptAcrossScenes() const;

private:
    friend class World;
    friend class SceneBuilder;
    void MarkTransformChanged(uint8_t stale = STALE_ALL);
    // Drops kept world transforms (the `stale` kinds) of this object and everything under it.
    void MarkWorldStale(uint8_t stale = STALE_ALL);
    const Mat4& WorldMatrix() const;
    const Mat4& WorldInverse() const;
    void UpdateActiveInHierarchy(bool parentActive);

    World* world_;
    std::vector<std::unique_ptr<Component>> components_;
    bool kept_ = false;               // survives scene loads (roots only)
    bool building_ = false;           // being built by a loader: no lifecycle yet
    int worldSlot_ = -1;
    // Place among its siblings (or the roots), valid while orderStamp_ is the world's tree stamp.
    mutable int siblingOrder_ = -1;
    mutable uint64_t orderStamp_ = 0;
};

// --- templates

template <class T, class... Args>
T* SceneObject::AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    raw->SetHooks(Component::OverriddenHooks<T>());
    AddComponent(std::move(c));
    return raw;
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_) {
        if (c->destroyed_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
void SceneObject::GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_) {
        if (c->destroyed_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (SceneObject* child : children_) {
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents<T>(out);
    for (SceneObject* child : children_) child->GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

}  // namespace platform

/*
 * Keeps a tree of scene objects with local transforms and works out world results only when they
 * are read. A transform write stores the local value, takes a new number from one shared counter
 * and marks kept world results stale down the tree; a later read rebuilds them through the parent
 * and clears the marks. World-space setters convert through the parent and end in the local
 * setters. Changes of parent, activity and components are reported to the World, but activity and
 * added components are not while the object is being built.
 */
#include "platform/scene/scene_object.h"

#include <algorithm>
#include <atomic>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/world.h"

namespace platform {
namespace {
// Starts at 1, the version a new object carries, and is raised before use, so the first change
// gets 2 and later ones get larger numbers.
uint64_t& TransformCounter() {
    static uint64_t counter = 1;
    return counter;
}
uint64_t NextTransformVersion() { return ++TransformCounter(); }
}  // namespace

uint64_t SceneObject::LatestTransformVersion() { return TransformCounter(); }

SceneObject::SceneObject(World& world, std::string n) : name(std::move(n)), world_(&world) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (building_) return;
    // A root has no parent to ask, so holding a world slot counts instead; with worldSlot_ at -1
    // it stays inactive.
    const bool parentActive = parent_ ? parent_->activeInHierarchy_ : worldSlot_ >= 0;
    UpdateActiveInHierarchy(parentActive);
}

void SceneObject::UpdateActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && activeSelf_ && !destroyed_;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now) {
        world_->OnObjectActivated(*this);
    } else {
        world_->OnObjectDeactivated(*this);
    }
}

void SceneObject::MarkTransformChanged(uint8_t stale) {
    // A new version is taken even when the marks are already set, because MarkWorldStale may then
    // stop at once.
    transformVersion_ = NextTransformVersion();
    MarkWorldStale(stale);
}

void SceneObject::MarkWorldStale(uint8_t stale) {
    // Stops only when all the asked kinds are marked: with 3 set, a call for 7 goes on; with 7
    // set, a call for 3 ends here.
    if ((stale_ & stale) == stale) return;
    stale_ |= stale;
    for (SceneObject* child : children_) child->MarkWorldStale(stale);
}

uint64_t SceneObject::TransformVersion() const {
    uint64_t v = transformVersion_;
    // Ancestors' versions are not copied down, so an own version of 5 under a parent at 9 gives 9.
    for (const SceneObject* p = parent_; p; p = p->parent_) v = std::max(v, p->transformVersion_);
    return v;
}

// A move leaves the world rotations and scales below as they were; a turn leaves the scales.
void SceneObject::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    MarkTransformChanged(STALE_MATRIX | STALE_INVERSE);
}
void SceneObject::SetLocalRotation(const Quat& q) { SetLocalRotationNormalized(glm::normalize(q)); }
void SceneObject::SetLocalRotationNormalized(const Quat& unit) {
    localRotation_ = unit;
    MarkTransformChanged(STALE_MATRIX | STALE_INVERSE | STALE_ROTATION);
}
void SceneObject::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    MarkTransformChanged(STALE_MATRIX | STALE_INVERSE | STALE_SCALE);
}

const Mat4& SceneObject::WorldMatrix() const {
    if (stale_ & STALE_MATRIX) {
        const Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                           glm::scale(Mat4(1.0f), localScale_);
        worldMatrix_ = parent_ ? parent_->WorldMatrix() * local : local;
        stale_ &= ~STALE_MATRIX;
    }
    return worldMatrix_;
}

const Mat4& SceneObject::WorldInverse() const {
    // Inverts its own matrix without touching the parent's inverse, so a parent may keep
    // STALE_INVERSE while its child has it clear. Later marks still get through, since
    // WorldMatrix() cleared STALE_MATRIX up the chain and the setters mark both kinds together.
    if (stale_ & STALE_INVERSE) {
        worldInverse_ = glm::inverse(WorldMatrix());
        stale_ &= ~STALE_INVERSE;
    }
    return worldInverse_;
}

Vec3 SceneObject::TransformPoint(const Vec3& local) const { return Vec3(WorldMatrix() * Vec4(local, 1)); }

Vec3 SceneObject::InverseTransformPoint(const Vec3& world) const { return Vec3(WorldInverse() * Vec4(world, 1)); }

Vec3 SceneObject::Position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

Quat SceneObject::Rotation() const {
    if (stale_ & STALE_ROTATION) {
        worldRotation_ = parent_ ? parent_->Rotation() * localRotation_ : localRotation_;
        stale_ &= ~STALE_ROTATION;
    }
    return worldRotation_;
}

Vec3 SceneObject::LossyScale() const {
    if (stale_ & STALE_SCALE) {
        worldScale_ = parent_ ? parent_->LossyScale() * localScale_ : localScale_;
        stale_ &= ~STALE_SCALE;
    }
    return worldScale_;
}

void SceneObject::SetPosition(const Vec3& p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void SceneObject::SetRotation(const Quat& q) {
    SetLocalRotation(parent_ ? glm::inverse(parent_->Rotation()) * q : q);
}

void SceneObject::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}

int SceneObject::SiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : world_->Roots();
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void SceneObject::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    list.erase(std::find(list.begin(), list.end(), this));
    // The index counts places after the removal: in A, B, C, moving A to 1 gives B, A, C, and 9 is
    // clamped to 2, the end.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
    world_->OnObjectMoved(*this);
}

SceneObject* SceneObject::Root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
    for (const SceneObject* p = this; p; p = p->parent_) {
        if (p == ancestor) return true;
    }
    return false;
}

bool SceneObject::IsKeptAcrossScenes() const {
    const SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o->kept_;
}

// An empty path gives this object, ".." from a root gives null, and the first live child wins
// among equal names.
SceneObject* SceneObject::Find(std::string_view path) const {
    return WalkObjectPath(
        const_cast<SceneObject*>(this), path, [](SceneObject* o) { return o->parent_; },
        [](SceneObject* o, std::string_view name) -> SceneObject* {
            for (SceneObject* c : o->children_) {
                if (c->name == name && !c->destroyed_) return c;
            }
            return nullptr;
        });
}

std::string SceneObject::Path() const {
    return parent_ ? parent_->Path() + "/" + name : name;
}

void SceneObject::SetParent(SceneObject* newParent, bool keepWorldPose) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(this)) return;  // never a cycle
    // The pose is read while the old parent is still linked, since it is worked out through that
    // parent.
    const Vec3 pos = Position();
    const Quat rot = Rotation();
    const Vec3 scale = LossyScale();

    auto& roots = world_->roots_;
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), this));
    } else {
        auto it = std::find(roots.begin(), roots.end(), this);
        if (it != roots.end()) roots.erase(it);
    }
    parent_ = newParent;
    MarkWorldStale();
    if (parent_) {
        parent_->children_.push_back(this);
    } else if (worldSlot_ >= 0) {
        roots.push_back(this);
    }
    world_->OnObjectMoved(*this);
    if (keepWorldPose) {
        SetPosition(pos);
        SetRotation(rot);
        const Vec3 parentScale = parent_ ? parent_->LossyScale() : Vec3(1);
        // Dividing by the size and multiplying by the sign handles mirrored parents: world 6 under
        // -2 gives -3. A zero parent axis gives 0 instead of a division by zero.
        SetLocalScale(scale / glm::max(glm::abs(parentScale), Vec3(1e-6f)) * glm::sign(parentScale));
    } else {
        // The marks set above carry no new version; without this call TransformVersion() would not
        // show the change.
        MarkTransformChanged();
    }
    // Comes last, so activation happens with the new parent and the final pose in place.
    if (!building_) UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

Component* SceneObject::AddComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = this;
    components_.push_back(std::move(c));
    if (!building_) world_->OnComponentAdded(*raw);
    return raw;
}

std::unique_ptr<Component> SceneObject::TakeComponent(Component& c) {
    if (c.object_ != this || c.destroyed_ || world_->IsDestroyPending(c)) return nullptr;
    auto it = std::find_if(components_.begin(), components_.end(),
                           [&](const std::unique_ptr<Component>& owned) { return owned.get() == &c; });
    if (it == components_.end()) return nullptr;
    // The World is told while the component is still in the list; only then does ownership move
    // out and the emptied entry go.
    world_->OnComponentTaken(c);
    std::unique_ptr<Component> owned = std::move(*it);
    components_.erase(it);
    return owned;
}

}  // namespace platform

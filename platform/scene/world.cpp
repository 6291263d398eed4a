#include "platform/scene/world.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "platform/scene/object_memory.h"
#include "platform/scene/template.h"
#include "platform/services/log.h"

namespace platform {

namespace {
template <class V>
void CompactNulls(V& v) {
    v.erase(std::remove(v.begin(), v.end(), nullptr), v.end());
}
}  // namespace

World::World() {
    frameList_.reserve(1024);
    physicsList_.reserve(1024);
    startList_.reserve(1024);
    routines_.reserve(256);
    delayed_.reserve(64);
    pendingDestroys_.reserve(256);
    pendingComponentDestroys_.reserve(64);
    dueDestroys_.reserve(256);
    kinds_.reserve(MAX_KINDS);  // lists are handed out by address
}

World::~World() {
    // Tear everything down without callbacks into half-destroyed neighbours.
    for (auto& e : routines_) {
        if (e.handle) e.handle.destroy();
    }
    routines_.clear();
    for (auto& o : objects_) {
        o->destroyed_ = true;
        for (auto& c : o->components_) c->destroyed_ = true;
    }
    objects_.clear();
}

// ---------------------------------------------------------------- objects

void World::Register(SceneObject* object) {
    object->worldSlot_ = static_cast<int>(objects_.size());
    objects_.emplace_back(object);
}

SceneObject* World::CreateObject(std::string name, SceneObject* parent) {
    auto* o = new SceneObject(*this, std::move(name));
    Register(o);
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(o);
    } else {
        roots_.push_back(o);
    }
    o->UpdateActiveInHierarchy(parent ? parent->activeInHierarchy_ : true);
    return o;
}

SceneObject* World::CreateObjectForBuild(std::string name, SceneObject* parent) {
    auto* o = new SceneObject(*this, std::move(name));
    o->building_ = true;
    Register(o);
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(o);
    }
    return o;
}

void World::FinishBuild(SceneObject* root) { FinishBuild(std::vector<SceneObject*>{root}); }

void World::FinishBuild(const std::vector<SceneObject*>& builtRoots) {
    // Every built object joins the world before any of them is activated, so that
    // OnCreate of the first root can already find the last one by name.
    for (SceneObject* root : builtRoots) {
        std::vector<SceneObject*> all{root};
        for (size_t i = 0; i < all.size(); ++i) {
            all[i]->building_ = false;
            for (const auto& c : all[i]->components_) c->OnBuilt();
            for (SceneObject* c : all[i]->children_) all.push_back(c);
        }
        if (!root->parent_ && std::find(roots_.begin(), roots_.end(), root) == roots_.end()) {
            roots_.push_back(root);
        }
    }
    // Then activate them in scene order; a callback may destroy a later root.
    std::vector<Ref<SceneObject>> refs(builtRoots.begin(), builtRoots.end());
    for (const Ref<SceneObject>& ref : refs) {
        if (SceneObject* root = ref.Get()) {
            root->UpdateActiveInHierarchy(root->parent_ ? root->parent_->activeInHierarchy_ : true);
        }
    }
}

SceneObject* World::Instantiate(const Template& tmpl) {
    try {
        SceneObject* o = tmpl.Build(*this, nullptr);
        object_memory::AdviseHeap();
        return o;
    } catch (const SceneError& e) {
        Log::Error(e.what());
        return nullptr;
    }
}

SceneObject* World::Instantiate(const Template& tmpl, const Vec3& position, const Quat& rotation,
                                SceneObject* parent) {
    // A loaded template's values were checked when it loaded; should a build
    // still fail, it is logged and builds nothing rather than throwing into the frame.
    try {
        SceneObject* o = tmpl.Build(*this, parent, &position, &rotation);
        object_memory::AdviseHeap();
        return o;
    } catch (const SceneError& e) {
        Log::Error(e.what());
        return nullptr;
    }
}

void World::Destroy(SceneObject* object, float delaySeconds) {
    if (!object || object->destroyed_) return;
    if (delaySeconds > 0) {
        pendingDestroys_.push_back({object->Self(), time_.TimeSeconds() + delaySeconds});
        return;
    }
    pendingDestroys_.push_back({object->Self(), -1});
}

void World::Destroy(Component* component) {
    if (!component || component->destroyed_) return;
    pendingComponentDestroys_.emplace_back(component);
}

void World::KeepAcrossScenes(SceneObject* object) {
    if (object) object->Root()->kept_ = true;
}

void World::DestroyImmediate(SceneObject* object) {
    if (!object) return;
    // Detach from the parent first so that the walk below sees a stable tree.
    if (object->parent_) {
        auto& sib = object->parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), object));
        object->parent_ = nullptr;
        object->MarkWorldStale();
    } else {
        auto it = std::find(roots_.begin(), roots_.end(), object);
        if (it != roots_.end()) roots_.erase(it);
    }
    TreeChanged();
    DestroyTree(object);
}

void World::DestroyTree(SceneObject* object) {
    // Disable everything first (the object leaves the active hierarchy), then destroy children first.
    if (object->activeInHierarchy_) {
        object->destroyed_ = true;
        object->activeInHierarchy_ = false;
        OnObjectDeactivated(*object);
    }
    object->destroyed_ = true;
    while (!object->children_.empty()) {
        SceneObject* child = object->children_.back();
        object->children_.pop_back();
        child->parent_ = nullptr;
        child->MarkWorldStale();
        DestroyTree(child);
    }
    for (auto& c : object->components_) {
        if (!c->destroyed_) DestroyComponentNow(*c);
    }
    // Remove from the object table (swap with the last).
    const int slot = object->worldSlot_;
    assert(slot >= 0 && objects_[static_cast<size_t>(slot)].get() == object);
    std::unique_ptr<SceneObject> owned = std::move(objects_[static_cast<size_t>(slot)]);
    if (static_cast<size_t>(slot) != objects_.size() - 1) {
        objects_[static_cast<size_t>(slot)] = std::move(objects_.back());
        objects_[static_cast<size_t>(slot)]->worldSlot_ = slot;
    }
    objects_.pop_back();
    owned->worldSlot_ = -1;
    owned.reset();
}

void World::DestroyComponentNow(Component& c) {
    if (c.live_) DisableComponent(c);
    c.destroyed_ = true;
    if (c.startSlot_ >= 0) {
        startList_[static_cast<size_t>(c.startSlot_)] = nullptr;
        c.startSlot_ = -1;
        startListDirty_ = true;
    }
    StopRoutinesOf(c);
    if (c.created_) c.OnDestroy();
}

namespace {
// Depth first over the roots, visiting only objects that are active themselves
// under active parents. That is "active in the hierarchy" once a scene runs, and
// also holds for a scene being activated (its later objects are findable from
// OnCreate of its first ones).
template <class Visit>
void VisitActive(const std::vector<SceneObject*>& roots, Visit&& visit) {
    // Searches run every frame (cameras, the game's lookups by name and tag): the
    // walk reuses one stack instead of allocating, unless a search runs inside another.
    thread_local std::vector<SceneObject*> shared;
    thread_local bool inUse = false;
    std::vector<SceneObject*> own;
    const bool reuse = !inUse;
    std::vector<SceneObject*>& stack = reuse ? shared : own;
    struct Release {
        bool on;
        ~Release() {
            if (on) inUse = false;
        }
    } release{reuse};
    if (reuse) inUse = true;
    stack.assign(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->ActiveSelf() || o->IsDestroyed()) continue;
        if (!visit(o)) return;
        const auto& children = o->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
}
}  // namespace

SceneObject* World::FindObjectByName(std::string_view name) const {
    ++sceneWalks_;
    SceneObject* found = nullptr;
    VisitActive(roots_, [&](SceneObject* o) {
        if (o->name == name) found = o;
        return found == nullptr;
    });
    return found;
}

SceneObject* World::FindObjectWithTag(std::string_view tag) const {
    ++sceneWalks_;
    SceneObject* found = nullptr;
    VisitActive(roots_, [&](SceneObject* o) {
        if (o->tag == tag) found = o;
        return found == nullptr;
    });
    return found;
}

void World::FindObjectsWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
    ++sceneWalks_;
    VisitActive(roots_, [&](SceneObject* o) {
        if (o->tag == tag) out.push_back(o);
        return true;
    });
}

// ---------------------------------------------------------------- lifecycle

void World::OnObjectActivated(SceneObject& object) {
    // Components of this object in order, then the children, depth first. A
    // callback may change the tree: re-check before every step.
    for (size_t i = 0; i < object.components_.size(); ++i) {
        if (!object.activeInHierarchy_) return;
        Component& c = *object.components_[i];
        if (c.destroyed_) continue;
        if (!c.created_) {
            c.created_ = true;
            c.OnCreate();
            if (!object.activeInHierarchy_) return;
        }
        if (c.enabled_ && !c.live_ && !c.destroyed_) EnableComponent(c);
    }
    for (size_t i = 0; i < object.children_.size(); ++i) {
        if (!object.activeInHierarchy_) return;
        object.children_[i]->UpdateActiveInHierarchy(true);
    }
}

void World::OnObjectDeactivated(SceneObject& object) {
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (c.live_) DisableComponent(c);
        StopRoutinesOf(c);
    }
    for (size_t i = 0; i < object.children_.size(); ++i) {
        SceneObject* child = object.children_[i];
        if (child->activeInHierarchy_) {
            child->activeInHierarchy_ = false;
            OnObjectDeactivated(*child);
        }
    }
}

void World::OnComponentAdded(Component& c) {
    SceneObject& o = c.Object();
    if (!o.activeInHierarchy_) return;
    // A component put back after TakeComponent was created already.
    if (!c.created_) {
        c.created_ = true;
        c.OnCreate();
    }
    if (o.activeInHierarchy_ && c.enabled_ && !c.live_ && !c.destroyed_) EnableComponent(c);
}

bool World::IsDestroyPending(const Component& c) const {
    for (const Ref<Component>& pending : pendingComponentDestroys_) {
        if (pending.Get() == &c) return true;
    }
    return false;
}

void World::OnComponentTaken(Component& c) {
    if (c.live_) DisableComponent(c);
    if (c.startSlot_ >= 0) {
        startList_[static_cast<size_t>(c.startSlot_)] = nullptr;
        c.startSlot_ = -1;
        startListDirty_ = true;
    }
    StopRoutinesOf(c);
}

void World::OnComponentEnabledChanged(Component& c) {
    if (c.destroyed_ || !c.Object().activeInHierarchy_) return;
    if (c.enabled_ && !c.live_) {
        if (!c.created_) {
            c.created_ = true;
            c.OnCreate();
        }
        EnableComponent(c);
    } else if (!c.enabled_ && c.live_) {
        DisableComponent(c);
    }
}

void World::AddToPasses(Component& c) {
    if ((c.hooks_ & Component::HOOK_FRAME) && c.frameSlot_ < 0) {
        c.frameSlot_ = static_cast<int>(frameList_.size());
        frameList_.push_back(&c);
    }
    if ((c.hooks_ & Component::HOOK_PHYSICS_STEP) && c.physicsSlot_ < 0) {
        c.physicsSlot_ = static_cast<int>(physicsList_.size());
        physicsList_.push_back(&c);
    }
}

void World::CompactPasses() {
    // Disabled components left holes; close them outside the passes that walk the lists.
    if (!frameListDirty_) return;
    CompactNulls(frameList_);
    CompactNulls(physicsList_);
    for (size_t i = 0; i < frameList_.size(); ++i) frameList_[i]->frameSlot_ = static_cast<int>(i);
    for (size_t i = 0; i < physicsList_.size(); ++i) physicsList_[i]->physicsSlot_ = static_cast<int>(i);
    frameListDirty_ = false;
}

void World::EnableComponent(Component& c) {
    c.live_ = true;
    JoinKinds(c);
    if (c.started_) {
        AddToPasses(c);
    } else if (c.startSlot_ < 0) {
        c.startSlot_ = static_cast<int>(startList_.size());
        startList_.push_back(&c);
    }
    c.OnEnable();
}

void World::DisableComponent(Component& c) {
    c.live_ = false;
    LeaveKinds(c);
    if (c.frameSlot_ >= 0) {
        frameList_[static_cast<size_t>(c.frameSlot_)] = nullptr;
        c.frameSlot_ = -1;
        frameListDirty_ = true;
    }
    if (c.physicsSlot_ >= 0) {
        physicsList_[static_cast<size_t>(c.physicsSlot_)] = nullptr;
        c.physicsSlot_ = -1;
        frameListDirty_ = true;
    }
    c.OnDisable();
}

// ---------------------------------------------------------------- frame passes

void World::RunPhysicsStepHooks() {
    const size_t n = physicsList_.size();
    for (size_t i = 0; i < n; ++i) {
        if (Component* c = physicsList_[i]) c->OnPhysicsStep();
    }
}

void World::RunStarts() {
    // OnStart for every live component not yet started, in the order they went live;
    // one made by an OnStart is started in the same pass.
    if (runningStarts_) return;
    runningStarts_ = true;
    for (size_t i = 0; i < startList_.size(); ++i) {
        Component* c = startList_[i];
        if (!c) continue;
        startList_[i] = nullptr;
        c->startSlot_ = -1;
        if (!c->live_ || c->destroyed_) continue;
        c->started_ = true;
        c->OnStart();
        if (c->live_) AddToPasses(*c);
    }
    startList_.clear();
    startListDirty_ = false;
    runningStarts_ = false;
}

void World::RunStartsAndFrames() {
    RunStarts();

    // OnFrame for the components that were started when the pass began.
    const size_t n = frameList_.size();
    for (size_t i = 0; i < n; ++i) {
        if (Component* c = frameList_[i]) c->OnFrame();
    }
    CompactPasses();
}

void World::RunEndOfFrame() {
    // Destroyed components leave their object here, so that every Ref to them reads null.
    for (size_t i = 0; i < pendingComponentDestroys_.size(); ++i) {
        Component* c = pendingComponentDestroys_[i].Get();
        if (!c) continue;
        if (!c->destroyed_) DestroyComponentNow(*c);
        if (!c->Object().IsDestroyed()) {
            auto& list = c->Object().components_;
            auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
            if (it != list.end()) list.erase(it);
        }
    }
    pendingComponentDestroys_.clear();

    // Objects whose destroy is due go now. Their OnDestroy may destroy more at
    // once, so take the due ones out first, then go round until none are left.
    const double now = time_.TimeSeconds();
    for (;;) {
        dueDestroys_.clear();
        size_t keep = 0;
        for (size_t i = 0; i < pendingDestroys_.size(); ++i) {
            PendingDestroy& p = pendingDestroys_[i];
            if (!p.object) continue;
            if (p.atTime < 0 || now + WAIT_EPSILON >= p.atTime) {
                dueDestroys_.push_back(p.object);
            } else {
                pendingDestroys_[keep++] = p;
            }
        }
        pendingDestroys_.resize(keep);
        if (dueDestroys_.empty()) break;
        for (const Ref<SceneObject>& ref : dueDestroys_) {
            if (SceneObject* o = ref.Get()) DestroyImmediate(o);
        }
    }
    CompactPasses();
}

void World::DestroyUnkeptRoots() {
    std::vector<SceneObject*> doomed;
    for (SceneObject* r : roots_) {
        if (!r->kept_) doomed.push_back(r);
    }
    for (SceneObject* r : doomed) {
        Ref<SceneObject> ref(r);
        if (ref) DestroyImmediate(r);
    }
}

void World::RunApplicationQuit() {
    // Every live component, in hierarchy order, whatever hooks it has.
    for (Component* c : FindAll<Component>()) c->OnApplicationQuit();
}

void World::RunApplicationPause(bool paused) {
    // A copy of the live list: a component may activate or destroy objects as it hears it.
    std::vector<Ref<Component>> live;
    for (Component* c : FindAll<Component>()) live.emplace_back(c);
    for (Ref<Component>& c : live) {
        if (c && c->IsActiveAndEnabled()) c->OnApplicationPause(paused);
    }
}

// ---------------------------------------------------------------- live lists of kinds

const World::Kind* World::AddKind(const void* id, bool (*matches)(const Component&)) const {
    if (kinds_.size() == MAX_KINDS) return nullptr;
    // The one walk this kind costs: its live components, in hierarchy order. Every
    // live component has its mask worked out for every kind (the older ones when it
    // went live, this one now).
    ++sceneWalks_;
    Kind& kind = kinds_.emplace_back(Kind{id, matches, {}});
    kind.live.reserve(64);
    const uint32_t bit = 1u << (kinds_.size() - 1);
    VisitActive(roots_, [&](SceneObject* o) {
        for (const auto& c : o->Components()) {
            if (!c->live_) continue;
            if (matches(*c)) {
                c->kindMask_ |= bit;
                kind.live.push_back(c.get());
            }
            c->kindsKnown_ = static_cast<uint8_t>(kinds_.size());
        }
        return true;
    });
    return &kind;
}

void World::JoinKinds(Component& c) {
    for (size_t i = c.kindsKnown_; i < kinds_.size(); ++i) {
        if (kinds_[i].matches(c)) c.kindMask_ |= 1u << i;
    }
    c.kindsKnown_ = static_cast<uint8_t>(kinds_.size());
    for (uint32_t mask = c.kindMask_; mask; mask &= mask - 1) {
        InsertLive(kinds_[static_cast<size_t>(std::countr_zero(mask))], c);
    }
}

void World::LeaveKinds(Component& c) {
    for (uint32_t mask = c.kindMask_; mask; mask &= mask - 1) {
        auto& live = kinds_[static_cast<size_t>(std::countr_zero(mask))].live;
        auto it = std::find(live.begin(), live.end(), &c);
        if (it != live.end()) live.erase(it);
    }
}

void World::InsertLive(Kind& kind, Component& c) {
    auto& live = kind.live;
    // A scene goes live in hierarchy order: most components belong at the end.
    if (live.empty() || Precedes(*live.back(), c)) {
        live.push_back(&c);
        return;
    }
    auto at = std::upper_bound(live.begin(), live.end(), &c,
                               [this](const Component* a, const Component* b) { return Precedes(*a, *b); });
    live.insert(at, &c);
}

void World::OnObjectMoved(SceneObject& object) {
    TreeChanged();
    if (!object.activeInHierarchy_ || kinds_.empty()) return;
    // Out of the lists first, so that each goes back into lists whose order holds.
    ReplaceLive(object, false);
    ReplaceLive(object, true);
}

void World::ReplaceLive(SceneObject& object, bool insert) {
    for (const auto& c : object.components_) {
        if (!c->live_ || !c->kindMask_) continue;
        if (!insert) {
            LeaveKinds(*c);
            continue;
        }
        for (uint32_t mask = c->kindMask_; mask; mask &= mask - 1) {
            InsertLive(kinds_[static_cast<size_t>(std::countr_zero(mask))], *c);
        }
    }
    for (SceneObject* child : object.children_) ReplaceLive(*child, insert);
}

int World::SiblingOrder(const SceneObject& o) const {
    if (o.orderStamp_ != treeStamp_) {
        // Number the whole sibling list at once: the next question is likely about a neighbour.
        const auto& list = o.parent_ ? o.parent_->children_ : roots_;
        for (size_t i = 0; i < list.size(); ++i) {
            list[i]->siblingOrder_ = static_cast<int>(i);
            list[i]->orderStamp_ = treeStamp_;
        }
    }
    return o.siblingOrder_;
}

bool World::Precedes(const Component& a, const Component& b) const {
    const SceneObject* oa = a.object_;
    const SceneObject* ob = b.object_;
    if (oa == ob) {
        for (const auto& c : oa->components_) {
            if (c.get() == &a) return true;
            if (c.get() == &b) return false;
        }
        return false;
    }
    int da = 0, db = 0;
    for (const SceneObject* p = oa->parent_; p; p = p->parent_) ++da;
    for (const SceneObject* p = ob->parent_; p; p = p->parent_) ++db;
    const SceneObject* pa = oa;
    const SceneObject* pb = ob;
    for (; da > db; --da) pa = pa->parent_;
    for (; db > da; --db) pb = pb->parent_;
    // One is the other's ancestor: the ancestor's components come first.
    if (pa == pb) return pa == oa;
    while (pa->parent_ != pb->parent_) {
        pa = pa->parent_;
        pb = pb->parent_;
    }
    return SiblingOrder(*pa) < SiblingOrder(*pb);
}

}  // namespace platform

#pragma once
// World: owns every live scene object and runs the lifecycle and the frame's
// component passes. Lifecycle rules:
//  - An object that becomes active in the hierarchy creates (OnCreate, once) and
//    enables (OnEnable) its components in order, then its children's, depth first.
//  - Deactivation disables (OnDisable) its components and its children's, and
//    stops their routines; delayed calls survive and die only with the object.
//  - OnStart runs before a component's first OnPhysicsStep, contact event and
//    OnFrame: before each fixed step, before the frame pass, and in contact
//    dispatch before an event reaches a component that has not started.
//  - Destroy marks; the object goes at the end of the frame (or after its delay):
//    OnDisable, then OnDestroy, children first; then every Ref to it reads null.
//  - Objects being built by a scene loader get no callbacks until the whole
//    scene is built; then every component of it, active or not, gets OnBuilt (to
//    make its room), and the loader activates them in scene order.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"
#include "platform/time/time.h"

namespace platform {

class Template;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    GameTime& Time() { return time_; }
    const GameTime& Time() const { return time_; }

    // --- Objects
    // A new, active, empty object (a root unless parent is given).
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    // Builds a copy of a template at a world position and rotation; its
    // components are created and enabled before this returns. A template with a
    // broken field value builds nothing: the error is logged and the result is null.
    SceneObject* Instantiate(const Template& tmpl, const Vec3& position, const Quat& rotation,
                             SceneObject* parent = nullptr);
    SceneObject* Instantiate(const Template& tmpl);
    // Destroys at the end of this frame, or `delaySeconds` of scaled time later.
    void Destroy(SceneObject* object, float delaySeconds = 0);
    void Destroy(Component* component);
    // Marks the root of object (and so all of it) to survive scene loads.
    void KeepAcrossScenes(SceneObject* object);

    const std::vector<SceneObject*>& Roots() const { return roots_; }
    size_t ObjectCount() const { return objects_.size(); }
    // The first active object with this name / tag, depth first over the roots.
    SceneObject* FindObjectByName(std::string_view name) const;
    SceneObject* FindObjectWithTag(std::string_view tag) const;
    void FindObjectsWithTag(std::string_view tag, std::vector<SceneObject*>& out) const;
    // Every live (active and enabled) component of a kind, in hierarchy order. The
    // first search for a kind walks the scene once; from then on the world keeps a
    // live list of that kind (on enable, disable, destroy and moves in the tree), so
    // a search costs the number of its components, not the size of the scene.
    template <class T>
    std::vector<T*> FindAll() const;
    // The same into a caller's buffer (cleared first), so a per-frame search allocates nothing.
    template <class T>
    void FindAll(std::vector<T*>& out) const;
    template <class T>
    T* FindFirst() const;
    // How many times a search has walked the whole scene (objects by name or tag,
    // a kind's first search, kinds beyond the kept lists): a steady frame walks none.
    uint64_t SceneWalks() const { return sceneWalks_; }

    // --- Services: systems publish themselves here for components to reach.
    template <class T>
    T* Service() const;
    template <class T>
    void SetService(T* service);

    // --- Frame passes, called by the engine in its documented order.
    // OnStart of every component waiting for it. The engine runs this before each
    // fixed step and before the frame pass; contact dispatch runs it before an
    // event reaches a component that has not started, so a component always
    // starts before its first OnPhysicsStep, contact event and OnFrame.
    void RunStarts();
    void RunPhysicsStepHooks();
    void RunStartsAndFrames();
    void RunRoutinesAndDelayedCalls();
    void RunEndOfFrame();
    // Destroys every root that is not kept, at once (a scene unload).
    void DestroyUnkeptRoots();
    // Calls OnApplicationQuit on every live component.
    void RunApplicationQuit();
    // Calls OnApplicationPause(paused) on every live component.
    void RunApplicationPause(bool paused);

    // --- Used by the scene loader.
    SceneObject* CreateObjectForBuild(std::string name, SceneObject* parent);
    void FinishBuild(SceneObject* root);  // activates a built tree (lifecycle runs now)
    // Adds every built root to the world first, then activates them in order.
    void FinishBuild(const std::vector<SceneObject*>& roots);
    void DestroyImmediate(SceneObject* object);

    // Routine scheduling, through Component.
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopRoutinesOf(Component& owner);
    bool IsRoutineRunning(RoutineHandle handle) const;
    size_t RoutineCount() const;
    void CallAfter(Component& owner, float seconds, void (Component::*method)());

    // Lifecycle transitions (SceneObject and Component call these).
    void OnObjectActivated(SceneObject& object);
    void OnObjectDeactivated(SceneObject& object);
    void OnComponentAdded(Component& component);
    void OnComponentEnabledChanged(Component& component);
    void OnComponentTaken(Component& component);
    bool IsDestroyPending(const Component& component) const;

private:
    friend class SceneObject;
    // Scaled and real waits compare against clocks that advance in 1/60 s steps; the
    // tolerance keeps a 0.25 s wait from slipping to the next frame through rounding.
    static constexpr double WAIT_EPSILON = 1e-6;
    void Register(SceneObject* object);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    void DestroyTree(SceneObject* object);
    void DestroyComponentNow(Component& c);
    template <class T>
    void CollectAll(const SceneObject& o, std::vector<T*>& out) const;

    // Live lists of the kinds searched for, each in hierarchy order. A component
    // carries a bit per kind it belongs to (kindMask_), worked out for the kinds
    // that exist when it goes live.
    static constexpr size_t MAX_KINDS = 32;
    struct Kind {
        const void* id;  // one address per C++ type (KindId<T>)
        bool (*matches)(const Component&);
        std::vector<Component*> live;
    };
    template <class T>
    static const void* KindId() {
        static const char id = 0;
        return &id;
    }
    template <class T>
    const Kind* KindFor() const;
    // A listed component as its kind (an interface a component also implements, too).
    template <class T>
    static T* As(Component* c) {
        if constexpr (std::is_base_of_v<Component, T>) {
            return static_cast<T*>(c);
        } else {
            return dynamic_cast<T*>(c);
        }
    }
    const Kind* AddKind(const void* id, bool (*matches)(const Component&)) const;
    void JoinKinds(Component& c);
    void LeaveKinds(Component& c);
    void InsertLive(Kind& kind, Component& c);
    // Objects moved in the tree (new parent, new sibling place) take their live
    // components to their new places in the lists.
    void OnObjectMoved(SceneObject& object);
    void ReplaceLive(SceneObject& object, bool insert);
    // Hierarchy order: components of an object in order, then its children's, depth first.
    bool Precedes(const Component& a, const Component& b) const;
    int SiblingOrder(const SceneObject& o) const;
    void TreeChanged() { ++treeStamp_; }
    mutable std::vector<Kind> kinds_;
    mutable uint64_t sceneWalks_ = 0;
    uint64_t treeStamp_ = 1;  // bumped when a sibling list loses or reorders members

    GameTime time_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    void AddToPasses(Component& c);
    void CompactPasses();
    std::vector<Component*> frameList_;    // started, live components with an OnFrame
    std::vector<Component*> physicsList_;  // started, live components with an OnPhysicsStep
    std::vector<Component*> startList_;    // live components waiting for OnStart
    bool frameListDirty_ = false;
    bool startListDirty_ = false;
    bool runningStarts_ = false;  // an OnStart that leads back here adds to the running pass

    struct PendingDestroy {
        Ref<SceneObject> object;
        double atTime;
    };
    std::vector<PendingDestroy> pendingDestroys_;
    std::vector<Ref<SceneObject>> dueDestroys_;  // scratch of RunEndOfFrame
    std::vector<Ref<Component>> pendingComponentDestroys_;

    struct RoutineEntry {
        Routine::Handle handle;
        Component* owner;  // owners stop their routines before they go
        uint32_t id;
        WaitKind kind;
        double target;       // wake time (scaled or real) for timed waits
        int64_t frameStarted;  // waits last at least until the next frame
        bool dead;
    };
    struct DelayedCall {
        Ref<Component> owner;
        void (Component::*method)();
        double atTime;
        int64_t frameStarted;
    };
    void ArmWait(RoutineEntry& e);
    void DestroyRoutineEntry(RoutineEntry& e);
    std::vector<RoutineEntry> routines_;
    std::vector<DelayedCall> delayed_;
    bool routinesDirty_ = false;
    uint32_t nextRoutineId_ = 1;
    uint32_t runningRoutineId_ = 0;

    std::vector<std::pair<std::type_index, void*>> services_;
};

template <class T>
T* World::Service() const {
    const std::type_index key(typeid(T));
    for (const auto& [k, v] : services_) {
        if (k == key) return static_cast<T*>(v);
    }
    return nullptr;
}

template <class T>
void World::SetService(T* service) {
    const std::type_index key(typeid(T));
    for (auto& [k, v] : services_) {
        if (k == key) {
            v = service;
            return;
        }
    }
    services_.emplace_back(key, service);
}

template <class T>
void World::CollectAll(const SceneObject& o, std::vector<T*>& out) const {
    if (!o.ActiveInHierarchy()) return;
    for (const auto& c : o.Components()) {
        if (!c->IsActiveAndEnabled()) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    for (SceneObject* child : o.Children()) CollectAll(*child, out);
}

template <class T>
std::vector<T*> World::FindAll() const {
    std::vector<T*> out;
    FindAll(out);
    return out;
}

template <class T>
const World::Kind* World::KindFor() const {
    // Every component is a Component: that search walks, it has no list of its own.
    if constexpr (std::is_same_v<T, Component>) {
        return nullptr;
    } else {
        const void* id = KindId<T>();
        for (const Kind& k : kinds_) {
            if (k.id == id) return &k;
        }
        return AddKind(id, [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
    }
}

template <class T>
void World::FindAll(std::vector<T*>& out) const {
    out.clear();
    if (const Kind* kind = KindFor<T>()) {
        for (Component* c : kind->live) out.push_back(As<T>(c));
        return;
    }
    ++sceneWalks_;
    for (SceneObject* r : roots_) CollectAll(*r, out);
}

template <class T>
T* World::FindFirst() const {
    if (const Kind* kind = KindFor<T>()) return kind->live.empty() ? nullptr : As<T>(kind->live.front());
    auto all = FindAll<T>();
    return all.empty() ? nullptr : all.front();
}

}  // namespace platform

#pragma once
// Component: the unit of behaviour attached to a scene object. The engine calls
// the hooks below in the order the frame loop documents (engine.h); a component
// never owns other objects, it names them through Refs.

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/scene/handle.h"
#include "platform/time/routine.h"

namespace platform {

class SceneObject;
class World;
class GameTime;
class ContactVolume;
struct Collision;
struct TypeInfo;

class Component : public Handled {
public:
    Component() = default;
    ~Component() override = default;

    SceneObject& Object() const { return *object_; }
    World& GetWorld() const;
    GameTime& Time() const;

    // The component's own switch; it runs when it is enabled and its object is active in the hierarchy.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const { return live_; }
    bool HasStarted() const { return started_; }

    template <class T>
    T* GetComponent() const;

    // Its object has been built (fields set), active or not, before any other hook:
    // make the room it will need while it plays (a pooled burst's particles), so that
    // its first use in the middle of a level allocates nothing. Touch no other object.
    virtual void OnBuilt() {}
    // Lifecycle hooks, in the order a component meets them.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnPhysicsStep() {}
    virtual void OnFrame() {}
    virtual void OnTriggerBegin(ContactVolume& /*other*/) {}
    virtual void OnCollisionBegin(const Collision& /*collision*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The application is about to quit (window closed, frames run out, a signal).
    virtual void OnApplicationQuit() {}
    // The application went to the background (`paused` true: the page hidden, the
    // window unfocused or minimised) or came back (false). Every live component hears it.
    virtual void OnApplicationPause(bool /*paused*/) {}

    // Timed routines: run at once up to their first wait, then resumed by the
    // frame loop. They end when this component's object is deactivated or destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    // Calls method `seconds` of scaled time from now. Never cancelled; it dies only with the object.
    template <class T>
    void CallAfter(float seconds, void (T::*method)());

    // The registered type of this component (null for unregistered test components).
    const TypeInfo* Type() const;

    // Which of OnFrame / OnPhysicsStep this component's type overrides (HOOK_* bits).
    // AddComponent<T> and the scene loader set it from the type, so that the
    // frame passes call only components that have something to do; a component
    // made some other way is called for both.
    static constexpr uint8_t HOOK_FRAME = 1;
    static constexpr uint8_t HOOK_PHYSICS_STEP = 2;
    template <class T>
    static constexpr uint8_t OverriddenHooks();
    uint8_t Hooks() const { return hooks_; }
    void SetHooks(uint8_t hooks) { hooks_ = hooks; }

private:
    friend class World;
    friend class SceneObject;
    friend class SceneBuilder;
    void CallAfterImpl(float seconds, void (Component::*method)());

    SceneObject* object_ = nullptr;
    mutable const TypeInfo* type_ = nullptr;
    bool enabled_ = true;   // own switch
    bool created_ = false;  // OnCreate ran
    bool live_ = false;     // OnEnable ran and OnDisable has not
    bool started_ = false;  // OnStart ran
    bool destroyed_ = false;
    uint8_t hooks_ = HOOK_FRAME | HOOK_PHYSICS_STEP;
    int frameSlot_ = -1;    // index in the world's frame list while live and started
    int physicsSlot_ = -1;  // index in the world's physics-step list while live and started
    int startSlot_ = -1;   // index in the world's start list while waiting for OnStart
    int routineCount_ = 0;
    uint32_t kindMask_ = 0;   // the world's searched-for kinds this component is one of
    uint8_t kindsKnown_ = 0;  // how many of the world's kinds kindMask_ has been worked out for
};

template <class T>
constexpr uint8_t Component::OverriddenHooks() {
    // &T::OnFrame names Component's own function (and has its type) unless T or
    // one of its bases between overrides it.
    uint8_t hooks = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>) hooks |= HOOK_FRAME;
    if constexpr (!std::is_same_v<decltype(&T::OnPhysicsStep), void (Component::*)()>) hooks |= HOOK_PHYSICS_STEP;
    return hooks;
}

template <class T>
void Component::CallAfter(float seconds, void (T::*method)()) {
    static_assert(std::is_base_of_v<Component, T>);
    CallAfterImpl(seconds, static_cast<void (Component::*)()>(method));
}

}  // namespace platform

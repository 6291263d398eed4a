#pragma once
// Engine systems: the layers under the components (input, physics, tweens,
// animation, cameras, interface, audio, services, rendering). An Engine owns the
// systems it was given (AddEngineSystems in platform/app/engine_systems.h adds the
// engine's, in frame order) and calls their hooks at fixed points of the frame,
// each hook in the order the systems were added:
//
//   1 ReadInput          input for this frame
//   2                    time advances (scaled, unscaled, the physics accumulator)
//   3 PhysicsStep(dt)    per whole fixed step: OnStart of components not yet
//                        started, components' OnPhysicsStep, then this (the step
//                        itself and its contact events)
//   4                    OnStart of components not yet started, then OnFrame everywhere
//   5                    routines and delayed calls
//   6 AdvanceTweens
//   7 AdvanceAnimation
//   8 Present            cameras, interface layout, rendering
//   9 EndFrame           after deferred destroys, before a pending scene change
//
// The start rule: a component's OnStart runs before its first OnPhysicsStep, its
// first trigger or collision event and its first OnFrame, wherever it was made or
// activated (a scene loaded at the end of the last frame, a fixed step, a frame,
// contact dispatch itself, which starts the waiting components before an event
// reaches one of them).

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace platform {

class Engine;

class System {
public:
    virtual ~System() = default;
    virtual void ReadInput() {}
    virtual void PhysicsStep(float /*fixedSeconds*/) {}
    virtual void AdvanceTweens() {}
    virtual void AdvanceAnimation() {}
    virtual void Present() {}
    virtual void EndFrame() {}
    // Around a scene change: before the old scene's objects go / after the new one is built.
    virtual void BeforeSceneUnload() {}
    virtual void AfterSceneLoad() {}
    // The application is quitting (after the components' OnApplicationQuit).
    virtual void OnQuit() {}
    // The application went to the background (`paused`: the page hidden, the window
    // unfocused or minimised) or came back; see Engine::SetApplicationPaused.
    virtual void OnApplicationPause(bool /*paused*/) {}
    // Adds this system's lines to the --report json object.
    virtual void AddToReport(nlohmann::json& /*report*/) {}
};

}  // namespace platform

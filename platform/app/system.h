#pragma once
// Engine systems: the layers under the components (physics, tweens, animation,
// rendering, audio, input, services). Each registers a factory once; every Engine
// makes one of each, in `order`, and calls their hooks at fixed points of the frame:
//
//   1 ReadInput          input for this frame
//   2                    time advances (scaled, unscaled, the physics accumulator)
//   3 PhysicsStep(dt)    per whole fixed step: OnStart of components not yet
//                        started, components' OnPhysicsStep, then this (the step
//                        itself and its contact events)
//   4                    OnStart of components not yet started, then OnFrame everywhere
//
// The start rule: a component's OnStart runs before its first OnPhysicsStep, its
// first trigger or collision event and its first OnFrame, wherever it was made or
// activated (a scene loaded at the end of the last frame, a fixed step, a frame,
// contact dispatch itself, which starts the waiting components before an event
// reaches one of them).
//   5                    routines and delayed calls
//   6 AdvanceTweens
//   7 AdvanceAnimation
//   8 Present            cameras, interface layout, rendering
//   9 EndFrame           after deferred destroys, before a pending scene change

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
    // Adds this system's lines to the --report json object.
    virtual void AddToReport(nlohmann::json& /*report*/) {}
};

struct SystemFactory {
    std::string name;
    int order;  // lower runs first in every phase
    std::function<std::unique_ptr<System>(Engine&)> create;
};

bool RegisterSystem(SystemFactory factory);
const std::vector<SystemFactory>& RegisteredSystems();

// Registers a system type with a constructor taking Engine& (use once, in its .cpp).
#define BLASTLINE_SYSTEM(Type, order)                                                              \
    [[maybe_unused]] static const bool blastline_system_##Type = ::platform::RegisterSystem(      \
        {#Type, order, [](::platform::Engine& e) { return std::unique_ptr<::platform::System>(new Type(e)); }})

}  // namespace platform

#include "platform/app/engine_systems.h"

#include "platform/animation/animation_system.h"
#include "platform/app/engine.h"
#include "platform/audio/audio.h"
#include "platform/camera/camera_rig.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render_system.h"
#include "platform/services/services.h"
#include "platform/tween/tweens.h"
#include "platform/ui/ui.h"

namespace platform {

// Every hook of the frame (system.h) walks the systems in this order, so where
// two systems answer the same hook the earlier one goes first: the pointer is
// read before the interface takes its taps (ReadInput); bodies are blended into
// their drawn poses and the live virtual camera is placed before the interface
// is laid out and the picture drawn (Present). The game's own systems come after
// all of these.
void AddEngineSystems(Engine& engine) {
    engine.AddSystem<Input>();      // ReadInput: this frame's pointer and keys
    engine.AddSystem<Physics>();    // PhysicsStep: the step, its contacts; Present / EndFrame: drawn poses
    engine.AddSystem<Tweens>();     // AdvanceTweens
    engine.AddSystem<Animation>();  // AdvanceAnimation
    engine.AddSystem<CameraRig>();  // Present: the live virtual camera onto the camera
    engine.AddSystem<Ui>();         // ReadInput: taps on the interface; Present: its layout
    engine.AddSystem<Audio>();      // ReadInput: the sound advances by the last frame's time
    engine.AddSystem<Services>();   // EndFrame: haptic patterns; the save store and analytics
    engine.AddSystem<Render>();     // ReadInput: window events; Present: the picture
}

}  // namespace platform

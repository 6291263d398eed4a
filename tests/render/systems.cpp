// The systems of this test program's modules, in frame order.
#include "platform/camera/camera_rig.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render_system.h"
#include "platform/tween/tweens.h"
#include "platform/ui/ui.h"
#include "support/module_engine.h"

// Gives a test engine the systems it runs with; since registration order is frame order, input is
// updated ahead of the systems that may read it, and drawing comes after everything else.
void testsupport::AddModuleSystems(platform::Engine& engine) {
    engine.AddSystem<platform::Input>();
    engine.AddSystem<platform::Physics>();
    engine.AddSystem<platform::Tweens>();
    engine.AddSystem<platform::CameraRig>();
    engine.AddSystem<platform::Ui>();
    engine.AddSystem<platform::Render>();
}

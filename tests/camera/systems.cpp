// The systems of this test program's modules, in frame order.
#include "platform/camera/camera_rig.h"
#include "platform/input/input.h"
#include "support/module_engine.h"

void testsupport::AddModuleSystems(platform::Engine& engine) {
    engine.AddSystem<platform::Input>();
    engine.AddSystem<platform::CameraRig>();
}

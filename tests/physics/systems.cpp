// The systems of this test program's modules, in frame order.
#include "platform/physics/physics.h"
#include "support/module_engine.h"

void testsupport::AddModuleSystems(platform::Engine& engine) {
    engine.AddSystem<platform::Physics>();
}

// The systems of this test program's modules, in frame order.
#include "platform/services/services.h"
#include "support/module_engine.h"

void testsupport::AddModuleSystems(platform::Engine& engine) {
    engine.AddSystem<platform::Services>();
}

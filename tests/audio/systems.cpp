// The systems of this test program's modules, in frame order.
#include "platform/audio/audio.h"
#include "support/module_engine.h"

void testsupport::AddModuleSystems(platform::Engine& engine) {
    engine.AddSystem<platform::Audio>();
}

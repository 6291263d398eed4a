// The systems of this test program's modules, in frame order.
#include "platform/input/input.h"
#include "platform/tween/tweens.h"
#include "platform/ui/ui.h"
#include "support/module_engine.h"

void testsupport::AddModuleSystems(platform::Engine& engine) {
    engine.AddSystem<platform::Input>();
    engine.AddSystem<platform::Tweens>();
    engine.AddSystem<platform::Ui>();
}

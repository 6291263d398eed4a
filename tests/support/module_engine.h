#pragma once
// An engine with the systems of the modules this test program links, in the
// engine's frame order (platform/app/engine_systems.cpp). Each test program whose
// module has systems defines AddModuleSystems in its folder's systems.cpp.

#include <memory>

#include "platform/app/engine.h"

namespace testsupport {

void AddModuleSystems(platform::Engine& engine);

struct ModuleEngine : platform::Engine {
    explicit ModuleEngine(platform::EngineConfig config = {}) : Engine(std::move(config)) {
        AddModuleSystems(*this);
    }
};

inline std::unique_ptr<platform::Engine> MakeModuleEngine(platform::EngineConfig config = {}) {
    auto engine = std::make_unique<platform::Engine>(std::move(config));
    AddModuleSystems(*engine);
    return engine;
}

}  // namespace testsupport

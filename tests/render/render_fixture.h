#pragma once
// Shared set-up of the render tests: an engine whose asset root is the render
// fixture folder, so scenes name fixture materials as "materials/x.json".

#include <memory>
#include <string>

#include "platform/app/engine.h"
#include "platform/scene/scene_object.h"
#include "support/module_engine.h"

namespace render_test {

inline const std::string FIXTURES = BLASTLINE_FIXTURE_DIR "/render";

inline platform::EngineConfig HeadlessConfig() {
    platform::EngineConfig cfg;
    cfg.headless = true;
    cfg.assetDir = FIXTURES;
    return cfg;
}

// Drawn offscreen (no display) at this size, on the virtual clock.
inline platform::EngineConfig OffscreenConfig(int width = 540, int height = 960) {
    platform::EngineConfig cfg = HeadlessConfig();
    cfg.headless = false;
    cfg.offscreen = true;
    cfg.width = width;
    cfg.height = height;
    return cfg;
}

// An engine with the fixture scene `name` (scenes/NAME.json) loaded; null on a load error.
inline std::unique_ptr<platform::Engine> LoadFixture(const std::string& name,
                                                     platform::EngineConfig cfg = HeadlessConfig()) {
    auto engine = testsupport::MakeModuleEngine(cfg);
    if (engine->Scenes().LoadPathNow(FIXTURES + "/scenes/" + name + ".json")) return nullptr;
    return engine;
}

template <class T>
T* Find(platform::Engine& e, const char* object) {
    platform::SceneObject* o = e.GetWorld().FindObjectByName(object);
    return o ? o->GetComponent<T>() : nullptr;
}

}  // namespace render_test

#pragma once
// An engine over the scene fixtures (tests/fixtures/scene is their asset root),
// headless, without other modules' systems.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/app/engine.h"
#include "scene/test_components.h"

namespace scenetest {

inline platform::EngineConfig FixtureConfig() {
    platform::EngineConfig cfg;
    cfg.assetDir = BLASTLINE_FIXTURE_DIR "/scene";
    return cfg;
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Journal().clear();
        engine = std::make_unique<platform::Engine>(FixtureConfig());
    }
    platform::World& World() { return engine->GetWorld(); }
    void Load(const std::string& path) {
        auto err = engine->Scenes().LoadPathNow(path);
        ASSERT_FALSE(err) << err->what();
    }
    platform::SceneObject* Find(const std::string& name) { return World().FindObjectByName(name); }
    // The journal since the last call.
    std::vector<std::string> TakeJournal() {
        auto lines = Journal();
        Journal().clear();
        return lines;
    }

    std::unique_ptr<platform::Engine> engine;
};

}  // namespace scenetest

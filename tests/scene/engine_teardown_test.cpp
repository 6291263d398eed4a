#include <gtest/gtest.h>

#include "platform/app/engine.h"

namespace {

// A system that, like the device services, unpublishes itself when it goes.
struct Unpublisher : platform::System {
    explicit Unpublisher(platform::Engine& e, bool* sawWorld) : engine(e), saw(sawWorld) {
        engine.GetWorld().SetService<Unpublisher>(this);
    }
    ~Unpublisher() override {
        *saw = engine.GetWorld().Service<Unpublisher>() == nullptr;  // a fresh world: nothing left over
        engine.GetWorld().SetService<Unpublisher>(nullptr);
    }
    platform::Engine& engine;
    bool* saw;
};

}  // namespace

TEST(EngineTeardown, SystemsMayReachTheWorldWhileTheyShutDown) {
    bool sawEmptyWorld = false;
    {
        platform::EngineConfig cfg;
        platform::Engine engine(cfg);
        engine.GetWorld().CreateObject("Thing");
        engine.AddSystem(std::make_unique<Unpublisher>(engine, &sawEmptyWorld));
        engine.Step();
    }
    EXPECT_TRUE(sawEmptyWorld);
}

#pragma once
// A headless game run for tests: a real Engine on the virtual clock (1/60 s a
// frame unless the options name another rate), a fresh data folder (save store, analytics) per run unless one is
// shared on purpose, and an asset root (the test fixtures' by default).

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "game/game_systems.h"
#include "platform/app/engine.h"
#include "platform/app/engine_systems.h"
#include "support/temp_dir.h"
#include "platform/scene/world.h"

namespace game_test {

inline std::filesystem::path FixtureRoot() { return std::filesystem::path(BLASTLINE_FIXTURE_DIR) / "game"; }
inline std::filesystem::path RealAssets() { return BLASTLINE_ASSET_DIR; }

// A new empty folder per test, removed afterwards.
using TempDir = testsupport::TempDir;

struct RunOptions {
    std::filesystem::path assets = FixtureRoot();
    std::string scene;     // a scene path under the asset root; "" = build index (level or 0)
    int level = -1;
    std::string dataDir;   // "" = this run's own temp folder
    uint64_t seed = 1;
    int fps = 60;          // the virtual clock's rate
    int width = 540, height = 960;  // the screen, pixels
};

inline RunOptions AtScene(std::string scene, std::filesystem::path assets = FixtureRoot()) {
    RunOptions o;
    o.scene = std::move(scene);
    o.assets = std::move(assets);
    return o;
}

// Starts at build index `level` of the fixture build (stored as the level to resume, as --level does).
inline RunOptions AtLevel(int level) {
    RunOptions o;
    o.level = level;
    return o;
}

// Build indices of the fixture build.
inline constexpr int LEVEL_7 = 5;  // Level 7
inline constexpr int BONUS = 6;    // a bonus level, the last of the build

// The game's start-up on a test's engine: the engine's systems, then the game's.
inline void AddSystems(platform::Engine& engine, const game::GameOptions& options = {}) {
    platform::AddEngineSystems(engine);
    game::AddGameSystems(engine, options);
}

class GameRun {
public:
    explicit GameRun(RunOptions o = {}) {
        platform::EngineConfig cfg;
        cfg.headless = true;
        cfg.assetDir = o.assets.string();
        cfg.scene = o.scene;
        cfg.level = o.level;
        cfg.seed = o.seed;
        cfg.width = o.width;
        cfg.height = o.height;
        cfg.fps = o.fps;
        cfg.dataDir = o.dataDir.empty() ? ownData_.Path().string() : o.dataDir;
        engine_ = std::make_unique<platform::Engine>(cfg);
        AddSystems(*engine_);
        started_ = engine_->LoadStartScene();
    }

    bool Started() const { return started_; }
    platform::Engine& Engine() { return *engine_; }
    platform::World& World() { return engine_->GetWorld(); }
    platform::GameTime& Time() { return engine_->GetWorld().Time(); }
    const std::string& DataDir() const { return engine_->Config().dataDir; }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Step();
    }
    // Steps frames while a background scene load is pending. The load parses on a
    // worker thread in wall time, so each frame waits a little for it (at most ~5 s).
    void FinishLoad() {
        for (int i = 0; i < 5000 && engine_->Scenes().IsLoadPending(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            engine_->Step();
        }
    }
    // Steps whole frames until `seconds` of real (unscaled) time have passed.
    void RealSeconds(double seconds) { Frames(static_cast<int>(std::lround(seconds * engine_->Config().fps))); }
    template <class T>
    T* Find() {
        return World().FindFirst<T>();
    }
    platform::SceneObject* Named(const std::string& name) { return World().FindObjectByName(name); }
    int BuildIndex() { return engine_->Scenes().ActiveBuildIndex(); }

private:
    TempDir ownData_;
    std::unique_ptr<platform::Engine> engine_;
    bool started_ = false;
};

}  // namespace game_test

#pragma once
// Shared by the crowd benchmarks: the first level, headless, with a block of extra
// runners behind its own eight (one per 1.0 x 1.5 m), and a scripted finger that taps
// Play at 1.5 s and throws every 1.35 s from 2.3 s (held 0.6 s) for a minute.

#include <chrono>
#include <filesystem>
#include <memory>

#include "bench/game_engine.h"
#include "platform/app/engine.h"
#include "platform/input/input.h"
#include "platform/scene/assets.h"
#include "platform/scene/template.h"

namespace crowdbench {

inline platform::InputScript ThrowScript(const char* file) {
    platform::InputScript s;
    s.file = file;
    auto add = [&](double t, platform::InputScriptEvent::Kind kind) {
        platform::InputScriptEvent e;
        e.t = t;
        e.kind = kind;
        e.at = {0.5f, 0.45f};
        e.hasPosition = kind != platform::InputScriptEvent::Kind::Up;
        s.events.push_back(e);
    };
    add(1.5, platform::InputScriptEvent::Kind::Tap);
    s.events.back().at = {0.5f, 0.83f};  // Play
    for (double t = 2.3; t < 60; t += 1.35) {
        add(t, platform::InputScriptEvent::Kind::Down);
        add(t + 0.6, platform::InputScriptEvent::Kind::Up);
    }
    return s;
}

// Extra runners, `abreast` to a row from x = left, rows from z = 32 back.
struct RunnerBlock {
    int runners;
    int abreast;
    float left;
};

// The level loaded, with every system of the game, and its extra runners (before the crowd's registry is built) and
// the script playing; null when the level does not load.
inline std::unique_ptr<platform::Engine> StartCrowdLevel(const std::filesystem::path& dataDir,
                                                         const RunnerBlock& block, const char* script) {
    platform::EngineConfig cfg;
    cfg.headless = true;
    cfg.level = 0;
    cfg.dataDir = dataDir.string();
    auto engine = std::make_unique<platform::Engine>(cfg);
    bench::WithGameSystems(*engine);
    if (!engine->LoadStartScene()) return nullptr;
    platform::World& world = engine->GetWorld();
    platform::SceneObject* crowd = world.FindObjectByName("-----Enemys-----");
    const auto runner = platform::Assets::Get<platform::Template>("templates/characters/enemy_runner.json");
    for (int i = 0; i < block.runners; ++i) {
        const platform::Vec3 at(block.left + 1.0f * static_cast<float>(i % block.abreast), 0,
                                32.0f + 1.5f * static_cast<float>(i / block.abreast));
        world.Instantiate(*runner, at, platform::QuatIdentity(), crowd);
    }
    engine->Get<platform::Input>()->PlayScript(ThrowScript(script));
    return engine;
}

// One frame, and the wall seconds it took.
inline double TimedStep(platform::Engine& engine) {
    const auto start = std::chrono::steady_clock::now();
    engine.Step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace crowdbench

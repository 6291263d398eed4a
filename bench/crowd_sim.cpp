// A crowd level of 60 enemies (the first level's eight and 52 more runners behind
// them) played headless by a scripted finger for 60 simulated seconds: throws every
// 1.35 s. Figures: simulated seconds per wall second over the whole run, and the
// heap allocations and the whole-scene walks per frame while the level runs (from 3 s
// in until it ends, so the load of the next level is not counted; the goal is none).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "game/characters/level_outcomes.h"
#include "bench/game_engine.h"
#include "platform/app/engine.h"
#include "platform/input/input.h"
#include "platform/scene/assets.h"
#include "platform/scene/template.h"

#include "alloc_counter.h"

namespace {
double g_speed = 0;
double g_allocsPerFrame = 0;
double g_walksPerFrame = 0;
}  // namespace

namespace {

using platform::Vec3;

constexpr int FRAMES = 60 * 60;
constexpr int STEADY_FROM = 3 * 60;

platform::InputScript Script() {
    platform::InputScript s;
    s.file = "crowd_sim";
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

void BM_CrowdLevel(benchmark::State& state) {
    for (auto _ : state) {
        const auto data = std::filesystem::temp_directory_path() / "blastline-bench-crowd";
        std::filesystem::remove_all(data);
        platform::EngineConfig cfg;
        cfg.headless = true;
        cfg.level = 0;
        cfg.dataDir = data.string();
        platform::Engine engine(cfg);
        bench::WithGameSystems(engine);
        if (!engine.LoadStartScene()) {
            state.SkipWithError("the first level did not load");
            return;
        }
        // 52 more runners behind the first level's eight, before the registry is built.
        platform::SceneObject* crowd = engine.GetWorld().FindObjectByName("-----Enemys-----");
        const auto runner =
            platform::Assets::Get<platform::Template>("templates/characters/enemy_runner.json");
        for (int i = 0; i < 52; ++i) {
            const Vec3 at(-2.0f + 1.0f * static_cast<float>(i % 5), 0,
                          32.0f + 1.5f * static_cast<float>(i / 5));
            engine.GetWorld().Instantiate(*runner, at, platform::QuatIdentity(), crowd);
        }
        engine.Get<platform::Input>()->PlayScript(Script());
        auto* outcomes = engine.Get<game::LevelOutcomes>();
        long allocs = 0;
        uint64_t walks = 0;
        int steadyFrames = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < FRAMES; ++f) {
            const bool running = f >= STEADY_FROM && outcomes && outcomes->Entries().empty();
            const long long before = benchalloc::Count();
            const uint64_t walksBefore = engine.GetWorld().SceneWalks();
            engine.Step();
            if (running) {
                allocs += static_cast<long>(benchalloc::Count() - before);
                walks += engine.GetWorld().SceneWalks() - walksBefore;
                ++steadyFrames;
            }
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_speed = 60.0 / wall;
        g_allocsPerFrame = steadyFrames ? static_cast<double>(allocs) / steadyFrames : 0;
        g_walksPerFrame = steadyFrames ? static_cast<double>(walks) / steadyFrames : 0;
        state.counters["steady_frames"] = steadyFrames;
        std::filesystem::remove_all(data);
    }
}
BENCHMARK(BM_CrowdLevel)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("figure: crowd_sim_speed %.1f sim_s_per_wall_s\n", g_speed);
    std::printf("figure: crowd_frame_allocs %.2f allocs\n", g_allocsPerFrame);
    std::printf("figure: scene_walks_per_frame %.2f walks\n", g_walksPerFrame);
    return 0;
}

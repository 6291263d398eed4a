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

#include "game/core/level_outcomes.h"

#include "alloc_counter.h"
#include "crowd_level.h"

namespace {
double g_speed = 0;
double g_allocsPerFrame = 0;
double g_walksPerFrame = 0;
}  // namespace

namespace {

constexpr int FRAMES = 60 * 60;
constexpr int STEADY_FROM = 3 * 60;

void BM_CrowdLevel(benchmark::State& state) {
    for (auto _ : state) {
        const auto data = std::filesystem::temp_directory_path() / "blastline-bench-crowd";
        std::filesystem::remove_all(data);
        // 52 more runners behind the first level's eight, five abreast.
        auto started = crowdbench::StartCrowdLevel(data, {52, 5, -2.0f}, "crowd_sim");
        if (!started) {
            state.SkipWithError("the first level did not load");
            return;
        }
        platform::Engine& engine = *started;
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

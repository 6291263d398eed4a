// The busiest crowd level (build index 14) played by the autoplay bot, offscreen at
// 540×960, with Mesa's software rasteriser held to one thread (LP_NUM_THREADS=1): an
// honest stand-in for the fill and vertex work a phone's GPU has to do. 900 frames;
// the first 300 warm up. Figures: the wall time per frame over the other 600
// (`game_frame_ms_1_thread`, the goal is a 60 Hz frame), and the heap allocations of a
// rendered frame while the level runs (`render_frame_allocs`, the goal is none);
// `game_frame_cpu_ms_1_thread` is every thread's CPU per frame (the rasteriser's
// included), steadier than the wall clock on a shared machine;
// `headless_frame_allocs` is the same run without drawing, to tell the two apart.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "game/core/level_outcomes.h"
#include "bench/game_engine.h"
#include "platform/app/engine.h"
#include "platform/render/render_system.h"

#include "alloc_counter.h"

namespace {

constexpr int LEVEL = 14;
constexpr int WARM_UP = 300;
constexpr int MEASURED = 600;

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

struct Result {
    double frameMs = -1;
    double cpuMs = -1;
    double allocsPerFrame = -1;
};
Result g_rendered, g_headless;

Result PlayLevel(benchmark::State& state, bool rendered) {
    const auto data = std::filesystem::temp_directory_path() / "blastline-bench-game-frame";
    std::filesystem::remove_all(data);
    platform::EngineConfig cfg;
    cfg.headless = !rendered;
    cfg.offscreen = rendered;
    cfg.level = LEVEL;
    cfg.width = 540;
    cfg.height = 960;
    cfg.dataDir = data.string();
    Result r;
    {
        platform::Engine engine(cfg);
        game::GameOptions options;
        options.autoplay = true;
        bench::WithGameSystems(engine, options);
        if (rendered) {
            auto* render = engine.Get<platform::Render>();
            if (!render || !render->Drawing()) {
                state.SkipWithError("no offscreen GL context");
                return r;
            }
        }
        if (!engine.LoadStartScene()) {
            state.SkipWithError("the level did not load");
            return r;
        }
        auto* outcomes = engine.Get<game::LevelOutcomes>();
        for (int f = 0; f < WARM_UP; ++f) engine.Step();
        if (rendered) glFinish();
        long long allocs = 0;
        int runningFrames = 0;
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = ProcessCpuMs();
        for (int f = 0; f < MEASURED; ++f) {
            const bool running = outcomes && outcomes->Entries().empty();
            const long long before = benchalloc::Count();
            engine.Step();
            if (running) {
                allocs += benchalloc::Count() - before;
                ++runningFrames;
            }
        }
        if (rendered) glFinish();
        const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        r.frameMs = wall / MEASURED;
        r.cpuMs = (ProcessCpuMs() - cpu0) / MEASURED;
        r.allocsPerFrame = runningFrames ? static_cast<double>(allocs) / runningFrames : -1;
        state.counters["running_frames"] = runningFrames;
    }
    std::filesystem::remove_all(data);
    return r;
}

void BM_GameFrameRendered(benchmark::State& state) {
    for (auto _ : state) g_rendered = PlayLevel(state, true);
    state.counters["frame_ms"] = g_rendered.frameMs;
}
void BM_GameFrameHeadless(benchmark::State& state) {
    for (auto _ : state) g_headless = PlayLevel(state, false);
}
BENCHMARK(BM_GameFrameRendered)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GameFrameHeadless)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Before any GL context exists: the rasteriser reads it once.
    setenv("LP_NUM_THREADS", "1", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_rendered.frameMs >= 0) {
        std::printf("figure: game_frame_ms_1_thread %.2f ms\n", g_rendered.frameMs);
        std::printf("figure: game_frame_cpu_ms_1_thread %.2f ms\n", g_rendered.cpuMs);
        std::printf("figure: render_frame_allocs %.2f allocs\n", g_rendered.allocsPerFrame);
    }
    if (g_headless.frameMs >= 0) std::printf("figure: headless_frame_allocs %.2f allocs\n", g_headless.allocsPerFrame);
    return 0;
}

// How the cost of a frame grows with the crowd: the first level with 100, 300 and
// 1,000 enemies (its own eight and the rest as runners in a block behind them,
// twenty abreast, one per 1.5 square metres whatever the size), played headless by
// the same scripted finger (throws every 1.35 s from 2.3 s). Only the frames while
// the level runs are timed: from 3 s in until it has an outcome, at most 60 s.
// Figures: the cost of a frame at 1,000 enemies over the cost at 100, and the
// simulated seconds per wall second at 1,000 (one core).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "game/core/level_outcomes.h"

#include "crowd_level.h"

namespace {

constexpr int MAX_FRAMES = 60 * 60;
constexpr int STEADY_FROM = 3 * 60;
constexpr int LEVEL_ENEMIES = 8;  // the first level's own crowd
constexpr int ABREAST = 20;

struct Result {
    double wallPerFrame = 0;
    int frames = 0;
};
std::map<int, Result> g_results;

void BM_CrowdScale(benchmark::State& state) {
    const int enemies = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const auto data = std::filesystem::temp_directory_path() / "blastline-bench-crowd-scale";
        std::filesystem::remove_all(data);
        auto started = crowdbench::StartCrowdLevel(data, {enemies - LEVEL_ENEMIES, ABREAST, -9.5f}, "crowd_scale");
        if (!started) {
            state.SkipWithError("the first level did not load");
            return;
        }
        platform::Engine& engine = *started;
        auto* outcomes = engine.Get<game::LevelOutcomes>();
        double wall = 0;
        int frames = 0;
        for (int f = 0; f < MAX_FRAMES; ++f) {
            if (outcomes && !outcomes->Entries().empty()) break;
            const double seconds = crowdbench::TimedStep(engine);
            if (f >= STEADY_FROM) {
                wall += seconds;
                ++frames;
            }
        }
        g_results[enemies] = {frames ? wall / frames : 0, frames};
        state.counters["frames"] = frames;
        state.counters["ms_per_frame"] = frames ? 1000 * wall / frames : 0;
        std::filesystem::remove_all(data);
    }
}
BENCHMARK(BM_CrowdScale)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Result small = g_results[100];
    const Result large = g_results[1000];
    if (small.wallPerFrame > 0 && large.wallPerFrame > 0) {
        std::printf("figure: crowd_scale_1000_vs_100 %.1f x\n", large.wallPerFrame / small.wallPerFrame);
        std::printf("figure: crowd_1000_sim_speed %.1f sim_s_per_wall_s\n", (1.0 / 60.0) / large.wallPerFrame);
    }
    return 0;
}

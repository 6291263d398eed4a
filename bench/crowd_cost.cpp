// What a runner costs as the crowd grows, with every runner running all the time:
// the first level with 100, 300, 1,000 and 3,000 extra runners in a block beside the
// road (x from 12 m, twenty abreast, one per 1.5 square metres whatever the size),
// clear of the truck's zone and of the throws, so none of them turns off, leaves or
// falls. The level's own eight run on the road, and the same scripted finger throws
// at them every 1.35 s from 2.3 s. Only the frames from 3 s (every runner started) to
// 60 s are timed; the run fails when any extra runner has stopped or fallen by then,
// or the level ends.
//
// Figures: the cost of one runner at each size (frame time ÷ runners), the cost of a
// frame at 3,000 over the cost at 300, the simulated seconds per wall second at 3,000
// (one core), and the heap each runner adds (the growth of the heap in use at 3 s
// from 300 to 3,000 runners, per runner).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/characters/enemy_controller.h"
#include "game/core/level_outcomes.h"
#include "platform/scene/object_memory.h"

#include "crowd_level.h"

namespace {

constexpr int FRAMES = 60 * 60;
constexpr int STEADY_FROM = 3 * 60;
constexpr int ABREAST = 20;
constexpr float BESIDE_THE_ROAD = 12.0f;
constexpr float MIN_RUN = 100.0f;  // metres each runner covers in the timed window, at least

struct Result {
    double wallPerFrame = 0;
    double heapAtStart = 0;  // bytes in use once every runner runs
};
std::map<int, Result> g_results;

// The heap's own count and the room of the scene objects and components beside it.
double HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd + platform::object_memory::BytesInUse());
}

void BM_CrowdCost(benchmark::State& state) {
    const int runners = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const auto data = std::filesystem::temp_directory_path() / "blastline-bench-crowd-cost";
        std::filesystem::remove_all(data);
        auto started = crowdbench::StartCrowdLevel(data, {runners, ABREAST, BESIDE_THE_ROAD}, "crowd_cost");
        if (!started) {
            state.SkipWithError("the first level did not load");
            return;
        }
        platform::Engine& engine = *started;
        platform::World& world = engine.GetWorld();
        auto* outcomes = engine.Get<game::LevelOutcomes>();
        // The extra runners are the crowd's last children, in the order they were made.
        platform::SceneObject* crowd = world.FindObjectByName("-----Enemys-----");
        std::vector<platform::Ref<game::EnemyController>> extra;
        for (int i = crowd->ChildCount() - runners; i < crowd->ChildCount(); ++i) {
            extra.emplace_back(crowd->Child(i)->GetComponent<game::EnemyController>());
        }
        std::vector<float> startZ(extra.size(), 0);
        double wall = 0;
        int frames = 0;
        Result result;
        for (int f = 0; f < FRAMES; ++f) {
            if (f == STEADY_FROM) {
                result.heapAtStart = HeapInUse();
                for (size_t i = 0; i < extra.size(); ++i) startZ[i] = extra[i]->Object().Position().z;
            }
            const double seconds = crowdbench::TimedStep(engine);
            if (f >= STEADY_FROM) {
                wall += seconds;
                ++frames;
            }
        }
        if (outcomes && !outcomes->Entries().empty()) {
            state.SkipWithError("the level ended while the runners ran");
            return;
        }
        int running = 0;
        for (size_t i = 0; i < extra.size(); ++i) {
            const game::EnemyController* e = extra[i].Get();
            if (e && e->characterStatus == game::CharacterStatus::Moving && !e->endZone &&
                e->Object().Position().z - startZ[i] >= MIN_RUN) {
                ++running;
            }
        }
        if (running != runners) {
            state.SkipWithError(("only " + std::to_string(running) + " runners ran the whole window").c_str());
            return;
        }
        result.wallPerFrame = wall / frames;
        g_results[runners] = result;
        state.counters["ms_per_frame"] = 1000 * result.wallPerFrame;
        state.counters["us_per_runner"] = 1e6 * result.wallPerFrame / runners;
        std::filesystem::remove_all(data);
    }
}
BENCHMARK(BM_CrowdCost)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [runners, r] : g_results) {
        std::printf("figure: crowd_us_per_runner_%d %.3f us\n", runners, 1e6 * r.wallPerFrame / runners);
    }
    const auto small = g_results.find(300), large = g_results.find(3000);
    if (small != g_results.end() && large != g_results.end()) {
        std::printf("figure: crowd_cost_3000_vs_300 %.2f x\n", large->second.wallPerFrame / small->second.wallPerFrame);
        std::printf("figure: crowd_3000_sim_speed %.1f sim_s_per_wall_s\n", (1.0 / 60.0) / large->second.wallPerFrame);
        std::printf("figure: crowd_kb_per_runner %.1f KB\n",
                    (large->second.heapAtStart - small->second.heapAtStart) / (3000 - 300) / 1024);
    }
    return 0;
}

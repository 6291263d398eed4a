// A store held by another program for a whole run (it took save.db before the game
// started): the game plays its stored progress and keeps the run's coins in memory
// until it can write them. No frame may wait on that. 3,000 headless frames of the
// autoplay bot from build index 0, each run from the same copy of a data folder,
// locked and unlocked runs interleaved; the wall time of the frames alone (not the
// start-up, not the quit) is compared.
// Figures: save_locked_frame_ratio (locked / unlocked, medians; the goal is within
// 5 %), save_locked_frame_ms (the locked run's frame).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/game_engine.h"
#include "platform/services/log.h"

namespace {

constexpr int FRAMES = 3000;
constexpr int ROUNDS = 7;

std::filesystem::path Scratch(const char* name) {
    return std::filesystem::temp_directory_path() / ("blastline-bench-locked-" + std::to_string(getpid()) + "-" + name);
}

platform::EngineConfig Config(const std::filesystem::path& data) {
    platform::EngineConfig cfg;
    cfg.headless = true;
    cfg.dataDir = data.string();
    return cfg;
}

// Milliseconds per frame of one run on a fresh copy of `seed`.
double PlayFrames(const std::filesystem::path& seed, bool locked) {
    const auto data = Scratch("run");
    std::filesystem::remove_all(data);
    std::filesystem::copy(seed, data, std::filesystem::copy_options::recursive);
    sqlite3* other = nullptr;
    if (locked) {
        sqlite3_open((data / "save.db").c_str(), &other);
        sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    }
    double ms = -1;
    {
        platform::Engine engine(Config(data));
        game::GameOptions options;
        options.autoplay = true;
        bench::WithGameSystems(engine, options);
        if (engine.LoadStartScene()) {
            const auto start = std::chrono::steady_clock::now();
            for (int f = 0; f < FRAMES; ++f) engine.Step();
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / FRAMES;
        }
        if (other) {  // let go before the quit, so the run's coins are written and the quit waits on nothing
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
    }
    std::filesystem::remove_all(data);
    return ms;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<double> g_locked, g_unlocked;

void BM_LockedAndUnlockedRuns(benchmark::State& state) {
    const auto seed = Scratch("seed");
    std::filesystem::remove_all(seed);
    {
        auto cfg = Config(seed);
        cfg.frames = 30;
        platform::Engine engine(cfg);
        bench::WithGameSystems(engine);
        if (engine.LoadStartScene()) engine.Run();
    }
    for (auto _ : state) {
        for (int r = 0; r < ROUNDS; ++r) {
            g_unlocked.push_back(PlayFrames(seed, false));
            g_locked.push_back(PlayFrames(seed, true));
        }
    }
    std::filesystem::remove_all(seed);
}
BENCHMARK(BM_LockedAndUnlockedRuns)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    platform::Log::SetQuietBelow(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_locked.empty()) {
        std::printf("unlocked frame %.4f ms, locked frame %.4f ms (%d runs of %d frames each)\n", Median(g_unlocked),
                    Median(g_locked), ROUNDS, FRAMES);
        std::printf("figure: save_locked_frame_ratio %.3f ratio\n", Median(g_locked) / Median(g_unlocked));
        std::printf("figure: save_locked_frame_ms %.4f ms\n", Median(g_locked));
    }
    return 0;
}

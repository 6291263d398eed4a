// Start-up and level loads, headless. `startup_headless_ms`: the game launched as a
// player's machine launches it (`blastline --headless --frames 1`, a kept data folder,
// after one unmeasured launch), from the launch until the process has drawn its first
// frame and quit; the median of 11. `level_load_ms`: the first load of each of the
// build's levels in one headless engine, every asset cache emptied before each
// load; the median over the levels (the slowest is printed beside it).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/game_engine.h"
#include "platform/app/engine.h"
#include "platform/scene/assets.h"

extern char** environ;

namespace {

double g_startupMs = -1, g_levelLoadMs = -1, g_slowestLoadMs = -1;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// Wall milliseconds of one run of the game, or -1 when it did not exit cleanly.
double LaunchMs(const std::string& dataDir) {
    std::vector<std::string> args = {BLASTLINE_GAME, "--headless", "--frames", "1", "--data-dir", dataDir};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int err = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (err != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

void BM_StartupHeadless(benchmark::State& state) {
    const auto data = std::filesystem::temp_directory_path() / "blastline-bench-startup";
    std::filesystem::remove_all(data);
    for (auto _ : state) {
        if (LaunchMs(data.string()) < 0) {
            state.SkipWithError("the game did not start");
            return;
        }
        std::vector<double> ms;
        for (int i = 0; i < 11; ++i) ms.push_back(LaunchMs(data.string()));
        g_startupMs = Median(ms);
    }
    state.counters["startup_ms"] = g_startupMs;
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_StartupHeadless)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LevelFirstLoads(benchmark::State& state) {
    const auto data = std::filesystem::temp_directory_path() / "blastline-bench-level-load";
    std::filesystem::remove_all(data);
    for (auto _ : state) {
        platform::EngineConfig cfg;
        cfg.headless = true;
        cfg.dataDir = data.string();
        platform::Engine engine(cfg);
        bench::WithGameSystems(engine);
        engine.Scenes().LoadBuildList();
        const int levels = static_cast<int>(engine.Scenes().BuildList().size());
        std::vector<double> ms;
        for (int i = 0; i < levels; ++i) {
            platform::Assets::ClearCache();
            const auto t0 = std::chrono::steady_clock::now();
            if (auto error = engine.Scenes().LoadNow(i)) {
                state.SkipWithError(error->what());
                return;
            }
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            engine.Step();
        }
        g_levelLoadMs = Median(ms);
        g_slowestLoadMs = *std::max_element(ms.begin(), ms.end());
    }
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_LevelFirstLoads)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_startupMs >= 0) std::printf("figure: startup_headless_ms %.1f ms\n", g_startupMs);
    if (g_levelLoadMs >= 0) {
        std::printf("figure: level_load_ms %.1f ms\n", g_levelLoadMs);
        std::printf("figure: level_load_slowest_ms %.1f ms\n", g_slowestLoadMs);
    }
    return 0;
}

// The game writes the coin total at every change: one SaveStore::SetInt per
// coin. This compares that write with the least SQLite can do for the same
// durable write (a prepared INSERT OR REPLACE on the same table, WAL journal,
// synchronous=FULL), measured in the same run on the same disk, interleaved so
// that both see the same machine.
//
// Figures: save_write_vs_sqlite (our write on the call / raw write, medians),
// save_write_p99_us; save_write_frame_us and save_write_frame_p99_us (the game's
// write off the frame: what the frame waits).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/services/log.h"
#include "platform/services/save_store.h"

namespace {

constexpr const char* COIN_KEY = "Quellbarrow.qb?SpeceficSign=QuellbarrowCoinTag";

std::filesystem::path ScratchDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("blastline-bench-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The baseline: the same table and settings, one prepared statement, nothing else.
class RawStore {
public:
    explicit RawStore(const std::filesystem::path& dir) {
        sqlite3_open_v2((dir / "raw.db").c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO entries(key, type, value) VALUES (?1, ?2, ?3)", -1, &st_,
                           nullptr);
    }
    ~RawStore() {
        sqlite3_finalize(st_);
        sqlite3_close(db_);
    }
    void SetInt(const char* key, int32_t v) {
        sqlite3_bind_text(st_, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_text(st_, 2, "int", 3, SQLITE_STATIC);
        sqlite3_bind_int64(st_, 3, v);
        if (sqlite3_step(st_) != SQLITE_DONE) std::fprintf(stderr, "raw write failed: %s\n", sqlite3_errmsg(db_));
        sqlite3_reset(st_);
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
};

void BM_SaveStoreSetInt(benchmark::State& state) {
    const auto dir = ScratchDir("store");
    {
        platform::SaveStore store(dir);
        int32_t coin = 0;
        for (auto _ : state) store.SetInt(COIN_KEY, ++coin);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveStoreSetInt)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_RawSqliteInsertOrReplace(benchmark::State& state) {
    const auto dir = ScratchDir("raw");
    {
        RawStore raw(dir);
        int32_t coin = 0;
        for (auto _ : state) raw.SetInt(COIN_KEY, ++coin);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RawSqliteInsertOrReplace)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// The game's store: SetInt hands the value to the writer thread and returns.
void BM_SaveStoreSetIntOffTheFrame(benchmark::State& state) {
    const auto dir = ScratchDir("frame");
    {
        platform::SaveStore store(dir, platform::SaveWriting::OffTheFrame);
        int32_t coin = 0;
        for (auto _ : state) store.SetInt(COIN_KEY, ++coin);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveStoreSetIntOffTheFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Both writers in alternating rounds; every single write timed.
void Figures() {
    using Clock = std::chrono::steady_clock;
    const auto dir = ScratchDir("figures");
    std::vector<double> ours, raw;
    {
        platform::SaveStore store(dir);
        RawStore baseline(dir);
        constexpr int ROUNDS = 20, PER_ROUND = 100;
        int32_t coin = 0;
        for (int r = 0; r < ROUNDS; ++r) {
            for (int i = 0; i < PER_ROUND; ++i) {
                const auto t0 = Clock::now();
                store.SetInt(COIN_KEY, ++coin);
                ours.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            for (int i = 0; i < PER_ROUND; ++i) {
                const auto t0 = Clock::now();
                baseline.SetInt(COIN_KEY, coin + i);
                raw.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
        }
    }
    std::filesystem::remove_all(dir);
    std::vector<double> sorted = ours;
    std::sort(sorted.begin(), sorted.end());
    const double p99 = sorted[sorted.size() * 99 / 100];
    std::printf("save write median %.1f us, raw SQLite median %.1f us (%zu writes each)\n", Median(ours),
                Median(raw), ours.size());
    std::printf("figure: save_write_vs_sqlite %.3f ratio\n", Median(ours) / Median(raw));
    std::printf("figure: save_write_p99_us %.1f us\n", p99);
}

// What a frame waits for the game's write: SetInt off the frame, each one timed,
// a short pause between them as between kills.
void FrameFigures() {
    using Clock = std::chrono::steady_clock;
    const auto dir = ScratchDir("frame-figures");
    std::vector<double> waits;
    {
        platform::SaveStore store(dir, platform::SaveWriting::OffTheFrame);
        for (int32_t coin = 1; coin <= 2000; ++coin) {
            const auto t0 = Clock::now();
            store.SetInt(COIN_KEY, coin);
            waits.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            if (coin % 10 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        store.Flush(10.0);
    }
    std::filesystem::remove_all(dir);
    std::vector<double> sorted = waits;
    std::sort(sorted.begin(), sorted.end());
    std::printf("figure: save_write_frame_us %.2f us\n", Median(waits));
    std::printf("figure: save_write_frame_p99_us %.2f us\n", sorted[sorted.size() * 99 / 100]);
}

}  // namespace

int main(int argc, char** argv) {
    platform::Log::SetQuietBelow(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Figures();
    FrameFigures();
    return 0;
}

#pragma once
// Shared by the core benchmarks: a console reporter that also keeps each run's
// real time per iteration, and a replaced global operator new that counts heap
// allocations while counting is on.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

namespace corebench {

inline std::atomic<bool> g_counting{false};
inline std::atomic<long> g_allocations{0};

// Keeps the adjusted real time (in the run's time unit) of each benchmark by name.
// No colours, so that the figure lines that follow start their lines cleanly.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    KeepingReporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            ns[r.benchmark_name()] = r.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                     benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

inline void Figure(const char* name, double value, const char* unit) {
    std::printf("figure: %s %.4g %s\n", name, value, unit);
}

}  // namespace corebench

// The replaced allocation functions (one definition per program: include this header from one file).
[[gnu::noinline]] void* operator new(std::size_t n) {
    if (corebench::g_counting.load(std::memory_order_relaxed)) corebench::g_allocations.fetch_add(1);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n) { return operator new(n); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

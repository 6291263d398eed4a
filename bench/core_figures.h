#pragma once
// Shared by the core benchmarks: a console reporter that also keeps each run's
// real time per iteration, and the shared heap-allocation counter.

#include <benchmark/benchmark.h>

#include "alloc_counter.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

namespace corebench {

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

// The cost of a frame of the engine core: dispatching OnFrame to 10,000
// components against a plain loop of the same virtual calls, the heap
// allocations of a steady frame, and resuming 10,000 routines.

#include "bench/core_figures.h"
#include "platform/app/engine.h"

namespace {

using namespace platform;

constexpr int COUNT = 10000;

class Idle : public Component {
public:
    void OnFrame() override;
};
// Out of line so that neither loop can see through the call.
[[gnu::noinline]] void Idle::OnFrame() { benchmark::ClobberMemory(); }

class Waiter : public Component {
public:
    Routine EveryFrame() {
        for (;;) co_await NextFrame();
    }
};

// The core alone: an engine with no systems.
EngineConfig BareConfig() { return EngineConfig{}; }

struct IdleWorld {
    Engine engine{BareConfig()};
    std::vector<Component*> components;
    IdleWorld() {
        for (int i = 0; i < COUNT; ++i) {
            components.push_back(engine.GetWorld().CreateObject("Idle")->AddComponent<Idle>());
        }
        for (int i = 0; i < 3; ++i) engine.Step();  // past OnStart
    }
};

IdleWorld& Idles() {
    static IdleWorld w;
    return w;
}

void BM_EngineFrame(benchmark::State& state) {
    IdleWorld& w = Idles();
    for (auto _ : state) w.engine.Step();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_PlainLoop(benchmark::State& state) {
    IdleWorld& w = Idles();
    for (auto _ : state) {
        for (Component* c : w.components) c->OnFrame();
    }
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_RoutineResume(benchmark::State& state) {
    Engine engine(BareConfig());
    for (int i = 0; i < COUNT; ++i) {
        auto* w = engine.GetWorld().CreateObject("Waiter")->AddComponent<Waiter>();
        w->StartRoutine(w->EveryFrame());
    }
    engine.Step();
    for (auto _ : state) engine.Step();
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_RoutineResume)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

long AllocationsPerFrame() {
    IdleWorld& w = Idles();
    constexpr int FRAMES = 200;
    const long long before = benchalloc::Count();
    for (int i = 0; i < FRAMES; ++i) w.engine.Step();
    return static_cast<long>((benchalloc::Count() - before) / FRAMES);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    corebench::KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double frame = reporter.ns["BM_EngineFrame/min_time:0.500"];
    const double plain = reporter.ns["BM_PlainLoop/min_time:0.500"];
    const double routines = reporter.ns["BM_RoutineResume/min_time:0.500"];
    if (frame > 0 && plain > 0) corebench::Figure("dispatch_vs_plain_loop", frame / plain, "ratio");
    corebench::Figure("frame_allocs", static_cast<double>(AllocationsPerFrame()), "count");
    if (routines > 0) corebench::Figure("routine_resume_ns", routines / COUNT, "ns");
    benchmark::Shutdown();
    return 0;
}

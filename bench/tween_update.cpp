// The tween phase of one frame with 5,000 move tweens running (endless yo-yos,
// as the sliding gates use), and how many heap allocations that phase makes in
// steady state (it should make none: the records are pooled).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/app/engine.h"
#include "platform/scene/world.h"
#include "platform/services/log.h"
#include "platform/tween/tweens.h"

#include "alloc_counter.h"

// ------------------------------------------------------------------ the scene

namespace {

using namespace platform;

constexpr int TWEENS = 5000;

struct Scene {
    Engine engine;
    Tweens* tw = nullptr;

    Scene() {
        engine.AddSystem<Tweens>();
        tw = engine.Get<Tweens>();
        World& w = engine.GetWorld();
        for (int i = 0; i < TWEENS; ++i) {
            SceneObject* gate = w.CreateObject("gate");
            gate->SetPosition({static_cast<float>(i % 100), 0, static_cast<float>(i / 100)});
            tw->Move(*gate, gate->Position() + Vec3(3, 0, 0), 1.0f + static_cast<float>(i % 2))
                .SetEase(Ease::Linear)
                .SetLoops(-1, LoopType::Yoyo);
        }
        engine.Step();  // every tween has started; the clock holds a 1/60 s frame
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_TweenUpdate(benchmark::State& state) {
    Tweens& tw = *TheScene().tw;
    for (auto _ : state) tw.AdvanceTweens();
    state.counters["tweens"] = tw.ActiveCount();
}
BENCHMARK(BM_TweenUpdate)->Unit(benchmark::kMicrosecond);

// The floor: the same 5,000 objects moved by a hand-written loop (a Ref lookup,
// a linear blend and a position write each), with no tween bookkeeping.
void BM_DirectMoves(benchmark::State& state) {
    struct Mover {
        Ref<SceneObject> object;
        Vec3 from, to;
    };
    std::vector<Mover> movers;
    for (SceneObject* o : TheScene().engine.GetWorld().Roots())
        movers.push_back({o, o->Position(), o->Position() + Vec3(3, 0, 0)});
    float t = 0;
    for (auto _ : state) {
        t = t > 1 ? 0 : t + 1.0f / 60;
        for (Mover& m : movers) {
            if (SceneObject* o = m.object.Get()) o->SetPosition(m.from + (m.to - m.from) * t);
        }
    }
}
BENCHMARK(BM_DirectMoves)->Unit(benchmark::kMicrosecond);

// Keeps the mean time per frame of each run for the figure lines.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    // No colour codes: they would run into the figure lines.
    FigureReporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> microseconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
                microseconds[r.benchmark_name()] =
                    r.real_accumulated_time * 1e6 / static_cast<double>(r.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Log::SetQuietBelow(2);
    Scene& scene = TheScene();
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    constexpr int FRAMES = 600;
    for (int i = 0; i < 10; ++i) scene.tw->AdvanceTweens();  // warm
    const long long before = benchalloc::Count();
    for (int i = 0; i < FRAMES; ++i) scene.tw->AdvanceTweens();
    const double perFrame = static_cast<double>(benchalloc::Count() - before) / FRAMES;

    const double tweenUs = reporter.microseconds["BM_TweenUpdate"];
    const double directUs = reporter.microseconds["BM_DirectMoves"];
    std::printf("figure: tween_update_us %.1f us\n", tweenUs);
    if (directUs > 0) std::printf("figure: tween_update_vs_direct %.2f ratio\n", tweenUs / directUs);
    std::printf("figure: tween_frame_allocs %.2f count\n", perFrame);
    benchmark::Shutdown();
    return 0;
}

// Cost of the interface each frame: laying out a menu-sized canvas, hit-testing
// the pointer, and the heap allocations a steady frame makes (there should be none).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "bench/game_engine.h"
#include "platform/app/engine.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

#include "alloc_counter.h"

namespace {

using namespace platform;

// Eight panels of twelve buttons fix the element count, so changing either constant changes the
// per-frame figures and makes them incomparable with earlier runs.
constexpr int PANELS = 8;
constexpr int BUTTONS_PER_PANEL = 12;

// A canvas of panels, each with a row of buttons that carry a label: about the
// size of the game's menus and pause panel together, several times over.
struct Menu {
    // Builds the whole tree once, canvas then panels then buttons then labels. The engine is the
    // first member, so it exists before this body adds objects to its world and takes pointers to
    // its systems.
    Menu() : engine(Config()) {
        bench::WithGameSystems(engine);
        World& w = engine.GetWorld();
        SceneObject* canvas = w.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        for (int p = 0; p < PANELS; ++p) {
            SceneObject* panel = w.CreateObject("Panel", canvas);
            auto* r = panel->AddComponent<UiRect>();
            // Panel p spans the full width and one eighth of the height: p = 2 runs from 0.25 to
            // 0.375. The division is by a float because integer division would give 0 for all but
            // the last upper edge.
            r->anchorMin = {0, p / float(PANELS)};
            r->anchorMax = {1, (p + 1) / float(PANELS)};
            r->sizeDelta = {-40, -20};
            panel->AddComponent<UiImage>()->color = {0, 0, 0, 0.5f};
            for (int b = 0; b < BUTTONS_PER_PANEL; ++b) {
                SceneObject* button = w.CreateObject("Button", panel);
                auto* br = button->AddComponent<UiRect>();
                // Both anchors share one point, the middle of column b out of twelve: b = 0 gives
                // about 0.042 and b = 11 about 0.958.
                br->anchorMin = br->anchorMax = {(b + 0.5f) / BUTTONS_PER_PANEL, 0.5f};
                br->sizeDelta = {70, 120};
                button->AddComponent<UiImage>()->cornerRadius = 12;
                button->AddComponent<UiButton>();
                SceneObject* label = w.CreateObject("Label", button);
                label->AddComponent<UiText>()->text = "GO";
            }
        }
        // Each panel counts itself, twelve buttons and twelve labels, and the canvas adds one: 8 *
        // 25 + 1 = 201. Keep this in step with the loops above, since the per-element time is
        // divided by it.
        elements = PANELS * (1 + 2 * BUTTONS_PER_PANEL) + 1;
        ui = engine.Get<Ui>();
        input = engine.Get<Input>();
    }
    static EngineConfig Config() {
        EngineConfig cfg;
        cfg.width = 1080;
        cfg.height = 1920;
        return cfg;
    }
    Engine engine;
    Ui* ui;
    Input* input;
    int elements;
};

// Built on first use and then shared by the benchmarks and MeasureHeadlines, so pointer moves
// injected by one are still in effect for the next.
Menu& TheMenu() {
    static Menu m;
    return m;
}

double g_layoutNsPerElement = 0;
double g_hitNs = 0;
double g_allocsPerFrame = 0;

void BM_UiLayout(benchmark::State& state) {
    Menu& m = TheMenu();
    for (auto _ : state) {
        m.ui->Layout();
        // Keeps the compiler from dropping the layout work as unused.
        benchmark::DoNotOptimize(m.ui->DrawList().data());
    }
    state.SetItemsProcessed(state.iterations() * m.elements);
    state.counters["elements"] = m.elements;
}
BENCHMARK(BM_UiLayout);

void BM_UiHitTest(benchmark::State& state) {
    Menu& m = TheMenu();
    // One layout outside the timed loop, so that the loop times the hit test alone.
    m.ui->Layout();
    float x = 0;
    for (auto _ : state) {
        // The point sweeps across the canvas width in uneven steps and restarts after passing
        // 1079, so the queries are not all the same.
        x = x > 1079 ? 0 : x + 7.3f;
        benchmark::DoNotOptimize(m.ui->ButtonAt({x, 1700}));
    }
}
BENCHMARK(BM_UiHitTest);

// Whole engine frames with the pointer moving over the buttons.
void BM_UiFrame(benchmark::State& state) {
    Menu& m = TheMenu();
    for (int i = 0; i < 10; ++i) m.engine.Step();  // warm the lists to their size
    const long before = benchalloc::Count();
    long frames = 0;
    for (auto _ : state) {
        m.input->InjectMove({float(frames % 1080), 1000});
        m.engine.Step();
        ++frames;
    }
    // The count covers InjectMove as well as Step. MeasureHeadlines later overwrites this global,
    // so only the counter on the next line reports this run's value.
    g_allocsPerFrame = double(benchalloc::Count() - before) / double(frames);
    state.counters["allocs_per_frame"] = g_allocsPerFrame;
}
BENCHMARK(BM_UiFrame);

// Times the two headline figures directly so they print whatever the filter.
void MeasureHeadlines() {
    Menu& m = TheMenu();
    using Clock = std::chrono::steady_clock;
    constexpr int N = 2000;
    m.ui->Layout();
    auto t0 = Clock::now();
    for (int i = 0; i < N; ++i) m.ui->Layout();
    auto t1 = Clock::now();
    // Total time over passes, then over elements: 40.2 ms for 2,000 passes is 20,100 ns a pass, or
    // 100 ns for each of 201 elements.
    g_layoutNsPerElement = std::chrono::duration<double, std::nano>(t1 - t0).count() / N / m.elements;
    long found = 0;
    t0 = Clock::now();
    // Counting the hits gives the calls a result that is used below, so they cannot be optimised
    // away.
    for (int i = 0; i < N * 10; ++i) found += m.ui->ButtonAt({float(i % 1080), 1700}) != nullptr;
    t1 = Clock::now();
    benchmark::DoNotOptimize(found);
    g_hitNs = std::chrono::duration<double, std::nano>(t1 - t0).count() / (N * 10);
    // Frames run before the count starts, so that lists still growing to their working size are
    // not charged to the steady state.
    for (int i = 0; i < 10; ++i) m.engine.Step();
    const long before = benchalloc::Count();
    for (int i = 0; i < 100; ++i) {
        m.input->InjectMove({float(i * 10), 1000});
        m.engine.Step();
    }
    g_allocsPerFrame = double(benchalloc::Count() - before) / 100;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after the benchmarks because it fills the globals printed below, replacing any
    // allocation figure BM_UiFrame left.
    MeasureHeadlines();
    std::printf("figure: ui_layout_per_element %.1f ns\n", g_layoutNsPerElement);
    std::printf("figure: ui_hit_test %.1f ns\n", g_hitNs);
    std::printf("figure: ui_frame_allocations %.2f count\n", g_allocsPerFrame);
    return 0;
}

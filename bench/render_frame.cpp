// Offscreen frames at 540×960 on whatever GL the machine has (Mesa's software
// renderer here): N figure-sized models of 10 primitive parts each, every one with
// a world label, on a shadowed ground, with a particle burst and an interface-free
// view. Figures: the median frame at 200 models, how much 200 cost against 20
// (instanced batching keeps this far below 10×), and the draw calls of a frame.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

#include "bench/game_engine.h"
#include "platform/app/engine.h"
#include "platform/camera/camera.h"
#include "platform/render/lighting.h"
#include "platform/render/particle_burst.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/render/world_text.h"

using namespace platform;

namespace {

// What one run leaves for main, stored in g_results under its number of models.
struct Result {
    double medianMs = 0;
    double cpuMs = 0;  // every thread of the process (the software rasteriser's too), per frame
    int drawCalls = 0;
};

// Turns seconds and nanoseconds into milliseconds: 2 s and 500,000,000 ns give 2000 + 500 = 2500.
// Only the difference between two readings is of use.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}
// A run that was skipped or filtered out leaves no entry, which is how main knows that a figure
// cannot be given.
std::map<int, Result> g_results;

// Place and scale are relative to the parent, so a model is put in its spot by moving its root
// alone.
void AddPart(World& w, SceneObject* parent, MeshShape shape, Vec3 pos, Vec3 scale, const Color& c) {
    SceneObject* o = w.CreateObject("part", parent);
    o->SetLocalPosition(pos);
    o->SetLocalScale(scale);
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = shape;
    r->Material()->color = c;  // each model its own copy, as the crowd has
}

void BuildScene(Engine& e, int models) {
    World& w = e.GetWorld();
    SceneObject* cam = w.CreateObject("MainCamera");
    cam->tag = "MainCamera";
    cam->SetPosition({0, 14, -14});
    cam->SetEuler({38, 0, 0});
    cam->AddComponent<Camera>()->fieldOfView = 55;
    w.CreateObject("Sun")->AddComponent<DirectionalLight>();
    // Finds the object made on the line above by its name, so the two strings have to stay the
    // same.
    SceneObject* sun = w.FindObjectByName("Sun");
    sun->SetEuler({55, -35, 0});
    SceneObject* ground = w.CreateObject("Ground");
    ground->SetPosition({0, -0.25f, 10});
    ground->SetLocalScale({30, 0.5f, 50});
    auto* groundRenderer = ground->AddComponent<MeshRenderer>();
    groundRenderer->Material()->color = Color(0.95f, 0.85f, 0.65f);
    groundRenderer->castShadows = false;  // nothing lies below it

    const int perRow = 20;
    for (int i = 0; i < models; ++i) {
        SceneObject* root = w.CreateObject("model");
        // Rows of 20, 1.3 apart in x and 2 apart in z. Model 45 is in column 5 of row 2, at (-6,
        // 0, 4); 200 models fill ten rows, up to z = 18.
        root->SetPosition({float(i % perRow) * 1.3f - 12.5f, 0, float(i / perRow) * 2.0f});
        // Neighbours alternate between two body colours while their shapes stay the same, so the
        // parts of a kind differ in colour and place but not in mesh.
        const Color body = (i % 2) ? Color(0.9f, 0.28f, 0.3f) : Color(0.23f, 0.52f, 1.0f);
        const Color skin(1, 0.85f, 0.72f);
        AddPart(w, root, MeshShape::Capsule, {0, 0.9f, 0}, {0.55f, 0.4f, 0.45f}, body);
        AddPart(w, root, MeshShape::Sphere, {0, 1.6f, 0}, {0.42f, 0.42f, 0.42f}, skin);
        AddPart(w, root, MeshShape::Capsule, {-0.35f, 0.95f, 0}, {0.15f, 0.28f, 0.15f}, body);
        AddPart(w, root, MeshShape::Capsule, {0.35f, 0.95f, 0}, {0.15f, 0.28f, 0.15f}, body);
        AddPart(w, root, MeshShape::Capsule, {-0.14f, 0.35f, 0}, {0.17f, 0.3f, 0.17f}, body);
        AddPart(w, root, MeshShape::Capsule, {0.14f, 0.35f, 0}, {0.17f, 0.3f, 0.17f}, body);
        AddPart(w, root, MeshShape::Box, {-0.14f, 0.04f, 0.06f}, {0.18f, 0.08f, 0.28f}, Color(0.2f, 0.2f, 0.25f));
        AddPart(w, root, MeshShape::Box, {0.14f, 0.04f, 0.06f}, {0.18f, 0.08f, 0.28f}, Color(0.2f, 0.2f, 0.25f));
        AddPart(w, root, MeshShape::Cylinder, {0, 1.88f, 0}, {0.3f, 0.05f, 0.3f}, Color(0.98f, 0.8f, 0.2f));
        AddPart(w, root, MeshShape::Cone, {0, 2.05f, 0}, {0.25f, 0.3f, 0.25f}, Color(0.98f, 0.8f, 0.2f));
        SceneObject* label = w.CreateObject("label", root);
        label->SetLocalPosition({0, 2.5f, 0});
        auto* t = label->AddComponent<WorldText>();
        // Labels run from x1 to x9 and start over: model 8 shows x9, model 9 shows x1.
        t->text = "x" + std::to_string(i % 9 + 1);
        t->size = 0.5f;
    }
    // One burst whatever the number of models, so it weighs the same in both runs and is part of
    // the fixed cost in their ratio.
    SceneObject* blast = w.CreateObject("Blast");
    blast->SetPosition({0, 1, 6});
    auto* burst = blast->AddComponent<ParticleBurst>();
    burst->count = 80;
    burst->lifetime = 1000;  // keeps burning through the run
    burst->gravity = 0;
    burst->drag = 3;
}

void BM_RenderFrame(benchmark::State& state) {
    const int models = static_cast<int>(state.range(0));
    EngineConfig cfg;
    cfg.headless = false;
    cfg.offscreen = true;
    Engine engine(cfg);
    bench::WithGameSystems(engine);
    auto* render = engine.GetWorld().Service<Render>();
    // Without a context there would be nothing to time. The return leaves g_results without an
    // entry, so main prints no figures.
    if (!render || !render->Drawing()) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    BuildScene(engine, models);
    for (int i = 0; i < 5; ++i) engine.Step();  // warm caches and buffers
    // Waits for the drawing of the warm-up frames, which would otherwise be charged to the first
    // timed one.
    glFinish();
    std::vector<double> ms;
    const double cpu0 = ProcessCpuMs();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        engine.Step();
        // GL may return from its calls before the drawing is done; waiting here makes the time
        // cover the whole frame and not just its submission.
        glFinish();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // Puts the middle element in its place without sorting the rest. With 60 frames that is index
    // 30, the upper of the two middle values.
    std::nth_element(ms.begin(), ms.begin() + long(ms.size() / 2), ms.end());
    // The mean over the whole loop, summed over threads, so it can be higher than the wall time of
    // a frame.
    const double cpuMs = (ProcessCpuMs() - cpu0) / double(ms.size());
    g_results[models] = {ms[ms.size() / 2], cpuMs, render->DrawCalls()};
    state.counters["process_cpu_ms"] = cpuMs;
    state.counters["draw_calls"] = render->DrawCalls();
    state.counters["instances"] = render->MeshInstances();
}

// The counts 20 and 200 are also the keys main looks up, and 60 iterations mean 60 timed frames
// each.
BENCHMARK(BM_RenderFrame)->Arg(20)->Arg(200)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Checked first because operator[] would add an empty entry for a missing run, and the ratio
    // would then divide by 0.
    if (g_results.count(20) && g_results.count(200)) {
        std::printf("figure: frame_ms_200_models %.2f ms\n", g_results[200].medianMs);
        std::printf("figure: cost_200_vs_20 %.2f ratio\n", g_results[200].medianMs / g_results[20].medianMs);
        std::printf("figure: draw_calls_200_models %d count\n", g_results[200].drawCalls);
        // All threads' CPU time per frame: steadier than the wall clock on a shared machine.
        std::printf("figure: process_cpu_ms_200_models %.2f ms\n", g_results[200].cpuMs);
        std::printf("figure: process_cpu_ms_20_models %.2f ms\n", g_results[20].cpuMs);
        // The environment variable that sets how many threads Mesa's llvmpipe draws with; the
        // frame times depend on it, so it is printed beside them. -1 means it is not set.
        const char* threads = std::getenv("LP_NUM_THREADS");
        std::printf("figure: lp_num_threads %d count\n", threads ? std::atoi(threads) : -1);
    }
    return 0;
}

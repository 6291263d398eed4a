// What the renderer costs, in figures no machine's speed changes: the busiest crowd
// level (build index 14) played by the autoplay bot, offscreen 540 × 960, counted by
// the GL over 600 frames after 300 (per frame, means):
//   render_draw_calls, render_triangles      what is handed to the GL
//   render_shadow_texels                     shadow-map texels written (overdraw counted)
//   render_shadow_map_share                  the same ÷ the map's texels
//   render_fragments_per_pixel               fragment shader runs after the shadow pass
//                                            (scene and interface) ÷ the screen's pixels
//   render_scene_writes_per_pixel            scene pixels written (depth test passed) ÷ the screen's pixels
//   render_fragments_per_pixel_scale_075     the first again with the scene at a render scale of 0.75
// The GL counts samples everywhere on the desktop; fragment shader runs need its
// pipeline statistics (Mesa's llvmpipe has them); a figure it cannot count is -1.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "bench/game_engine.h"
#include "platform/app/engine.h"
#include "platform/render/render_system.h"

namespace {

constexpr int LEVEL = 14;
constexpr int WARM_UP = 300;
constexpr int MEASURED = 600;

struct Costs {
    double drawCalls = -1, triangles = -1, shadowTexels = -1, shadowShare = -1, fragmentsPerPixel = -1,
           writesPerPixel = -1;
};
Costs g_full, g_scaled;

Costs Count(benchmark::State& state, float renderScale) {
    const auto data = std::filesystem::temp_directory_path() / "blastline-bench-render-costs";
    std::filesystem::remove_all(data);
    platform::EngineConfig cfg;
    cfg.headless = false;
    cfg.offscreen = true;
    cfg.level = LEVEL;
    cfg.width = 540;
    cfg.height = 960;
    cfg.renderScale = renderScale;
    cfg.dataDir = data.string();
    Costs c;
    {
        platform::Engine engine(cfg);
        game::GameOptions options;
        options.autoplay = true;
        bench::WithGameSystems(engine, options);
        auto* render = engine.Get<platform::Render>();
        if (!render || !render->Drawing()) {
            state.SkipWithError("no offscreen GL context");
            return c;
        }
        if (!engine.LoadStartScene()) {
            state.SkipWithError("the level did not load");
            return c;
        }
        for (int f = 0; f < WARM_UP; ++f) engine.Step();
        render->SetCountingCosts(true);
        double draws = 0, triangles = 0, shadow = 0, fragments = 0, writes = 0;
        bool fragmentsCounted = true;
        platform::Render::Costs last;
        for (int f = 0; f < MEASURED; ++f) {
            engine.Step();
            last = render->LastCosts();
            draws += last.drawCalls;
            triangles += last.triangles;
            shadow += double(last.shadowTexels);
            writes += double(last.scenePixels);
            fragmentsCounted = fragmentsCounted && last.fragmentsShaded >= 0;
            fragments += double(last.fragmentsShaded);
        }
        const glm::ivec2 fb = render->FramebufferSize();
        const double pixels = double(fb.x) * fb.y * MEASURED;
        c.drawCalls = draws / MEASURED;
        c.triangles = triangles / MEASURED;
        c.shadowTexels = shadow / MEASURED;
        c.shadowShare = c.shadowTexels / last.shadowMapTexels;
        c.writesPerPixel = writes / pixels;
        c.fragmentsPerPixel = fragmentsCounted ? fragments / pixels : -1;
        state.counters["scene_w"] = render->SceneSize().x;
    }
    std::filesystem::remove_all(data);
    return c;
}

void BM_RenderCosts(benchmark::State& state) {
    for (auto _ : state) g_full = Count(state, 1);
}
void BM_RenderCostsScaled(benchmark::State& state) {
    for (auto _ : state) g_scaled = Count(state, 0.75f);
}
BENCHMARK(BM_RenderCosts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RenderCostsScaled)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_full.drawCalls >= 0) {
        std::printf("figure: render_draw_calls %.1f calls\n", g_full.drawCalls);
        std::printf("figure: render_triangles %.0f triangles\n", g_full.triangles);
        std::printf("figure: render_shadow_texels %.0f texels\n", g_full.shadowTexels);
        std::printf("figure: render_shadow_map_share %.3f ratio\n", g_full.shadowShare);
        std::printf("figure: render_fragments_per_pixel %.2f fragments\n", g_full.fragmentsPerPixel);
        std::printf("figure: render_scene_writes_per_pixel %.2f writes\n", g_full.writesPerPixel);
    }
    if (g_scaled.drawCalls >= 0)
        std::printf("figure: render_fragments_per_pixel_scale_075 %.2f fragments\n", g_scaled.fragmentsPerPixel);
    return 0;
}

// 1,000 enemy figures running, throwing and hopping, cross-fading between their
// states all the time, for 600 frames. Figures: the cost per figure per frame of the
// animation pass, and the heap allocations of a steady-state frame (should be none).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/animation/animation_system.h"
#include "platform/animation/animator.h"
#include "platform/app/engine.h"
#include "platform/scene/template.h"

#include "alloc_counter.h"

using namespace platform;

namespace {

constexpr int FIGURES = 1000;
constexpr int FRAMES = 600;

struct Crowd {
    Engine engine;  // with the animation pass alone
    std::vector<Animator*> animators;
    int frame = 0;

    Crowd() {
        engine.AddSystem<Animation>();
        auto rig = Assets::Get<Template>("rigs/enemy.json");
        World& w = engine.GetWorld();
        for (int i = 0; i < FIGURES; ++i) {
            SceneObject* root = w.CreateObject("enemy");
            const Vec3 p{static_cast<float>(i % 40), 0, static_cast<float>(i / 40)};
            SceneObject* model = w.Instantiate(*rig, p, QuatIdentity(), root);
            auto* a = model->GetComponent<Animator>();
            a->applyRootMotion = true;
            animators.push_back(a);
        }
    }

    // Every figure changes state every 24 frames, staggered, so about a third of them
    // are cross-fading in any frame.
    void Drive() {
        static const int MOVE = Animator::ParameterId("Move");
        static const int FIRE = Animator::ParameterId("Fire");
        static const int JUMP2 = Animator::ParameterId("Jump2");
        static const int SPEED = Animator::ParameterId("MoveSpeed");
        for (int i = 0; i < FIGURES; ++i) {
            const int phase = (frame + i) % 72;
            Animator* a = animators[static_cast<size_t>(i)];
            if (phase == 0) {
                a->SetBool(MOVE, true);
                a->SetFloat(SPEED, 1.0f + static_cast<float>(i % 5) * 0.1f);
            } else if (phase == 24) {
                a->SetBool(MOVE, false);
                a->SetTrigger((i & 1) ? FIRE : JUMP2);
            }
        }
        ++frame;
    }

    void Frame() {
        Drive();
        engine.Step();
    }
};

double g_usPerFigure = 0;
double g_allocsPerFrame = 0;

void BM_AnimateCrowd(benchmark::State& state) {
    Crowd crowd;
    for (int i = 0; i < 60; ++i) crowd.Frame();  // warm up: every state entered, buffers grown
    long allocs = 0;
    double seconds = 0;
    for (auto _ : state) {
        const long before = benchalloc::Count();
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < FRAMES; ++f) crowd.Frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        allocs += benchalloc::Count() - before;
    }
    const double frames = static_cast<double>(state.iterations()) * FRAMES;
    g_usPerFigure = seconds * 1e6 / (frames * FIGURES);
    g_allocsPerFrame = static_cast<double>(allocs) / frames;
    state.counters["us_per_figure"] = g_usPerFigure;
    state.counters["allocs_per_frame"] = g_allocsPerFrame;
}
BENCHMARK(BM_AnimateCrowd)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("figure: anim_us_per_figure %.3f us\n", g_usPerFigure);
    std::printf("figure: anim_frame_allocs %.2f allocs\n", g_allocsPerFrame);
    return 0;
}

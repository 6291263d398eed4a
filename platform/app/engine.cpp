#include "platform/app/engine.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/scene/assets.h"
#include "platform/services/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#endif

namespace platform {

std::atomic<bool> g_signalQuit{false};

namespace {
double NowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

extern "C" void OnQuitSignal(int) { g_signalQuit = true; }

#ifdef __EMSCRIPTEN__
// The engine a page runs, for the page's own calls (blastline_report).
Engine* g_pageEngine = nullptr;

// Stored files go to IndexedDB now (the page's copy; see the page script).
void SyncPageStorage() {
    EM_ASM({
        if (Module['blastlineSync']) Module['blastlineSync']();
    });
}
#endif
}  // namespace

#ifdef __EMSCRIPTEN__
// The --report json object of the running page, as JSON text (valid until the next call).
extern "C" EMSCRIPTEN_KEEPALIVE const char* blastline_report() {
    static std::string text;
    text = g_pageEngine ? g_pageEngine->Report().dump() : "null";
    return text.c_str();
}

// The page covers the game (a phone held sideways): it waits, silent, as when hidden.
extern "C" EMSCRIPTEN_KEEPALIVE void blastline_set_covered(int covered) {
    if (g_pageEngine) g_pageEngine->SetPageCovered(covered != 0);
}
#endif

Engine::Engine(EngineConfig config) : config_(std::move(config)), rng_(config_.seed) {
    if (!config_.assetDir.empty()) Assets::SetRoot(config_.assetDir);
    world_ = std::make_unique<World>();
    scenes_ = std::make_unique<SceneManager>(*world_);
    world_->SetService<Engine>(this);
    world_->SetService<SceneManager>(scenes_.get());
    world_->SetService<Random>(&rng_);
    virtualClock_ = config_.headless || config_.offscreen;
    scenes_->waitForBackgroundLoads = virtualClock_;
    scenes_->beforeUnload = [this] { ForEachSystem([](System& s) { s.BeforeSceneUnload(); }); };
    scenes_->afterLoad = [this] { ForEachSystem([](System& s) { s.AfterSceneLoad(); }); };
    try {
        scenes_->LoadBuildList();
    } catch (const SceneError& e) {
        Log::Error(e.what());
    }
    startWall_ = lastWall_ = NowSeconds();
}

Engine::~Engine() {
    // Objects go before the systems they are registered with. The systems then
    // shut down with an empty world in place, so that a system that unpublishes
    // its services (or looks one up) on its way out finds a world, not a null one.
    world_.reset();
    world_ = std::make_unique<World>();
    systems_.clear();
    world_.reset();
}

void Engine::AddSystem(std::unique_ptr<System> system) {
    if (system) systems_.push_back(std::move(system));
}

void Engine::ForEachSystem(const std::function<void(System&)>& fn) {
    for (auto& s : systems_) fn(*s);
}

bool Engine::LoadStartScene() {
    std::optional<SceneError> err;
    if (!config_.scene.empty()) {
        err = scenes_->LoadPathNow(config_.scene);
    } else {
        if (scenes_->SceneCountInBuild() == 0) {
            Log::Error("the build has no scenes (assets/build.json)");
            return false;
        }
        // A level past the build's end plays the scene the build repeats there.
        const int index = config_.level >= 0 ? scenes_->BuildIndexAt(config_.level) : 0;
        err = scenes_->LoadNow(index < 0 ? config_.level : index);
    }
    if (err) {
        Log::Error(err->what());
        return false;
    }
    return true;
}

double Engine::WallSeconds() const { return NowSeconds() - startWall_; }

double Engine::VirtualFrameSeconds() const {
    return config_.fps > 0 ? 1.0 / config_.fps : GameTime::VIRTUAL_FRAME;
}

void Engine::Step() {
    World& w = *world_;
    GameTime& t = w.Time();

    // 1. input
    for (auto& s : systems_) s->ReadInput();

    // 2. time
    double dt = VirtualFrameSeconds();
    if (!virtualClock_) {
        const double now = NowSeconds();
        dt = now - lastWall_;
        lastWall_ = now;
    }
    t.BeginFrame(dt);

    // 3. fixed steps; components that went live since the last pass (a scene that
    // came in at the end of the last frame, objects made in the frame or in an
    // earlier step) start before their first OnPhysicsStep and contact event
    while (t.TakeFixedStep()) {
        w.RunStarts();
        t.SetInFixedStep(true);
        w.RunPhysicsStepHooks();
        const float fixed = t.FixedDeltaTime();
        for (auto& s : systems_) s->PhysicsStep(fixed);
        t.SetInFixedStep(false);
    }

    // 4-5. components, routines, delayed calls
    w.RunStartsAndFrames();
    w.RunRoutinesAndDelayedCalls();

    // 6-8. tweens, animation, presentation
    for (auto& s : systems_) s->AdvanceTweens();
    for (auto& s : systems_) s->AdvanceAnimation();
    for (auto& s : systems_) s->Present();

    // 9. end of frame
    w.RunEndOfFrame();
    for (auto& s : systems_) s->EndFrame();
    scenes_->EndOfFrame();

    // A window paces real-time frames to the target frame rate (a page is paced
    // by the browser's animation frames).
#ifndef __EMSCRIPTEN__
    if (!virtualClock_ && t.TargetFrameRate() > 0) {
        const double budget = 1.0 / t.TargetFrameRate();
        const double spent = NowSeconds() - lastWall_;
        if (spent < budget) std::this_thread::sleep_for(std::chrono::duration<double>(budget - spent));
    }
#endif
}

void Engine::SetApplicationPaused(bool paused) {
    if (paused == appPaused_) return;
    appPaused_ = paused;
    if (paused) {
        ++appPauses_;
        for (auto& s : systems_) s->OnApplicationPause(true);
        world_->RunApplicationPause(true);
    } else {
        world_->RunApplicationPause(false);
        for (auto& s : systems_) s->OnApplicationPause(false);
    }
}

bool Engine::QuitRequested() const { return quitRequested_ || g_signalQuit.load(); }

void Engine::Quit() {
    if (quitDone_) return;
    quitDone_ = true;
    world_->RunApplicationQuit();
    for (auto& s : systems_) s->OnQuit();
}

#ifdef __EMSCRIPTEN__
void Engine::PageFrame(void* engine) {
    auto& e = *static_cast<Engine*>(engine);
    if (e.pageHidden_ || e.pageCovered_) return;
    if (e.QuitRequested() || (e.config_.frames >= 0 && e.world_->Time().FrameCount() >= e.config_.frames)) {
        emscripten_cancel_main_loop();
        e.Quit();
        SyncPageStorage();
        EM_ASM({
            if (Module['onGameQuit']) Module['onGameQuit']();
        });
        return;
    }
    e.Step();
    if (e.world_->Time().FrameCount() == 1) {
        // The first frame is on the screen: the page takes its loading screen away.
        EM_ASM({
            if (Module['onFirstFrame']) Module['onFirstFrame']();
        });
    }
}

int Engine::OnVisibility(int, const void* event, void* engine) {
    auto& e = *static_cast<Engine*>(engine);
    const bool hidden = static_cast<const EmscriptenVisibilityChangeEvent*>(event)->hidden != 0;
    if (hidden == e.pageHidden_) return 0;
    e.pageHidden_ = hidden;
    if (hidden) {
        // Sent to the background: the game stops where it is and what it stored goes to IndexedDB.
        ++e.pageHides_;
        Log::Info("page hidden: paused");
        SyncPageStorage();
    } else {
        // Back: the time away is not a frame's time.
        e.lastWall_ = NowSeconds();
        Log::Info("page shown: playing");
    }
    e.SetApplicationPaused(e.pageHidden_ || e.pageCovered_);
    return 0;
}

void Engine::SetPageCovered(bool covered) {
    if (covered == pageCovered_) return;
    pageCovered_ = covered;
    if (!covered) lastWall_ = NowSeconds();
    Log::Info(covered ? "page covered: paused" : "page uncovered");
    SetApplicationPaused(pageHidden_ || pageCovered_);
}

int Engine::RunInPage() {
    g_pageEngine = this;
    emscripten_set_visibilitychange_callback(this, EM_FALSE, [](int type, const EmscriptenVisibilityChangeEvent* ev,
                                                                void* user) -> EM_BOOL {
        return OnVisibility(type, ev, user) != 0;
    });
    lastWall_ = NowSeconds();
    // The browser calls PageFrame once an animation frame, after this returns and
    // main() with it. Not emscripten's simulated endless loop: that leaves main()
    // by an unwind which, with the browser's own wasm exceptions, runs the
    // destructors of main()'s stack, the engine's among them.
    playsAfterRun_ = true;
    emscripten_set_main_loop_arg(PageFrame, this, 0, EM_FALSE);
    return exitCode_;
}
#endif

int Engine::Run() {
#ifdef __EMSCRIPTEN__
    if (!virtualClock_) return RunInPage();
#endif
    g_signalQuit = false;
    auto oldInt = std::signal(SIGINT, OnQuitSignal);
    auto oldTerm = std::signal(SIGTERM, OnQuitSignal);
    lastWall_ = NowSeconds();
    while (!QuitRequested()) {
        if (config_.frames >= 0 && world_->Time().FrameCount() >= config_.frames) break;
        Step();
    }
    Quit();
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    return exitCode_;
}

nlohmann::json Engine::Report() {
    nlohmann::json r;
    r["frames"] = world_->Time().FrameCount();
    r["simSeconds"] = world_->Time().UnscaledTimeSeconds();
    r["wallSeconds"] = WallSeconds();
    r["buildIndex"] = scenes_->ActiveBuildIndex();
    r["application"] = {{"paused", appPaused_}, {"pauses", appPauses_}};
#ifdef __EMSCRIPTEN__
    if (!virtualClock_) r["page"] = {{"hidden", pageHidden_}, {"hides", pageHides_}, {"covered", pageCovered_}};
#endif
    for (auto& s : systems_) s->AddToReport(r);
    for (auto& fn : reporters_) fn(r);
    return r;
}

}  // namespace platform

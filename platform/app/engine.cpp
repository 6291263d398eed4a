#include "platform/app/engine.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/app/host.h"
#include "platform/scene/assets.h"
#include "platform/scene/object_memory.h"
#include "platform/services/log.h"

namespace platform {

std::atomic<bool> g_signalQuit{false};

double Engine::NowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {
extern "C" void OnQuitSignal(int) { g_signalQuit = true; }
}  // namespace

Engine::Engine(EngineConfig config) : config_(std::move(config)), rng_(config_.seed) {
    object_memory::AdviseHeap();
    // A platform with no window runs every game headless.
    if (!HOST.window) {
        config_.headless = true;
        config_.offscreen = false;
    }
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

const std::filesystem::path& Engine::DataDir() {
    if (dataDir_.empty()) dataDir_ = host::DataFolder(config_.dataDir);
    return dataDir_;
}

double Engine::WallSeconds() const { return NowSeconds() - startWall_; }

double Engine::VirtualFrameSeconds() const {
    return config_.fps > 0 ? 1.0 / config_.fps : GameTime::VIRTUAL_FRAME;
}

void Engine::Step() {
    object_memory::AdviseHeap();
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
    if (HOST.pacesFrames && !virtualClock_ && t.TargetFrameRate() > 0) {
        const double budget = 1.0 / t.TargetFrameRate();
        const double spent = NowSeconds() - lastWall_;
        if (spent < budget) std::this_thread::sleep_for(std::chrono::duration<double>(budget - spent));
    }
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

void Engine::SetPageHidden(bool hidden) {
    if (hidden == pageHidden_) return;
    pageHidden_ = hidden;
    if (hidden) {
        // Sent to the background: the game stops where it is and what it stored is made lasting.
        ++pageHides_;
        Log::Info("page hidden: paused");
        host::PersistStoredFiles();
    } else {
        // Back: the time away is not a frame's time.
        lastWall_ = NowSeconds();
        Log::Info("page shown: playing");
    }
    SetApplicationPaused(pageHidden_ || pageCovered_);
}

void Engine::SetPageCovered(bool covered) {
    if (covered == pageCovered_) return;
    pageCovered_ = covered;
    if (!covered) lastWall_ = NowSeconds();
    Log::Info(covered ? "page covered: paused" : "page uncovered");
    SetApplicationPaused(pageHidden_ || pageCovered_);
}

int Engine::RunLoop() {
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
    if (HOST.page && !virtualClock_)
        r["page"] = {{"hidden", pageHidden_}, {"hides", pageHides_}, {"covered", pageCovered_}};
    for (auto& s : systems_) s->AddToReport(r);
    for (auto& fn : reporters_) fn(r);
    return r;
}

}  // namespace platform

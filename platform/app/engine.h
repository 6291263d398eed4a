#pragma once
// Engine: the frame loop (order documented in system.h), its systems, the world
// and the scene manager. Headless and offscreen runs use a virtual clock of
// exactly 1/fps s a frame (1/60 s unless --fps says otherwise), so a run is a pure
// function of its scenes, seed, input and rate.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/app/system.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/world.h"
#include "platform/services/random.h"

namespace platform {

struct EngineConfig {
    bool headless = true;      // no window, no GL, no audio device
    bool offscreen = false;    // render with no display (screenshots, CI)
    int64_t frames = -1;       // stop after this many frames (-1: run until quit)
    int fps = 60;              // the virtual clock's rate: each frame is 1/fps s (--fps)
    std::string scene;         // start with this scene file instead of build index 0
    int level = -1;            // start at this build index
    uint64_t seed = 1;
    std::string dataDir;       // save store, analytics, screenshots ("" = the per-user folder)
    std::string assetDir;      // "" = the installed game's, else the source tree's assets/
    bool report = false;       // --report json
    std::string inputFile;     // scripted pointer input
    std::string screenshotPath;
    // Frames to write: none = the last frame, at quit; one = screenshotPath itself;
    // several = screenshotPath with "_FRAME" before its extension, one file each.
    std::vector<int64_t> screenshotFrames;
    bool mute = false;
    bool analyticsLog = false;
    int width = 540;
    int height = 960;
    float renderScale = 0;     // the 3D scene's share of the screen's pixels (0: chosen and adapted)
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineConfig& Config() const { return config_; }
    // The folder for the player's files: EngineConfig::dataDir, or the platform's
    // per-user folder when that is empty (looked up once, when first asked for).
    const std::filesystem::path& DataDir();
    World& GetWorld() { return *world_; }
    SceneManager& Scenes() { return *scenes_; }
    Random& Rng() { return rng_; }
    template <class T>
    T* Get() { return world_->Service<T>(); }
    // Appends a system: every hook of the frame walks the systems in the order
    // they were added. An engine starts with none; AddEngineSystems
    // (platform/app/engine_systems.h) adds the engine's in frame order.
    void AddSystem(std::unique_ptr<System> system);
    // Makes a T from this engine (and `args`) and appends it.
    template <class T, class... Args>
    T& AddSystem(Args&&... args) {
        auto system = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T& added = *system;
        AddSystem(std::move(system));
        return added;
    }

    // Loads the starting scene (config scene, level or build index 0). False on error (logged).
    bool LoadStartScene();
    // One frame of the loop.
    void Step();
    // Frames until a quit (window closed, --frames reached, a signal); runs the quit path.
    // Returns the exit code. In a page it returns at once (see PlaysAfterRun).
    int Run();
    // True in a page once Run has returned: the browser calls the frames from then on,
    // one an animation frame, so the engine must outlive the caller of Run (main()).
    bool PlaysAfterRun() const { return playsAfterRun_; }
    void RequestQuit() { quitRequested_ = true; }
    // Quits, and Run returns `exitCode`: for a run that cannot do what it was asked
    // (an unreadable --input script).
    void RequestQuit(int exitCode) {
        quitRequested_ = true;
        exitCode_ = exitCode;
    }
    int ExitCode() const { return exitCode_; }
    bool QuitRequested() const;
    // Runs the quit path once: OnApplicationQuit of every component, then the systems' OnQuit.
    void Quit();

    // The application goes to the background (true: the page hidden, the window
    // unfocused or minimised) or comes back (false). Between frames or from the
    // window's events: the systems hear it first on the way out (the sound stops),
    // the components last; on the way back the other way round. A repeat of the
    // current state does nothing.
    void SetApplicationPaused(bool paused);
    bool ApplicationPaused() const { return appPaused_; }
    // The page is hidden (sent to the background) or something covers the game (a
    // phone held sideways): either way it waits, silent. The web host tells.
    void SetPageHidden(bool hidden);
    void SetPageCovered(bool covered);

    // Frame time source: the virtual clock, or real time (a window paces it).
    bool UsesVirtualClock() const { return virtualClock_; }
    // Seconds of one virtual-clock frame.
    double VirtualFrameSeconds() const;
    double WallSeconds() const;
    nlohmann::json Report();
    // Anything else that wants lines in the report (the game, the autoplay bot).
    void AddReporter(std::function<void(nlohmann::json&)> reporter) { reporters_.push_back(std::move(reporter)); }

private:
    void ForEachSystem(const std::function<void(System&)>& fn);
    // The plain frame loop until quit (host_<platform>.cpp's Run may hand the
    // frames to a page instead).
    int RunLoop();
    static double NowSeconds();
    // The platform's run loop (host_<platform>.cpp) reaches in here.
    friend struct HostLoop;
    bool pageHidden_ = false;
    bool pageCovered_ = false;
    int pageHides_ = 0;

    bool playsAfterRun_ = false;
    EngineConfig config_;
    std::filesystem::path dataDir_;  // empty until DataDir() is first asked
    std::unique_ptr<World> world_;
    std::unique_ptr<SceneManager> scenes_;
    Random rng_;
    std::vector<std::unique_ptr<System>> systems_;
    std::vector<std::function<void(nlohmann::json&)>> reporters_;
    bool virtualClock_ = true;
    bool appPaused_ = false;
    int appPauses_ = 0;
    bool quitRequested_ = false;
    int exitCode_ = 0;
    bool quitDone_ = false;
    double startWall_ = 0;
    double lastWall_ = 0;
};

// Set by SIGINT/SIGTERM while Engine::Run is running.
extern std::atomic<bool> g_signalQuit;

}  // namespace platform

// One frame of the engine, in its documented order, and a determinism hash of a
// headless run.

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/app/engine.h"

namespace {

using namespace platform;
using ::testing::ElementsAre;

// Shared by the systems, components and routines below, and it outlives each engine. A test
// therefore clears it just before the steps it checks, which also drops whatever building the
// engine and loading a scene logged.
std::vector<std::string> g_log;

// Records the system hooks of the frame.
class Recording : public System {
public:
    void ReadInput() override { g_log.push_back("input"); }
    // Fires once per fixed step, after the components' OnPhysicsStep of that step, as the expected
    // lists below show.
    void PhysicsStep(float) override { g_log.push_back("physics"); }
    void AdvanceTweens() override { g_log.push_back("tweens"); }
    void AdvanceAnimation() override { g_log.push_back("animation"); }
    void Present() override { g_log.push_back("present"); }
    void EndFrame() override { g_log.push_back("endframe"); }
    // "unload" is logged while the old objects still exist, so the actor's OnDestroy comes after
    // it, and "loaded" follows once the new scene is in.
    void BeforeSceneUnload() override { g_log.push_back("unload"); }
    void AfterSceneLoad() override { g_log.push_back("loaded"); }
    void OnQuit() override { g_log.push_back("quit"); }
};

// Logs its hooks and, through two flags, asks for a destroy or a scene change in the middle of a
// frame, so that a test can see how late in the frame the request takes effect.
class Actor : public Component {
public:
    bool destroyOnFrame = false;
    bool changeScene = false;
    void OnStart() override { g_log.push_back("OnStart"); }
    void OnPhysicsStep() override { g_log.push_back("OnPhysicsStep"); }
    void OnFrame() override {
        g_log.push_back("OnFrame");
        // Only a request at this point: the object's routine and delayed call still run in the
        // same frame, and OnDestroy is logged after "present".
        if (destroyOnFrame) GetWorld().Destroy(&Object());
        // The flag is not reset, but the actor goes with the old scene, so the request is made
        // once.
        if (changeScene) GetWorld().Service<SceneManager>()->LoadScene(0);
    }
    void OnDestroy() override { g_log.push_back("OnDestroy"); }
    void OnApplicationQuit() override { g_log.push_back("OnApplicationQuit"); }
    // The wait comes before the push, so starting the routine logs nothing and each later resume
    // logs one entry. Without the wait the loop would not give control back to the frame.
    Routine Tick() {
        for (;;) {
            co_await NextFrame();
            g_log.push_back("routine");
        }
    }
    void Delayed() { g_log.push_back("delayed"); }
};

// Uses the fixture folder as the asset root, whose scene at build index 0 has an object "A". The
// other settings keep their defaults, and the tests count on the resulting frame of 1/60 s.
EngineConfig Config() {
    EngineConfig cfg;
    cfg.assetDir = BLASTLINE_FIXTURE_DIR "/cli";
    return cfg;
}

TEST(FrameOrder, FollowsInputTimePhysicsFramesRoutinesTweensAnimationPresentEndOfFrame) {
    Engine engine(Config());
    engine.AddSystem(std::make_unique<Recording>());
    // Made outside a frame, so its OnStart waits for the first Step and appears after "input" in
    // the first list.
    auto* actor = engine.GetWorld().CreateObject("Actor")->AddComponent<Actor>();
    actor->StartRoutine(actor->Tick());
    // 0.03 s lies between the end of frame 1 (0.0167 s) and that of frame 2 (0.0333 s), so the
    // call is due in the second frame.
    actor->CallAfter(0.03f, &Actor::Delayed);

    g_log.clear();
    engine.Step();  // 1/60 s: no whole physics step yet; the actor starts
    EXPECT_THAT(g_log, ElementsAre("input", "OnStart", "OnFrame", "routine", "tweens", "animation", "present",
                                   "endframe"));
    g_log.clear();
    actor->destroyOnFrame = true;
    engine.Step();  // 2/60 s: one physics step; the delayed call is due; the destroy ends the frame
    // OnStart is gone from the list, since a component starts once. The delayed call comes after
    // the routine, and the destroy is carried out between "present" and "endframe".
    EXPECT_THAT(g_log, ElementsAre("input", "OnPhysicsStep", "physics", "OnFrame", "routine", "delayed", "tweens",
                                   "animation", "present", "OnDestroy", "endframe"));
}

TEST(FrameOrder, SceneChangeComesLastAndTheQuitPathRunsOnce) {
    Engine engine(Config());
    engine.AddSystem(std::make_unique<Recording>());
    ASSERT_TRUE(engine.LoadStartScene());  // build index 0
    auto* actor = engine.GetWorld().FindObjectByName("A")->AddComponent<Actor>();
    // Gets OnStart and the frame without a physics step out of the way, so that the checked frame
    // holds exactly one fixed step.
    engine.Step();
    actor->changeScene = true;
    g_log.clear();
    engine.Step();
    EXPECT_THAT(g_log, ElementsAre("input", "OnPhysicsStep", "physics", "OnFrame", "tweens", "animation", "present",
                                   "endframe", "unload", "OnDestroy", "loaded"));
    // The first actor was destroyed with its scene, so the reloaded "A" needs a new one. No Step
    // follows, and it still has to hear of the quit without having started.
    engine.GetWorld().FindObjectByName("A")->AddComponent<Actor>();
    g_log.clear();
    engine.Quit();
    // The list below has just two entries, so the second call must run no hook again.
    engine.Quit();
    EXPECT_THAT(g_log, ElementsAre("OnApplicationQuit", "quit"));
}

TEST(FrameOrder, RunStopsAfterTheGivenFramesAndReportsThem) {
    EngineConfig cfg = Config();
    cfg.frames = 90;
    Engine engine(cfg);
    engine.AddSystem(std::make_unique<Recording>());
    ASSERT_TRUE(engine.LoadStartScene());
    g_log.clear();
    EXPECT_EQ(engine.Run(), 0);
    // Run goes through the quit path by itself: the test does not call Quit.
    EXPECT_EQ(g_log.back(), "quit");
    const auto report = engine.Report();
    EXPECT_EQ(report["frames"], 90);
    // 90 frames of 1/60 s make 1.5 s of simulated time. Wall time differs from run to run, so only
    // its type is checked.
    EXPECT_EQ(report["simSeconds"], 1.5);
    EXPECT_EQ(report["buildIndex"], 0);
    EXPECT_TRUE(report["wallSeconds"].is_number());
}

// Logs its hooks under its name; `spawn` makes a new object with a Starter of that
// name in the hook named by `spawnIn` (once).
class Starter : public Component {
public:
    // Set after AddComponent has returned. That is early enough because OnStart, the first hook to
    // use it, does not run inside AddComponent.
    std::string name;
    std::string spawn;
    std::string spawnIn;
    void OnStart() override { Log("OnStart"); }
    void OnPhysicsStep() override { Log("OnPhysicsStep"); }
    void OnFrame() override { Log("OnFrame"); }
    void Log(const char* hook) {
        g_log.push_back(name + "." + hook);
        // spawnIn is a std::string, so this compares the text of the hook's name and not pointers.
        // The entry is logged first, so the maker's hook precedes those of the new object.
        if (!spawn.empty() && spawnIn == hook) {
            auto* made = GetWorld().CreateObject(spawn)->AddComponent<Starter>();
            // Has to come before the clear, which empties the name. The new Starter's own spawn
            // stays empty, so it makes no further objects.
            made->name = spawn;
            spawn.clear();
        }
    }
};

// Adds a Starter to the object "A" of every scene that comes in, as a scene load would.
class SceneStarter : public System {
public:
    // The engine owns this system, so the reference stays valid for as long as the hook can be
    // called.
    explicit SceneStarter(Engine& e) : engine(e) {}
    void AfterSceneLoad() override {
        if (SceneObject* a = engine.GetWorld().FindObjectByName("A")) a->AddComponent<Starter>()->name = "scene";
    }
    Engine& engine;
};

// An object made in the first of two fixed steps starts between them and joins the second. One
// made in OnFrame has missed that frame's steps and its OnFrame, so it starts at the head of the
// next frame, which is why that case needs two frames.
TEST(FrameOrder, AComponentStartsBeforeItsFirstPhysicsStepWhereverItWasMade) {
    struct Case {
        const char* madeIn;
        int frames;
        std::vector<std::string> expected;
    };
    // Frames of 1/60 s over steps of 1/120 s: two fixed steps a frame.
    const Case cases[] = {
        {"OnStart", 1,
         {"maker.OnStart", "new.OnStart", "maker.OnPhysicsStep", "new.OnPhysicsStep", "maker.OnPhysicsStep",
          "new.OnPhysicsStep", "maker.OnFrame", "new.OnFrame"}},
        {"OnPhysicsStep", 1,
         {"maker.OnStart", "maker.OnPhysicsStep", "new.OnStart", "maker.OnPhysicsStep", "new.OnPhysicsStep",
          "maker.OnFrame", "new.OnFrame"}},
        {"OnFrame", 2,
         {"maker.OnStart", "maker.OnPhysicsStep", "maker.OnPhysicsStep", "maker.OnFrame", "new.OnStart",
          "maker.OnPhysicsStep", "new.OnPhysicsStep", "maker.OnPhysicsStep", "new.OnPhysicsStep", "maker.OnFrame",
          "new.OnFrame"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.madeIn);
        Engine engine(Config());
        // Halving the 1/60 s frame puts two fixed steps in each one, so a start that falls between
        // two steps shows in the log.
        engine.GetWorld().Time().SetFixedDeltaTime(1.0f / 120);
        auto* maker = engine.GetWorld().CreateObject("Maker")->AddComponent<Starter>();
        maker->name = "maker";
        maker->spawn = "new";
        maker->spawnIn = c.madeIn;
        g_log.clear();
        for (int i = 0; i < c.frames; ++i) engine.Step();
        EXPECT_EQ(g_log, c.expected);
    }
}

TEST(FrameOrder, ASceneThatCameInAtTheEndOfAFrameStartsBeforeTheNextFramesPhysicsStep) {
    Engine engine(Config());
    engine.AddSystem(std::make_unique<SceneStarter>(engine));
    ASSERT_TRUE(engine.LoadStartScene());
    // This actor goes away with the first scene. The reloaded "A" gets just the Starter from
    // SceneStarter, so the final log has no entries from Actor.
    engine.GetWorld().FindObjectByName("A")->AddComponent<Actor>()->changeScene = true;
    engine.Step();  // 1/60 s: no step; the actor asks for the scene again, which comes in at the frame's end
    // Drops what the first scene logged in its frame, including the entries of its own Starter.
    g_log.clear();
    engine.Step();  // 2/60 s: the first fixed step of the new scene
    EXPECT_THAT(g_log, ElementsAre("scene.OnStart", "scene.OnPhysicsStep", "scene.OnFrame"));
}

// Two systems answer each hook in the order they were added, phase by phase.
TEST(FrameOrder, SystemsAnswerEachHookInTheOrderTheyWereAdded) {
    struct Named : System {
        explicit Named(const char* n) : name(n) {}
        const char* name;
        void ReadInput() override { g_log.push_back(std::string(name) + ".input"); }
        void Present() override { g_log.push_back(std::string(name) + ".present"); }
        void EndFrame() override { g_log.push_back(std::string(name) + ".endframe"); }
    };
    Engine engine(Config());
    // "b" goes in before "a", so an engine that sorted its systems by name would fail here.
    engine.AddSystem(std::make_unique<Named>("b"));
    engine.AddSystem(std::make_unique<Named>("a"));
    g_log.clear();
    engine.Step();
    EXPECT_THAT(g_log, ElementsAre("b.input", "a.input", "b.present", "a.present", "b.endframe", "a.endframe"));
}

// A little game of chance: each wanderer draws a step from the world's generator
// every frame and a new heading in a routine every few frames.
class Wanderer : public Component {
public:
    Vec3 heading{1, 0, 0};
    void OnStart() override { StartRoutine(Turn()); }
    void OnFrame() override {
        Random& rng = *GetWorld().Service<Random>();
        // The range is half-open, so the speed is 1 to 4 units a second, or at most 4/60 = 0.067
        // units in a frame at normal time scale.
        const float step = static_cast<float>(rng.Range(1, 5)) * Time().DeltaTime();
        Object().SetPosition(Object().Position() + heading * step);
    }
    Routine Turn() {
        // The reference is kept in the coroutine across its waits, so the world must keep the same
        // generator while the routine runs.
        Random& rng = *GetWorld().Service<Random>();
        for (;;) {
            // Draws 1, 2 or 3, which gives waits of 0.05, 0.1 or 0.15 s, about 3 to 9 frames at
            // normal time scale.
            co_await WaitSeconds(0.05 * rng.Range(1, 4));
            Object().SetLocalEuler({0, static_cast<float>(rng.Range(0, 360)), 0});
            heading = Object().Forward();
            // One draw in ten is 0, and the jump then follows 0.2 s later. That mixes delayed
            // calls into the run being hashed.
            if (rng.Range(0, 10) == 0) CallAfter(0.2f, &Wanderer::Jump);
        }
    }
    void Jump() { Object().SetLocalPosition(Object().LocalPosition() + Vec3(0, 1, 0)); }
};

// Folds n bytes into h, xor first and then multiply, so the order of the bytes counts. Passing the
// result back in as h chains blocks into one hash. The product wraps modulo 2^64, which is well
// defined for unsigned numbers.
uint64_t Fnv(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
    return h;
}

uint64_t HashRun(uint64_t seed) {
    EngineConfig cfg = Config();
    cfg.seed = seed;
    Engine engine(cfg);
    // A result that tests true means the load failed. Two seeds would then both give 0, and the
    // test's inequality check would catch it.
    if (engine.Scenes().LoadPathNow("scenes/good.json")) return 0;
    World& world = engine.GetWorld();
    // The twenty share one generator, so a change in the order of their updates or routines gives
    // them other draws and changes the hash.
    for (int i = 0; i < 20; ++i) world.CreateObject("W" + std::to_string(i))->AddComponent<Wanderer>();
    uint64_t h = 1469598103934665603ULL;
    for (int frame = 0; frame < 300; ++frame) {
        engine.Step();
        // Slows time from the 152nd step on, so that frame steps, waits and delayed calls are
        // covered under a scaled clock too.
        if (frame == 150) world.Time().SetTimeScale(0.4f);
        for (Wanderer* w : world.FindAll<Wanderer>()) {
            const Vec3 p = w->Object().Position();
            // Hashes the raw bytes of the floats, so even a difference in the last bit counts.
            h = Fnv(h, &p, sizeof p);
        }
    }
    // One more draw shows where the generator stands, which tells apart runs that reached the same
    // positions with a different number of draws.
    const uint32_t next = world.Service<Random>()->NextU32();
    return Fnv(h, &next, sizeof next);
}

// The hashes are compared within one process and with no stored value, so a platform that rounds
// differently can still pass.
TEST(Determinism, AHeadlessRunIsAPureFunctionOfItsSeed) {
    const uint64_t first = HashRun(7);
    EXPECT_EQ(HashRun(7), first);
    EXPECT_NE(HashRun(8), first);
}

}  // namespace

#include <ostream>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/app/engine.h"
#include "platform/input/input.h"
#include "platform/services/log.h"
#include "support/module_engine.h"

using namespace platform;

namespace {

// The stream is a temporary, so the file is flushed and closed at the end of its statement, before
// a caller can open the path. A second call with the same name overwrites the first file; the
// "script_" and "bad_" prefixes keep the two suites apart.
std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = (std::filesystem::path(testing::TempDir()) / name).string();
    std::ofstream(path) << text;
    return path;
}

// One letter per frame: '.' up, 'P' pressed this frame, 'H' held, 'R' released this frame.
char PointerLetter(const Input& in) {
    // Press and release are tested before held, so an edge wins over the held state. '!' marks a
    // frame that reports both edges at once; no expected string contains it, so such a frame fails
    // the comparison.
    if (in.PointerPressed()) return in.PointerReleased() ? '!' : 'P';
    if (in.PointerReleased()) return 'R';
    return in.PointerHeld() ? 'H' : '.';
}

// Reads the input after each step, so letter k describes the k-th frame stepped by this call.
// Calls can follow one another on the same engine, and each continues where the previous one
// stopped.
std::string RunFrames(Engine& engine, int frames) {
    std::string seen;
    for (int i = 0; i < frames; ++i) {
        engine.Step();
        seen += PointerLetter(*engine.Get<Input>());
    }
    return seen;
}

// The name ends up in both the test name and the script's file name, so it has to be unique in the
// suite and made of letters, digits and underscores.
struct ScriptCase {
    const char* name;
    const char* events;    // the "events" list
    const char* expected;  // one letter per frame
};
// GoogleTest finds this by argument type and prints the case's name in messages instead of the
// bytes of the struct.
[[maybe_unused]] static void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class ScriptedPointer : public testing::TestWithParam<ScriptCase> {};

// Frame k (from 0) reads input at 0 + k/60 s of unscaled time.
TEST_P(ScriptedPointer, PlaysOnTheUnscaledClock) {
    const ScriptCase& c = GetParam();
    EngineConfig cfg;
    cfg.inputFile = WriteFile(std::string("script_") + c.name + ".json", std::string("{\"events\": ") + c.events + "}");
    testsupport::ModuleEngine engine(cfg);
    // A script that fails to load makes the engine ask to quit, so this stops the test before it
    // compares frames that had no script.
    ASSERT_FALSE(engine.QuitRequested());
    // With scaled time the tap at 0.05 s would show up in frame 12 (0.2 s × 0.25) instead of frame
    // 3.
    engine.GetWorld().Time().SetTimeScale(0.25f);  // a script runs on real time, not game time
    // The expected string also sets how many frames run, so trailing dots check that nothing more
    // happens after the last event.
    EXPECT_EQ(RunFrames(engine, int(std::string(c.expected).size())), c.expected);
}

// An event takes effect in the first frame whose time has reached it: 0.05 s is frame 3 and 0.1 s
// is frame 6. A frame shows at most one edge, so a tap takes two frames, and two taps at the same
// time spread over four as PRPR. Events are played by time, not by their place in the list, as the
// unsorted case shows.
INSTANTIATE_TEST_SUITE_P(
    Input, ScriptedPointer,
    testing::Values(
        ScriptCase{"tap", R"([{"t": 0.05, "tap": [0.5, 0.5]}])", "...PR...."},
        ScriptCase{"hold", R"([{"t": 0.0, "down": [0.5, 0.5]}, {"t": 0.1, "up": true}])", "PHHHHHR.."},
        ScriptCase{"up_with_down", R"([{"t": 0.0, "down": [0.5, 0.5]}, {"t": 0.0, "up": [0.1, 0.1]}])", "PR..."},
        ScriptCase{"two_taps", R"([{"t": 0.0, "tap": [0.5, 0.5]}, {"t": 0.0, "tap": [0.2, 0.2]}])", "PRPR.."},
        ScriptCase{"unsorted", R"([{"t": 0.05, "up": true}, {"t": 0.0, "down": [0.5, 0.5]}])", "PHHR.."},
        // 0.8 s after 48 sixtieths summed: rounding must not push it to frame 49.
        ScriptCase{"frame_48", R"([{"t": 0.8, "tap": [0.5, 0.5]}])",
                   "................................................PR"}),
    [](const testing::TestParamInfo<ScriptCase>& i) { return std::string(i.param.name); });

// The times lie just below the frame times, so each event gets its own frame: 0.016 is under 1/60
// (0.0167) and 0.033 is under 2/60 (0.0333). On a 400 × 800 screen the fraction (0.25, 0.75) is
// pixel (100, 600), and (0.5, 0.1) is (200, 80).
TEST(Input, ScriptedPositionsAreFractionsOfTheScreen) {
    EngineConfig cfg;
    cfg.width = 400;
    cfg.height = 800;
    cfg.inputFile = WriteFile("positions.json",
                              R"({"events": [{"t": 0, "down": [0.25, 0.75]}, {"t": 0.016, "move": [0.5, 0.1]},
                                              {"t": 0.033, "key": "F3"}]})");
    testsupport::ModuleEngine engine(cfg);
    engine.Step();
    Input& in = *engine.Get<Input>();
    EXPECT_EQ(in.PointerPosition(), Vec2(100, 600));
    EXPECT_EQ(in.PointerFraction(), Vec2(0.25f, 0.75f));
    engine.Step();
    EXPECT_EQ(in.PointerPosition(), Vec2(200, 80));
    EXPECT_TRUE(in.PointerHeld());
    EXPECT_FALSE(in.KeyPressed(Key::F3));
    engine.Step();
    EXPECT_TRUE(in.KeyPressed(Key::F3));
    EXPECT_FALSE(in.KeyPressed(Key::F12));
    engine.Step();
    EXPECT_FALSE(in.KeyPressed(Key::F3));  // pressed lasts one frame
    EXPECT_FALSE(in.ScriptPlaying());
}

// The place is a path into the JSON with list indexes from 0, such as "/events/1/tap: ", and "/: "
// stands for the document itself. Text that does not parse has no such path, so that case expects
// a line number.
struct BadScript {
    const char* name;
    const char* text;
    const char* where;    // expected in the message after the file name
    const char* message;  // expected in the message
};
[[maybe_unused]] static void PrintTo(const BadScript& c, std::ostream* os) { *os << c.name; }

class MalformedScript : public testing::TestWithParam<BadScript> {};

TEST_P(MalformedScript, IsAClearErrorNamingTheFileAndThePlace) {
    const BadScript& c = GetParam();
    const std::string path = WriteFile(std::string("bad_") + c.name + ".json", c.text);
    try {
        LoadInputScript(path);
        // FAIL() returns from the test and does not count on the catch below, which takes
        // SceneError alone; an exception of another type is reported as a failure by GoogleTest.
        FAIL() << "accepted a broken script";
    } catch (const SceneError& e) {
        const std::string what = e.what();
        // Searching backwards from position 0 can match only at the start, so the message has to
        // begin with the path.
        EXPECT_EQ(what.rfind(path + ": ", 0), 0u) << what;
        EXPECT_NE(what.find(c.where), std::string::npos) << what;
        EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Input, MalformedScript,
    testing::Values(
        BadScript{"not_json", "{\"events\": [\n  {\"t\": 1,, }", "line 2", ""},
        BadScript{"not_object", "[1, 2]", ": /: ", "expected {\"events\""},
        BadScript{"wrong_key", R"({"event": []})", "/event: ", "unknown key"},
        BadScript{"no_time", R"({"events": [{"tap": [0.5, 0.5]}]})", "/events/0: ", "needs its time"},
        BadScript{"no_action", R"({"events": [{"t": 1}]})", "/events/0: ", "needs one of"},
        BadScript{"short_point", R"({"events": [{"t": 1, "up": true}, {"t": 1, "tap": [0.5]}]})", "/events/1/tap: ",
                  "expected [x, y]"},
        BadScript{"off_screen", R"({"events": [{"t": 1, "down": [1.5, 0.2]}]})", "/events/0/down/0: ", "from 0 to 1"},
        BadScript{"beyond_floats", R"({"events": [{"t": 1, "tap": [0.5, 1e39]}]})", "/events/0/tap/1: ",
                  "from 0 to 1, found 1e+39"},
        BadScript{"negative_time", R"({"events": [{"t": -1, "up": true}]})", "/events/0/t: ", "from 0 to 86400"},
        BadScript{"two_actions", R"({"events": [{"t": 1, "tap": [0.5, 0.5], "up": true}]})", "/events/0/up: ",
                  "one action"},
        BadScript{"up_false", R"({"events": [{"t": 1, "up": false}]})", "/events/0/up: ", "expected true"},
        BadScript{"unknown_key_name", R"({"events": [{"t": 1, "key": "Hyper"}]})", "/events/0/key: ",
                  "unknown key \"Hyper\""}),
    [](const testing::TestParamInfo<BadScript>& i) { return std::string(i.param.name); });

TEST(Input, AnUnreadableScriptStopsTheRunWithTheError) {
    // The capture has to exist before the engine, since the script is loaded, and the error
    // logged, while the engine is being built.
    Log::Capture log;
    EngineConfig cfg;
    cfg.inputFile = (std::filesystem::path(testing::TempDir()) / "no_such_script.json").string();
    testsupport::ModuleEngine engine(cfg);
    EXPECT_TRUE(engine.QuitRequested());
    EXPECT_TRUE(log.Contains("no_such_script.json: /: no such input script")) << testing::PrintToString(log.Lines());
    // Run has to return a failure code without stepping a frame, which the frame count of 0
    // confirms.
    EXPECT_NE(engine.Run(), 0);
    EXPECT_EQ(engine.GetWorld().Time().FrameCount(), 0);
}

// Both calls come before the first step, so the release must wait for the second one, and each
// edge carries its own position. Merging them would lose the tap for code that looks once a frame.
TEST(Input, InjectedPressAndReleaseInOneFrameAreSeenOneFrameApart) {
    testsupport::ModuleEngine engine;
    Input& in = *engine.Get<Input>();
    in.InjectPress({10, 20});
    in.InjectRelease({30, 40});
    engine.Step();
    EXPECT_TRUE(in.PointerPressed());
    EXPECT_EQ(in.PointerPosition(), Vec2(10, 20));
    engine.Step();
    EXPECT_TRUE(in.PointerReleased());
    EXPECT_FALSE(in.PointerHeld());
    EXPECT_EQ(in.PointerPosition(), Vec2(30, 40));
    EXPECT_EQ(in.PressCount(), 1);
}

// The share of each frame that the pointer was down, from the events' own moments, on
// frames of a tenth of a second. The cases play one after another: each queues a press
// or a release (or both) timed from the start of the frame that reads it, and lists the
// shares of that frame and the ones after it.
constexpr double NONE = 1e9, UNKNOWN = -1e9;
struct ShareCase {
    const char* what;
    double press, release;  // seconds from the reading frame's start, NONE or UNKNOWN
    std::vector<float> shares;
};

TEST(Input, TheHeldShareOfAFrameComesFromTheTouchesOwnMoments) {
    const ShareCase cases[] = {
        {"a press 0.03 into its frame", 0.03, NONE, {0.7f, 1}},
        {"a release 0.045 into its frame", NONE, 0.045, {0.45f, 0}},
        // its release waits a frame and takes back what the press frame counted after it
        {"a tap of 0.04 s inside one frame", 0.01, 0.05, {0.9f, -0.5f, 0}},
        // scripts and the bot: the press frame held throughout, the release frame not at all
        {"a press of unknown moment", UNKNOWN, NONE, {1, 1}},
        {"a release of unknown moment", NONE, UNKNOWN, {0, 0}},
        // handed over after the frame they happened in: the press makes up for that
        // frame's part, the release takes back what was counted held after it
        {"a press read 0.07 late", -0.07, NONE, {1.7f, 1}},
        {"a release read 0.08 late", NONE, -0.08, {-0.8f, 0, 0, 0, 0, 0, 0}},
        // a moment long gone counts from MAX_LATE (0.5 s) before the frame's start
        {"a press read 0.8 late", -0.8, NONE, {6, 1}},
    };
    testsupport::ModuleEngine engine;
    Input& in = *engine.Get<Input>();
    double now = 0;
    in.SetClock([&] { return now; });
    auto frame = [&] {
        now += 0.1;
        engine.Step();
    };
    frame();
    for (const ShareCase& c : cases) {
        if (c.press == UNKNOWN) in.InjectPress({1, 1});
        else if (c.press != NONE) in.InjectPress({1, 1}, now + c.press);
        if (c.release == UNKNOWN) in.InjectRelease();
        else if (c.release != NONE) in.InjectRelease({1, 1}, now + c.release);
        for (size_t i = 0; i < c.shares.size(); ++i) {
            frame();
            EXPECT_NEAR(in.PointerHeldShare(), c.shares[i], 1e-4f) << c.what << ", frame " << i;
        }
    }
}

// The window's events: pushed into SDL's real queue and read back by the system.
class SdlEvents : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp leaves out the test body, but TearDown still runs; SDL accepts SDL_Quit
        // after a failed SDL_Init.
        if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
    // SDL copies the event, so the address of a parameter is enough. The result is 1 when the
    // event was queued, 0 when a filter dropped it and negative on an error.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // SDL_Event is a union whose members all begin with the type, so setting it first and then the
    // button fields describes one event.
    static SDL_Event Mouse(uint32_t type, int x, int y, uint32_t which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    // Finger positions are fractions of the window, not pixels as for the mouse.
    static SDL_Event Finger(uint32_t type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
};

TEST_F(SdlEvents, MouseAndFirstFingerAreThePointer) {
    testsupport::ModuleEngine engine;
    Input& in = *engine.Get<Input>();
    // Drops what SDL queued during start-up, so the frames below see the pushed events alone.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
    Push(Mouse(SDL_MOUSEBUTTONUP, 110, 210));
    // A touch's synthetic mouse copy is not a second pointer.
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID));
    // The third frame would show P, and the position would be (5, 5), if the synthetic press
    // counted.
    EXPECT_EQ(RunFrames(engine, 3), "PR.");
    EXPECT_EQ(in.PointerPosition(), Vec2(110, 210));

    Push(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
    Push(Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f));  // a second finger is ignored
    EXPECT_EQ(RunFrames(engine, 1), "P");
    // Finger 7 at (0.5, 0.25) gives (270, 240), so the default screen is 540 × 960. Finger 8 would
    // have moved the pointer to (486, 864).
    EXPECT_EQ(in.PointerPosition(), Vec2(270, 240));
    // Lifting the ignored finger must not release the pointer that finger 7 still holds.
    Push(Finger(SDL_FINGERUP, 8, 0.9f, 0.9f));
    EXPECT_EQ(RunFrames(engine, 1), "H");
    Push(Finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
    EXPECT_EQ(RunFrames(engine, 2), "R.");
}

// No key-up event is pushed, so after the second step Escape is still held but no longer pressed.
// Escape by itself does not ask the engine to quit; SDL_QUIT does, within the step that reads it.
TEST_F(SdlEvents, KeysAndQuit) {
    testsupport::ModuleEngine engine;
    Input& in = *engine.Get<Input>();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    Push(key);
    engine.Step();
    EXPECT_TRUE(in.KeyPressed(Key::Escape));
    EXPECT_TRUE(in.KeyHeld(Key::Escape));
    EXPECT_FALSE(engine.QuitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    engine.Step();
    EXPECT_FALSE(in.KeyPressed(Key::Escape));
    EXPECT_TRUE(in.KeyHeld(Key::Escape));
    EXPECT_TRUE(engine.QuitRequested());
}

}  // namespace

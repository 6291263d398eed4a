#pragma once
// Input: the pointer (the mouse's left button and the first touch finger are one
// pointer) and the keyboard, read once at the start of every frame. A world
// service: `GetWorld().Service<Input>()`.
//
// Sources, all feeding one queue that the frame start drains in order:
//  - the window's events, from the platform's backend (input_<platform>.cpp: SDL's
//    events on the desktop, the page's in the browser, none headless); this system
//    is the one place that polls them;
//  - a scripted pointer (--input FILE, or PlayScript), on unscaled time that stands
//    still through hit pauses (GameTime::HoldFor);
//  - injected events (tests, the autoplay bot): InjectPress/Move/Release/Key.
//
// A press and a release never land in the same frame: whatever follows a press (or
// a release) of this frame waits for the next frame, so every click is seen as
// pressed in one frame and released in a later one, however fast the finger was.
//
// Positions are in pixels of the screen with the origin at the top-left corner;
// the screen size is what the renderer reports through SetScreenSize (the
// configured width and height until it does).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/system.h"
#include "platform/input/input_script.h"
#include "platform/input/keys.h"
#include "platform/scene/math.h"

namespace platform {

class Engine;
struct WindowEvent;  // a window event as the platform has it (its input backend's own type)

class Input final : public System {
public:
    explicit Input(Engine& engine);
    ~Input() override;

    // --- The pointer this frame
    bool PointerHeld() const { return held_; }
    // Went down / up in this frame.
    bool PointerPressed() const { return pressed_; }
    bool PointerReleased() const { return released_; }
    // Pixels, origin top-left. The last known position while not held.
    Vec2 PointerPosition() const { return position_; }
    // The same as fractions of the screen (0..1 each way).
    Vec2 PointerFraction() const { return PixelsToFraction(position_); }
    // False until the pointer has been seen anywhere (no position to hit-test yet).
    bool HasPointerPosition() const { return hasPosition_; }
    // Presses since start (reports).
    int64_t PressCount() const { return pressCount_; }
    // The share of this frame's time that the pointer was down, from the touches'
    // own moments: 1 through a frame held from start to end, the part after the press
    // in a frame that saw a press, the part before the release in one that saw a
    // release, 0 while up. A frame of a slow screen is long, and a finger that went
    // down late in it has held for less than the frame: what a charge grows by. A touch
    // handed over after the frame it happened in puts its press frame above 1 (the
    // part of the frame before that it held) and its release frame below 0 (the part
    // of the frame before that counted held after it let go), so that a hold adds up
    // to its length however late its edges are read.
    // A press or release whose moment is not known (scripts, the bot, injections
    // without a time) counts from the frame's start: its press frame is held
    // throughout, its release frame not at all.
    float PointerHeldShare() const { return heldShare_; }

    // --- Keys
    bool KeyPressed(Key key) const;  // went down in this frame
    bool KeyHeld(Key key) const;
    bool AnyKeyPressed() const { return anyKeyPressed_; }

    // --- Screen size in pixels (the renderer calls SetScreenSize on every change).
    void SetScreenSize(int width, int height);
    int ScreenWidth() const { return width_; }
    int ScreenHeight() const { return height_; }
    Vec2 ScreenSize() const { return {float(width_), float(height_)}; }
    Vec2 FractionToPixels(Vec2 fraction) const { return fraction * ScreenSize(); }
    Vec2 PixelsToFraction(Vec2 pixels) const { return pixels / ScreenSize(); }

    // --- Injection: queued now, seen from the next frame start on (a call before
    // Engine::Step shows in that step; a call from OnFrame in the next one).
    void InjectPress(Vec2 pixels);
    void InjectMove(Vec2 pixels);
    void InjectRelease();             // where the pointer is
    void InjectRelease(Vec2 pixels);  // moved there first
    // A press or release that happened at `clockSeconds` (ClockSeconds()'s time: a
    // window event's own time stamp), for PointerHeldShare.
    void InjectPress(Vec2 pixels, double clockSeconds);
    void InjectRelease(Vec2 pixels, double clockSeconds);
    void InjectKey(Key key);          // pressed and let go
    // A press and a release at a position, one frame apart.
    void InjectTap(Vec2 pixels);

    // --- Scripts. Event times count from the moment the script is played (the
    // --input script from the start of play). Replaces any script playing.
    void PlayScript(InputScript script);
    // Loads and plays a script file; the error text (file: pointer: message) on failure.
    std::optional<std::string> PlayScriptFile(const std::string& path);
    bool ScriptPlaying() const { return scriptNext_ < script_.events.size(); }
    size_t ScriptEventsPlayed() const { return scriptNext_; }

    // --- The clock that input events are timed on: seconds, steady (a monotonic
    // clock unless a test sets its own). Each frame start reads it once.
    double ClockSeconds() const { return clock_(); }
    void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }

    // System hooks.
    void ReadInput() override;
    void AddToReport(nlohmann::json& report) override;

private:
    static constexpr double NO_TIME = -1e300;
    struct Event {
        enum class Kind { Press, Move, Release, KeyDown, KeyUp } kind;
        Vec2 pixels{0, 0};
        bool hasPosition = false;
        Key key = Key::Unknown;
        double at = NO_TIME;  // ClockSeconds() when it happened, if known
    };
    void Queue(Event e) { queue_.push_back(e); }
    // The window's events into the queue (the platform's backend, input_<platform>.cpp),
    // one at a time where the backend has an event of its own (WindowEvent, its type).
    void PollWindow();
    void HandleWindowEvent(const WindowEvent& event);
    void FeedScript();
    void Drain();
    // The share of this frame that had passed when the press or release `e` happened
    // (0 when not known; below 0 for one handed over after its frame).
    float ShareBefore(const Event& e);
    // The oldest moment a press or release counts from, in seconds before the frame
    // start (a page at 17 fps was seen handing touches over 0.15-0.3 s late).
    static constexpr double MAX_LATE = 0.5;

    Engine& engine_;
    int width_;
    int height_;

    bool held_ = false;
    bool pressed_ = false;
    bool released_ = false;
    bool hasPosition_ = false;
    Vec2 position_{0, 0};
    int64_t pressCount_ = 0;
    float heldShare_ = 0;

    std::function<double()> clock_;
    double framePoll_ = NO_TIME;      // ClockSeconds() at this frame's start
    double lastFramePoll_ = NO_TIME;  // ... and at the last one's
    double lastEdgeAt_ = NO_TIME;     // the moment of the last press or release

    bool keysHeld_[KEY_COUNT] = {};
    bool keysPressed_[KEY_COUNT] = {};
    bool anyKeyPressed_ = false;

    std::vector<Event> queue_;  // drained at every frame start

    InputScript script_;
    size_t scriptNext_ = 0;
    double scriptStart_ = 0;

    // Kept by the backend: the window in the background (unfocused, minimised) ...
    bool windowUnfocused_ = false;
    bool windowMinimised_ = false;
    // ... and the touch finger that is the pointer, while one is down.
    bool fingerDown_ = false;
    int64_t finger_ = 0;
};

}  // namespace platform

#include "platform/input/input.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/app/engine.h"
#include "platform/services/log.h"

namespace platform {

namespace {

// Scripted times are compared against a clock that sums 1/60 s steps; a script
// written as 0.8 s must fire on frame 48, not 49, despite rounding.
constexpr double SCRIPT_TIME_SLACK = 1e-6;

}  // namespace

std::string_view KeyName(Key key) {
    const auto i = static_cast<size_t>(key);
    const auto& names = EnumNames<Key>::names;
    return i < names.size() ? names[i] : "Unknown";
}

// An exact, case-sensitive match. The index found becomes the enum value, so the name table must
// keep the enum's order.
std::optional<Key> KeyFromName(std::string_view name) {
    const auto& names = EnumNames<Key>::names;
    for (size_t i = 0; i < names.size(); ++i) {
        if (name == names[i]) return static_cast<Key>(i);
    }
    return std::nullopt;
}

Input::Input(Engine& engine)
    : engine_(engine), width_(std::max(1, engine.Config().width)), height_(std::max(1, engine.Config().height)) {
    clock_ = [] {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
    engine.GetWorld().SetService<Input>(this);
    if (!engine.Config().inputFile.empty()) {
        if (auto err = PlayScriptFile(engine.Config().inputFile)) {
            // A run asked to play a script it cannot read would test nothing: stop it.
            Log::Error("input script: " + *err);
            engine.RequestQuit(2);
        }
    }
}

Input::~Input() = default;

bool Input::KeyPressed(Key key) const {
    const auto i = static_cast<int>(key);
    return i > 0 && i < KEY_COUNT && keysPressed_[i];
}

bool Input::KeyHeld(Key key) const {
    const auto i = static_cast<int>(key);
    return i > 0 && i < KEY_COUNT && keysHeld_[i];
}

void Input::SetScreenSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    // Keep the pointer on the same spot of the picture.
    if (hasPosition_) position_ = position_ / ScreenSize() * Vec2(float(width), float(height));
    // The size changes only after the rescale above, which divides by the old one: (400, 300) at
    // 800x600 becomes (800, 600) at 1600x1200.
    width_ = width;
    height_ = height;
}

void Input::InjectPress(Vec2 pixels) { Queue({Event::Kind::Press, pixels, true}); }
void Input::InjectMove(Vec2 pixels) { Queue({Event::Kind::Move, pixels, true}); }
void Input::InjectRelease() { Queue({Event::Kind::Release, {}, false}); }
void Input::InjectRelease(Vec2 pixels) { Queue({Event::Kind::Release, pixels, true}); }
void Input::InjectPress(Vec2 pixels, double clockSeconds) {
    Queue({Event::Kind::Press, pixels, true, Key::Unknown, clockSeconds});
}
void Input::InjectRelease(Vec2 pixels, double clockSeconds) {
    Queue({Event::Kind::Release, pixels, true, Key::Unknown, clockSeconds});
}
void Input::InjectTap(Vec2 pixels) {
    InjectPress(pixels);
    InjectRelease(pixels);
}
void Input::InjectKey(Key key) {
    Queue({Event::Kind::KeyDown, {}, false, key});
    Queue({Event::Kind::KeyUp, {}, false, key});
}

void Input::PlayScript(InputScript script) {
    script_ = std::move(script);
    scriptNext_ = 0;
    const GameTime& t = engine_.GetWorld().Time();
    scriptStart_ = t.UnscaledTimeSeconds() - t.HeldTotalSeconds();
}

std::optional<std::string> Input::PlayScriptFile(const std::string& path) {
    try {
        // Loading throws before PlayScript is entered, so a file that fails to load leaves the
        // current script playing.
        PlayScript(LoadInputScript(path));
    } catch (const SceneError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

void Input::ReadInput() {
    pressed_ = released_ = false;
    std::fill(std::begin(keysPressed_), std::end(keysPressed_), false);
    anyKeyPressed_ = false;
    lastFramePoll_ = framePoll_;
    framePoll_ = ClockSeconds();
    PollWindow();
    FeedScript();
    Drain();
}

float Input::ShareBefore(const Event& e) {
    // This frame's time runs from the last frame start to this one. A busy page hands
    // a touch over late, after the frame it happened in has begun (50-90 ms at 55 fps,
    // 150-300 ms at 17 fps in headless chromium): its moment then lies in an earlier frame, and the share goes past
    // this frame's bounds to make up for it — a press above 1 for the part of the
    // earlier frame it held, a release below 0 for the part counted held after it let
    // go. A moment is never before the edge ahead of it, nor more than MAX_LATE old.
    const double length = framePoll_ - lastFramePoll_;
    if (e.at == NO_TIME || lastFramePoll_ == NO_TIME || !(length > 0)) {
        lastEdgeAt_ = lastFramePoll_;
        return 0;
    }
    const double at = std::clamp(e.at, std::max(lastEdgeAt_, lastFramePoll_ - MAX_LATE), framePoll_);
    lastEdgeAt_ = at;
    return static_cast<float>((at - lastFramePoll_) / length);
}

void Input::FeedScript() {
    // A script is a person's moves in seconds of play: its clock is the world's
    // unscaled clock before this frame advances (an event at t = 0 is seen by the very
    // first frame), standing still through hit pauses. A person's next move waits for
    // the freeze to pass, so a frame that begins in one takes no event, and the script
    // plays the same game with or without them, only later.
    const GameTime& t = engine_.GetWorld().Time();
    if (t.HeldSeconds() > 0) return;
    const double now = t.UnscaledTimeSeconds() - t.HeldTotalSeconds() - scriptStart_;
    while (scriptNext_ < script_.events.size() && script_.events[scriptNext_].t <= now + SCRIPT_TIME_SLACK) {
        const InputScriptEvent& s = script_.events[scriptNext_++];
        const Vec2 px = FractionToPixels(s.at);
        switch (s.kind) {
            case InputScriptEvent::Kind::Tap: InjectTap(px); break;
            case InputScriptEvent::Kind::Down: InjectPress(px); break;
            case InputScriptEvent::Kind::Move: InjectMove(px); break;
            case InputScriptEvent::Kind::Up:
                if (s.hasPosition) InjectRelease(px);
                else InjectRelease();
                break;
            case InputScriptEvent::Kind::Key: InjectKey(s.key); break;
        }
    }
}

void Input::Drain() {
    heldShare_ = held_ ? 1.0f : 0.0f;
    size_t used = 0;
    // Whatever an edge of this frame leaves waits, in order, for the next frame.
    auto keepRest = [&] { queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(used)); };
    for (; used < queue_.size(); ++used) {
        const Event e = queue_[used];
        switch (e.kind) {
            case Event::Kind::Press:
                if (held_) break;  // a second source pressing while held: the pointer is already down
                if (pressed_ || released_) return keepRest();  // one edge per frame
                held_ = pressed_ = true;
                heldShare_ = 1.0f - ShareBefore(e);
                ++pressCount_;
                break;
            case Event::Kind::Release:
                if (!held_) break;
                if (pressed_ || released_) return keepRest();
                held_ = false;
                released_ = true;
                heldShare_ = ShareBefore(e);
                break;
            case Event::Kind::Move:
                break;
            case Event::Kind::KeyDown:
                if (e.key != Key::Unknown) {
                    keysPressed_[static_cast<int>(e.key)] = true;
                    keysHeld_[static_cast<int>(e.key)] = true;
                    anyKeyPressed_ = true;
                }
                break;
            case Event::Kind::KeyUp:
                if (e.key != Key::Unknown) keysHeld_[static_cast<int>(e.key)] = false;
                break;
        }
        if (e.hasPosition) {
            position_ = e.pixels;
            hasPosition_ = true;
        }
    }
    queue_.clear();
}

// A scriptEvents count below scriptEventsTotal means the run ended before the script did.
void Input::AddToReport(nlohmann::json& report) {
    report["input"] = {{"presses", pressCount_},
                       {"scriptEvents", scriptNext_},
                       {"scriptEventsTotal", script_.events.size()}};
}

}  // namespace platform

#include "platform/input/input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/app/engine.h"
#include "platform/services/log.h"

namespace platform {

namespace {

// Scripted times are compared against a clock that sums 1/60 s steps; a script
// written as 0.8 s must fire on frame 48, not 49, despite rounding.
constexpr double SCRIPT_TIME_SLACK = 1e-6;

Key KeyFromSdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_SPACE: return Key::Space;
        case SDLK_RETURN: return Key::Return;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_TAB: return Key::Tab;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        default: return Key::Unknown;
    }
}

}  // namespace

std::string_view KeyName(Key key) {
    const auto i = static_cast<size_t>(key);
    const auto& names = EnumNames<Key>::names;
    return i < names.size() ? names[i] : "Unknown";
}

std::optional<Key> KeyFromName(std::string_view name) {
    const auto& names = EnumNames<Key>::names;
    for (size_t i = 0; i < names.size(); ++i) {
        if (name == names[i]) return static_cast<Key>(i);
    }
    return std::nullopt;
}

Input::Input(Engine& engine)
    : engine_(engine), width_(std::max(1, engine.Config().width)), height_(std::max(1, engine.Config().height)) {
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
    width_ = width;
    height_ = height;
}

void Input::InjectPress(Vec2 pixels) { Queue({Event::Kind::Press, pixels, true}); }
void Input::InjectMove(Vec2 pixels) { Queue({Event::Kind::Move, pixels, true}); }
void Input::InjectRelease() { Queue({Event::Kind::Release, {}, false}); }
void Input::InjectRelease(Vec2 pixels) { Queue({Event::Kind::Release, pixels, true}); }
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
    scriptStart_ = engine_.GetWorld().Time().UnscaledTimeSeconds();
}

std::optional<std::string> Input::PlayScriptFile(const std::string& path) {
    try {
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
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) PollSdl();
    FeedScript();
    Drain();
}

void Input::FeedScript() {
    // The world's unscaled clock before this frame advances: an event at t = 0 is
    // seen by the very first frame.
    const double now = engine_.GetWorld().Time().UnscaledTimeSeconds() - scriptStart_;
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
                ++pressCount_;
                break;
            case Event::Kind::Release:
                if (!held_) break;
                if (pressed_ || released_) return keepRest();
                held_ = false;
                released_ = true;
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

void Input::PollSdl() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        for (auto& observer : observers_) observer(e);
        HandleSdlEvent(e);
    }
}

void Input::HandleSdlEvent(const SDL_Event& e) {
    // Window coordinates to screen pixels: they differ where the drawable is
    // larger than the window (high-density displays).
    auto toPixels = [this](uint32_t windowId, int x, int y) {
        Vec2 scale{1, 1};
        if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(w, &ww, &wh);
            if (ww > 0 && wh > 0) scale = ScreenSize() / Vec2(float(ww), float(wh));
        }
        return Vec2(float(x), float(y)) * scale;
    };
    switch (e.type) {
        case SDL_QUIT:
            engine_.RequestQuit();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) engine_.RequestQuit();
            // A pointer held while the window loses focus would stay down for ever.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && held_) InjectRelease();
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Touches also arrive as synthetic mouse events; the finger events carry them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            InjectPress(toPixels(e.button.windowID, e.button.x, e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            InjectRelease(toPixels(e.button.windowID, e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            InjectMove(toPixels(e.motion.windowID, e.motion.x, e.motion.y));
            break;
        case SDL_FINGERDOWN:
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || fingerDown_) break;
            fingerDown_ = true;
            finger_ = e.tfinger.fingerId;
            InjectPress(FractionToPixels({e.tfinger.x, e.tfinger.y}));
            break;
        case SDL_FINGERMOTION:
            if (!fingerDown_ || e.tfinger.fingerId != finger_) break;
            InjectMove(FractionToPixels({e.tfinger.x, e.tfinger.y}));
            break;
        case SDL_FINGERUP:
            if (!fingerDown_ || e.tfinger.fingerId != finger_) break;
            fingerDown_ = false;
            InjectRelease(FractionToPixels({e.tfinger.x, e.tfinger.y}));
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat == 0) Queue({Event::Kind::KeyDown, {}, false, KeyFromSdl(e.key.keysym.sym)});
            break;
        case SDL_KEYUP:
            Queue({Event::Kind::KeyUp, {}, false, KeyFromSdl(e.key.keysym.sym)});
            break;
        default:
            break;
    }
}

void Input::AddToReport(nlohmann::json& report) {
    report["input"] = {{"presses", pressCount_},
                       {"scriptEvents", scriptNext_},
                       {"scriptEventsTotal", script_.events.size()}};
}

}  // namespace platform

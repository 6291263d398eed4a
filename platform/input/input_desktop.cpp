// The desktop's window events: SDL's mouse, touch, keyboard and window events.

#include <SDL2/SDL.h>

#include "platform/app/engine.h"
#include "platform/input/input.h"

namespace platform {

namespace {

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

struct WindowEvent {
    SDL_Event sdl;
};

void Input::PollWindow() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    WindowEvent e;
    while (SDL_PollEvent(&e.sdl)) HandleWindowEvent(e);
}

void Input::HandleWindowEvent(const WindowEvent& event) {
    const SDL_Event& e = event.sdl;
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
    // When it happened on the input clock: SDL stamps an event in milliseconds as it
    // queues it.
    const double at = ClockSeconds() - static_cast<uint32_t>(SDL_GetTicks() - e.common.timestamp) / 1000.0;
    switch (e.type) {
        case SDL_QUIT:
            engine_.RequestQuit();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) engine_.RequestQuit();
            // A pointer held while the window loses focus would stay down for ever.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && held_) InjectRelease();
            // Unfocused or minimised, the game is in the background: it goes quiet and
            // waits (the level pauses), as a hidden page does.
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST: windowUnfocused_ = true; break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: windowUnfocused_ = false; break;
                case SDL_WINDOWEVENT_MINIMIZED: windowMinimised_ = true; break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED: windowMinimised_ = false; break;
                default: return;
            }
            engine_.SetApplicationPaused(windowUnfocused_ || windowMinimised_);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Touches also arrive as synthetic mouse events; the finger events carry them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            InjectPress(toPixels(e.button.windowID, e.button.x, e.button.y), at);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            InjectRelease(toPixels(e.button.windowID, e.button.x, e.button.y), at);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            InjectMove(toPixels(e.motion.windowID, e.motion.x, e.motion.y));
            break;
        case SDL_FINGERDOWN:
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || fingerDown_) break;
            fingerDown_ = true;
            finger_ = e.tfinger.fingerId;
            InjectPress(FractionToPixels({e.tfinger.x, e.tfinger.y}), at);
            break;
        case SDL_FINGERMOTION:
            if (!fingerDown_ || e.tfinger.fingerId != finger_) break;
            InjectMove(FractionToPixels({e.tfinger.x, e.tfinger.y}));
            break;
        case SDL_FINGERUP:
            if (!fingerDown_ || e.tfinger.fingerId != finger_) break;
            fingerDown_ = false;
            InjectRelease(FractionToPixels({e.tfinger.x, e.tfinger.y}), at);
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

}  // namespace platform

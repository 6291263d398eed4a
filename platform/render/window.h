#pragma once
// Window: the SDL window and its OpenGL 3.3 core context. Portrait by default,
// resizable and high-DPI aware; with `offscreen` it runs on SDL's offscreen video
// driver (no display needed: screenshots and CI on Mesa's software renderer).
// In the browser (window_web.cpp) it is the page's canvas and its WebGL 2 context.
// Owned by the Render system; nothing outside platform/render sees SDL or GL.

#include <memory>
#include <string>

#include "platform/scene/math.h"

struct SDL_Window;

namespace platform {

class Window {
public:
    struct Options {
        std::string title = "Blastline";
        int width = 540;   // logical size (points); the drawable may be larger on high-DPI screens
        int height = 960;
        bool offscreen = false;
        bool vsync = true;
    };

    // Opens the window and makes its context current; null (and `error` set) on failure.
    static std::unique_ptr<Window> Open(const Options& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The framebuffer size in pixels.
    glm::ivec2 DrawableSize() const;
    // The window's size in window units (what pointer events use; fewer than the
    // drawable's pixels on a high-DPI screen).
    glm::ivec2 Size() const;
    void SwapBuffers();
    bool Offscreen() const { return offscreen_; }
    // Minimised (nothing of it on any screen): frames need not be drawn.
    bool Minimised() const;

private:
    Window() = default;
#ifndef __EMSCRIPTEN__
    SDL_Window* window_ = nullptr;
    bool ownsVideo_ = false;
#endif
    void* context_ = nullptr;  // SDL_GLContext, or the page's WebGL context (window_web.cpp)
    bool offscreen_ = false;
};

}  // namespace platform

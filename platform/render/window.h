#pragma once
// Window: where the frames are drawn, and its GL context. On the desktop
// (window_desktop.cpp) an SDL window with an OpenGL 3.3 core context, portrait by
// default, resizable and high-DPI aware; with `offscreen` it runs on SDL's
// offscreen video driver (no display needed: screenshots and CI on Mesa's
// software renderer). In the browser (window_web.cpp) the page's canvas and its
// WebGL 2 context. Headless (window_headless.cpp) none opens. Owned by the Render
// system; what the platform's window is made of stays in its backend file.

#include <memory>
#include <string>

#include "platform/scene/math.h"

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
    struct Native;  // the platform's window and context (its backend file)
    explicit Window(std::unique_ptr<Native> native);
    std::unique_ptr<Native> native_;
    bool offscreen_ = false;
};

}  // namespace platform

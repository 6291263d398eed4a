// The browser's window: the page's canvas and its WebGL 2 context. The page lays
// the canvas out (portrait, inside the screen's safe area); the drawing buffer
// follows the canvas's size on the screen times the device pixel ratio, so the
// picture is sharp on any phone.

#include <emscripten/html5.h>

#include <cmath>

#include "platform/render/gl_api.h"
#include "platform/render/window.h"
#include "platform/services/log.h"

namespace platform {

namespace {
constexpr const char* CANVAS = "#canvas";
}

struct Window::Native {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;

    ~Native() {
        if (context > 0) emscripten_webgl_destroy_context(context);
    }
};

Window::Window(std::unique_ptr<Native> native) : native_(std::move(native)) {}
Window::~Window() = default;

std::unique_ptr<Window> Window::Open(const Options& options, std::string& error) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_FALSE;
    attrs.premultipliedAlpha = EM_FALSE;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(CANVAS, &attrs);
    if (context <= 0) {
        error = "WebGL 2 is not available in this browser";
        return nullptr;
    }
    emscripten_webgl_make_context_current(context);
    auto n = std::make_unique<Native>();
    n->context = context;
    std::unique_ptr<Window> w(new Window(std::move(n)));
    w->offscreen_ = options.offscreen;
    (void)w->DrawableSize();
    Log::Info(std::string("renderer: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return w;
}

glm::ivec2 Window::DrawableSize() const {
    // The drawing buffer is kept at the canvas's laid-out size in device pixels
    // (the page may have been resized or turned since the last frame).
    const glm::ivec2 css = Size();
    const double ratio = emscripten_get_device_pixel_ratio();
    const int w = std::max(1, int(std::lround(css.x * ratio)));
    const int h = std::max(1, int(std::lround(css.y * ratio)));
    int cw = 0, ch = 0;
    emscripten_get_canvas_element_size(CANVAS, &cw, &ch);
    if (cw != w || ch != h) emscripten_set_canvas_element_size(CANVAS, w, h);
    return {w, h};
}

glm::ivec2 Window::Size() const {
    double w = 0, h = 0;
    emscripten_get_element_css_size(CANVAS, &w, &h);
    return {std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h)))};
}

// The browser shows the drawing buffer once the frame's callback returns.
void Window::SwapBuffers() {}

// A hidden page runs no frames at all (the engine waits for it to be shown).
bool Window::Minimised() const { return false; }

}  // namespace platform

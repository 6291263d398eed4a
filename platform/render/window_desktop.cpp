// The desktop's window: SDL2 with an OpenGL 3.3 core context (epoxy loads GL).

#include "platform/render/window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "platform/services/log.h"

namespace platform {

// Opens an SDL window with a GL context and answers size, swap and minimised queries by passing
// them to SDL. Open builds a Native step by step and hands it to the Window only once the context
// is current and its version has passed. Until then a local unique_ptr holds it, so each early
// return releases whatever was made so far. Teardown runs in reverse order of creation: context,
// window, then the video subsystem if Open started it.
struct Window::Native {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool ownsVideo = false;

    ~Native() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

Window::Window(std::unique_ptr<Native> native) : native_(std::move(native)) {}
// Defaulted here and not in the header, because unique_ptr can delete Native only where its type
// is complete.
Window::~Window() = default;

std::unique_ptr<Window> Window::Open(const Options& options, std::string& error) {
    // The driver is chosen when the video subsystem starts, so it is set first.
    if (options.offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    auto n = std::make_unique<Native>();
    // Video that is already running is used as it is, and ownsVideo stays false so that closing
    // this window does not stop it for others.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("video: ") + SDL_GetError();
            return nullptr;
        }
        n->ownsVideo = true;
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.offscreen) flags |= SDL_WINDOW_HIDDEN;
    n->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 options.width, options.height, flags);
    if (!n->window) {
        error = std::string("window: ") + SDL_GetError();
        return nullptr;
    }
    n->context = SDL_GL_CreateContext(n->window);
    if (!n->context) {
        error = std::string("OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(n->window, n->context);
    // epoxy reports major * 10 + minor for the current context: 3.3 gives 33, 4.6 gives 46.
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 is not available (found " + std::to_string(epoxy_gl_version()) + ")";
        return nullptr;
    }
    // Vsync paces a real window; offscreen frames run on the virtual clock and never wait.
    if (!options.offscreen && options.vsync) {
        // An interval of -1 asks for adaptive vsync, where a late frame swaps at once; drivers
        // without it return an error and get plain vsync.
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    Log::Info(std::string("renderer: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", GL " +
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    std::unique_ptr<Window> w(new Window(std::move(n)));
    w->offscreen_ = options.offscreen;
    return w;
}

glm::ivec2 Window::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(native_->window, &w, &h);
    return {w, h};
}

glm::ivec2 Window::Size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(native_->window, &w, &h);
    return {w, h};
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(native_->window); }

bool Window::Minimised() const { return (SDL_GetWindowFlags(native_->window) & SDL_WINDOW_MINIMIZED) != 0; }

}  // namespace platform

// Headless: no window opens (every run of a headless build is headless, so the
// Render system never asks; a caller that does gets the reason).

#include "platform/render/window.h"

namespace platform {

struct Window::Native {};

Window::Window(std::unique_ptr<Native> native) : native_(std::move(native)) {}
Window::~Window() = default;

std::unique_ptr<Window> Window::Open(const Options&, std::string& error) {
    error = "this is a headless build: it opens no window";
    return nullptr;
}

glm::ivec2 Window::DrawableSize() const { return {0, 0}; }
glm::ivec2 Window::Size() const { return {0, 0}; }
void Window::SwapBuffers() {}
bool Window::Minimised() const { return false; }

}  // namespace platform

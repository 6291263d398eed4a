#include "platform/time/routine.h"

#include <exception>
#include <string>

#include "platform/services/log.h"

namespace platform {

namespace {
// Frames are rounded up to 64-byte classes; each class keeps the frames handed back
// to it in a free list. Larger frames go straight to the heap.
constexpr std::size_t FRAME_CLASS = 64;
constexpr std::size_t FRAME_CLASSES = 32;  // up to 2 KiB
struct FreeFrame {
    FreeFrame* next;
};
thread_local FreeFrame* g_freeFrames[FRAME_CLASSES] = {};

std::size_t FrameClass(std::size_t bytes) { return (bytes + FRAME_CLASS - 1) / FRAME_CLASS; }
}  // namespace

void* Routine::promise_type::operator new(std::size_t bytes) {
    const std::size_t c = FrameClass(bytes);
    if (c == 0 || c > FRAME_CLASSES) return ::operator new(bytes);
    if (FreeFrame* f = g_freeFrames[c - 1]) {
        g_freeFrames[c - 1] = f->next;
        return f;
    }
    return ::operator new(c * FRAME_CLASS);
}

void Routine::promise_type::operator delete(void* frame, std::size_t bytes) noexcept {
    const std::size_t c = FrameClass(bytes);
    if (c == 0 || c > FRAME_CLASSES) {
        ::operator delete(frame);
        return;
    }
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = g_freeFrames[c - 1];
    g_freeFrames[c - 1] = f;
}

void Routine::promise_type::unhandled_exception() {
    // A routine that throws ends there; the game goes on.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::Error("routine ended by an unknown exception");
    }
}

}  // namespace platform

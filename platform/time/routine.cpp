#include "platform/time/routine.h"

#include <exception>
#include <string>

#include "platform/services/log.h"

namespace platform {

namespace {
// Frames are rounded up to 64-byte classes; each class keeps the frames handed back
// to it in a free list. Larger frames go straight to the heap. The free lists are
// filled at the first routine (start-up) for the common sizes, and a class that runs
// dry takes several frames at once, so a routine first started in the middle of a
// level (a bomb's fuse, a hit's recovery) finds its frame waiting.
constexpr std::size_t FRAME_CLASS = 64;
constexpr std::size_t FRAME_CLASSES = 32;  // up to 2 KiB
constexpr std::size_t WARM_CLASSES = 8;    // up to 512 bytes: made at the first routine
constexpr std::size_t WARM_FRAMES = 16;    // per warm class
constexpr std::size_t CHUNK_FRAMES = 8;    // taken at once by a class that runs dry
struct FreeFrame {
    FreeFrame* next;
};
thread_local FreeFrame* g_freeFrames[FRAME_CLASSES] = {};
thread_local bool g_warmed = false;

std::size_t FrameClass(std::size_t bytes) { return (bytes + FRAME_CLASS - 1) / FRAME_CLASS; }

// One allocation of `frames` frames of class c, all put in its free list. The chunk
// is never handed back: its frames circulate through the free list for good.
void Refill(std::size_t c, std::size_t frames) {
    auto* chunk = static_cast<char*>(::operator new(frames * c * FRAME_CLASS));
    for (std::size_t i = 0; i < frames; ++i) {
        auto* f = reinterpret_cast<FreeFrame*>(chunk + i * c * FRAME_CLASS);
        f->next = g_freeFrames[c - 1];
        g_freeFrames[c - 1] = f;
    }
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t bytes) {
    const std::size_t c = FrameClass(bytes);
    if (c == 0 || c > FRAME_CLASSES) return ::operator new(bytes);
    if (!g_warmed) {
        g_warmed = true;
        for (std::size_t k = 1; k <= WARM_CLASSES; ++k) Refill(k, WARM_FRAMES);
    }
    if (!g_freeFrames[c - 1]) Refill(c, CHUNK_FRAMES);
    FreeFrame* f = g_freeFrames[c - 1];
    g_freeFrames[c - 1] = f->next;
    return f;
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

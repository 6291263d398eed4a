#include "platform/scene/object_memory.h"

#include <cstdint>
#include <mutex>
#include <new>

#if defined(__linux__)  // (a browser build has no mapped memory of its own to ask for)
#include <sys/mman.h>
#define BLASTLINE_OBJECT_BLOCKS_MAPPED 1
#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#define BLASTLINE_HEAP_ADVISED 1
#endif
#endif

// Under a sanitizer every object comes from the ordinary heap, where it is watched.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BLASTLINE_OBJECT_MEMORY_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define BLASTLINE_OBJECT_MEMORY_OFF 1
#endif
#endif
#ifdef BLASTLINE_OBJECT_MEMORY_OFF
constexpr bool POOLED = false;
#else
constexpr bool POOLED = true;
#endif

namespace platform::object_memory {
namespace {

constexpr std::size_t GRAIN = 16;
constexpr std::size_t LINE = 64;
constexpr std::size_t LARGEST = 4096;  // bigger things take the ordinary heap
constexpr std::size_t SIZES = LARGEST / GRAIN;
constexpr std::size_t BLOCK = std::size_t(2) << 20;  // one large page

struct FreeRoom {
    FreeRoom* next;
};

struct Store {
    std::mutex lock;
    FreeRoom* free[SIZES] = {};  // size (i + 1) * GRAIN
    char* next = nullptr;
    char* end = nullptr;
    std::size_t inUse = 0;
    std::size_t reserved = 0;
};

// Made on first use and never destroyed: objects may be freed during the program's exit.
Store& TheStore() {
    alignas(Store) static unsigned char room[sizeof(Store)];
    static Store* store = new (room) Store;
    return *store;
}

char* NewBlock() {
#ifdef BLASTLINE_OBJECT_BLOCKS_MAPPED
    // Twice the block, trimmed to one aligned on its size: the system can back an
    // aligned block with one large page.
    void* mapped = mmap(nullptr, 2 * BLOCK, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + BLOCK - 1) & ~(BLOCK - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const std::uintptr_t tail = aligned + BLOCK, mappedEnd = start + 2 * BLOCK;
    if (mappedEnd > tail) munmap(reinterpret_cast<void*>(tail), mappedEnd - tail);
    // Only advice: where large pages are off this is ordinary memory.
    madvise(reinterpret_cast<void*>(aligned), BLOCK, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
#else
    // On a line, as the mapped block is: rooms are 16-aligned and whole-line rooms start
    // on a line by skipping whole grains (the browser's heap gives only 8-aligned memory,
    // and an 8-byte skip filed as a 16-byte room overlapped its neighbour).
    return static_cast<char*>(::operator new(BLOCK, std::align_val_t(LINE)));
#endif
}

std::size_t SizeIndex(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / GRAIN; }

#ifdef BLASTLINE_HEAP_ADVISED
// The ordinary heap grows by at least this much at a time, so that most of what it
// grows by is still untouched when it is advised (a touched page stays small).
constexpr std::size_t HEAP_STEP = std::size_t(32) << 20;
// The end of the heap's part asked into large pages; 0 until the first call.
std::uintptr_t g_heapAdvised = 0;
std::once_flag g_heapStep;
#endif

}  // namespace

void AdviseHeap() {
#ifdef BLASTLINE_HEAP_ADVISED
    std::call_once(g_heapStep, [] { mallopt(M_TOP_PAD, static_cast<int>(HEAP_STEP)); });
    const auto top = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(BLOCK - 1);
    if (g_heapAdvised == 0 || top < g_heapAdvised) {
        // The first look, or the heap was handed back below what was advised: what it
        // grows by from here on is new to the system.
        g_heapAdvised = top;
        return;
    }
    if (top == g_heapAdvised) return;
    madvise(reinterpret_cast<void*>(g_heapAdvised), top - g_heapAdvised, MADV_HUGEPAGE);
    g_heapAdvised = top;
#endif
}

void* Allocate(std::size_t bytes) {
    if (!POOLED || bytes > LARGEST) return ::operator new(bytes);
    const std::size_t index = SizeIndex(bytes);
    const std::size_t size = (index + 1) * GRAIN;
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    if (FreeRoom* room = s.free[index]) {
        s.free[index] = room->next;
        s.inUse += size;
        return room;
    }
    if (size % LINE == 0) {
        // A room of whole cache lines starts on one; the few bytes skipped serve small things.
        const auto at = reinterpret_cast<std::uintptr_t>(s.next);
        const std::size_t gap = ((at + LINE - 1) & ~(LINE - 1)) - at;
        if (gap > 0 && gap <= static_cast<std::size_t>(s.end - s.next)) {
            auto* spare = reinterpret_cast<FreeRoom*>(s.next);
            spare->next = s.free[SizeIndex(gap)];
            s.free[SizeIndex(gap)] = spare;
            s.next += gap;
        }
    }
    if (static_cast<std::size_t>(s.end - s.next) < size) {
        // The old block's last few bytes go unused (a new block starts on a line).
        s.next = NewBlock();
        s.end = s.next + BLOCK;
        s.reserved += BLOCK;
    }
    void* p = s.next;
    s.next += size;
    s.inUse += size;
    return p;
}

void Free(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (!POOLED || bytes > LARGEST) {
        ::operator delete(p);
        return;
    }
    const std::size_t index = SizeIndex(bytes);
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    s.inUse -= (index + 1) * GRAIN;
    auto* room = static_cast<FreeRoom*>(p);
    room->next = s.free[index];
    s.free[index] = room;
}

std::size_t BytesInUse() {
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.inUse;
}

std::size_t BytesReserved() {
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.reserved;
}

}  // namespace platform::object_memory

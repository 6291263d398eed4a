#pragma once
// Counts heap allocations, for the benchmarks' "no allocation in a steady frame"
// figures: read Count() before and after the frames that must not allocate.
// Include it from exactly one file of a program: it replaces the global operator new.

#include <atomic>
#include <cstdlib>
#include <new>

namespace benchalloc {
inline std::atomic<long long> g_count{0};
inline long long Count() { return g_count.load(std::memory_order_relaxed); }
}  // namespace benchalloc

// Not inlined, so the compiler never pairs a malloc with a sized delete it cannot see.
[[gnu::noinline]] void* operator new(std::size_t n) {
    benchalloc::g_count.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n) { return operator new(n); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

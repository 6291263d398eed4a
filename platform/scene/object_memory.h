#pragma once
// Where scene objects and components live: blocks of 2 MB (in large pages where the
// system gives them), handed out in the order things are made, so that a figure's
// objects and components lie side by side, apart from their names and lists, and the
// walks over a big crowd touch a few large pages rather than thousands of small ones
// (with 3,000 runners the frame waited mostly on finding pages). A freed room goes back
// to a list of its size and serves the next thing of that size; the blocks themselves
// are kept for the run.
//
// Every Handled (SceneObject, Component) is allocated here (handle.h). Thread-safe:
// loaders make stand-in components on their own threads. Sanitizer builds use the
// ordinary heap, so that the sanitizer still sees every object.

#include <cstddef>

namespace platform::object_memory {

// Room for `bytes` (aligned to 16; to a cache line where it is a whole number of
// lines), from a free list of its size or the current block; the ordinary heap for
// anything bigger than a few kilobytes.
void* Allocate(std::size_t bytes);
// Gives back what Allocate(bytes) returned; `bytes` is the same size.
void Free(void* p, std::size_t bytes) noexcept;

// Bytes handed out and not given back (for memory figures: the heap's own counts
// do not see these).
std::size_t BytesInUse();
// Bytes of the blocks taken from the system.
std::size_t BytesReserved();

// The ordinary heap (the C library's, where it grows in one piece) in large pages too:
// the first call makes it grow in steps of 32 MB from then on, and each later call asks
// for large pages over what it has grown by since. Cheap when it has not grown; nothing
// where the system has no such heap. The engine calls it as it starts, before each frame
// and after each template it builds (a crowd's load grows the heap most). Main thread.
void AdviseHeap();

}  // namespace platform::object_memory

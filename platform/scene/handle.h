#pragma once
// Generational handles. Every scene object and component registers itself in one
// table; a Ref names a slot and the generation it was taken at, so a Ref to
// something destroyed reads as null instead of dangling.

#include <cstdint>
#include <cstddef>
#include <new>
#include <type_traits>

namespace platform {

class Handled {
public:
    Handled();
    virtual ~Handled();
    Handled(const Handled&) = delete;
    Handled& operator=(const Handled&) = delete;

    // Scene objects and components are kept side by side, in the order they are made
    // (object_memory.h). Types aligned beyond 16 bytes take the ordinary heap.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* p, std::size_t bytes) noexcept;
    static void* operator new(std::size_t bytes, std::align_val_t align) { return ::operator new(bytes, align); }
    static void operator delete(void* p, std::size_t, std::align_val_t align) noexcept { ::operator delete(p, align); }

    uint32_t HandleIndex() const { return index_; }
    uint32_t HandleGeneration() const { return generation_; }

private:
    uint32_t index_;
    uint32_t generation_;
};

namespace handles {
namespace detail {
// The table's slots, where every Ref lookup reads: kept in plain globals so that a
// lookup is a bounds check and one load, inlined where a Ref is read.
struct Slot {
    Handled* object = nullptr;
    uint32_t generation = 1;
};
extern Slot* g_slots;
extern uint32_t g_slotCount;
}  // namespace detail

// The live object at (index, generation), or null when it was destroyed. Main thread only.
inline Handled* Lookup(uint32_t index, uint32_t generation) {
    if (index >= detail::g_slotCount) return nullptr;
    const detail::Slot& s = detail::g_slots[index];
    return s.generation == generation ? s.object : nullptr;
}
// Asks the memory for the table entry a later Lookup of `index` reads.
inline void Prefetch(uint32_t index) {
    if (index < detail::g_slotCount) __builtin_prefetch(&detail::g_slots[index]);
}
// Number of live registered objects (for tests and leak checks).
size_t LiveCount();

// While one of these lives on a thread, the objects made there take no slot in
// the table and every Ref to them reads as null: for the stand-in components a
// loader decodes values into, on whichever thread loads.
class Unregistered {
public:
    Unregistered();
    ~Unregistered();
    Unregistered(const Unregistered&) = delete;
    Unregistered& operator=(const Unregistered&) = delete;

private:
    bool outer_;
};
}  // namespace handles

// A weak, generation-checked reference. T must derive from Handled.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) { Reset(other.Get()); }

    void Reset(T* target = nullptr) {
        if (target) {
            const Handled* h = target;
            index_ = h->HandleIndex();
            generation_ = h->HandleGeneration();
        } else {
            index_ = 0;
            generation_ = 0;
        }
    }

    T* Get() const {
        if (generation_ == 0) return nullptr;
        Handled* h = handles::Lookup(index_, generation_);
        return h ? static_cast<T*>(h) : nullptr;
    }
    // Starts fetching what Get() will read: for loops over many handles far apart.
    void Prefetch() const { handles::Prefetch(index_); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsNull() const { return Get() == nullptr; }

    template <class U>
    bool operator==(const Ref<U>& o) const { return Get() == o.Get(); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    uint32_t index_ = 0;
    uint32_t generation_ = 0;  // 0 is never a live generation
};

}  // namespace platform

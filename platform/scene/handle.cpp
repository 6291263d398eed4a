#include "platform/scene/handle.h"

#include <vector>

#include "platform/scene/object_memory.h"

namespace platform {

namespace handles::detail {
Slot* g_slots = nullptr;
uint32_t g_slotCount = 0;
}  // namespace handles::detail

namespace {

using handles::detail::Slot;

struct Table {
    std::vector<Slot> slots{Slot{}};  // slot 0 is never handed out
    std::vector<uint32_t> freeList;
    size_t live = 0;
};

Table& GetTable() {
    static Table table;
    return table;
}

thread_local bool t_unregistered = false;

}  // namespace

void* Handled::operator new(std::size_t bytes) { return object_memory::Allocate(bytes); }
void Handled::operator delete(void* p, std::size_t bytes) noexcept { object_memory::Free(p, bytes); }

Handled::Handled() {
    if (t_unregistered) {
        index_ = 0;
        generation_ = 0;
        return;
    }
    Table& t = GetTable();
    if (!t.freeList.empty()) {
        index_ = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index_ = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
        handles::detail::g_slots = t.slots.data();
        handles::detail::g_slotCount = static_cast<uint32_t>(t.slots.size());
        // The free list never holds more than the slots: give it their room now, so
        // that destroying things (every frame of a running level) never grows it.
        if (t.freeList.capacity() < t.slots.capacity()) t.freeList.reserve(t.slots.capacity());
    }
    Slot& s = t.slots[index_];
    s.object = this;
    generation_ = s.generation;
    ++t.live;
}

Handled::~Handled() {
    if (generation_ == 0) return;  // made unregistered
    Table& t = GetTable();
    Slot& s = t.slots[index_];
    s.object = nullptr;
    if (++s.generation == 0) s.generation = 1;  // generation 0 means "null"
    t.freeList.push_back(index_);
    --t.live;
}

namespace handles {
size_t LiveCount() { return GetTable().live; }

Unregistered::Unregistered() : outer_(t_unregistered) { t_unregistered = true; }
Unregistered::~Unregistered() { t_unregistered = outer_; }
}  // namespace handles

}  // namespace platform

// The room scene objects and components live in: every room its own, aligned, given
// back and served again, from any thread.

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/scene/object_memory.h"
#include "scene/scene_fixture.h"

namespace scenetest {
namespace {

namespace om = platform::object_memory;

// Takes blocks from the object memory, writes patterns into them and checks alignment, separation,
// reuse and the count of bytes in use. A Room keeps a block's size beside its pointer because Free
// needs both. Most tests call the allocator directly; the last one reaches it through a scene
// world. Where BytesReserved is 0 after an allocation, objects take the ordinary heap, and checks
// that hold only for the pool are skipped.
struct Room {
    unsigned char* p;
    size_t bytes;
};

// Rooms of many sizes, each filled with its own byte, then checked: none overlaps another.
void FillAndCheck(std::vector<Room>& rooms, unsigned char seed) {
    // Fill every room before checking one, so that a write running into a neighbour is still there
    // to be seen.
    for (size_t i = 0; i < rooms.size(); ++i) std::memset(rooms[i].p, static_cast<unsigned char>(seed + i), rooms[i].bytes);
    for (size_t i = 0; i < rooms.size(); ++i) {
        const auto want = static_cast<unsigned char>(seed + i);
        ASSERT_TRUE(std::all_of(rooms[i].p, rooms[i].p + rooms[i].bytes, [&](unsigned char c) { return c == want; }))
            << "room " << i << " of " << rooms[i].bytes << " bytes was written by another";
    }
}

TEST(ObjectMemory, RoomsOfEverySizeAreAlignedAndApartAndAllComeBack) {
    const size_t before = om::BytesInUse();
    std::vector<Room> rooms;
    // Small and large sizes, the boundaries of the size lists, and past the largest.
    for (size_t bytes : {1, 8, 15, 16, 17, 48, 100, 400, 1000, 4095, 4096, 4097, 10000}) {
        // 13 sizes, three rooms each, make 39 rooms; with seed 1 their fill bytes are 1 to 39, all
        // different.
        for (int k = 0; k < 3; ++k) rooms.push_back({static_cast<unsigned char*>(om::Allocate(bytes)), bytes});
    }
    for (const Room& r : rooms) EXPECT_EQ(reinterpret_cast<uintptr_t>(r.p) % 16, 0u) << r.bytes << " bytes";
    FillAndCheck(rooms, 1);
    for (const Room& r : rooms) om::Free(r.p, r.bytes);
    EXPECT_EQ(om::BytesInUse(), before);
}

TEST(ObjectMemory, AFreedRoomServesTheNextThingOfItsSize) {
    void* a = om::Allocate(200);
    om::Free(a, 200);
    // Asked only after the room is freed, so a skip leaves nothing allocated.
    if (om::BytesReserved() == 0) GTEST_SKIP() << "objects take the ordinary heap in this build";
    // 200 and 193 both round up to 208, while 260 rounds up to 272.
    void* b = om::Allocate(193);  // the same 16-byte size
    EXPECT_EQ(a, b);
    void* c = om::Allocate(260);  // another size: another room
    EXPECT_NE(c, b);
    om::Free(b, 193);
    om::Free(c, 260);
}

TEST(ObjectMemory, ThreadsMakingAndFreeingAtOnceNeverShareARoom) {
    constexpr int THREADS = 4, ROUNDS = 200;
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes only its own element and needs no
    // lock.
    std::vector<int> failures(THREADS, 0);
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < ROUNDS; ++round) {
                std::vector<Room> rooms;
                // Eleven sizes, 16 to 496 in steps of 48.
                for (size_t bytes = 16; bytes <= 512; bytes += 48) {
                    rooms.push_back({static_cast<unsigned char*>(om::Allocate(bytes)), bytes});
                    std::memset(rooms.back().p, t + 1, bytes);
                }
                for (const Room& r : rooms) {
                    // The thread's own number plus one was written to its rooms; another value
                    // means that two threads held the same bytes.
                    if (!std::all_of(r.p, r.p + r.bytes, [&](unsigned char c) { return c == t + 1; })) ++failures[t];
                    om::Free(r.p, r.bytes);
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_THAT(failures, ::testing::Each(0));
}

TEST(ObjectMemory, RoomsOfWholeCacheLinesStartOnALine) {
    std::vector<Room> rooms;
    // Odd sizes between them push the next free byte off the line.
    for (size_t bytes : {384, 16, 64, 48, 448, 32, 384}) rooms.push_back({static_cast<unsigned char*>(om::Allocate(bytes)), bytes});
    const bool pooled = om::BytesReserved() > 0;
    for (const Room& r : rooms) {
        // 64, 384 and 448 are whole lines; 16, 32 and 48 are promised no such start.
        if (pooled && r.bytes % 64 == 0) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(r.p) % 64, 0u) << r.bytes << " bytes";
        }
    }
    FillAndCheck(rooms, 7);
    for (const Room& r : rooms) om::Free(r.p, r.bytes);
}

class ObjectsInTheirRoom : public SceneTest {};

TEST_F(ObjectsInTheirRoom, ObjectsAndComponentsComeFromItAndGoBackWhenDestroyed) {
    // Taken after SetUp has built the engine, so only the crate and its recorder count.
    const size_t before = om::BytesInUse();
    platform::SceneObject* o = World().CreateObject("Crate");
    o->AddComponent<Recorder>();
    if (om::BytesReserved() == 0) GTEST_SKIP() << "objects take the ordinary heap in this build";
    // A lower bound, as creating them may take more than the two sizes.
    EXPECT_GE(om::BytesInUse(), before + sizeof(platform::SceneObject) + sizeof(Recorder));
    World().DestroyImmediate(o);
    EXPECT_EQ(om::BytesInUse(), before);
}

}  // namespace
}  // namespace scenetest

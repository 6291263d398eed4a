#pragma once
// The tween system's records (internal to platform/tween). Every tween and
// sequence is one pooled record; a killed record keeps its slot until the end of
// the tween phase, so that killing from callbacks never disturbs the walk over
// the running tweens, and a freed slot is reused by the next tween made: in
// steady state the pool allocates nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/scene/scene_object.h"
#include "platform/tween/tweens.h"

namespace platform {

enum class TweenKind : uint8_t { Move, MoveAxis, Rotate, LocalRotate, Scale, Color, Alpha, Value, Sequence };
enum class TweenState : uint8_t { Free, Live, Dead };

inline constexpr uint32_t NO_PARENT = std::numeric_limits<uint32_t>::max();
// Completion tolerance, in seconds: float frame deltas add up to a hair under a
// duration they should meet exactly (36 frames of 1/60 s against 0.6 s).
inline constexpr double TWEEN_EPSILON = 1e-5;

struct TweenChild {
    TweenKey key;
    float at;  // seconds on the sequence's timeline
};

// What the tween phase reads every frame comes first, what it rarely reads last.
struct TweenRecord {
    uint32_t generation = 1;      // never 0 (0 names nothing)
    uint32_t parent = NO_PARENT;  // the sequence that drives this record
    TweenState state = TweenState::Free;
    TweenKind kind = TweenKind::Value;
    Ease ease = DEFAULT_EASE;
    LoopType loopType = LoopType::Restart;
    uint8_t axis = 0;  // MoveAxis: 0 x, 1 y, 2 z
    bool unscaled = false;
    bool playing = true;
    bool started = false;   // start value captured
    bool complete = false;  // reached its end (stays only with autoKill off, or as a child)
    bool autoKill = true;
    bool ownerSet = false;
    bool weakTarget = false;
    bool hasId = false;
    int loops = 1;  // -1 endless
    int id = 0;
    float duration = 0;     // seconds of one loop (sequences: computed from children)
    double elapsed = 0;     // seconds played (top-level records)
    uint64_t holdPass = 0;  // not advanced in the tween phase with this number
    Vec4 from{0}, to{0};    // Vec3s in xyz, scalars in x, quaternions as (x, y, z, w), colours as rgba

    Ref<SceneObject> object;
    Ref<Handled> owner;
    ColorTarget* color = nullptr;
    std::weak_ptr<ColorTarget> colorWeak;
    std::function<Vec4()> get;
    std::function<void(const Vec4&)> set;
    std::function<void()> onComplete;

    // As a child of a sequence.
    double lastLocal = -1;  // the child time last written (-1: never)
    // As a sequence, its children ordered by start time.
    std::vector<TweenChild> children;
};

// Records in fixed blocks: a reference stays valid while the pool grows (callbacks
// make tweens while the phase holds references), and neighbours share cache lines.
class TweenRecords {
public:
    static constexpr uint32_t BLOCK = 256;
    TweenRecord& operator[](uint32_t i) { return (*blocks_[i / BLOCK])[i % BLOCK]; }
    const TweenRecord& operator[](uint32_t i) const { return (*blocks_[i / BLOCK])[i % BLOCK]; }
    uint32_t size() const { return size_; }
    void emplace_back() {
        if (size_ % BLOCK == 0) {
            blocks_.push_back(std::make_unique<std::array<TweenRecord, BLOCK>>());
            // Any record may become a sequence: room for a short one (a popup's three
            // steps) is made with the block, so a sequence made mid-level allocates nothing.
            for (TweenRecord& r : *blocks_.back()) r.children.reserve(SEQUENCE_ROOM);
        }
        ++size_;
    }
    static constexpr size_t SEQUENCE_ROOM = 4;

private:
    std::vector<std::unique_ptr<std::array<TweenRecord, BLOCK>>> blocks_;
    uint32_t size_ = 0;
};

struct Tweens::Pool {
    Pool() { records.emplace_back(); }  // slot 0 is never handed out
    TweenRecords records;
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> top;   // records that are not children, in the order they were made
    std::vector<uint32_t> dead;  // killed records waiting to be freed
    uint64_t pass = 0;           // number of the current (or last) tween phase
    int busy = 0;                // > 0 while the tween phase runs
    bool topDirty = false;       // `top` holds dead or adopted records

    TweenRecord* Find(TweenKey key) {
        if (key.index == 0 || key.index >= records.size()) return nullptr;
        TweenRecord& r = records[key.index];
        return r.state == TweenState::Live && r.generation == key.generation ? &r : nullptr;
    }
    const TweenRecord* Find(TweenKey key) const { return const_cast<Pool*>(this)->Find(key); }
    TweenKey KeyOf(uint32_t index) const { return {index, records[index].generation}; }

    uint32_t Make(TweenKind kind, float seconds);
    // Marks a record (and a sequence's children) dead; its key goes stale at once.
    void KillRecord(uint32_t index);
    // Frees dead records and drops them and adopted children from `top`.
    void Release();

    // --- Playing (tween_play.cpp)
    bool Alive(const TweenRecord& r) const;
    double SequenceEnd(const TweenRecord& s) const;
    double Length(const TweenRecord& r) const;  // one loop
    double Total(const TweenRecord& r) const;   // all loops (infinity when endless)
    void Start(TweenRecord& r);
    // Writes the state at `seconds` of the record's whole run (0..Total).
    void Goto(uint32_t index, double seconds);
    // Advances a top-level record by dt seconds (completing it if it reaches its end).
    void Advance(uint32_t index, double dt);
    // Writes the end value, marks complete and runs OnComplete; then kills the
    // record if it should. False when the record was killed or is gone.
    bool Finish(uint32_t index, bool autoKill);
    void RunOnComplete(uint32_t index);

private:
    void GotoSequence(uint32_t index, double local);
    void Apply(TweenRecord& r, float eased);
};

}  // namespace platform

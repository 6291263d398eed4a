/*
 * Creates tweens, advances them once a frame, and kills, counts and recycles their records. A
 * maker takes a live record from the pool, stores its target and end value, and returns a handle
 * made of slot and generation; the start value is left for playback to capture. The tween phase
 * walks the list of top-level records by index, while killing merely marks a record and changes
 * its generation. Slots are freed by a separate release step that refuses to run during the phase,
 * so the list never shrinks under the walk.
 */
#include "platform/tween/tweens.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/app/engine.h"
#include "platform/scene/world.h"
#include "platform/services/log.h"
#include "platform/tween/tween_pool.h"

namespace platform {

namespace {
constexpr size_t INITIAL_RECORDS = 256;

// Zero, negative, NaN and infinite durations all become 0, so an infinite length gives an instant
// tween and not an endless one; endless play is asked for through loops of -1.
float CleanSeconds(float seconds) {
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f;
}
Vec4 QuatToVec4(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
}  // namespace

// ------------------------------------------------------------------ pool

uint32_t Tweens::Pool::Make(TweenKind kind, float seconds) {
    // The most recently freed slot is taken first; the pool grows only when none is free.
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(records.size());
        records.emplace_back();
    }
    TweenRecord& r = records[index];
    // The generation must survive the reset below. A slot killed twice stands at 3; back at its
    // default of 1, it would match the handles given out for its first tween.
    const uint32_t generation = r.generation;
    // Assigning a fresh record would replace the vector and lose its storage, so it is moved out
    // and back: a slot that once held ten children keeps room for ten.
    std::vector<TweenChild> children = std::move(r.children);  // keep its capacity for reuse
    children.clear();
    r = TweenRecord{};
    r.generation = generation;
    r.children = std::move(children);
    r.state = TweenState::Live;
    r.kind = kind;
    r.duration = CleanSeconds(seconds);
    // Made during the tween phase: it first moves in the next one.
    r.holdPass = busy > 0 ? pass : 0;
    top.push_back(index);
    return index;
}

void Tweens::Pool::KillRecord(uint32_t index) {
    TweenRecord& r = records[index];
    // A second kill of the same record stops here, so a slot enters the dead list, and later the
    // free list, only once.
    if (r.state != TweenState::Live) return;
    r.state = TweenState::Dead;
    // Changing the generation makes existing handles miss in Find at once, before the slot is
    // freed. After 4294967295 the counter wraps to 0, which names nothing, so it moves on to 1.
    if (++r.generation == 0) r.generation = 1;
    dead.push_back(index);
    topDirty = true;
    for (size_t i = 0; i < r.children.size(); ++i) {
        const TweenKey child = records[index].children[i].key;
        // A child killed earlier may have had its slot reused by an unrelated tween; Find compares
        // generations, so that newcomer is left alone. A nested sequence takes its own children
        // along through the recursion.
        if (Find(child)) KillRecord(child.index);
    }
}

void Tweens::Pool::Release() {
    // The tween phase is still indexing `top` and holding record references; it calls this again
    // when its walk is over.
    if (busy > 0) return;
    // `top` is purged before any slot is freed. If a dead index stayed in it, the next Make would
    // reuse the slot and push it again, and that tween would be listed twice.
    if (topDirty) {
        std::erase_if(top, [this](uint32_t i) {
            const TweenRecord& r = records[i];
            // Adopted children leave the list but stay live: from then on their sequence drives
            // them.
            return r.state != TweenState::Live || r.parent != NO_PARENT;
        });
        topDirty = false;
    }
    for (uint32_t i : dead) {
        TweenRecord& r = records[i];
        // Drop what the tween held (callbacks may capture a lot) but keep the slot's generation.
        r.state = TweenState::Free;
        r.get = nullptr;
        r.set = nullptr;
        r.onComplete = nullptr;
        r.colorWeak.reset();
        r.color = nullptr;
        // Clearing keeps the capacity, which Make then carries over to the next tween in this
        // slot.
        r.children.clear();
        freeSlots.push_back(i);
    }
    dead.clear();
}

// ------------------------------------------------------------------ system

Tweens::Tweens(Engine& engine) : world_(&engine.GetWorld()), pool_(std::make_unique<Pool>()) {
    pool_->freeSlots.reserve(INITIAL_RECORDS);
    pool_->top.reserve(INITIAL_RECORDS);
    pool_->dead.reserve(INITIAL_RECORDS);
    world_->SetService<Tweens>(this);
}

// Defined here because Pool is only declared in the header, and destroying the unique_ptr needs
// the complete type.
Tweens::~Tweens() = default;

Tweens* Tweens::Of(const World& world) {
    Tweens* t = world.Service<Tweens>();
    if (!t) Log::Error("tween: this engine has no tween system; the tween is not made");
    return t;
}

void Tweens::AdvanceTweens() {
    Pool& p = *pool_;
    // The number goes up before the walk, so it is at least 1 here and a holdPass of 0 never holds
    // a record back.
    ++p.pass;
    ++p.busy;
    const GameTime& time = world_->Time();
    const double scaled = time.DeltaTime();
    const double unscaled = time.UnscaledDeltaTime();
    // Tweens made during the walk are pushed past `count`; they wait for the next phase.
    const size_t count = p.top.size();
    for (size_t i = 0; i < count; ++i) {
        // Read by index each time, since a callback that makes a tween can reallocate `top`. The
        // record reference stays good because records live in fixed blocks.
        const uint32_t index = p.top[i];
        TweenRecord& r = p.records[index];
        if (r.state != TweenState::Live || r.parent != NO_PARENT) continue;
        if (!r.playing || r.complete || r.holdPass == p.pass) continue;
        if (!p.Alive(r)) {
            p.KillRecord(index);  // the target went: silently, no callback
            continue;
        }
        p.Advance(index, r.unscaled ? unscaled : scaled);
    }
    // Must drop before Release, which does nothing while a phase is running.
    --p.busy;
    p.Release();
}

void Tweens::BeforeSceneUnload() {
    // A value tween with no owner cannot tell whether its getter and setter outlive the scene.
    Pool& p = *pool_;
    // Goes through all slots and not `top`, so that ownerless value tweens inside sequences are
    // found too. Slot 0 is skipped, as it is never handed out.
    for (uint32_t i = 1; i < p.records.size(); ++i) {
        const TweenRecord& r = p.records[i];
        if (r.state == TweenState::Live && r.kind == TweenKind::Value && !r.ownerSet) p.KillRecord(i);
    }
    p.Release();
}

void Tweens::AddToReport(nlohmann::json& report) {
    report["tweens"] = ActiveCount();
}

// ------------------------------------------------------------------ makers

namespace {
Tween Refused(const char* why) {
    Log::Error(std::string("tween: ") + why);
    return Tween();
}
}  // namespace

// Declares `index`, `r` and `handle` in the calling maker. Argument checks belong before it: Make
// has already listed the record as live, so a refusal afterwards would leave a tween with no
// target behind.
#define BLASTLINE_MAKE(kind, seconds)                             \
    const uint32_t index = pool_->Make(TweenKind::kind, seconds); \
    TweenRecord& r = pool_->records[index];                       \
    const auto handle = Tween(this, pool_->KeyOf(index))

Tween Tweens::Move(SceneObject& object, const Vec3& to, float seconds) {
    BLASTLINE_MAKE(Move, seconds);
    r.object = object.Self();
    r.to = Vec4(to, 0);
    return handle;
}

Tween Tweens::MoveAxis(SceneObject& object, int axis, float to, float seconds) {
    BLASTLINE_MAKE(MoveAxis, seconds);
    r.object = object.Self();
    r.axis = static_cast<uint8_t>(axis);
    // The end value sits in x whichever axis is moved: MoveY to 5 stores axis 1 and (5, 0, 0, 0).
    r.to.x = to;
    return handle;
}

Tween Tweens::MoveX(SceneObject& object, float to, float seconds) { return MoveAxis(object, 0, to, seconds); }
Tween Tweens::MoveY(SceneObject& object, float to, float seconds) { return MoveAxis(object, 1, to, seconds); }
Tween Tweens::MoveZ(SceneObject& object, float to, float seconds) { return MoveAxis(object, 2, to, seconds); }

Tween Tweens::Rotate(SceneObject& object, const Quat& to, float seconds) {
    BLASTLINE_MAKE(Rotate, seconds);
    r.object = object.Self();
    r.to = QuatToVec4(glm::normalize(to));
    return handle;
}

Tween Tweens::Rotate(SceneObject& object, const Vec3& eulerDegrees, float seconds) {
    return Rotate(object, EulerToQuat(eulerDegrees), seconds);
}

Tween Tweens::LocalRotate(SceneObject& object, const Quat& to, float seconds) {
    BLASTLINE_MAKE(LocalRotate, seconds);
    r.object = object.Self();
    r.to = QuatToVec4(glm::normalize(to));
    return handle;
}

Tween Tweens::LocalRotate(SceneObject& object, const Vec3& eulerDegrees, float seconds) {
    return LocalRotate(object, EulerToQuat(eulerDegrees), seconds);
}

Tween Tweens::Scale(SceneObject& object, float uniform, float seconds) {
    return Scale(object, Vec3(uniform), seconds);
}

Tween Tweens::Scale(SceneObject& object, const Vec3& to, float seconds) {
    BLASTLINE_MAKE(Scale, seconds);
    r.object = object.Self();
    r.to = Vec4(to, 0);
    return handle;
}

Tween Tweens::ColorTo(ColorTarget& target, const Color& to, float seconds, Ref<Handled> owner) {
    // With no owner given, the target may be a handled object itself; the cast yields null when it
    // is not, and the tween is refused. The record keeps a bare pointer to the target, so it needs
    // an owner to tell when that pointer dies.
    if (!owner) owner = dynamic_cast<Handled*>(&target);
    if (!owner) return Refused("a colour target needs an owner whose life it shares (or a weak_ptr)");
    BLASTLINE_MAKE(Color, seconds);
    r.color = &target;
    r.owner = owner;
    r.ownerSet = true;
    r.to = {to.r, to.g, to.b, to.a};
    return handle;
}

Tween Tweens::ColorTo(std::weak_ptr<ColorTarget> target, const Color& to, float seconds) {
    if (target.expired()) return Refused("the colour target is already gone");
    BLASTLINE_MAKE(Color, seconds);
    r.colorWeak = std::move(target);
    r.weakTarget = true;
    r.to = {to.r, to.g, to.b, to.a};
    return handle;
}

Tween Tweens::Fade(ColorTarget& target, float alpha, float seconds, Ref<Handled> owner) {
    if (!owner) owner = dynamic_cast<Handled*>(&target);
    if (!owner) return Refused("a colour target needs an owner whose life it shares (or a weak_ptr)");
    BLASTLINE_MAKE(Alpha, seconds);
    r.color = &target;
    r.owner = owner;
    r.ownerSet = true;
    // Alpha is stored as a scalar in x, not in w where a full colour keeps it.
    r.to.x = alpha;
    return handle;
}

Tween Tweens::Fade(std::weak_ptr<ColorTarget> target, float alpha, float seconds) {
    if (target.expired()) return Refused("the colour target is already gone");
    BLASTLINE_MAKE(Alpha, seconds);
    r.colorWeak = std::move(target);
    r.weakTarget = true;
    r.to.x = alpha;
    return handle;
}

Tween Tweens::Value(std::function<float()> get, std::function<void(float)> set, float to, float seconds,
                    Ref<Handled> owner) {
    // Tested before wrapping, because the lambdas below make non-empty functions even around an
    // empty one.
    if (!get || !set) return Refused("a value tween needs a getter and a setter");
    BLASTLINE_MAKE(Value, seconds);
    // The wrappers turn each value type into a Vec4, so playback handles one form: a getter
    // returning 3 gives (3, 0, 0, 0), and the setter reads x back.
    r.get = [get = std::move(get)] { return Vec4(get(), 0, 0, 0); };
    r.set = [set = std::move(set)](const Vec4& v) { set(v.x); };
    r.to.x = to;
    r.owner = owner;
    // Remembered apart from the reference, so a scene change can tell a tween made without an
    // owner from one that has an owner to watch.
    r.ownerSet = static_cast<bool>(owner);
    return handle;
}

Tween Tweens::Value(std::function<Vec3()> get, std::function<void(const Vec3&)> set, const Vec3& to,
                    float seconds, Ref<Handled> owner) {
    if (!get || !set) return Refused("a value tween needs a getter and a setter");
    BLASTLINE_MAKE(Value, seconds);
    r.get = [get = std::move(get)] { return Vec4(get(), 0); };
    r.set = [set = std::move(set)](const Vec4& v) { set(Vec3(v)); };
    r.to = Vec4(to, 0);
    r.owner = owner;
    r.ownerSet = static_cast<bool>(owner);
    return handle;
}

Tween Tweens::Value(std::function<Color()> get, std::function<void(const Color&)> set, const Color& to,
                    float seconds, Ref<Handled> owner) {
    if (!get || !set) return Refused("a value tween needs a getter and a setter");
    BLASTLINE_MAKE(Value, seconds);
    r.get = [get = std::move(get)] {
        const Color c = get();
        return Vec4(c.r, c.g, c.b, c.a);
    };
    r.set = [set = std::move(set)](const Vec4& v) { set(Color(v.x, v.y, v.z, v.w)); };
    r.to = {to.r, to.g, to.b, to.a};
    r.owner = owner;
    r.ownerSet = static_cast<bool>(owner);
    return handle;
}

Sequence Tweens::NewSequence() {
    const uint32_t index = pool_->Make(TweenKind::Sequence, 0);
    // The default ease would bend the whole timeline on top of each child's own ease.
    pool_->records[index].ease = Ease::Linear;
    return Sequence(this, pool_->KeyOf(index));
}

#undef BLASTLINE_MAKE

// ------------------------------------------------------------------ killing

int Tweens::Kill(int id, bool complete) {
    int killed = 0;
    // Fixed up front, so a tween that a completion callback makes with the same id is not killed
    // in turn.
    const size_t count = pool_->top.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t index = pool_->top[i];
        const TweenRecord& r = pool_->records[index];
        if (r.state != TweenState::Live || r.parent != NO_PARENT || !r.hasId || r.id != id) continue;
        Kill(pool_->KeyOf(index), complete);
        ++killed;
    }
    return killed;
}

int Tweens::KillAll(bool complete) {
    // Only the tweens alive now: those that completion callbacks make on the way stay.
    int killed = 0;
    const size_t count = pool_->top.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t index = pool_->top[i];
        const TweenRecord& r = pool_->records[index];
        // A callback may already have killed a later tween; it is skipped here and not counted. A
        // sequence counts as one, whatever it contains.
        if (r.state != TweenState::Live || r.parent != NO_PARENT) continue;
        Kill(pool_->KeyOf(index), complete);
        ++killed;
    }
    return killed;
}

int Tweens::ActiveCount() const {
    int n = 0;
    for (uint32_t index : pool_->top) {
        const TweenRecord& r = pool_->records[index];
        // The list can still hold dead or adopted records until the next release, so its size
        // would count too many.
        if (r.state == TweenState::Live && r.parent == NO_PARENT) ++n;
    }
    return n;
}

int Tweens::CountWithId(int id) const {
    int n = 0;
    for (uint32_t index : pool_->top) {
        const TweenRecord& r = pool_->records[index];
        if (r.state == TweenState::Live && r.parent == NO_PARENT && r.hasId && r.id == id) ++n;
    }
    return n;
}

}  // namespace platform

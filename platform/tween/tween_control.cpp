// What the handles do to their tweens (settings, pause, restart, kill, building
// sequences), and the short forms of namespace `tween`.

#include <algorithm>
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/world.h"
#include "platform/services/log.h"
#include "platform/tween/tween_pool.h"

namespace platform {

bool Tweens::IsActive(TweenKey key) const {
    return pool_->Find(key) != nullptr;
}

bool Tweens::IsPlaying(TweenKey key) const {
    const TweenRecord* r = pool_->Find(key);
    return r && r->playing && !r->complete;
}

// A key whose record is gone reads false, even if that tween ran to its end.
bool Tweens::IsComplete(TweenKey key) const {
    const TweenRecord* r = pool_->Find(key);
    return r && r->complete;
}

float Tweens::DurationOf(TweenKey key) const {
    const TweenRecord* r = pool_->Find(key);
    // Length covers one loop: a 2 s tween with three loops reads 2, not 6.
    return r ? static_cast<float>(pool_->Length(*r)) : 0.0f;
}

float Tweens::ElapsedOf(TweenKey key) const {
    const TweenRecord* r = pool_->Find(key);
    if (!r) return 0.0f;
    // GotoSequence drives a child through lastLocal and leaves its elapsed alone, so a child's
    // time is read from there.
    return static_cast<float>(r->parent == NO_PARENT ? r->elapsed : std::max(r->lastLocal, 0.0));
}

// On a sequence the ease bends the time handed to the children: Goto passes GotoSequence the eased
// fraction times the length.
void Tweens::SetEase(TweenKey key, Ease ease) {
    if (TweenRecord* r = pool_->Find(key)) r->ease = ease;
}

void Tweens::SetLoops(TweenKey key, int loops, LoopType type) {
    TweenRecord* r = pool_->Find(key);
    if (!r) return;
    // An endless child has an infinite Total, which would make the end of its sequence infinite
    // too.
    if (loops < 0 && r->parent != NO_PARENT) {
        Log::Error("tween: a tween inside a sequence cannot loop forever; it plays once");
        loops = 1;
    }
    // Any negative count is stored as -1, and 0 becomes 1.
    r->loops = loops < 0 ? -1 : std::max(loops, 1);
    r->loopType = type;
}

void Tweens::SetId(TweenKey key, int id) {
    if (TweenRecord* r = pool_->Find(key)) {
        r->id = id;
        r->hasId = true;
    }
}

void Tweens::SetUpdate(TweenKey key, bool unscaled) {
    if (TweenRecord* r = pool_->Find(key)) r->unscaled = unscaled;
}

void Tweens::SetAutoKill(TweenKey key, bool autoKill) {
    if (TweenRecord* r = pool_->Find(key)) r->autoKill = autoKill;
}

void Tweens::SetOnComplete(TweenKey key, std::function<void()> callback) {
    // RunOnComplete moves the callback out before calling it and puts it back only if the slot is
    // still empty, so a callback set from inside the running one replaces it.
    if (TweenRecord* r = pool_->Find(key)) r->onComplete = std::move(callback);
}

void Tweens::SetPlaying(TweenKey key, bool playing) {
    TweenRecord* r = pool_->Find(key);
    if (!r) return;
    // Only a change from paused to playing while the pool is busy stamps the pass; repeating true
    // on a playing tween leaves holdPass as it was.
    if (playing && !r->playing && pool_->busy > 0) r->holdPass = pool_->pass;
    // The complete flag is untouched, so a finished tween set to playing still reads false from
    // IsPlaying; Restart clears it.
    r->playing = playing;
}

// The record stays started, so Start does not capture again: the new run begins from the first
// run's start values, not from where the target is now.
void Tweens::Restart(TweenKey key) {
    TweenRecord* r = pool_->Find(key);
    if (!r) return;
    if (r->parent != NO_PARENT) {
        Log::Warn("tween: a tween inside a sequence restarts with its sequence");
        return;
    }
    // Write the start values back (a sequence rewinds the children that have played).
    if (r->started) pool_->Goto(key.index, 0);
    r = pool_->Find(key);  // a child's callback at time 0 may have killed it
    if (!r) return;
    r->elapsed = 0;
    // Finish looks at this flag after the callback, so a tween restarted from its own callback
    // escapes the auto-kill.
    r->complete = false;
    r->playing = true;
    if (pool_->busy > 0) r->holdPass = pool_->pass;
}

// Completing jumps to the end value and runs the callback before the record goes. Children of a
// sequence and endless tweens skip that step and are just removed.
void Tweens::Kill(TweenKey key, bool complete) {
    TweenRecord* r = pool_->Find(key);
    if (!r) return;
    // A tween whose target is gone ends silently even when asked to complete.
    if (complete && r->parent == NO_PARENT && r->loops >= 0 && pool_->Alive(*r))
        pool_->Finish(key.index, true);
    // Finish has usually killed the record by now. One still found was not completed, or its own
    // callback restarted it, and it goes all the same.
    if (pool_->Find(key)) pool_->KillRecord(key.index);
}

// All checks come before the first change, so a refused tween and the sequence stay as they were,
// and only the first problem is logged.
void Tweens::Insert(TweenKey sequence, float atSeconds, TweenKey child, bool append) {
    Pool& p = *pool_;
    TweenRecord* s = p.Find(sequence);
    TweenRecord* c = p.Find(child);
    const char* problem = nullptr;
    if (!s || s->kind != TweenKind::Sequence) {
        problem = "the sequence is gone";
    } else if (!c) {
        problem = "the tween to add is gone (or was never made)";
    } else if (c->parent != NO_PARENT) {
        problem = "the tween is already in a sequence";
    } else if (c->started || c->elapsed > 0) {
        problem = "the tween has already started playing";
    } else if (c->loops < 0) {
        problem = "a tween that loops forever cannot be in a sequence";
    }
    // A sequence may not end up inside itself.
    for (uint32_t up = sequence.index; !problem && up != NO_PARENT; up = p.records[up].parent) {
        // The walk starts at the sequence itself and climbs through its parents, so it catches
        // both a sequence added to itself and one added to its own descendant.
        if (up == child.index) problem = "a sequence cannot be added to itself";
    }
    if (problem) {
        Log::Error(std::string("tween: ") + (append ? "Append: " : "Insert: ") + problem);
        return;
    }
    // Append counts all loops of the children: after a 2 s child with two loops placed at 1 s, the
    // next one lands at 5 s. Insert turns a negative time into 0.
    const double at = append ? p.SequenceEnd(*s) : std::max(0.0, static_cast<double>(atSeconds));
    c->parent = sequence.index;
    p.topDirty = true;
    // Set even on a paused child, because GotoSequence drives children without reading this flag
    // and IsPlaying would otherwise report false.
    c->playing = true;
    auto& list = s->children;
    // GotoSequence relies on the list being sorted by start time. Equal times keep the order of
    // adding: with children at 0, 1 and 1, another at 1 goes last and so writes last.
    auto pos = std::upper_bound(list.begin(), list.end(), at,
                                [](double t, const TweenChild& e) { return t < e.at; });
    list.insert(pos, TweenChild{child, static_cast<float>(at)});
}

// ------------------------------------------------------------------ short forms

namespace tween {

// Both paths return, so this must be the last statement of a function. The arguments are evaluated
// only when the world has its Tweens; otherwise the caller gets an empty result.
#define BLASTLINE_FORWARD(world, call)                 \
    if (Tweens* t = Tweens::Of(world)) return t->call; \
    return {}

Tween Move(SceneObject& o, const Vec3& to, float s) {
    BLASTLINE_FORWARD(o.GetWorld(), Move(o, to, s));
}
Tween MoveX(SceneObject& o, float to, float s) {
    BLASTLINE_FORWARD(o.GetWorld(), MoveX(o, to, s));
}
Tween MoveY(SceneObject& o, float to, float s) {
    BLASTLINE_FORWARD(o.GetWorld(), MoveY(o, to, s));
}
Tween MoveZ(SceneObject& o, float to, float s) {
    BLASTLINE_FORWARD(o.GetWorld(), MoveZ(o, to, s));
}
Tween Rotate(SceneObject& o, const Vec3& e, float s) {
    BLASTLINE_FORWARD(o.GetWorld(), Rotate(o, e, s));
}
Tween Rotate(SceneObject& o, const Quat& q, float s) {
    BLASTLINE_FORWARD(o.GetWorld(), Rotate(o, q, s));
}
Tween LocalRotate(SceneObject& o, const Vec3& e, float s) {
    BLASTLINE_FORWARD(o.GetWorld(), LocalRotate(o, e, s));
}
Tween LocalRotate(SceneObject& o, const Quat& q, float s) {
    BLASTLINE_FORWARD(o.GetWorld(), LocalRotate(o, q, s));
}
Tween Scale(SceneObject& o, float u, float s) {
    BLASTLINE_FORWARD(o.GetWorld(), Scale(o, u, s));
}
Tween Scale(SceneObject& o, const Vec3& to, float s) {
    BLASTLINE_FORWARD(o.GetWorld(), Scale(o, to, s));
}

// The owner goes along as a Ref because Alive reports a record whose owner was set and is now gone
// as dead.
Tween ColorTo(Component& owner, ColorTarget& target, const Color& to, float s) {
    BLASTLINE_FORWARD(owner.GetWorld(), ColorTo(target, to, s, Ref<Handled>(&owner)));
}
Tween Fade(Component& owner, ColorTarget& target, float alpha, float s) {
    BLASTLINE_FORWARD(owner.GetWorld(), Fade(target, alpha, s, Ref<Handled>(&owner)));
}
// Start calls the getter when the tween first plays, so the start value is the one held then, not
// at this call.
Tween Value(Component& owner, std::function<float()> get, std::function<void(float)> set, float to, float s) {
    BLASTLINE_FORWARD(owner.GetWorld(), Value(std::move(get), std::move(set), to, s, Ref<Handled>(&owner)));
}
Tween Value(Component& owner, std::function<Vec3()> get, std::function<void(const Vec3&)> set, const Vec3& to,
            float s) {
    BLASTLINE_FORWARD(owner.GetWorld(), Value(std::move(get), std::move(set), to, s, Ref<Handled>(&owner)));
}
Tween Value(Component& owner, std::function<Color()> get, std::function<void(const Color&)> set,
            const Color& to, float s) {
    BLASTLINE_FORWARD(owner.GetWorld(), Value(std::move(get), std::move(set), to, s, Ref<Handled>(&owner)));
}
Sequence NewSequence(World& world) {
    BLASTLINE_FORWARD(world, NewSequence());
}
// A world without Tweens gives 0.
int Kill(World& world, int id, bool complete) {
    BLASTLINE_FORWARD(world, Kill(id, complete));
}
int KillAll(World& world, bool complete) {
    BLASTLINE_FORWARD(world, KillAll(complete));
}

#undef BLASTLINE_FORWARD

}  // namespace tween
}  // namespace platform

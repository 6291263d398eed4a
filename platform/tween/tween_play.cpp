// Playing tweens: capturing start values, turning a time into a leg and an eased
// fraction, writing values to their targets, and driving the children of sequences.

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/tween/tween_pool.h"

namespace platform {
namespace {

Vec4 FromQuat(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
Quat ToQuat(const Vec4& v) {
    return Quat(v.w, v.x, v.y, v.z);
}
Vec4 FromColor(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}
Color ToColor(const Vec4& v) {
    return {v.x, v.y, v.z, v.w};
}

// The colour target of a record, kept alive for the duration of one write when it is weakly held.
struct TargetLock {
    std::shared_ptr<ColorTarget> strong;
    ColorTarget* target = nullptr;
    explicit TargetLock(const TweenRecord& r) {
        if (r.weakTarget) {
            strong = r.colorWeak.lock();
            target = strong.get();
        } else {
            target = r.color;
        }
    }
};

}  // namespace

bool Tweens::Pool::Alive(const TweenRecord& r) const {
    switch (r.kind) {
        case TweenKind::Move:
        case TweenKind::MoveAxis:
        case TweenKind::Rotate:
        case TweenKind::LocalRotate:
        case TweenKind::Scale:
            if (!r.object) return false;
            break;
        case TweenKind::Color:
        case TweenKind::Alpha:
            if (r.weakTarget && r.colorWeak.expired()) return false;
            break;
        case TweenKind::Value:
        case TweenKind::Sequence:
            break;
    }
    return !r.ownerSet || r.owner;
}

double Tweens::Pool::SequenceEnd(const TweenRecord& s) const {
    double end = 0;
    for (const TweenChild& c : s.children) {
        if (const TweenRecord* cr = Find(c.key)) end = std::max(end, c.at + Total(*cr));
    }
    return end;
}

double Tweens::Pool::Length(const TweenRecord& r) const {
    return r.kind == TweenKind::Sequence ? SequenceEnd(r) : static_cast<double>(r.duration);
}

double Tweens::Pool::Total(const TweenRecord& r) const {
    if (r.loops < 0) return std::numeric_limits<double>::infinity();
    return Length(r) * std::max(r.loops, 1);
}

void Tweens::Pool::Start(TweenRecord& r) {
    r.started = true;
    SceneObject* object = r.kind <= TweenKind::Scale ? r.object.Get() : nullptr;
    if (r.kind <= TweenKind::Scale && !object) return;
    switch (r.kind) {
        case TweenKind::Move:
            r.from = Vec4(object->Position(), 0);
            break;
        case TweenKind::MoveAxis:
            r.from.x = object->Position()[r.axis];
            break;
        case TweenKind::Rotate:
        case TweenKind::LocalRotate: {
            const Quat q = r.kind == TweenKind::Rotate ? object->Rotation() : object->LocalRotation();
            r.from = FromQuat(q);
            // q and -q are the same rotation; pick the end that is the shorter turn away.
            if (glm::dot(r.from, r.to) < 0) r.to = -r.to;
            break;
        }
        case TweenKind::Scale:
            r.from = Vec4(object->LocalScale(), 0);
            break;
        case TweenKind::Color:
        case TweenKind::Alpha: {
            TargetLock lock(r);
            if (lock.target) {
                const Vec4 c = FromColor(lock.target->GetColor());
                if (r.kind == TweenKind::Color) {
                    r.from = c;
                } else {
                    r.from.x = c.w;
                }
            }
            break;
        }
        case TweenKind::Value:
            if (r.get) r.from = r.get();
            break;
        case TweenKind::Sequence:
            break;
    }
}

void Tweens::Pool::Apply(TweenRecord& r, float e) {
    const Vec4 v = r.from + (r.to - r.from) * e;
    // Object tweens were checked alive by the caller this frame; look the object up once.
    SceneObject* object = r.kind <= TweenKind::Scale ? r.object.Get() : nullptr;
    if (r.kind <= TweenKind::Scale && !object) return;
    switch (r.kind) {
        case TweenKind::Move:
            object->SetPosition(Vec3(v));
            break;
        case TweenKind::MoveAxis: {
            Vec3 p = object->Position();
            p[r.axis] = v.x;
            object->SetPosition(p);
            break;
        }
        case TweenKind::Rotate:
        case TweenKind::LocalRotate: {
            // The ends were made to lie on the same hemisphere at the start, so slerp turns the short way.
            const Quat q = e >= 1.0f ? ToQuat(r.to) : glm::slerp(ToQuat(r.from), ToQuat(r.to), e);
            if (r.kind == TweenKind::Rotate) {
                object->SetRotation(q);
            } else {
                object->SetLocalRotation(q);
            }
            break;
        }
        case TweenKind::Scale:
            object->SetLocalScale(Vec3(v));
            break;
        case TweenKind::Color:
        case TweenKind::Alpha: {
            TargetLock lock(r);
            if (!lock.target) break;
            if (r.kind == TweenKind::Color) {
                lock.target->SetColor(ToColor(v));
            } else {
                Color c = lock.target->GetColor();
                c.a = v.x;
                lock.target->SetColor(c);
            }
            break;
        }
        case TweenKind::Value:
            if (r.set) r.set(v);
            break;
        case TweenKind::Sequence:
            break;
    }
}

void Tweens::Pool::Goto(uint32_t index, double seconds) {
    TweenRecord& r = records[index];
    const double length = Length(r);
    const int loops = std::max(r.loops, 1);
    int leg;
    double fraction;
    if (length <= 0) {
        leg = r.loops < 0 ? 0 : loops - 1;
        fraction = 1;
    } else if (r.loops >= 0 && seconds >= length * loops) {
        leg = loops - 1;
        fraction = 1;
    } else {
        const double inLegs = std::max(seconds, 0.0) / length;
        const double legs = std::floor(inLegs);
        leg = static_cast<int>(static_cast<int64_t>(legs) & 1);  // only its parity matters
        fraction = inLegs - legs;
    }
    if (r.loopType == LoopType::Yoyo && leg % 2 == 1) fraction = 1 - fraction;
    const float eased = Evaluate(r.ease, static_cast<float>(fraction));
    if (r.kind == TweenKind::Sequence) {
        GotoSequence(index, eased * length);
    } else {
        Apply(r, eased);
    }
}

void Tweens::Pool::GotoSequence(uint32_t index, double local) {
    const uint32_t generation = records[index].generation;
    auto sequenceLive = [&] {
        return records[index].state == TweenState::Live && records[index].generation == generation;
    };

    // Children that start later than `local` and have already played go back to
    // their start, latest first, so that the earliest one's start value wins.
    for (size_t i = records[index].children.size(); i-- > 0;) {
        const TweenChild c = records[index].children[i];
        TweenRecord* cr = Find(c.key);
        if (!cr || local >= c.at || !cr->started || cr->lastLocal <= 0) continue;
        Goto(c.key.index, 0);
        cr->lastLocal = 0;
        cr->complete = false;
    }
    // The rest, in start order; a child writes only when its own time changed, so
    // children that are done do not fight whatever moves their targets later.
    for (size_t i = 0; sequenceLive() && i < records[index].children.size(); ++i) {
        const TweenChild c = records[index].children[i];
        TweenRecord* cr = Find(c.key);
        if (!cr || local < c.at) continue;
        if (!Alive(*cr)) {
            KillRecord(c.key.index);
            continue;
        }
        if (!cr->started) Start(*cr);
        const double total = Total(*cr);
        const double t = std::min(local - c.at, total);
        if (t != cr->lastLocal) {
            Goto(c.key.index, t);
            cr->lastLocal = t;
        }
        if (t < total - TWEEN_EPSILON) {
            cr->complete = false;
        } else if (!cr->complete) {
            cr->complete = true;
            RunOnComplete(c.key.index);
        }
    }
}

void Tweens::Pool::Advance(uint32_t index, double dt) {
    TweenRecord& r = records[index];
    if (!r.started) Start(r);
    r.elapsed += dt;
    if (r.elapsed >= Total(r) - TWEEN_EPSILON) {
        Finish(index, r.autoKill);
    } else {
        Goto(index, r.elapsed);
    }
}

void Tweens::Pool::RunOnComplete(uint32_t index) {
    TweenRecord& r = records[index];
    if (!r.onComplete) return;
    // The callback may kill or restart this very tween, or make new ones: run it
    // from a local and give it back only if the record is still the same tween.
    const uint32_t generation = r.generation;
    std::function<void()> callback = std::move(r.onComplete);
    r.onComplete = nullptr;
    callback();
    TweenRecord& after = records[index];
    if (after.generation == generation && after.state == TweenState::Live && !after.onComplete) {
        after.onComplete = std::move(callback);
    }
}

bool Tweens::Pool::Finish(uint32_t index, bool autoKill) {
    const uint32_t generation = records[index].generation;
    {
        TweenRecord& r = records[index];
        if (!r.started) Start(r);
        r.elapsed = Total(r);
        Goto(index, r.elapsed);
    }
    TweenRecord& r = records[index];
    if (r.generation != generation || r.state != TweenState::Live) return false;
    r.complete = true;
    r.playing = false;
    RunOnComplete(index);
    TweenRecord& after = records[index];
    if (after.generation != generation || after.state != TweenState::Live) return false;
    // A callback that restarted the tween keeps it alive.
    if (autoKill && after.complete) {
        KillRecord(index);
        return false;
    }
    return true;
}

}  // namespace platform

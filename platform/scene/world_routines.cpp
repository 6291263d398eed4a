/*
 * Keeps coroutines and timed method calls in two lists and advances both in one pass,
 * RunRoutinesAndDelayedCalls, routines first. StartRoutine runs a coroutine to its first
 * suspension, ArmWait turns the wait left in its promise into a target time, and the pass resumes
 * it once that time is reached. Ended entries are only marked, and the pass erases them when its
 * loops are over, so list positions hold while routine code runs.
 */
#include <algorithm>

#include "platform/scene/world.h"
#include "platform/services/log.h"

// The world's timed routines and delayed calls: started by components, resumed
// after the frame pass, ended with their owner.

namespace platform {

// ---------------------------------------------------------------- routines

void World::ArmWait(RoutineEntry& e) {
    auto& p = e.handle.promise();
    e.kind = p.waitKind;
    // The pass skips an entry until the frame count exceeds this, so a routine is not resumed
    // again in the frame it suspended.
    e.frameStarted = time_.FrameCount();
    switch (e.kind) {
        case WaitKind::Scaled:
            // Counted from the moment of suspension: a 0.5 s wait armed at 10.0 gives a target of
            // 10.5.
            e.target = time_.TimeSeconds() + p.waitSeconds;
            break;
        case WaitKind::Real:
            e.target = time_.UnscaledTimeSeconds() + p.waitSeconds;
            break;
        default:
            e.target = 0;
            break;
    }
    // Cleared so that a later suspension that sets no wait does not repeat this one.
    p.waitKind = WaitKind::None;
}

void World::DestroyRoutineEntry(RoutineEntry& e) {
    if (e.handle) e.handle.destroy();
    e.handle = {};
    // An entry already marked dead was counted out when it was stopped, so the owner's count must
    // not drop again.
    if (!e.dead && e.owner) --e.owner->routineCount_;
    e.dead = true;
    routinesDirty_ = true;
}

RoutineHandle World::StartRoutine(Component& owner, Routine routine) {
    // Release hands the coroutine over, so the refusal below has to destroy it.
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (!owner.Object().ActiveInHierarchy() || owner.destroyed_) {
        Log::Warn("routine not started: " + owner.Object().name + " is inactive");
        h.destroy();
        return {};
    }
    const uint32_t id = nextRoutineId_++;
    routines_.push_back({h, &owner, id, WaitKind::None, 0, time_.FrameCount(), false});
    ++owner.routineCount_;
    // An index, because the routine may start others while it runs and push_back can then move the
    // entries.
    const size_t index = routines_.size() - 1;

    // Run at once up to the first wait.
    const uint32_t outer = runningRoutineId_;
    // The previous id is put back afterwards, since a running routine may itself start another.
    runningRoutineId_ = id;
    h.resume();
    runningRoutineId_ = outer;

    RoutineEntry& e = routines_[index];
    // Stopped during its first run: the stop only marked the entry, so its frame is destroyed
    // here.
    if (e.dead) {
        if (e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
        return {};
    }
    if (h.done()) {
        DestroyRoutineEntry(e);
        return {};
    }
    ArmWait(e);
    return {id};
}

void World::StopRoutine(RoutineHandle& handle) {
    if (!handle) return;
    for (auto& e : routines_) {
        if (e.id == handle.id && !e.dead) {
            if (e.id == runningRoutineId_) {
                // Stopped from inside itself: end it once it suspends.
                --e.owner->routineCount_;
                e.dead = true;
                routinesDirty_ = true;
            } else {
                DestroyRoutineEntry(e);
            }
            break;
        }
    }
    handle = {};
}

void World::StopRoutinesOf(Component& owner) {
    if (owner.routineCount_ == 0) return;
    for (auto& e : routines_) {
        if (e.dead || e.owner != &owner) continue;
        // A coroutine cannot be destroyed while it executes; the code that resumed it does so
        // after it suspends.
        if (e.id == runningRoutineId_) {
            --owner.routineCount_;
            e.dead = true;
            routinesDirty_ = true;
        } else {
            DestroyRoutineEntry(e);
        }
    }
}

bool World::IsRoutineRunning(RoutineHandle handle) const {
    if (!handle) return false;
    for (const auto& e : routines_) {
        if (e.id == handle.id) return !e.dead;
    }
    return false;
}

size_t World::RoutineCount() const {
    size_t n = 0;
    for (const auto& e : routines_) n += e.dead ? 0 : 1;
    return n;
}

void World::CallAfter(Component& owner, float seconds, void (Component::*method)()) {
    // The frame is stored too, so even a call with 0 seconds added in frame 7 runs in frame 8 at
    // the earliest.
    delayed_.push_back({Ref<Component>(&owner), method, time_.TimeSeconds() + seconds, time_.FrameCount()});
}

void World::RunRoutinesAndDelayedCalls() {
    const int64_t frame = time_.FrameCount();
    const double scaled = time_.TimeSeconds();
    const double real = time_.UnscaledTimeSeconds();
    // Fixed before the loop, so routines started during this pass wait for a later one.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& e = routines_[i];
        if (e.dead || frame <= e.frameStarted) continue;
        bool ready = false;
        switch (e.kind) {
            case WaitKind::Scaled:
                ready = scaled + WAIT_EPSILON >= e.target;
                break;
            case WaitKind::Real:
                ready = real + WAIT_EPSILON >= e.target;
                break;
            default:
                ready = true;
                break;
        }
        if (!ready) continue;
        const uint32_t id = e.id;
        // Copied out, because e may dangle once the resumed code adds a routine.
        Routine::Handle h = e.handle;
        runningRoutineId_ = id;
        h.resume();
        runningRoutineId_ = 0;
        RoutineEntry& after = routines_[i];  // the vector may have grown
        if (after.dead) {
            if (after.handle) {
                after.handle.destroy();
                after.handle = {};
            }
        } else if (h.done()) {
            DestroyRoutineEntry(after);
        } else {
            ArmWait(after);
        }
    }
    if (routinesDirty_) {
        routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                       [](const RoutineEntry& e) { return e.dead; }),
                        routines_.end());
        routinesDirty_ = false;
    }

    // Delayed calls whose wait is over; those added meanwhile wait for a later frame.
    const size_t m = delayed_.size();
    bool any = false;
    for (size_t i = 0; i < m; ++i) {
        // A copy, since the called method may add delayed calls and move the vector's storage.
        DelayedCall d = delayed_[i];
        if (frame <= d.frameStarted) continue;
        Component* c = d.owner.Get();
        if (!c) {
            delayed_[i].frameStarted = -2;  // gone with its object
            any = true;
            continue;
        }
        if (scaled + WAIT_EPSILON < d.atTime) continue;
        // Marked before the call and erased after the loop, so the indices stay valid throughout.
        delayed_[i].frameStarted = -2;
        any = true;
        (c->*d.method)();
    }
    if (any) {
        delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                      [](const DelayedCall& d) { return d.frameStarted == -2; }),
                       delayed_.end());
    }
}

}  // namespace platform

#pragma once
// Timed routines as C++20 coroutines. A routine runs until it awaits one of the
// waits below and is resumed by the frame loop (after OnFrame) once the wait is over:
//
//     Routine Cannon::Reload() {
//         co_await WaitSeconds(fireRateDelay);   // scaled time
//         _canFire = true;
//     }
//     reload = StartRoutine(Reload());

#include "platform/time/coroutine.h"
#include <cstddef>
#include <cstdint>
#include <utility>

namespace platform {

enum class WaitKind : uint8_t { None, NextFrame, Scaled, Real };

class Routine {
public:
    struct promise_type {
        WaitKind waitKind = WaitKind::None;
        double waitSeconds = 0;
        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Coroutine frames come from a recycling pool: a routine started every throw
        // or every hit costs no heap allocation once the pool has warmed up.
        static void* operator new(std::size_t bytes);
        static void operator delete(void* frame, std::size_t bytes) noexcept;
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

// Waits `seconds` of scaled time (time scale 0 stops it).
struct WaitSeconds {
    double seconds;
    explicit WaitSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().waitKind = WaitKind::Scaled;
        h.promise().waitSeconds = seconds;
    }
    void await_resume() const noexcept {}
};

// Waits `seconds` of real time, whatever the time scale.
struct WaitRealSeconds {
    double seconds;
    explicit WaitRealSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().waitKind = WaitKind::Real;
        h.promise().waitSeconds = seconds;
    }
    void await_resume() const noexcept {}
};

// Waits until the next frame's routine pass.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().waitKind = WaitKind::NextFrame; }
    void await_resume() const noexcept {}
};

// Names a started routine; reads as not running once it ended or was stopped.
struct RoutineHandle {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
};

}  // namespace platform

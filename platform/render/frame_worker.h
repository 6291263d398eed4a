#pragma once
// FrameWorker: one background thread that runs one job at a time for the renderer
// (private to platform/render). The GL calls of a frame must stay on the thread
// that owns the context, and a software rasteriser does its vertex work inside
// those calls; CPU-only preparation (transforming merged parts, laying out texts)
// runs here meanwhile. Start() hands over a job (a plain function and its context,
// so that handing it over never allocates), Wait() returns once it is done; the job
// owns nothing and must not touch GL. The web build has no threads and runs the
// job inline.

#include <condition_variable>
#include <mutex>
#include <thread>
#include <type_traits>

#include "platform/app/host.h"

namespace platform {

// Without threads (the web build) the job runs at once, inside Start().
class InlineFrameWorker {
public:
    using Job = void (*)(void* context);
    void Start(Job job, void* context) { job(context); }
    void Wait() {}
};

class ThreadedFrameWorker {
public:
    ThreadedFrameWorker() : thread_([this] { Run(); }) {}
    ~ThreadedFrameWorker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    ThreadedFrameWorker(const ThreadedFrameWorker&) = delete;
    ThreadedFrameWorker& operator=(const ThreadedFrameWorker&) = delete;

    using Job = void (*)(void* context);
    // Runs job(context) on the worker; waits first for a job still running. The
    // context must live until Wait() returns.
    void Start(Job job, void* context) {
        Wait();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = job;
            context_ = context;
            busy_ = true;
        }
        wake_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return !busy_; });
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return quit_ || busy_; });
            if (quit_) return;
            const Job job = job_;
            void* context = context_;
            lock.unlock();
            job(context);
            lock.lock();
            busy_ = false;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    Job job_ = nullptr;
    void* context_ = nullptr;
    bool busy_ = false;
    bool quit_ = false;
    std::thread thread_;  // last: starts once the members above exist
};

using FrameWorker = std::conditional_t<HOST.threads, ThreadedFrameWorker, InlineFrameWorker>;

}  // namespace platform

#pragma once
// The engine's periodic drivers. The real ones are threads; tests drive the callbacks by
// hand instead, so every engine step can be taken at a chosen tick.
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace zelvo {

// One-shot 4 ms timer re-armed at the start of every callback: a std::thread sleeping to
// absolute deadlines on CLOCK_MONOTONIC, asking for SCHED_FIFO and going on at normal
// priority when refused. Stop() joins it, so no callback runs or re-arms afterwards.
class EngineTimer {
public:
    using Callback = std::function<void()>;
    explicit EngineTimer(int periodMs = 4) : periodMs_(periodMs) {}
    ~EngineTimer() { Stop(); }
    EngineTimer(const EngineTimer&) = delete;
    EngineTimer& operator=(const EngineTimer&) = delete;

    // GUI thread.
    void Start(Callback cb);
    void Stop();
    bool Running() const { return thread_.joinable(); }
    // True when the thread got real-time priority.
    bool Realtime() const { return realtime_.load(); }

private:
    void Run(const Callback& cb);
    int periodMs_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> realtime_{false};
    std::thread thread_;
};

// Loops tick + 20 ms sleep until told to stop; joined by Stop(). Runs at normal priority
// (SCHED_OTHER) whatever the policy of the thread that starts it.
class SlowThread {
public:
    using Callback = std::function<void()>;
    explicit SlowThread(int sleepMs = 20) : sleepMs_(sleepMs) {}
    ~SlowThread() { Stop(); }
    SlowThread(const SlowThread&) = delete;
    SlowThread& operator=(const SlowThread&) = delete;

    // Any thread but its own (the timer thread starts it on its first pass).
    void Start(Callback cb);
    void Stop();
    bool Running() const { return running_.load(); }

private:
    int sleepMs_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    std::mutex mutex_;  // Start may come from the timer thread while Stop comes from the GUI
    std::thread thread_;
};

}  // namespace zelvo

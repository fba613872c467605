#pragma once
// The engine's periodic drivers. The real ones are threads; tests drive the callbacks by
// hand instead, so every engine step can be taken at a chosen tick.
#include <time.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace zelvo {

// Lets a thread sleep until a deadline or until another thread has something for it. Wake
// never locks, allocates or blocks, so the audio thread may call it; it costs one atomic
// read-modify-write while the sleeper is awake. No wake-up is lost: the sleeper announces itself, then
// looks whether anything waits, then sleeps only if no Wake came in between.
class Waker {
public:
    // The sleeper: Announce, look whether anything waits (what a waker changed before its
    // Wake is seen here), then SleepUntil with the token, or Cancel.
    uint32_t Announce();
    // Returns at the absolute CLOCK_MONOTONIC deadline, or early after a Wake since the
    // token was taken.
    void SleepUntil(uint32_t token, const timespec& deadline);
    void Cancel() { sleeping_.store(0, std::memory_order_relaxed); }
    // Any thread: ends a sleep that was announced.
    void Wake();

private:
    std::atomic<uint32_t> seq_{0};
    std::atomic<uint32_t> sleeping_{0};
};

// One-shot 4 ms timer re-armed at the start of every callback: a std::thread sleeping to
// absolute deadlines on CLOCK_MONOTONIC, asking for SCHED_FIFO and going on at normal
// priority when refused. Stop() joins it, so no callback runs or re-arms afterwards.
// While the idle query says nothing needs it before a later time, it sleeps till then
// and Wake brings it back at once.
class EngineTimer {
public:
    using Callback = std::function<void()>;
    // Microseconds from now until the next pass is needed; the period or less: pass on
    // the period. Runs on the timer thread after each pass.
    using IdleQuery = std::function<int64_t()>;
    explicit EngineTimer(int periodMs = 4) : periodMs_(periodMs) {}
    ~EngineTimer() { Stop(); }
    EngineTimer(const EngineTimer&) = delete;
    EngineTimer& operator=(const EngineTimer&) = delete;

    // GUI thread.
    void Start(Callback cb, IdleQuery idle = {});
    void Stop();
    bool Running() const { return thread_.joinable(); }
    // True when the thread got real-time priority.
    bool Realtime() const { return realtime_.load(); }
    // Any thread: a timer asleep past its period passes at once.
    void Wake() { waker_.Wake(); }
    // Passes so far (tests and benchmarks).
    long Passes() const { return passes_.load(std::memory_order_relaxed); }

private:
    void Run(const Callback& cb, const IdleQuery& idle);
    int periodMs_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> realtime_{false};
    std::atomic<long> passes_{0};
    Waker waker_;
    std::thread thread_;
};

// Loops tick + sleep to the next 20 ms deadline until told to stop; joined by Stop(). Runs
// at normal priority (SCHED_OTHER) whatever the policy of the thread that starts it.
// Deadlines follow each other by whole periods, so the passes do not drift by what each
// takes. While the idle query says nothing waits for it, it sleeps until Wake.
class SlowThread {
public:
    using Callback = std::function<void()>;
    // True while a pass is needed every period. Runs on the slow thread after each pass.
    using BusyQuery = std::function<bool()>;
    // Longest sleep while idle: what a missed wake would cost at most.
    static constexpr int kIdleCheckMs = 1000;
    explicit SlowThread(int sleepMs = 20) : sleepMs_(sleepMs) {}
    ~SlowThread() { Stop(); }
    SlowThread(const SlowThread&) = delete;
    SlowThread& operator=(const SlowThread&) = delete;

    // Any thread but its own (the timer thread starts it on its first pass).
    void Start(Callback cb, BusyQuery busy = {});
    void Stop();
    bool Running() const { return running_.load(); }
    // Any thread: an idle slow thread passes at once.
    void Wake() { waker_.Wake(); }
    long Passes() const { return passes_.load(std::memory_order_relaxed); }

private:
    int sleepMs_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    std::atomic<long> passes_{0};
    Waker waker_;
    std::mutex mutex_;  // Start may come from the timer thread while Stop comes from the GUI
    std::thread thread_;
};

}  // namespace zelvo

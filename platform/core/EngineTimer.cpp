#include "EngineTimer.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace zelvo {

namespace {

void AddUs(timespec& t, int64_t us) {
    t.tv_sec += static_cast<time_t>(us / 1'000'000);
    t.tv_nsec += static_cast<long>(us % 1'000'000) * 1000L;
    while (t.tv_nsec >= 1'000'000'000L) {
        t.tv_nsec -= 1'000'000'000L;
        ++t.tv_sec;
    }
}

void AddMs(timespec& t, long ms) {
    AddUs(t, int64_t{ms} * 1000);
}

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A timer with nothing to do sleeps at most this long: what a missed wake would cost.
constexpr int64_t kLongestSleepUs = 1'000'000;

bool AskForRealtime() {
    sched_param p{};
    p.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
}

std::atomic<bool> toldOnce{false};

// A new thread takes its creator's policy, and the slow thread is started from the timer
// thread: left at SCHED_FIFO, its long passes would hold off every normal thread on its core.
void UseNormalPriority() {
    sched_param p{};
    p.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &p);
}

}  // namespace

uint32_t Waker::Announce() {
    sleeping_.exchange(1, std::memory_order_acq_rel);
    return seq_.load(std::memory_order_acquire);
}

void Waker::SleepUntil(uint32_t token, const timespec& deadline) {
    // An absolute CLOCK_MONOTONIC wait that returns at once when the word no longer holds
    // the token, so a Wake between Announce and here is not lost.
    while (seq_.load(std::memory_order_acquire) == token) {
        const long r = syscall(SYS_futex, reinterpret_cast<uint32_t*>(&seq_), FUTEX_WAIT_BITSET_PRIVATE,
                               token, &deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
        if (r == -1 && errno == ETIMEDOUT) break;
    }
    sleeping_.store(0, std::memory_order_relaxed);
}

void Waker::Wake() {
    // Both sides change `sleeping_` by read-modify-write, so one comes after the other: a
    // Wake after an Announce sees the sleeper; an Announce after a Wake sees what the waker
    // changed before it.
    if (sleeping_.fetch_add(0, std::memory_order_acq_rel) == 0) return;
    seq_.fetch_add(1, std::memory_order_release);
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&seq_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void EngineTimer::Start(Callback cb, IdleQuery idle) {
    if (thread_.joinable()) return;
    stop_.store(false);
    thread_ = std::thread([this, cb = std::move(cb), idle = std::move(idle)] { Run(cb, idle); });
}

void EngineTimer::Stop() {
    if (!thread_.joinable()) return;
    stop_.store(true);
    waker_.Wake();
    thread_.join();
}

void EngineTimer::Run(const Callback& cb, const IdleQuery& idle) {
    realtime_.store(AskForRealtime());
    if (!realtime_.load() && !toldOnce.exchange(true)) {
        std::fprintf(stderr,
                     "Zelvo: no real-time priority for the engine timer; running at normal priority\n");
    }
    const int64_t periodUs = int64_t{periodMs_} * 1000;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    AddMs(deadline, periodMs_);
    bool asleep = false;
    uint32_t token = 0;
    while (!stop_.load(std::memory_order_acquire)) {
        if (asleep) {
            waker_.SleepUntil(token, deadline);
        } else {
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
            }
        }
        if (stop_.load(std::memory_order_acquire)) break;
        // Re-arm first: the next deadline counts from the start of this callback.
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        AddMs(deadline, periodMs_);
        cb();
        passes_.fetch_add(1, std::memory_order_relaxed);
        asleep = false;
        // Asked twice when idle: once cheaply, then after announcing the sleep, so that
        // what comes in meanwhile either shows in the answer or wakes the sleep.
        if (!idle || idle() <= periodUs) continue;
        token = waker_.Announce();
        const int64_t us = std::min<int64_t>(idle(), kLongestSleepUs);
        if (us <= periodUs || stop_.load(std::memory_order_acquire)) {
            waker_.Cancel();
            continue;
        }
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        AddUs(deadline, us);
        asleep = true;
    }
}

void SlowThread::Start(Callback cb, BusyQuery busy) {
    std::lock_guard lock(mutex_);
    if (stop_.load() || running_.exchange(true)) return;
    thread_ = std::thread([this, cb = std::move(cb), busy = std::move(busy)] {
        UseNormalPriority();
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        while (!stop_.load(std::memory_order_acquire)) {
            cb();
            passes_.fetch_add(1, std::memory_order_relaxed);
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (busy && !busy()) {
                const uint32_t token = waker_.Announce();
                if (!busy() && !stop_.load(std::memory_order_acquire)) {
                    timespec until = now;
                    AddMs(until, kIdleCheckMs);
                    waker_.SleepUntil(token, until);
                    // The periods start again from the wake.
                    clock_gettime(CLOCK_MONOTONIC, &deadline);
                    continue;
                }
                waker_.Cancel();
            }
            // The next period's deadline; one that already passed (a pass longer than the
            // period) starts the periods again from now.
            AddMs(deadline, sleepMs_);
            if (Before(deadline, now)) {
                deadline = now;
                AddMs(deadline, sleepMs_);
            }
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
            }
        }
    });
}

void SlowThread::Stop() {
    std::lock_guard lock(mutex_);
    stop_.store(true);
    waker_.Wake();
    if (thread_.joinable()) thread_.join();
    running_.store(false);
}

}  // namespace zelvo

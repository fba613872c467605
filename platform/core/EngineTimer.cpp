#include "EngineTimer.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <cerrno>
#include <cstdio>

namespace zelvo {

namespace {

void AddMs(timespec& t, long ms) {
    t.tv_nsec += ms * 1'000'000L;
    while (t.tv_nsec >= 1'000'000'000L) {
        t.tv_nsec -= 1'000'000'000L;
        ++t.tv_sec;
    }
}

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

void EngineTimer::Start(Callback cb) {
    if (thread_.joinable()) return;
    stop_.store(false);
    thread_ = std::thread([this, cb = std::move(cb)] { Run(cb); });
}

void EngineTimer::Stop() {
    if (!thread_.joinable()) return;
    stop_.store(true);
    thread_.join();
}

void EngineTimer::Run(const Callback& cb) {
    realtime_.store(AskForRealtime());
    if (!realtime_.load() && !toldOnce.exchange(true)) {
        std::fprintf(stderr,
                     "Zelvo: no real-time priority for the engine timer; running at normal priority\n");
    }
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    AddMs(deadline, periodMs_);
    while (!stop_.load(std::memory_order_acquire)) {
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
        if (stop_.load(std::memory_order_acquire)) break;
        // Re-arm first: the next deadline counts from the start of this callback.
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        AddMs(deadline, periodMs_);
        cb();
    }
}

void SlowThread::Start(Callback cb) {
    std::lock_guard lock(mutex_);
    if (stop_.load() || running_.exchange(true)) return;
    thread_ = std::thread([this, cb = std::move(cb)] {
        UseNormalPriority();
        while (!stop_.load(std::memory_order_acquire)) {
            cb();
            timespec t{};
            t.tv_nsec = static_cast<long>(sleepMs_) * 1'000'000L;
            while (nanosleep(&t, &t) == -1 && errno == EINTR) {
            }
        }
    });
}

void SlowThread::Stop() {
    std::lock_guard lock(mutex_);
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    running_.store(false);
}

}  // namespace zelvo

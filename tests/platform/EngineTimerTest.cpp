#include "EngineTimer.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// Counts callbacks and knows whether one is running right now.
struct Probe {
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
    std::atomic<bool> overlapped{false};

    void operator()() {
        if (inside.exchange(true)) overlapped = true;
        calls.fetch_add(1);
        calls.notify_all();
        inside = false;
    }
    void WaitFor(int n) {
        for (int c = calls.load(); c < n; c = calls.load()) calls.wait(c);
    }
};

// Waits well past several periods: a late callback would show up here. This asserts no
// duration; a slow machine only makes the check weaker, never wrong.
void LetPeriodsPass() {
    std::this_thread::sleep_for(60ms);
}

TEST(EngineTimer, TicksUntilStopAndNeverAfter) {
    Probe probe;
    EngineTimer timer;
    timer.Start(std::ref(probe));
    EXPECT_TRUE(timer.Running());
    probe.WaitFor(3);
    timer.Stop();
    EXPECT_FALSE(timer.Running());
    EXPECT_FALSE(probe.inside);  // Stop joined: no callback is still under way
    const int atStop = probe.calls;
    LetPeriodsPass();
    EXPECT_EQ(probe.calls, atStop);
    EXPECT_FALSE(probe.overlapped);
    timer.Stop();  // a second Stop is harmless
}

TEST(EngineTimer, DestructionStopsIt) {
    Probe probe;
    {
        EngineTimer timer(1);
        timer.Start(std::ref(probe));
        probe.WaitFor(2);
    }
    const int atEnd = probe.calls;
    LetPeriodsPass();
    EXPECT_EQ(probe.calls, atEnd);
}

TEST(EngineTimer, SecondStartKeepsOneThread) {
    Probe first;
    Probe second;
    EngineTimer timer(1);
    timer.Start(std::ref(first));
    timer.Start(std::ref(second));
    first.WaitFor(3);
    timer.Stop();
    EXPECT_EQ(second.calls, 0);
}

// Drops this process's right to real-time scheduling for good, so it runs in a child.
bool LoseRealtimeRights() {
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_RTPRIO, &none) != 0) return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    if (::syscall(SYS_capget, &header, caps) != 0) return false;
    const unsigned mask = ~(1u << CAP_SYS_NICE);  // CAP_SYS_NICE < 32: first word
    caps[0].effective &= mask;
    caps[0].permitted &= mask;
    caps[0].inheritable &= mask;
    return ::syscall(SYS_capset, &header, caps) == 0;
}

TEST(EngineTimerDeathTest, GoesOnAtNormalPriorityWhenRealtimeIsRefused) {
    EXPECT_EXIT(
        {
            if (!LoseRealtimeRights()) std::_Exit(3);
            Probe probe;
            EngineTimer timer;
            timer.Start(std::ref(probe));
            probe.WaitFor(3);
            const bool realtime = timer.Realtime();
            timer.Stop();
            std::_Exit(realtime ? 2 : 0);
        },
        ::testing::ExitedWithCode(0), "no real-time priority");
}

TEST(SlowThread, TicksUntilStopAndStopJoins) {
    Probe probe;
    SlowThread slow(1);
    slow.Start(std::ref(probe));
    EXPECT_TRUE(slow.Running());
    probe.WaitFor(3);
    slow.Stop();
    EXPECT_FALSE(slow.Running());
    EXPECT_FALSE(probe.inside);
    const int atStop = probe.calls;
    LetPeriodsPass();
    EXPECT_EQ(probe.calls, atStop);
}

// Shutdown stops the slow thread first; a late Start from the timer thread must not revive it.
TEST(SlowThread, StartAfterStopIsRefused) {
    Probe probe;
    SlowThread slow(1);
    slow.Stop();
    slow.Start(std::ref(probe));
    EXPECT_FALSE(slow.Running());
    LetPeriodsPass();
    EXPECT_EQ(probe.calls, 0);
}

int PolicyOfThisThread() {
    int policy = -1;
    sched_param p{};
    pthread_getschedparam(pthread_self(), &policy, &p);
    return policy;
}

// The engine starts the slow thread from its timer thread, whose SCHED_FIFO a new thread
// would inherit.
TEST(SlowThread, RunsAtNormalPriorityWhenStartedFromTheRealtimeTimer) {
    std::atomic<int> timerPolicy{-1};
    std::atomic<int> slowPolicy{-1};
    SlowThread slow(1);
    EngineTimer timer(1);
    timer.Start([&] {
        timerPolicy = PolicyOfThisThread();
        slow.Start([&] {
            slowPolicy = PolicyOfThisThread();
            slowPolicy.notify_all();
        });
    });
    slowPolicy.wait(-1);
    timer.Stop();
    slow.Stop();
    if (timerPolicy != SCHED_FIFO) GTEST_SKIP() << "real-time priority refused here";
    EXPECT_EQ(slowPolicy, SCHED_OTHER);
}

TEST(SlowThread, SecondStartKeepsOneThread) {
    Probe first;
    Probe second;
    SlowThread slow(1);
    slow.Start(std::ref(first));
    slow.Start(std::ref(second));
    first.WaitFor(3);
    slow.Stop();
    EXPECT_EQ(second.calls, 0);
    EXPECT_FALSE(first.overlapped);
}

// Work handed to an idle timer or slow thread, as the engine hands it: a flag set, then a
// wake. The query sees the flag; the pass takes it.
struct HandedWork {
    std::atomic<bool> waiting{false};
    std::atomic<int> served{0};
    void Pass() {
        if (waiting.exchange(false)) served.fetch_add(1);
    }
    // Hands the work over `times` times, each at a moment of its own, and counts the
    // hand-overs not served within `bound` (far below the longest idle sleep, a second).
    template <class WakeFn>
    int Late(int times, std::chrono::milliseconds bound, WakeFn&& wake) {
        int late = 0;
        for (int k = 0; k < times; ++k) {
            // Now inside a pass, now between the query and the sleep, now asleep.
            std::this_thread::sleep_for(std::chrono::microseconds((k * 7919) % 3000));
            const int before = served.load();
            waiting.store(true);
            wake();
            const auto end = std::chrono::steady_clock::now() + bound;
            while (served.load() == before && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(50us);
            if (served.load() == before) ++late;
        }
        return late;
    }
};

// A timer with nothing due sleeps past its period; each wake brings a pass at once, none
// is lost whenever it comes.
TEST(EngineTimer, IdleItSleepsAndEveryWakeBringsAPassAtOnce) {
    HandedWork work;
    EngineTimer timer;
    timer.Start([&] { work.Pass(); }, [&]() -> int64_t { return work.waiting.load() ? 0 : 60'000'000; });
    std::this_thread::sleep_for(50ms);
    const long asleep = timer.Passes();
    std::this_thread::sleep_for(200ms);
    EXPECT_LE(timer.Passes() - asleep, 1) << "passes while nothing was due";
    EXPECT_EQ(work.Late(300, 300ms, [&] { timer.Wake(); }), 0);
    timer.Stop();
}

TEST(EngineTimer, SleepsUntilTheTimeTheQueryNamesAndStopEndsTheSleep) {
    std::atomic<long> calls{0};
    EngineTimer timer;
    const auto started = std::chrono::steady_clock::now();
    timer.Start([&] { calls.fetch_add(1); },
                [&]() -> int64_t { return calls.load() < 3 ? 100'000 : 60'000'000; });
    while (calls.load() < 3) std::this_thread::sleep_for(1ms);
    // Three passes, the later two 100 ms apart each.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
    const auto stopping = std::chrono::steady_clock::now();
    timer.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 500ms);
}

TEST(SlowThread, IdleItSleepsAndEveryWakeBringsAPassAtOnce) {
    HandedWork work;
    SlowThread slow;
    slow.Start([&] { work.Pass(); }, [&] { return work.waiting.load(); });
    std::this_thread::sleep_for(50ms);
    const long asleep = slow.Passes();
    std::this_thread::sleep_for(200ms);
    EXPECT_LE(slow.Passes() - asleep, 1) << "passes while nothing waited";
    EXPECT_EQ(work.Late(300, 300ms, [&] { slow.Wake(); }), 0);
    const auto stopping = std::chrono::steady_clock::now();
    slow.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 500ms);
}

// Busy, the slow thread keeps whole periods from pass to pass, whatever a pass takes: only
// the last pass's own lateness shows, not every pass's added up.
TEST(SlowThread, BusyItPassesOnWholePeriods) {
    std::atomic<int> calls{0};
    std::chrono::steady_clock::time_point first;
    std::chrono::steady_clock::time_point last;
    SlowThread slow(20);
    slow.Start([&] {
        const auto now = std::chrono::steady_clock::now();
        const int n = calls.fetch_add(1);
        if (n == 0) first = now;
        if (n == 50) last = now;
        std::this_thread::sleep_for(8ms);
    });
    while (calls.load() <= 50) std::this_thread::sleep_for(1ms);
    slow.Stop();
    // 50 periods of 20 ms: 1000 ms, where passes 20 ms apart after each took 1400 ms.
    EXPECT_LT(last - first, 1300ms);
}

}  // namespace
}  // namespace zelvo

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

}  // namespace
}  // namespace zelvo

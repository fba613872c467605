#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "JackRig.h"
#include "JackTestServer.h"

namespace zelvo::test {
namespace {

const char* const kRefusedMessage = "no real-time priority for the MIDI input thread";

// Whether a new thread of this process may run at SCHED_FIFO.
bool RealTimeAllowed() {
    bool allowed = false;
    std::thread probe([&allowed] {
        sched_param p{};
        p.sched_priority = sched_get_priority_min(SCHED_FIFO);
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
    });
    probe.join();
    return allowed;
}

// Takes away this thread's right to real-time scheduling (and so that of the threads it
// starts): no real-time limit, no CAP_SYS_NICE. Each test runs in a process of its own.
void RefuseRealTime() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_RTPRIO, &none);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    if (syscall(SYS_capget, &header, caps) != 0) return;
    const auto bit = 1u << (CAP_SYS_NICE % 32);
    caps[CAP_SYS_NICE / 32].effective &= ~bit;
    caps[CAP_SYS_NICE / 32].permitted &= ~bit;
    syscall(SYS_capset, &header, caps);
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Answers to the input wait for the MIDI-in thread: it runs at real-time priority
// wherever the system grants it, beside a server with or without real-time priority.
TEST(MidiInPriority, TheMidiInThreadRunsAtRealTimePriorityWhereTheSystemAllows) {
    ZELVO_REQUIRE_JACK_SERVER();
    if (!RealTimeAllowed()) GTEST_SKIP() << "this process may not use real-time scheduling";
    testing::internal::CaptureStderr();
    JackRig rig;
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(rig.devices.Client(), nullptr);
    EXPECT_TRUE(rig.devices.Client()->MidiInRealTime());
    EXPECT_EQ(Count(said, kRefusedMessage), 0u) << said;
}

// Refused, the program says so once at start-up, however many clients it opens, and
// goes on at normal priority.
TEST(MidiInPriority, ARefusedRealTimePriorityIsSaidOnceAtStartUp) {
    ZELVO_REQUIRE_JACK_SERVER();
    RefuseRealTime();
    if (RealTimeAllowed()) GTEST_SKIP() << "real-time scheduling could not be taken away";
    testing::internal::CaptureStderr();
    {
        JackRig rig;
        ASSERT_NE(rig.devices.Client(), nullptr);
        EXPECT_FALSE(rig.devices.Client()->MidiInRealTime());
    }
    {
        JackRig again;
        ASSERT_NE(again.devices.Client(), nullptr);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(said, kRefusedMessage), 1u) << said;
}

}  // namespace
}  // namespace zelvo::test

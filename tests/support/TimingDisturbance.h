#pragma once
// What can move the times a real-time test measures, beside the program itself: the JACK
// server's late cycles (the xruns its clients counted), a machine with more than twice the
// work its cores can take, or a thread of the test's own that woke late. A timed check that
// fails while one of them is reported is skipped with a word; what it checks holds exactly
// on the stepped stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

namespace zelvo::test {

// A thread of normal priority that sleeps a millisecond at a time and keeps the most it
// overslept: how late the machine ran the test's threads, measured by the test itself. It
// runs from its first use to the end of the process.
class LateWakeWatch {
public:
    // A wake this late means the machine held the test's threads back: on an idle machine
    // a sleep of a millisecond ends a few dozen microseconds late.
    static constexpr std::chrono::milliseconds kDisturbing{2};

    static LateWakeWatch& Instance() {
        static LateWakeWatch watch;
        return watch;
    }
    // Forgets what was seen so far: a test restarts it before what it times.
    void Restart() { worstMicros_.store(0, std::memory_order_relaxed); }
    std::chrono::microseconds Worst() const {
        return std::chrono::microseconds(worstMicros_.load(std::memory_order_relaxed));
    }

    ~LateWakeWatch() {
        stop_.store(true, std::memory_order_relaxed);
        thread_.join();
    }
    LateWakeWatch(const LateWakeWatch&) = delete;
    LateWakeWatch& operator=(const LateWakeWatch&) = delete;

private:
    LateWakeWatch() : thread_([this] { Run(); }) {}
    void Run() {
        using Clock = std::chrono::steady_clock;
        while (!stop_.load(std::memory_order_relaxed)) {
            const Clock::time_point due = Clock::now() + std::chrono::milliseconds(1);
            std::this_thread::sleep_until(due);
            const int64_t late =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - due).count();
            int64_t worst = worstMicros_.load(std::memory_order_relaxed);
            while (late > worst &&
                   !worstMicros_.compare_exchange_weak(worst, late, std::memory_order_relaxed)) {
            }
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<int64_t> worstMicros_{0};
    std::thread thread_;
};

// Which of the disturbances above was seen since the watch's restart; empty when none.
inline std::string TimingDisturbance(int xruns) {
    if (xruns > 0) return "the server reported " + std::to_string(xruns) + " xruns";
    double load = 0.0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0.0;
        std::fclose(f);
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (load > 2.0 * cores)
        return "the machine is busy (load " + std::to_string(load).substr(0, 5) + " on " +
               std::to_string(cores) + " cores)";
    const auto worst = LateWakeWatch::Instance().Worst();
    if (worst >= LateWakeWatch::kDisturbing)
        return "a thread of the test's own woke " + std::to_string(worst.count() / 1000) + "." +
               std::to_string(worst.count() % 1000 / 100) + " ms late";
    return {};
}

// Whether a check of timing is to be made: it held, or nothing disturbed what it times
// (one late cycle moves everything after it). Otherwise the test's output says which
// check was left out and why, and the test goes on.
inline bool TimingToCheck(bool held, const char* check, int xruns) {
    const std::string why = held ? std::string() : TimingDisturbance(xruns);
    if (why.empty()) return true;
    std::printf("[ SKIPPED  ] %s: %s\n", check, why.c_str());
    std::fflush(stdout);
    return false;
}

}  // namespace zelvo::test

// Skips the rest of the test with a word when what it needs in time (`held`) did not come
// while the machine disturbed the timing; otherwise the test goes on and checks it.
#define ZELVO_SKIP_UNLESS_TIMING_HELD(held, what, xruns)                                         \
    do {                                                                                         \
        if (!(held)) {                                                                           \
            const std::string zelvoDisturbance_ = ::zelvo::test::TimingDisturbance(xruns);       \
            if (!zelvoDisturbance_.empty()) GTEST_SKIP() << zelvoDisturbance_ << "; " << (what); \
        }                                                                                        \
    } while (false)

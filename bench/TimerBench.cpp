// Lateness of the engine timer beside a bare absolute-deadline 4 ms loop, both running
// at the same time so they see the same machine. Lateness of a tick is how far it woke
// after the moment it was due; reported as counters in microseconds.
//
//   ZELVO_TIMER_BENCH_SECONDS=2 zelvo_bench --benchmark_filter=TimerLateness
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "EngineTimer.h"

namespace {

constexpr int kPeriodMs = 4;
constexpr int64_t kPeriodNs = kPeriodMs * 1'000'000LL;

int64_t NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

double SecondsToRun() {
    const char* env = std::getenv("ZELVO_TIMER_BENCH_SECONDS");
    const double s = env ? std::atof(env) : 10.0;
    return s > 0 ? s : 10.0;
}

struct Lateness {
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

// Microseconds; takes the samples by value because it sorts them.
Lateness Summarize(std::vector<int64_t> ns) {
    Lateness l;
    if (ns.empty()) return l;
    std::sort(ns.begin(), ns.end());
    const auto at = [&ns](double q) {
        const auto i = static_cast<size_t>(q * static_cast<double>(ns.size() - 1));
        return static_cast<double>(ns[i]) / 1000.0;
    };
    l.p50 = at(0.50);
    l.p99 = at(0.99);
    l.max = static_cast<double>(ns.back()) / 1000.0;
    return l;
}

// The engine timer re-arms at the start of each callback, so a tick is due one period
// after the previous callback began.
std::vector<int64_t> RunEngineTimer(int64_t untilNs, size_t capacity, bool& realtime) {
    std::vector<int64_t> starts;
    starts.reserve(capacity);
    std::atomic<bool> full{false};
    zelvo::EngineTimer timer(kPeriodMs);
    timer.Start([&] {
        if (starts.size() < starts.capacity()) {
            starts.push_back(NowNs());
        } else {
            full.store(true);
        }
    });
    while (NowNs() < untilNs && !full.load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    timer.Stop();
    realtime = timer.Realtime();
    std::vector<int64_t> late;
    for (size_t i = 1; i < starts.size(); ++i) late.push_back(starts[i] - starts[i - 1] - kPeriodNs);
    return late;
}

// The plain reference: deadlines fixed in advance on a 4 ms grid, asking for the same
// priority as the timer and going on without it the same way.
std::vector<int64_t> RunBareLoop(int64_t untilNs, size_t capacity) {
    sched_param p{};
    p.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
    std::vector<int64_t> late;
    late.reserve(capacity);
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (;;) {
        deadline.tv_nsec += kPeriodNs;
        while (deadline.tv_nsec >= 1'000'000'000L) {
            deadline.tv_nsec -= 1'000'000'000L;
            ++deadline.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
        const int64_t now = NowNs();
        const int64_t due = static_cast<int64_t>(deadline.tv_sec) * 1'000'000'000LL + deadline.tv_nsec;
        if (late.size() == capacity || now >= untilNs) break;
        late.push_back(now - due);
    }
    return late;
}

void BM_TimerLateness(benchmark::State& state) {
    const double seconds = SecondsToRun();
    const auto capacity = static_cast<size_t>(seconds * 1000.0 / kPeriodMs) + 64;
    for (auto _ : state) {
        const int64_t until = NowNs() + static_cast<int64_t>(seconds * 1e9);
        bool realtime = false;
        std::vector<int64_t> bare;
        std::thread bareThread([&] { bare = RunBareLoop(until, capacity); });
        const std::vector<int64_t> engine = RunEngineTimer(until, capacity, realtime);
        bareThread.join();

        const Lateness e = Summarize(engine);
        const Lateness b = Summarize(bare);
        state.counters["engine_p50_us"] = e.p50;
        state.counters["engine_p99_us"] = e.p99;
        state.counters["engine_max_us"] = e.max;
        state.counters["bare_p50_us"] = b.p50;
        state.counters["bare_p99_us"] = b.p99;
        state.counters["bare_max_us"] = b.max;
        state.counters["p99_ratio"] = b.p99 > 0 ? e.p99 / b.p99 : 0;
        state.counters["engine_ticks"] = static_cast<double>(engine.size() + 1);
        state.counters["bare_ticks"] = static_cast<double>(bare.size());
        state.counters["realtime"] = realtime ? 1 : 0;
    }
}
BENCHMARK(BM_TimerLateness)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

// A Metronome's MIDI clicks over JACK: the room Metronome -> Out on the engine's real timer,
// heard by a client on the program's output. Each click is due one engine tick after its
// beat's tick (the grid rounded to 5 ms ticks, as the Metronome fills its table); jitter
// is p99 - p1 of the times of the clicks' frames after those due ticks, so the grid's own
// rounding to ticks is not counted. What to hope for: jitter under 0.5 ms at every tempo,
// no late click while the server has no xrun. ZELVO_CLICK_SECONDS sets the length of each
// run (60 by default).
#include <benchmark/benchmark.h>
#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "DatTempo.h"
#include "JackBench.h"
#include "MidiInOut.h"

namespace zelvo::test {
namespace {

double RunSeconds() {
    const char* s = std::getenv("ZELVO_CLICK_SECONDS");  // NOLINT(concurrency-mt-unsafe)
    const double v = s != nullptr ? std::atof(s) : 60.0;
    return v > 0 ? v : 60.0;
}

// The value at quantile q of sorted values.
double At(const std::vector<double>& sorted, double q) {
    return sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1))];
}

void BM_JackMetronomeClicks(benchmark::State& state) {
    if (!HaveServer(state)) return;
    const auto tempo = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        JackRig rig;
        ZelvoEngine& engine = rig.Engine();
        MidiOutModul* out = nullptr;
        for (int n = 1; n <= engine.ModuleCount(); ++n)
            if (auto* o = dynamic_cast<MidiOutModul*>(engine.Module(n))) out = o;
        JackClient* client = rig.devices.Client();
        JackMidiClient hearer("zelvo-bench-click-hearer", false, true, 20000);
        if (out == nullptr || client == nullptr || !hearer.Ok() ||
            !hearer.Connect(client->OutputPortName(), hearer.InputPort())) {
            state.SkipWithError("the room or a client did not start");
            return;
        }
        auto* metronome = new DatTempo(engine);
        metronome->roomNumber = engine.ActiveRoom();
        metronome->AudioClick.store(0);
        metronome->PendingTempo.store(tempo);
        engine.AddModule(metronome);
        engine.AddFastModule(metronome);
        engine.PublishTickLists();
        MidiModul::ConnectOutput(metronome, out, kKindControl, kInputSignal, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the tempo taken over

        // The tick the table is filled from: read on both sides of the start.
        int32_t start = 0;
        for (;;) {
            const int32_t before = engine.Now();
            metronome->Start();
            if (engine.Now() == before) {
                start = before;
                break;
            }
        }
        const int xrunsBefore = hearer.Xruns();
        // Where the engine's clock stands on the server's (both the system's monotonic clock).
        const auto engineToJack =
            static_cast<double>(jack_get_time()) - static_cast<double>(rig.clock.EngineMicros());
        std::this_thread::sleep_for(std::chrono::duration<double>(RunSeconds()));
        metronome->Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

        // Beat k's tick, summed as the Metronome sums it (4/4: a beat every 120 clock ticks).
        const double period = 100.0 / tempo;
        double accumulator = start + 0.5;
        std::vector<int32_t> beats{start};
        for (int64_t n = 1; beats.size() < hearer.ReceivedCount() + 2; ++n) {
            accumulator += period;
            if (n % 120 == 0) beats.push_back(static_cast<int32_t>(accumulator));
        }
        // Microseconds from each click's due tick to the system time of its frame. The
        // engine's clock and the server's run on the same monotonic clock.
        std::vector<double> after;
        for (size_t i = 0; i < hearer.ReceivedCount(); ++i)
            after.push_back(static_cast<double>(hearer.Received(i).frameUsecs) -
                            static_cast<double>(int64_t{beats[i] + 1} * kMicrosPerTick) - engineToJack);
        if (after.size() < 3) {
            state.SkipWithError("too few clicks were heard");
            return;
        }
        // A click near an xrun (from 100 ms before it to 10 ms after) is counted apart: the
        // server's own lateness, not the program's.
        const std::vector<jack_time_t> xrunTimes = hearer.XrunTimes();
        std::vector<double> clear;
        for (size_t i = 0; i < after.size(); ++i) {
            const jack_time_t at = hearer.Received(i).frameUsecs;
            const bool nearXrun = std::any_of(xrunTimes.begin(), xrunTimes.end(), [at](jack_time_t x) {
                return x + 10000 >= at && x <= at + 100000;
            });
            if (!nearXrun) clear.push_back(after[i]);
        }
        std::sort(clear.begin(), clear.end());
        if (clear.size() >= 3) {
            state.counters["clear_clicks"] = static_cast<double>(clear.size());
            state.counters["clear_jitter_ms"] = (At(clear, 0.99) - At(clear, 0.01)) / 1000;
            state.counters["clear_max_minus_min_ms"] = (clear.back() - clear.front()) / 1000;
            state.counters["clear_p10_p90_ms"] = (At(clear, 0.9) - At(clear, 0.1)) / 1000;
            const double middle = At(clear, 0.5);
            state.counters["clear_within_half_ms"] =
                static_cast<double>(std::count_if(
                    clear.begin(), clear.end(), [middle](double a) { return std::abs(a - middle) <= 500; })) /
                static_cast<double>(clear.size());
        }
        const auto n = static_cast<double>(after.size());
        std::vector<double> sorted = after;
        std::sort(sorted.begin(), sorted.end());
        const double median = At(sorted, 0.5);
        double late = 0;
        for (double a : after) late += a - median > 500 ? 1 : 0;
        state.counters["tempo"] = tempo;
        state.counters["clicks"] = n;
        state.counters["jitter_ms"] = (At(sorted, 0.99) - At(sorted, 0.01)) / 1000;
        state.counters["max_minus_min_ms"] = (sorted.back() - sorted.front()) / 1000;
        state.counters["late_share"] = late / n;  // more than 0.5 ms after the middle
        // The delay from a click's due tick (one tick after its beat) to its output.
        state.counters["delay_ms"] = median / 1000;
        state.counters["period"] = hearer.BufferSize();
        state.counters["xruns"] = hearer.Xruns() - xrunsBefore;
    }
}
BENCHMARK(BM_JackMetronomeClicks)
    ->Arg(97)
    ->Arg(120)
    ->Arg(133)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace zelvo::test

// The timer pass over the output schedule: its cost with the walk window full of waiting
// events (the worst case every 4 ms) and with nothing to do.
#include <benchmark/benchmark.h>

#include "T2Fahrplan.h"

namespace zelvo {
namespace {

void BM_ProcessDueFullRingNothingDue(benchmark::State& state) {
    ManualClock clock;
    EngineSettings settings;
    RecordingMidiOutput out;
    T2Fahrplan schedule(clock, settings, nullptr);
    schedule.SetOutput(&out);
    // 1999 waiting events: one pass moves the read index to slot 1, and the walk then spans
    // every slot up to the write index at 1999.
    for (int i = 0; i < T2Fahrplan::kSize - 1; ++i)
        schedule.Add(MidiChannelMessage(kTickOffset + 1'000'000, kController, 1 + i % 16, i % 128, 64, 0));
    schedule.ProcessDue();
    for (auto _ : state) schedule.ProcessDue();
    if (!out.sent.empty()) state.SkipWithError("something was due");
    state.counters["walked"] = schedule.WriteIndex() - schedule.ReadIndex() + 1;
}
BENCHMARK(BM_ProcessDueFullRingNothingDue);

void BM_ProcessDueEmptyRing(benchmark::State& state) {
    ManualClock clock;
    EngineSettings settings;
    RecordingMidiOutput out;
    T2Fahrplan schedule(clock, settings, nullptr);
    schedule.SetOutput(&out);
    for (auto _ : state) schedule.ProcessDue();
}
BENCHMARK(BM_ProcessDueEmptyRing);

}  // namespace
}  // namespace zelvo

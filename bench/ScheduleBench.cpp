// The timer pass over the output schedule: its cost with the walk window full of waiting
// events (the worst case every 4 ms) and with nothing to do; and a note played into a ring
// that has one free slot left.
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
    // Every slot holds a waiting event, so the walk spans the whole ring.
    for (int i = 0; i < T2Fahrplan::kSize; ++i)
        schedule.Add(MidiChannelMessage(kTickOffset + 1'000'000, kController, 1 + i % 16, i % 128, 64, 0));
    schedule.ProcessDue();
    for (auto _ : state) schedule.ProcessDue();
    if (!out.sent.empty()) state.SkipWithError("something was due");
    state.counters["walked"] =
        (schedule.WriteIndex() - schedule.ReadIndex() + T2Fahrplan::kSize) % T2Fahrplan::kSize + 1;
}
BENCHMARK(BM_ProcessDueFullRingNothingDue);

// A short note played and released while every other slot waits (a held note's note-off
// among them): its note-off has to search the ring for the one free slot.
void BM_ShortNoteInANearlyFullRing(benchmark::State& state) {
    ManualClock clock;
    EngineSettings settings;
    RecordingMidiOutput out;
    T2Fahrplan schedule(clock, settings, nullptr);
    schedule.SetOutput(&out);
    for (int i = 0; i < T2Fahrplan::kSize - 1; ++i)
        schedule.Add(MidiChannelMessage(kTickOffset + 1'000'000, kController, 1 + i % 16, i % 128, 64, 0));
    int32_t id = 0;
    for (auto _ : state) {
        MidiChannelMessage on(clock.EngineTick(), kNoteOn, 1, 60, 100, kOpenLength);
        on.noteId = id;
        schedule.Add(on);
        MidiChannelMessage off(clock.EngineTick(), kNoteOff, 1, 60, 0, 0);
        off.noteId = id++;
        schedule.Add(off);
        if (out.sent.size() > 100000) out.sent.clear();
    }
}
BENCHMARK(BM_ShortNoteInANearlyFullRing);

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

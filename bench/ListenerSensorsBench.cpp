// The Listener's pulse and loop sensors at their worst: a memory filled with 999 single
// notes 4 ticks apart (no chord gathering, not yet wrapped), so that both interval lists
// hold 999 entries for the 300 periods, and with "Max. Loop Length (sec.):" at 10 s the
// loop scan over the 4000 ticks of notes reaches lag 1998, scoring nearly every lag, as
// two alternating pitches keep it near acceptance.
#include <benchmark/benchmark.h>

#include <memory>

#include "DatListener.h"
#include "EngineFixture.h"
#include "GracePeriod.h"

namespace zelvo::test {
namespace {

constexpr int32_t kStart = 2'000'000;
constexpr int32_t kSpacing = 4;  // ticks between onsets

// A Listener whose memory is full of dense notes, at the moment a new note has come.
struct DenseListener {
    EngineFixture fixture;
    DatListener* listener = nullptr;
    int32_t now = kStart;

    DenseListener() {
        fixture.clock.Set(kStart);
        listener = fixture.Add<DatListener>(kDefaultMemoryNotes, 20000);
        listener->SetChordDeltaTime(0);
        Evaluation& e = *listener->Analysis();
        e.MaxLoopLength = 10000;
        for (int32_t n = 0; n < kDefaultMemoryNotes - 1; ++n) {
            const int32_t onset = kStart + 10 + n * kSpacing;
            const int32_t pitch = n % 2 == 0 ? 60 : 64;
            for (; now <= onset + 1; ++now) {
                fixture.clock.Set(now);
                if (now == onset) Send(kNoteOn, pitch, 60 + n % 40, n);
                if (now == onset + 1) Send(kNoteOff, pitch, 1 + n % 90, n);
                if (now % 4 == 0) listener->SlowTick(now);
            }
        }
        now += 10;
        fixture.clock.Set(now);
        listener->SlowTick(now);
    }
    ~DenseListener() { GracePeriod::Instance().Synchronize(); }
    void Send(int32_t status, int32_t pitch, int32_t velocity, int32_t noteId) {
        MidiChannelMessage e(now, status, 1, pitch, velocity, 0);
        e.noteId = noteId;
        listener->Receive(&e);
    }
    // The state before a sensor pass that starts from no loop.
    void Rearm() {
        Evaluation& e = *listener->Analysis();
        e.PitchLoopLength = -1;
        e.RhythmLoopLength = 0;
        e.CurrentIndex = listener->CurrentMemory()->WriteIndex;
    }
};

// One evaluation cycle after a new note: both windows, both sensors and the tonality.
void BM_EvaluationCycleWorstCaseSensors(benchmark::State& state) {
    DenseListener dense;
    Evaluation& e = *dense.listener->Analysis();
    for (auto _ : state) {
        dense.Rearm();
        e.NoteStarted = 1;
        e.Tick(dense.now);
        benchmark::ClobberMemory();
    }
    state.counters["long_intervals"] = e.LongIntervals[998] >= 0 ? 999 : 0;
    state.counters["short_intervals"] = e.ShortIntervals[998] >= 0 ? 999 : 0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluationCycleWorstCaseSensors)->Unit(benchmark::kMicrosecond);

// The pulse sensor's update alone.
void BM_PulseSensorWorstCase(benchmark::State& state) {
    DenseListener dense;
    Evaluation& e = *dense.listener->Analysis();
    for (auto _ : state) {
        dense.Rearm();
        e.UpdatePulseSensor(0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PulseSensorWorstCase)->Unit(benchmark::kMicrosecond);

// The loop sensor's update alone, scanning from no loop.
void BM_LoopSensorWorstCase(benchmark::State& state) {
    DenseListener dense;
    Evaluation& e = *dense.listener->Analysis();
    int64_t scored = 0;
    for (auto _ : state) {
        dense.Rearm();
        e.UpdateLoopSensor();
        benchmark::ClobberMemory();
    }
    for (int32_t lag = 1; lag < 1999; ++lag)
        scored += e.PitchLoopScores[static_cast<size_t>(lag)] != -888888 ? 1 : 0;
    state.counters["scored_lags"] = static_cast<double>(scored);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoopSensorWorstCase)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvo::test

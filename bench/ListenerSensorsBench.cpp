// The Listener's pulse and loop sensors at their worst: a memory filled with 999 single
// notes 4 ticks apart (no chord gathering, not yet wrapped), so that both interval lists
// hold 999 entries for the 300 periods, and with "Max. Loop Length (sec.):" at 10 s the
// loop scan over the 4000 ticks of notes reaches lag 1998, scoring nearly every lag, as
// two alternating pitches keep it near acceptance. The last case goes on playing: every
// cycle brings new notes, as on stage; at the shorter loop lengths (5 s by default) the
// scan's start then moves on with every update.
#include <benchmark/benchmark.h>

#include <memory>

#include "DatListener.h"
#include "EngineFixture.h"
#include "Evaluation.h"
#include "GracePeriod.h"
#include "Memory.h"

namespace zelvo::test {
namespace {

constexpr int32_t kSensorsStart = 2'000'000;
constexpr int32_t kSpacing = 4;  // ticks between onsets

// A Listener whose memory is full of dense notes, at the moment a new note has come.
struct DenseListener {
    EngineFixture fixture;
    DatListener* listener = nullptr;
    int32_t now = kSensorsStart;

    int32_t played = 0;
    int32_t nextOnset = kSensorsStart + 10;
    bool jitter = false;  // onsets 3 to 5 ticks apart, as played

    // `settled`: a pause of 10 ticks after the notes, and the state after it.
    // `maxLoopMs`: "Max. Loop Length (sec.):" in ms.
    explicit DenseListener(bool settled = true, bool jittered = false, int32_t maxLoopMs = 10000)
        : jitter(jittered) {
        fixture.clock.Set(kSensorsStart);
        listener = fixture.Add<DatListener>(kDefaultMemoryNotes, 20000);
        listener->SetChordDeltaTime(0);
        Evaluation& e = *listener->Analysis();
        e.MaxLoopLength = maxLoopMs;
        PlayUpTo(kSensorsStart + 10 + (kDefaultMemoryNotes - 2) * kSpacing + 1, 4);
        if (!settled) return;
        now += 10;
        fixture.clock.Set(now);
        listener->SlowTick(now);
    }
    // Plays the next notes, kSpacing ticks apart and one tick long, with the slow thread
    // ticking every `slowEvery` ticks, up to tick `last`.
    void PlayUpTo(int32_t last, int32_t slowEvery) {
        for (; now <= last; ++now) {
            fixture.clock.Set(now);
            const int32_t pitch = played % 2 == 0 ? 60 : 64;
            if (now == nextOnset) Send(kNoteOn, pitch, 60 + played % 40, played);
            if (now == nextOnset + 1) {
                Send(kNoteOff, pitch, 1 + played % 90, played);
                ++played;
                nextOnset += jitter ? kSpacing - 1 + (played * 7) % 3 : kSpacing;
            }
            if (now % slowEvery == 0) listener->SlowTick(now);
        }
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

// One evaluation cycle after a new note: both windows, both sensors and the tonality; the
// argument is "Max. Loop Length (sec.):" in ms.
void BM_EvaluationCycleWorstCaseSensors(benchmark::State& state) {
    DenseListener dense(true, false, static_cast<int32_t>(state.range(0)));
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
BENCHMARK(BM_EvaluationCycleWorstCaseSensors)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(7500)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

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

// The slow thread's whole work over one cycle of 25 ticks while notes keep coming 4 ticks
// apart into the full ring: a slow tick every tick, one evaluation with both sensors. The
// loop state is rearmed each cycle, so the scan starts from no loop every time: the
// sensors' worst case. Argument 1 = 0 walks every lag in full, as if no walk were kept;
// argument 2 = 1 plays the onsets 15 to 25 ms apart, so that the pulse sensor meets many
// different intervals; argument 3 is "Max. Loop Length (sec.):" in ms.
void BM_SlowThreadCyclePlaying(benchmark::State& state) {
    // No pause: it would start the scan behind it.
    DenseListener dense(false, state.range(1) != 0, static_cast<int32_t>(state.range(2)));
    Evaluation& e = *dense.listener->Analysis();
    e.ReuseLoopWalks = state.range(0) != 0;
    const int32_t before = dense.listener->EvaluationCount();
    const int64_t walkedBefore = e.LoopNotesWalked;
    for (auto _ : state) {
        e.PitchLoopLength = -1;
        e.RhythmLoopLength = 0;
        dense.PlayUpTo(dense.now + kEvaluationInterval - 1, 1);
        benchmark::ClobberMemory();
    }
    int64_t scored = 0;
    for (int32_t lag = 1; lag < 1999; ++lag)
        scored += e.PitchLoopScores[static_cast<size_t>(lag)] != -888888 ? 1 : 0;
    state.counters["scored_lags"] = static_cast<double>(scored);
    state.counters["notes_walked_per_cycle"] =
        static_cast<double>(e.LoopNotesWalked - walkedBefore) / static_cast<double>(state.iterations());
    state.counters["evaluations_per_cycle"] =
        static_cast<double>(dense.listener->EvaluationCount() - before) /
        static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SlowThreadCyclePlaying)
    ->Args({1, 0, 2500})
    ->Args({1, 0, 5000})
    ->Args({1, 0, 7500})
    ->Args({1, 0, 10000})
    ->Args({0, 0, 10000})
    ->Args({1, 1, 10000})
    ->Args({0, 1, 10000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvo::test

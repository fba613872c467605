// The Listener's evaluation: cycles over a full memory, and what Listeners cost in
// resident memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <vector>

#include "DatListener.h"
#include "EngineFixture.h"
#include "Evaluation.h"
#include "GracePeriod.h"
#include "Memory.h"
#include "ParameterSends.h"
#include "Table.h"

namespace zelvo::test {
namespace {

constexpr int32_t kStart = 2'000'000;

// Plays dense four-note chords into a Listener, five a second (20 notes a second), each
// held 150 ms, on a hand-stepped clock with a slow tick every 4 ticks (20 ms).
struct ChordPlayer {
    EngineFixture& fixture;
    DatListener& listener;
    int32_t tick = kStart;
    int32_t chord = 0;

    static constexpr int32_t kChordEvery = 40;  // ticks: 200 ms
    static constexpr int32_t kHeld = 30;        // ticks: 150 ms

    // Plays on until `end`; the chord starting at `stopBefore` or later keeps its notes held.
    void PlayUntil(int32_t end, int32_t stopBefore = INT32_MAX) {
        static constexpr int32_t kShapes[4][4] = {
            {48, 52, 55, 60}, {53, 57, 60, 65}, {43, 47, 50, 55}, {45, 48, 52, 57}};
        for (; tick < end; ++tick) {
            fixture.clock.Set(tick);
            const int32_t t = tick - kStart - 10;
            if (t >= 0 && t % kChordEvery == 0) {
                for (int k = 0; k < 4; ++k) Send(kNoteOn, kShapes[chord % 4][k], 70 + 10 * k, chord * 4 + k);
                ++chord;
            }
            if (t >= kHeld && (t - kHeld) % kChordEvery == 0 && tick - kHeld < stopBefore) {
                const int32_t ended = chord - 1;
                for (int k = 0; k < 4; ++k) Send(kNoteOff, kShapes[ended % 4][k], 0, ended * 4 + k);
            }
            if (tick % 4 == 0) listener.SlowTick(tick);
        }
    }
    void Send(int32_t status, int32_t pitch, int32_t velocity, int32_t noteId) {
        MidiChannelMessage e(tick, status, 1, pitch, velocity, 0);
        e.noteId = noteId;
        listener.Receive(&e);
    }
};

// One evaluation cycle over a memory full of 1000 chord notes while the last chord is
// held: both windows are evaluated every cycle.
void BM_EvaluationCycleFullMemory(benchmark::State& state) {
    EngineFixture fixture;
    fixture.clock.Set(kStart);
    auto* listener = fixture.Add<DatListener>(kDefaultMemoryNotes, 20000);
    ChordPlayer player{fixture, *listener};
    const int32_t chords = kDefaultMemoryNotes / 4 + 10;  // the ring has wrapped
    const int32_t lastOnset = kStart + 10 + (chords - 1) * ChordPlayer::kChordEvery;
    player.PlayUntil(lastOnset + 20, lastOnset);
    Evaluation& evaluation = *listener->Analysis();
    const int32_t now = fixture.clock.EngineTick();
    for (auto _ : state) {
        evaluation.Tick(now);
        benchmark::ClobberMemory();
    }
    state.counters["held"] = static_cast<double>(listener->CurrentMemory()->HeldNotes.Load());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluationCycleFullMemory)->Unit(benchmark::kMicrosecond);

// The slow thread's work in one 125 ms cycle of steady playing into a full memory: taking
// the chords in, naming them, following the tonality and evaluating both windows.
void BM_SlowThreadPerCycleWhilePlaying(benchmark::State& state) {
    EngineFixture fixture;
    fixture.clock.Set(kStart);
    auto* listener = fixture.Add<DatListener>(kDefaultMemoryNotes, 20000);
    ChordPlayer player{fixture, *listener};
    player.PlayUntil(kStart + 10 + (kDefaultMemoryNotes / 4 + 10) * ChordPlayer::kChordEvery);
    for (auto _ : state) player.PlayUntil(player.tick + kEvaluationInterval);
    state.counters["evaluations"] = static_cast<double>(listener->EvaluationCount());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SlowThreadPerCycleWhilePlaying)->Unit(benchmark::kMicrosecond);

// The same with ten sends switched on (the real and the scaled value of five parameters,
// each through a table copy of its own), wired to a module that takes what arrives: the
// controllers leave from the slow thread right after each evaluation.
void BM_SlowThreadPerCycleWithTenSends(benchmark::State& state) {
    EngineFixture fixture;
    fixture.clock.Set(kStart);
    auto* listener = fixture.Add<DatListener>(kDefaultMemoryNotes, 20000);
    auto* sink = fixture.Add<ProbeModule>();
    ParameterSends& sends = listener->Sends();
    for (int slot = 0; slot < 5; ++slot) {
        const int32_t copy = listener->AddTableCopy(std::make_unique<Table>());
        sends.BindTable(slot, listener->tables1[static_cast<size_t>(copy)].get());
        const int row = sends.Parameter(slot)->AverageRow != nullptr ? 1 : 2;
        for (const SendKind kind : {SendKind::Real, SendKind::Scaled}) {
            const int32_t out = sends.SwitchSend(slot, row, kind, true);
            if (out < 0) state.SkipWithError("no output");
            fixture.Wire(listener, sink, kKindIndexedBase + out);
        }
    }
    ChordPlayer player{fixture, *listener};
    player.PlayUntil(kStart + 10 + (kDefaultMemoryNotes / 4 + 10) * ChordPlayer::kChordEvery);
    const size_t sentBefore = sink->signal.size();
    for (auto _ : state) player.PlayUntil(player.tick + kEvaluationInterval);
    state.counters["sent_per_cycle"] =
        static_cast<double>(sink->signal.size() - sentBefore) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SlowThreadPerCycleWithTenSends)->Unit(benchmark::kMicrosecond);

// Resident memory (kB, from /proc) added by n Listeners with the default sizes.
int64_t ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE) / 1024;
}

void BM_ListenerResidentMemory(benchmark::State& state) {
    for (auto _ : state) {
        EngineFixture fixture;
        const int64_t before = ResidentKb();
        for (int64_t i = 0; i < state.range(0); ++i) fixture.Add<DatListener>();
        state.counters["resident_kB"] = static_cast<double>(ResidentKb() - before);
    }
    GracePeriod::Instance().Synchronize();
}
BENCHMARK(BM_ListenerResidentMemory)->Arg(1)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvo::test

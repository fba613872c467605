// Ten seconds of a flood of notes, 2,879 Note-Ons a second on channels 1-4 (random keys and
// velocities, each ended 1 to 100 ticks later), played into In -> MidiChords -> Out and into
// In -> MidiChords -> Harmony -> Modifier -> Out. One iteration plays the whole flood as the
// input thread would take it: a message is taken when it has arrived and the thread is done
// with the one before, each taking the CPU time it really takes, so the thread falls behind
// when the messages cost more than the time between them; the timer sends what falls due
// each tick. What to hope for: the flood costs less CPU than the 10 s it lasts, and the
// input thread never falls far behind.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#if defined(ZELVO_WITH_CHORDS) && defined(ZELVO_WITH_MODIFIER)
#include "DatHarmony.h"
#include "DatPlayMidiChords.h"
#include "EngineFixture.h"
#include "MidiInOut.h"
#include "MidiMessages.h"
#include "Modifier.h"
#include "Random.h"

namespace zelvo::test {
namespace {

constexpr int32_t kFloodTicks = 2000;  // 10 s
constexpr int32_t kNotesPerSecond = 2879;

struct FloodMessage {
    int64_t micros = 0;
    uint32_t packed = 0;
};

// The flood's messages in the order they arrive, from the stage's first tick.
std::vector<FloodMessage> MakeFlood(int64_t start) {
    std::mt19937 gen(2879);
    std::vector<FloodMessage> flood;
    const int notes = kNotesPerSecond * kFloodTicks / 200;
    for (int k = 0; k < notes; ++k) {
        const int64_t on = start + int64_t{k} * kFloodTicks * kMicrosPerTick / notes;
        const auto channel = static_cast<int>(1 + gen() % 4);
        const auto key = static_cast<int>(gen() % 128);
        const auto velocity = static_cast<int>(1 + gen() % 127);
        const auto length = static_cast<int64_t>(1 + gen() % 100);
        flood.push_back({on, NoteOn(channel, key, velocity)});
        flood.push_back({on + length * kMicrosPerTick, NoteOff(channel, key)});
    }
    std::stable_sort(flood.begin(), flood.end(),
                     [](const FloodMessage& a, const FloodMessage& b) { return a.micros < b.micros; });
    return flood;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

enum Chain : int { kMidiChordsAlone = 0, kFullChain = 1 };

// Arguments: the chain, MidiChords' voice count.
void BM_ChordFlood(benchmark::State& state) {
    const auto chain = static_cast<int>(state.range(0));
    const auto voices = static_cast<int32_t>(state.range(1));
    double worstWait = 0;
    double cpu = 0;
    size_t sent = 0;
    int32_t leftOut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Random::Seed(1);
        EngineFixture rig;
        auto* in = rig.Add<MidiInModul>();
        auto* chords = rig.Add<DatPlayMidiChords>();
        auto* outModule = rig.Add<MidiOutModul>();
        chords->Rules->SetVoiceCount(voices);
        rig.Wire(in, chords);
        if (chain == kFullChain) {
            auto* harmony = rig.Add<DatHarmony>();
            auto* mod = rig.Add<Modifier>();
            rig.Wire(chords, harmony);
            rig.Wire(harmony, mod);
            rig.Wire(mod, outModule);
        } else {
            rig.Wire(chords, outModule);
        }
        rig.engine->SetActiveInModule(rig.engine->NumberOf(in));
        const std::vector<FloodMessage> flood = MakeFlood(rig.clock.EngineMicros());
        state.ResumeTiming();

        const double start = ThreadCpuSeconds();
        int64_t nextTick = rig.clock.EngineMicros() + kMicrosPerTick;
        // The timer's passes up to `micros`.
        const auto timerTo = [&](int64_t micros) {
            for (; nextTick <= micros; nextTick += kMicrosPerTick) {
                rig.clock.SetMicros(nextTick);
                rig.engine->OutputSchedule.ProcessDue();
            }
        };
        int64_t free = 0;  // when the input thread is done with the message before
        for (const FloodMessage& m : flood) {
            const int64_t taken = std::max(m.micros, free);
            timerTo(taken);
            rig.clock.SetMicros(taken);
            const double before = ThreadCpuSeconds();
            rig.engine->MidiInCallback(m.packed, taken - m.micros);
            free = taken + static_cast<int64_t>((ThreadCpuSeconds() - before) * 1e6);
            worstWait = std::max(worstWait, static_cast<double>(taken - m.micros) * 1e-3);
        }
        // A second for the last notes to end.
        timerTo(flood.back().micros + 200 * kMicrosPerTick);
        cpu = ThreadCpuSeconds() - start;
        sent = rig.out.sent.size();
        leftOut = rig.engine->ChordsLeftOut.load();

        state.PauseTiming();
        rig.engine->Reclaim();
        state.ResumeTiming();
    }
    state.counters["cpu_s_for_10_s"] = cpu;
    state.counters["worst_wait_ms"] = worstWait;  // how far the input thread fell behind
    state.counters["chords_left_out"] = leftOut;
    state.counters["messages_out"] = static_cast<double>(sent);
}
BENCHMARK(BM_ChordFlood)
    ->ArgNames({"chain", "voices"})
    ->ArgsProduct({{kMidiChordsAlone, kFullChain}, {4, 20}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace zelvo::test
#endif

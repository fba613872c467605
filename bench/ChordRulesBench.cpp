// One played note through a MidiChords module: the chord search a note waits for before it
// leaves, with the default rules and with twenty voices whose wide windows fill the table.
#include <benchmark/benchmark.h>

#ifdef ZELVO_WITH_CHORDS
#include "Clock.h"
#include "DatPlayMidiChords.h"
#include "GuiNotifier.h"
#include "Random.h"
#include "UserDialogs.h"
#include "ZelvoEngine.h"

namespace zelvo {
namespace {

// Takes the chord notes and does nothing with them.
class ChordSink final : public MidiModul {
public:
    explicit ChordSink(ZelvoEngine& e) : MidiModul(e) {}
    void Receive(MidiChannelMessage* e) override { benchmark::DoNotOptimize(e->data1); }
};

void RunMelody(benchmark::State& state, bool wide) {
    ManualClock clock;
    QueueNotifier notifier;
    ScriptedDialogs dialogs;
    ZelvoEngine engine(clock, notifier, dialogs);
    auto* chords = new DatPlayMidiChords(engine);
    auto* sink = new ChordSink(engine);
    engine.AddModule(chords);
    engine.AddModule(sink);
    MidiModul::ConnectOutput(chords, sink, kKindNotes, kInputSignal, 0);
    Random::Seed(1);
    if (wide) {
        chords->Rules->SetVoiceCount(kMaxChordVoices);
        chords->Rules->Edit([](AkkordProduktionsRegeln& r) {
            for (auto& pair : r.Pairs) pair = {1, 12};
            for (auto& v : r.Voices) {
                v.MinHorizontal = -7;
                v.MaxHorizontal = 7;
                v.MinRange = 0;
                v.MaxRange = 127;
            }
        });
    }
    const int melody[] = {60, 62, 64, 65, 67, 65, 64, 62};
    int32_t id = 0;
    int64_t rows = 0;
    for (auto _ : state) {
        // Notes 100 ms apart: each after the first has a previous chord to lead from.
        clock.Advance(20);
        const int pitch = melody[id % 8];
        MidiChannelMessage on(clock.EngineTick(), kNoteOn, 1, pitch, 100, -1);
        on.noteId = id;
        chords->Receive(&on);
        state.PauseTiming();
        rows += chords->Rules->LastRow + 1;
        MidiChannelMessage off(clock.EngineTick(), kNoteOff, 1, pitch, 0, 0);
        off.noteId = id;
        chords->Receive(&off);
        state.ResumeTiming();
        ++id;
    }
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows) / static_cast<double>(id));
    engine.Reclaim();
}

void BM_HarmonizeDefaultRules(benchmark::State& state) {
    RunMelody(state, false);
}
BENCHMARK(BM_HarmonizeDefaultRules)->Unit(benchmark::kMicrosecond);

void BM_HarmonizeTwentyWideVoices(benchmark::State& state) {
    RunMelody(state, true);
}
BENCHMARK(BM_HarmonizeTwentyWideVoices)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvo
#endif

// One played note through a MidiChords module: the chord search a note waits for before it
// leaves, by voice count, with the default windows, with wide ones (pairs 1..12, motion
// -7..7, the whole range) and with the widest the editors allow.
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

enum Windows : int { kDefaultWindows = 0, kWideWindows = 1, kWidestWindows = 2 };

// Arguments: the voice count, the windows.
void BM_Harmonize(benchmark::State& state) {
    const auto voices = static_cast<int32_t>(state.range(0));
    const auto windows = static_cast<int>(state.range(1));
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
    chords->Rules->SetVoiceCount(voices);
    if (windows != kDefaultWindows) {
        const bool widest = windows == kWidestWindows;
        chords->Rules->Edit([widest](AkkordProduktionsRegeln& r) {
            for (auto& pair : r.Pairs)
                pair = widest ? DatenProStimmenPaar{0, 127} : DatenProStimmenPaar{1, 12};
            for (auto& v : r.Voices) {
                v.MinHorizontal = widest ? -127 : -7;
                v.MaxHorizontal = widest ? 127 : 7;
                v.MinRange = 0;
                v.MaxRange = 127;
            }
            if (widest) {
                r.MinDissonance = 0;
                r.MaxDissonance = 127;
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
        rows += chords->Rules->LastRow + 1;
        // Its release, which belongs to a played note too.
        MidiChannelMessage off(clock.EngineTick(), kNoteOff, 1, pitch, 0, 0);
        off.noteId = id;
        chords->Receive(&off);
        ++id;
    }
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows) / static_cast<double>(id));
    engine.Reclaim();
}

BENCHMARK(BM_Harmonize)
    ->ArgNames({"voices", "windows"})
    ->ArgsProduct({{1, 4, 8, 12, 20}, {kDefaultWindows, kWideWindows, kWidestWindows}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvo
#endif

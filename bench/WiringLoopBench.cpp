// One played note from the MIDI input into a MidiChords module wired into itself, with the
// default four voices and with twenty, beside the same room without the self-wire: the
// time the input waits and the deliveries into MidiChords that the note causes.
#include <benchmark/benchmark.h>

#ifdef ZELVO_WITH_CHORDS
#include "Clock.h"
#include "DatPlayMidiChords.h"
#include "GuiNotifier.h"
#include "MidiInOut.h"
#include "MidiMessages.h"
#include "NullMidiOutput.h"
#include "Random.h"
#include "UserDialogs.h"
#include "ZelvoEngine.h"

namespace zelvo {
namespace {

class CountedChords final : public DatPlayMidiChords {
public:
    using DatPlayMidiChords::DatPlayMidiChords;
    void Receive(MidiChannelMessage* event) override {
        ++received;
        DatPlayMidiChords::Receive(event);
    }
    int64_t received = 0;
};

// Arguments: voices, and 1 when MidiChords is wired into itself.
void BM_NoteIntoChordsLoop(benchmark::State& state) {
    ManualClock clock;
    QueueNotifier notifier;
    ScriptedDialogs dialogs;
    NullMidiOutput out;
    ZelvoEngine engine(clock, notifier, dialogs);
    engine.OutputSchedule.SetOutput(&out);
    auto* in = new MidiInModul(engine);
    auto* chords = new CountedChords(engine);
    auto* outModule = new MidiOutModul(engine);
    engine.AddModule(in);
    engine.AddModule(chords);
    engine.AddModule(outModule);
    engine.SetActiveInModule(engine.NumberOf(in));
    MidiModul::ConnectOutput(in, chords, kKindNotes, kInputSignal, 0);
    if (state.range(1) != 0) MidiModul::ConnectOutput(chords, chords, kKindNotes, kInputSignal, 0);
    MidiModul::ConnectOutput(chords, outModule, kKindNotes, kInputSignal, 0);
    const auto voices = static_cast<int32_t>(state.range(0));
    if (voices != chords->Rules->VoiceCount) chords->Rules->SetVoiceCount(voices);
    engine.Reclaim();
    Random::Seed(1);

    const int melody[] = {60, 62, 64, 65, 67, 65, 64, 62};
    int i = 0;
    int64_t onDeliveries = 0;
    for (auto _ : state) {
        const int pitch = melody[i++ % 8];
        const int64_t before = chords->received;
        engine.MidiInCallback(test::NoteOn(1, pitch, 100));
        onDeliveries += chords->received - before;
        // The release and the timer pass are not what a Note-On waits for.
        state.PauseTiming();
        engine.MidiInCallback(test::NoteOff(1, pitch));
        clock.Advance(20);
        engine.OutputSchedule.ProcessDue();
        state.ResumeTiming();
    }
    state.counters["deliveries_per_note_on"] =
        benchmark::Counter(static_cast<double>(onDeliveries), benchmark::Counter::kAvgIterations);
    engine.OutputSchedule.SetOutput(nullptr);
}
BENCHMARK(BM_NoteIntoChordsLoop)
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({20, 0})
    ->Args({20, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvo
#endif

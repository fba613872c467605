// One event from the MIDI input through In, k Thru modules and Out into the schedule.
#include <benchmark/benchmark.h>

#include "Clock.h"
#include "GuiNotifier.h"
#include "MidiInOut.h"
#include "MidiMessages.h"
#include "NullMidiOutput.h"
#include "UserDialogs.h"
#include "ZelvoEngine.h"

namespace zelvo {
namespace {

void BM_EventThroughChain(benchmark::State& state) {
    ManualClock clock;
    QueueNotifier notifier;
    ScriptedDialogs dialogs;
    NullMidiOutput out;
    ZelvoEngine engine(clock, notifier, dialogs);
    engine.OutputSchedule.SetOutput(&out);
    MidiModul* prev = new MidiInModul(engine);
    engine.AddModule(prev);
    engine.SetActiveInModule(1);
    for (int i = 0; i < state.range(0); ++i) {
        auto* t = new MidiThruModul(engine);
        engine.AddModule(t);
        MidiModul::ConnectOutput(prev, t, kKindNotes, 0, 0);
        prev = t;
    }
    auto* outModule = new MidiOutModul(engine);
    engine.AddModule(outModule);
    MidiModul::ConnectOutput(prev, outModule, kKindNotes, 0, 0);
    engine.Reclaim();

    // Alternating Note-On and Note-Off: each iteration is one event. The schedule's read
    // index only moves in the timer pass, so run one now and then as the timer would.
    const uint32_t noteOn = test::NoteOn(1, 60, 100);
    const uint32_t noteOff = test::NoteOff(1, 60);
    uint32_t i = 0;
    for (auto _ : state) {
        const bool on = (i & 1u) == 0;
        engine.MidiInCallback(on ? noteOn : noteOff);
        if ((++i & 63u) == 0) engine.OutputSchedule.ProcessDue();
    }
    engine.OutputSchedule.SetOutput(nullptr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventThroughChain)->Arg(0)->Arg(4)->Arg(16);

}  // namespace
}  // namespace zelvo

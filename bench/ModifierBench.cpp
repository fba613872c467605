// One event through a Modifier whose ten filters and sixteen modifications are all set.
#include <benchmark/benchmark.h>

#ifdef ZELVO_WITH_MODIFIER
#include "BeatGrid.h"
#include "Clock.h"
#include "GuiNotifier.h"
#include "Modifier.h"
#include "UserDialogs.h"
#include "ZelvoEngine.h"

namespace zelvo {
namespace {

// A running clock on the bench's fake time, its grid lines 100 ticks apart.
class BenchClock final : public MidiModul, public BeatGrid {
public:
    BenchClock(ZelvoEngine& e, const ManualClock& c) : MidiModul(e), clock_(c) { type = kTypeTempo; }
    int32_t SyncOutputKind() const override { return kKindMetronomeSync; }
    bool GridRunning() const override { return true; }
    int32_t NextGridPoint(int /*g*/) const override { return clock_.EngineTick() / 100 * 100 + 100; }
    int32_t PreviousGridPoint(int /*g*/) const override { return clock_.EngineTick() / 100 * 100; }

private:
    const ManualClock& clock_;
};

// Takes what the Modifier sends and does nothing with it.
class Sink final : public MidiModul {
public:
    explicit Sink(ZelvoEngine& e) : MidiModul(e) {}
    void Receive(MidiChannelMessage* e) override { benchmark::DoNotOptimize(e->dueTick); }
};

void BM_EventThroughFullModifier(benchmark::State& state) {
    ManualClock clock;
    QueueNotifier notifier;
    ScriptedDialogs dialogs;
    ZelvoEngine engine(clock, notifier, dialogs);
    auto* mod = new Modifier(engine);
    auto* sink = new Sink(engine);
    auto* grid = new BenchClock(engine, clock);
    engine.AddModule(mod);
    engine.AddModule(sink);
    engine.AddModule(grid);
    MidiModul::ConnectOutput(mod, sink, kKindNotes, kInputSignal, 0);
    MidiModul::ConnectOutput(grid, mod, kKindMetronomeSync, kInputControl, 0);
    mod->BindTables();  // no store: identity tables
    mod->Seed(1);
    // Filters that every Note-On passes.
    const int32_t filters[][3] = {{0, 0, 0},
                                  {kCmpEqual, 144, 0},
                                  {kCmpEqual, 1, 0},
                                  {kCmpInside, 0, 127},
                                  {kCmpInside, -127, 127},
                                  {kCmpInside, 0, 127},
                                  {kCmpInside, -127, 127},
                                  {kCmpGreater, -1, 0},
                                  {kCmpGreater, -1, 0},
                                  {kCmpGreater, -2, 0},
                                  {kCmpSmaller, 128, 0}};
    for (int f = 1; f <= 10; ++f) {
        mod->Filters[static_cast<size_t>(f)].Comparison = filters[f][0];
        mod->Filters[static_cast<size_t>(f)].Left = filters[f][1];
        mod->Filters[static_cast<size_t>(f)].Right = filters[f][2];
    }
    // Modifications that leave a playable Note-On.
    const int32_t slotRecords[][2] = {{kOpSet, 144},    {kOpSet, 1},  {kOpPlus, 0},    {kOpTableTransform, 0},
                                      {kOpMultiply, 0}, {kOpPlus, 0}, {kOpReverse, 0}, {kOpPlus, 0},
                                      {kOpMultiply, 0}, {kOpPlus, 0}, {kOpSet, 5},     {kOpSet, 0},
                                      {kOpSet, 64},     {kOpPlus, 0}, {kOpSet, 0},     {kOpSet, 100}};
    for (int s = 0; s < kModifierSlots; ++s) {
        mod->Slots[static_cast<size_t>(s)].Operation = slotRecords[s][0];
        mod->Slots[static_cast<size_t>(s)].SetValue = slotRecords[s][1];
    }
    int32_t id = 0;
    for (auto _ : state) {
        // Alternating Note-On and Note-Off: each iteration is one event, the pairs are freed.
        clock.Advance(1);
        const bool on = (id & 1) == 0;
        MidiChannelMessage e(clock.EngineTick(), on ? kNoteOn : kNoteOff, 1, 60, on ? 100 : 0, on ? -1 : 0);
        e.noteId = id >> 1;
        mod->Receive(&e);
        ++id;
    }
    engine.Reclaim();
}
BENCHMARK(BM_EventThroughFullModifier);

}  // namespace
}  // namespace zelvo
#endif

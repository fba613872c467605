// The Metronome's fast tick: one that comes 100 ms late at the fastest tempo in the
// longest bar must catch up every due clock tick, each with its grids and clicks.
#include <benchmark/benchmark.h>

#include "DatTempo.h"
#include "EngineFixture.h"

namespace zelvo::test {
namespace {

// 999 BPM in 16/4: a clock tick every 0.1 engine ticks, so a fast tick 20 engine ticks
// (100 ms) late fires about 200 clock ticks and two beats. Per late fast tick.
void BM_LateFastTick999In16Over4(benchmark::State& state) {
    EngineFixture fixture;
    auto* metronome = fixture.Add<DatTempo>(fixture.clock.EngineTick(), 999, 16, 4);
    metronome->SwingOn = 1;
    metronome->Start();
    for (auto _ : state) {
        fixture.clock.Advance(20);
        metronome->FastTick(fixture.clock.EngineTick());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LateFastTick999In16Over4);

// The usual case for comparison: a fast tick every 4 ms at 120 BPM in 4/4.
void BM_FastTick120In4Over4(benchmark::State& state) {
    EngineFixture fixture;
    auto* metronome = fixture.Add<DatTempo>(fixture.clock.EngineTick(), 120, 4, 4);
    metronome->Start();
    for (auto _ : state) {
        fixture.clock.Advance(1);
        metronome->FastTick(fixture.clock.EngineTick());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FastTick120In4Over4);

}  // namespace
}  // namespace zelvo::test

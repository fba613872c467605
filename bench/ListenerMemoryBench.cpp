// The Listener's memory: recording one driver buffer into the audio ring, and one event
// from its queue into the note ring.
#include <benchmark/benchmark.h>

#include <vector>

#include "ListenerRig.h"

namespace zelvo::test {
namespace {

// One 64-frame block of sound into a ring of the default 10,000,000 samples: segments
// open, close and wrap as the level rises and falls every 200 blocks.
void BM_StoreBlock64(benchmark::State& state) {
    EngineFixture fixture;
    Asio_IO_Info stream;
    PrepareStreamRecord(stream, 64, 44100);
    TestListener listener(*fixture.engine, kDefaultMemoryNotes, kDefaultAudioSamples, &stream);
    std::vector<float> loud(128, 0.4f), quiet(128, 0.0f);
    int64_t n = 0;
    for (auto _ : state) {
        listener.memory->Audio->StoreBlock((n++ / 200) % 2 == 0 ? loud.data() : quiet.data(), 128);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreBlock64);

// A Note-On queued and taken into the ring, per event, with a full ring of 1000 notes.
void BM_QueueAndTakeIn(benchmark::State& state) {
    EngineFixture fixture;
    fixture.clock.Set(2'000'000);
    TestListener listener(*fixture.engine, kDefaultMemoryNotes, 20000);
    listener.chordDelta = 0;
    int32_t k = 0;
    for (auto _ : state) {
        const int32_t tick = 2'000'000 + k;
        fixture.clock.Set(tick);
        MidiChannelMessage e = ListenerEvent(tick, kNoteOn, k % 128, 1 + k % 127, -1, 10);
        e.fromPlayerTrack = 1;
        listener.memory->QueueMidiEvent(e);
        listener.memory->ProcessDueBufferNotes();
        ++k;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueueAndTakeIn);

}  // namespace
}  // namespace zelvo::test

// Time-stretch and pitch-shift of one 4000-sample chunk (a whole note of 90 ms at 44.1 kHz),
// as a Modifier runs an audio note through them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

#include "AudioStretchShift.h"

namespace zelvo {
namespace {

constexpr int kChunk = 4000;
constexpr int kRate = 44100;
const std::atomic<int32_t> kRange{2};  // the pitch-bend range setting's default

std::vector<float> Voice() {
    std::vector<float> s(kChunk);
    for (int i = 0; i < kChunk; ++i) {
        const double phase = 2.0 * std::numbers::pi * 220.0 * i / kRate;
        s[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(phase) + 0.15 * std::sin(2 * phase));
    }
    return s;
}

// A note of one chunk, its pitch and marks set back before every run.
struct BenchNote {
    BenchNote() : input(Voice()) {
        note.sampleCount = kChunk;
        note.samples = input;
    }
    void Reset() {
        note.pitch = 57;
        note.marks.pitchBends = {{0, 0, 70}, {6, 0, 60}, {12, 0, 66}};
    }
    std::vector<float> input;
    EineAudioNote note;
};

// Lengthened to the given ms; the output buffer is the note's and keeps its capacity.
void BM_StretchChunk(benchmark::State& state) {
    AudioStretchShift stretch(kRate, kRange);
    BenchNote b;
    const auto targetMs = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        b.Reset();
        int start = 0;
        int count = kChunk;
        float* out =
            stretch.ProcessBlock(b.note, -1, 100, targetMs, b.note.samples.data(), start, count, true, true);
        benchmark::DoNotOptimize(out);
    }
    state.counters["output"] = stretch.OutputCount();
    state.SetItemsProcessed(state.iterations() * kChunk);
}
BENCHMARK(BM_StretchChunk)->Arg(200)->Arg(500);

// Shifted by the given steps of 1/768 octave, in place; percent 50 follows the marks too.
void BM_ShiftChunk(benchmark::State& state) {
    AudioStretchShift shift(kRate, kRange);
    BenchNote b;
    const auto steps = static_cast<int32_t>(state.range(0));
    const auto percent = static_cast<int32_t>(state.range(1));
    for (auto _ : state) {
        b.Reset();
        std::copy(b.input.begin(), b.input.end(), b.note.samples.begin());
        int start = 0;
        int count = kChunk;
        shift.ProcessBlock(b.note, 57 * 64 + steps, percent, -1, b.note.samples.data(), start, count, true,
                           true);
        benchmark::DoNotOptimize(b.note.samples.data());
    }
    state.SetItemsProcessed(state.iterations() * kChunk);
}
BENCHMARK(BM_ShiftChunk)->Args({3 * 64, 100})->Args({-7 * 64, 100})->Args({0, 50});

}  // namespace
}  // namespace zelvo

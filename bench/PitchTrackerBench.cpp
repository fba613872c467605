// The pitch tracker per block of 64 frames at 48 kHz (1.33 ms a buffer; the tracker and the
// voices share a tenth of it): a melody block after block, and the two dearest blocks alone,
// the one that closes a note and the one that starts tracking afresh after a reset.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "PitchTracker.h"

namespace zelvo {
namespace {

constexpr int kRate = 48000;
constexpr int kFrames = 64;

// Counts what the tracker decides, without keeping it.
class CountingSink : public PitchEventSink {
public:
    void QueueTimedNote(int32_t, int32_t, int32_t, int32_t velocity, int32_t) override {
        ++notes;
        if (velocity == 0) ++noteOffs;
    }
    void QueueTimedControl(int32_t, int32_t, int32_t, int32_t, int32_t) override { ++controls; }
    void QueueMarkerNote(int32_t, int32_t, int32_t note, int32_t, int32_t length) override {
        if (note == 35 && length == 400) ++markers;
    }
    bool NoteSounding() const override { return false; }
    void SetControllerGain(float, bool) override {}

    long notes = 0;
    long noteOffs = 0;
    long controls = 0;
    long markers = 0;  // marker notes of a reset after an overlong note
};

// A sine with 5 ms ramps, or silence for a frequency of 0.
void AppendTone(std::vector<int16_t>& out, double freq, double ms) {
    const int n = static_cast<int>(kRate * ms / 1000.0);
    const int ramp = kRate / 200;
    for (int i = 0; i < n; ++i) {
        double gain = 1.0;
        if (i < ramp) gain = static_cast<double>(i) / ramp;
        if (n - 1 - i < ramp) gain = static_cast<double>(n - 1 - i) / ramp;
        const double v = freq > 0 ? std::sin(2.0 * std::numbers::pi * freq * i / kRate) : 0.0;
        out.push_back(static_cast<int16_t>(v * gain * 16000.0));
    }
}

// A melody of notes from 200 to 500 ms with short gaps.
std::vector<int16_t> Melody() {
    std::vector<int16_t> out;
    const double notes[] = {220, 247, 262, 294, 330, 349, 392, 442, 494, 523, 587, 659};
    for (int i = 0; i < 48; ++i) {
        AppendTone(out, notes[(i * 7) % 12], 200 + (i * 37) % 300);
        AppendTone(out, 0, 30 + (i * 13) % 50);
    }
    return out;
}

// One tracker fed block by block with a stepped tick and clock.
struct BlockFeed {
    BlockFeed() : tracker(std::make_unique<PitchTracker>()) { tracker->Prepare(kRate, kFrames); }
    void Block(const int16_t* samples) {
        const int32_t tick = 1000 + static_cast<int32_t>(played * 200 / kRate);
        tracker->ProcessBlock(samples, kFrames, 1000, tick, 100000 + played * 1000 / kRate + gapMs, settings,
                              sink);
        played += kFrames;
    }
    void Play(const std::vector<int16_t>& s, size_t from, size_t to) {
        for (size_t at = from; at + kFrames <= to; at += kFrames) Block(s.data() + at);
    }

    std::unique_ptr<PitchTracker> tracker;
    PitchTrackerSettings settings;
    CountingSink sink;
    int64_t played = 0;
    int64_t gapMs = 0;
};

void BM_PitchTrackerMelodyBlock(benchmark::State& state) {
    const auto melody = Melody();
    BlockFeed feed;
    size_t at = 0;
    for (auto _ : state) {
        if (at + kFrames > melody.size()) at = 0;
        feed.Block(melody.data() + at);
        at += kFrames;
    }
    state.counters["notes"] = static_cast<double>(feed.sink.notes);
}
BENCHMARK(BM_PitchTrackerMelodyBlock);

// Every block of the whole melody timed alone: the 99th and 99.9th percentile and the
// dearest block, in µs (a loaded machine adds its preemptions to the maximum).
void BM_PitchTrackerMelodyWorstBlock(benchmark::State& state) {
    const auto melody = Melody();
    std::vector<double> times;
    times.reserve(melody.size() / kFrames * 10);
    for (auto _ : state) {
        state.PauseTiming();
        BlockFeed feed;
        state.ResumeTiming();
        for (size_t at = 0; at + kFrames <= melody.size(); at += kFrames) {
            const auto start = std::chrono::steady_clock::now();
            feed.Block(melody.data() + at);
            const auto end = std::chrono::steady_clock::now();
            times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["p99_us"] = times[times.size() * 99 / 100];
    state.counters["p999_us"] = times[times.size() * 999 / 1000];
    state.counters["max_us"] = times.back();
}
BENCHMARK(BM_PitchTrackerMelodyWorstBlock)->Iterations(10)->Unit(benchmark::kMillisecond);

// The block whose decisions end a note: found once, then reached afresh for every timing.
void BM_PitchTrackerRunClosingBlock(benchmark::State& state) {
    std::vector<int16_t> signal;
    AppendTone(signal, 0, 100);
    AppendTone(signal, 330, 800);
    AppendTone(signal, 0, 400);
    size_t closing = 0;
    {
        BlockFeed probe;
        for (size_t at = 0; at + kFrames <= signal.size() && closing == 0; at += kFrames) {
            probe.Block(signal.data() + at);
            if (probe.sink.noteOffs > 0) closing = at;
        }
    }
    if (closing == 0) {
        state.SkipWithError("no note ended");
        return;
    }
    for (auto _ : state) {
        BlockFeed feed;
        feed.Play(signal, 0, closing);
        const auto start = std::chrono::steady_clock::now();
        feed.Block(signal.data() + closing);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_PitchTrackerRunClosingBlock)->UseManualTime()->Iterations(200);

// The block after a reset: tables rebuilt and the used array ranges cleared. Arg 0: after a
// gap in the blocks following a melody; arg 1: after a note held over 2800 slots, which
// leaves the most slots to clear.
void BM_PitchTrackerBlockAfterReset(benchmark::State& state) {
    std::vector<int16_t> signal;
    if (state.range(0) == 0) {
        const auto melody = Melody();
        signal.assign(melody.begin(), melody.begin() + std::min<size_t>(melody.size(), kRate * 5));
    } else {
        AppendTone(signal, 0, 50);
        AppendTone(signal, 220, 29000);
    }
    for (auto _ : state) {
        BlockFeed feed;
        if (state.range(0) == 0) {
            feed.Play(signal, 0, signal.size());
            feed.gapMs = 500;
            feed.Block(signal.data());  // skipped; the reset is requested
        } else {
            for (size_t at = 0; at + kFrames <= signal.size() && feed.sink.markers == 0; at += kFrames)
                feed.Block(signal.data() + at);
            if (feed.sink.markers == 0) {
                state.SkipWithError("no reset after the long note");
                return;
            }
        }
        const auto start = std::chrono::steady_clock::now();
        feed.Block(signal.data() + kFrames);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_PitchTrackerBlockAfterReset)->Arg(0)->Arg(1)->UseManualTime()->Iterations(20);

}  // namespace
}  // namespace zelvo

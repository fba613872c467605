#pragma once
// Note lists to play to a Listener: even notes, and humanised performances at a known
// tempo and meter, generated from a seed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace zelvo::test {

// One note of a performance: onset and length in ticks, pitch and velocity.
struct PlayedNote {
    int32_t onset = 0;
    int32_t pitch = 60;
    int32_t velocity = 90;
    int32_t length = 20;
};

// Notes `spacing` ticks apart from `first`, cycling through `pitches`; velocities vary, so
// that no note repeats the one before.
inline std::vector<PlayedNote> EvenNotes(int32_t first, int32_t count, int32_t spacing,
                                         const std::vector<int32_t>& pitches, int32_t length = 20) {
    std::vector<PlayedNote> notes;
    notes.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        notes.push_back({first + i * spacing, pitches[static_cast<size_t>(i) % pitches.size()],
                         80 + (i * 7) % 23, length});
    return notes;
}

// What a generated performance plays.
struct PerformanceShape {
    double bpm = 120.0;     // quarter notes per minute
    int32_t numerator = 4;  // the meter
    int32_t denominator = 4;
    int32_t bars = 16;
    int32_t notesPerPulse = 1;  // 2: each pulse split in two (eighths in x/4)
    // Pitches of one bar's pulses, repeated every bar (an ostinato); empty: a melody
    // wanders through a scale.
    std::vector<int32_t> ostinato;
    bool chords = false;        // a chord on each bar's downbeat
    bool rests = false;         // every fourth bar leaves its last pulse out
    bool randomOnsets = false;  // onsets anywhere, no pulse at all
    int32_t jitterMs = 20;      // onset jitter, at most
    uint32_t seed = 1;
};

// A humanised performance: one note per pulse of the meter (quarters in x/4, eighths in
// x/8) or per half pulse, the downbeat accented, onsets jittered by up to jitterMs and velocities varied,
// all from the seed.
inline std::vector<PlayedNote> GeneratePerformance(const PerformanceShape& shape, int32_t firstTick) {
    std::mt19937 random(shape.seed);
    std::uniform_int_distribution<int32_t> jitter(-shape.jitterMs, shape.jitterMs);
    std::uniform_int_distribution<int32_t> velocity(-12, 12);
    const double quarterMs = 60000.0 / shape.bpm;
    const int32_t split = std::max(1, shape.notesPerPulse);
    const double pulseMs = (shape.denominator == 8 ? quarterMs / 2.0 : quarterMs) / split;
    const int32_t perBar = shape.numerator * split;
    const int32_t pulses = perBar * shape.bars;
    const double totalMs = pulseMs * pulses;
    static const int32_t scale[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76};
    std::vector<PlayedNote> notes;
    std::uniform_real_distribution<double> anywhere(0.0, totalMs);
    std::vector<double> randomTimes;
    if (shape.randomOnsets) {
        for (int32_t i = 0; i < pulses; ++i) randomTimes.push_back(anywhere(random));
        std::sort(randomTimes.begin(), randomTimes.end());
    }
    int32_t step = 0;
    for (int32_t i = 0; i < pulses; ++i) {
        const int32_t inBar = i % perBar;
        const int32_t bar = i / perBar;
        if (shape.rests && bar % 4 == 3 && inBar == perBar - 1) continue;
        const double ms =
            shape.randomOnsets ? randomTimes[static_cast<size_t>(i)] : pulseMs * i + jitter(random);
        const int32_t onset = firstTick + static_cast<int32_t>(std::lround(std::max(0.0, ms) / 5.0));
        int32_t pitch = 0;
        if (!shape.ostinato.empty()) {
            pitch = shape.ostinato[static_cast<size_t>(inBar) % shape.ostinato.size()];
        } else {
            step += static_cast<int32_t>(random() % 5) - 2;
            step = std::clamp(step, 0, 9);
            pitch = scale[step];
        }
        const int32_t accent = inBar == 0 ? 110 : inBar % split == 0 ? 85 : 65;
        const int32_t length = std::max(4, static_cast<int32_t>(pulseMs * 0.6 / 5.0));
        notes.push_back({onset, pitch, std::clamp(accent + velocity(random), 1, 127), length});
        if (shape.chords && inBar == 0 && !shape.randomOnsets) {
            // The chord's lower notes follow within a tick or two.
            notes.push_back(
                {onset + 1, pitch - 4, std::clamp(accent - 20 + velocity(random), 1, 127), length});
            notes.push_back(
                {onset + 2, pitch - 7, std::clamp(accent - 25 + velocity(random), 1, 127), length});
        }
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const PlayedNote& a, const PlayedNote& b) { return a.onset < b.onset; });
    return notes;
}

// The ostinato a Metronome follows from a Listener in the tests on the stepped clock and
// on JACK: three pitches a bar in 3/4 at 96 bpm for 16 bars, each note up to 10 ms off its
// beat.
inline PerformanceShape FollowedOstinato() {
    PerformanceShape shape;
    shape.bpm = 96;
    shape.numerator = 3;
    shape.denominator = 4;
    shape.bars = 16;
    shape.ostinato = {60, 64, 67};
    shape.jitterMs = 10;
    return shape;
}

}  // namespace zelvo::test

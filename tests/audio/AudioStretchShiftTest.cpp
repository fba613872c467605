#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "AudioStretchShift.h"
#include "Fundamental.h"

namespace zelvo::test {
namespace {

// The pitch-bend range setting at its default.
const std::atomic<int32_t> kTwoSemitones{2};
constexpr int kIntMax = std::numeric_limits<int32_t>::max();
constexpr int kIntMin = std::numeric_limits<int32_t>::min();

// A steady tone: the fundamental with two weaker harmonics, one rising zero crossing per
// period.
std::vector<float> Tone(int n, double frequency, int rate, double amplitude = 0.5) {
    std::vector<float> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double phase = 2.0 * std::numbers::pi * frequency * i / rate;
        s[static_cast<size_t>(i)] = static_cast<float>(
            amplitude * (std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase)));
    }
    return s;
}

std::unique_ptr<EineAudioNote> MakeNote(std::vector<float> samples, int32_t pitch) {
    auto note = std::make_unique<EineAudioNote>();
    note->pitch = pitch;
    note->sampleCount = static_cast<int32_t>(samples.size());
    note->samples = std::move(samples);
    return note;
}

// A note streamed through in chunks as the modules stream it.
struct Outcome {
    std::vector<float> out;  // the note's samples after processing
    int32_t outputCount = 0;
    bool stretched = false;  // a buffer of its own came back
    // Each chunk's output, gathered by the start and count it returned.
    std::vector<float> gathered;
};

Outcome Stream(AudioStretchShift& s, EineAudioNote& note, int32_t pitch, int32_t percent, int32_t targetMs,
               int chunk) {
    Outcome r;
    const int n = note.sampleCount;
    const float* buffer = nullptr;
    int position = 0;
    for (bool first = true;; first = false) {
        int start = position;
        int count = std::min(chunk, n - position);
        const bool last = position + count >= n;
        position += count;
        float* got =
            s.ProcessBlock(note, pitch, percent, targetMs, note.samples.data(), start, count, first, last);
        if (got != nullptr) buffer = got;
        const float* from = got != nullptr ? got : note.samples.data();
        EXPECT_EQ(start, static_cast<int>(r.gathered.size()));
        r.gathered.insert(r.gathered.end(), from + start, from + start + count);
        if (last) break;
    }
    r.outputCount = s.OutputCount();
    r.stretched = buffer != nullptr;
    const float* from = buffer != nullptr ? buffer : note.samples.data();
    r.out.assign(from, from + r.outputCount);
    return r;
}

float LargestStep(const std::vector<float>& s) {
    float largest = 0.0f;
    for (size_t i = 1; i < s.size(); ++i) largest = std::max(largest, std::abs(s[i] - s[i - 1]));
    return largest;
}

// Periods halve with every octave up from A = 440 Hz at 4416; the rate table holds
// 1 - 2^(k/768) and is exact at every octave, 0.0 at 768 itself; lookups outside either
// table take its end.
TEST(AudioStretchShiftTest, TablesHoldPeriodsFromA440AndSpeedDeviationsPerStep) {
    for (const int rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        const AudioStretchShift s(rate, kTwoSemitones);
        const std::vector<float>& periods = s.PeriodTable();
        ASSERT_EQ(periods.size(), 8192u);
        const double a440 = rate / 440.0;
        EXPECT_EQ(periods[4416], static_cast<float>(a440));
        for (size_t i = 0; i < periods.size(); ++i) {
            const double expected = a440 * std::pow(2.0, (4416.0 - static_cast<double>(i)) / 768.0);
            ASSERT_NEAR(periods[i] / expected, 1.0, 1e-6) << i;
        }
        EXPECT_NEAR(periods[4416 + 768], a440 / 2, a440 * 1e-7);
        EXPECT_NEAR(periods[4416 - 768], a440 * 2, a440 * 1e-7);
        EXPECT_EQ(s.PeriodAt(-5), periods.front());
        EXPECT_EQ(s.PeriodAt(int64_t{1} << 40), periods.back());
    }

    const AudioStretchShift s(44100, kTwoSemitones);
    const std::vector<double>& rates = s.RateTable();
    ASSERT_EQ(rates.size(), 12287u);
    EXPECT_EQ(s.RateAt(768), 0.0);
    for (int octave = -7; octave <= 7; ++octave)
        EXPECT_EQ(s.RateAt(768 + 768 * octave), 1.0 - std::ldexp(1.0, octave)) << octave;
    for (int k = -6143; k <= 6143; ++k) {
        const double expected = 1.0 - std::pow(2.0, k / 768.0);
        ASSERT_NEAR(s.RateAt(768 + k), expected, 1e-12 * std::max(1.0, std::abs(expected))) << k;
        ASSERT_EQ(rates[static_cast<size_t>(k + 6143)], s.RateAt(768 + k));
    }
    EXPECT_EQ(s.RateAt(kIntMax), rates.back());
    EXPECT_EQ(s.RateAt(kIntMin), rates.front());
}

// A stretch counts 44.1 samples per ms at any rate; a target not longer than the note
// only shortens it, and a note too short to stretch keeps its length.
TEST(AudioStretchShiftTest, StretchGivesTheTargetCountAtAnyRateOrOnlyShortens) {
    // One row of the table of cases below.
    struct Case {
        const char* name;
        int rate;
        int samples;
        int32_t targetMs;
        int32_t count;
        bool stretched;
        int32_t pitch = 57;
    };
    const Case cases[] = {
        {"10000 to 500 ms at 44.1 kHz", 44100, 10000, 500, 22050, true},
        {"10000 to 500 ms at 48 kHz", 48000, 10000, 500, 22050, true},
        {"10000 to 500 ms at 96 kHz", 96000, 10000, 500, 22050, true},
        {"a high note, periods of 44.6 samples", 44100, 10000, 500, 22050, true, 83},
        {"6000 to 300 ms", 44100, 6000, 300, 13230, true},
        {"4000 to a second", 48000, 4000, 1000, 44100, true},
        {"1000 to 50 ms", 44100, 1000, 50, 2205, true},
        {"10000 to 200 ms shortens", 44100, 10000, 200, 8820, false},
        {"10000 to 200 ms at 48 kHz shortens", 48000, 10000, 200, 8820, false},
        {"a target of the note's own length", 44100, 4410, 100, 4410, false},
        {"no target", 44100, 10000, -1, 10000, false},
        {"150 samples: no period to repeat", 44100, 150, 500, 149, true},
        {"one sample", 44100, 1, 500, 1, false},
        {"no samples", 44100, 0, 500, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioStretchShift s(c.rate, kTwoSemitones);
        const double frequency = 440.0 * std::pow(2.0, (c.pitch - 69) / 12.0);
        auto note = MakeNote(Tone(c.samples, frequency, c.rate), c.pitch);
        const std::vector<float> input = note->samples;
        const Outcome r = Stream(s, *note, -1, 100, c.targetMs, 4000);
        EXPECT_EQ(r.stretched, c.stretched);
        EXPECT_EQ(r.outputCount, c.count);
        EXPECT_EQ(s.NoStretchNeeded(), !c.stretched && c.targetMs >= 0);
        if (!c.stretched) {
            EXPECT_EQ(note->samples, input);
            continue;
        }
        EXPECT_EQ(r.gathered, r.out);
        // Periods are repeated whole: no click, and the pitch stays.
        EXPECT_LE(LargestStep(r.out), 2.0f * LargestStep(input));
        if (c.samples >= 4000) {
            const size_t n = r.out.size();
            EXPECT_NEAR(Fundamental(r.out, n / 8, n - n / 8, c.rate) / frequency, 1.0, 0.005);
        }
    }
}

// A stretched note keeps a quarter of itself (at most 2000 samples) unstretched at either
// end: its first samples come out as they went in, and its last ones in one run.
TEST(AudioStretchShiftTest, StretchKeepsHeadAndTailUnstretched) {
    // One row of the table of cases below.
    struct Case {
        int samples;
        int32_t targetMs;
        int edge;
    };
    for (const Case c : {Case{6000, 300, 1500}, Case{10000, 500, 2000}, Case{2400, 200, 600}}) {
        SCOPED_TRACE(c.samples);
        AudioStretchShift s(44100, kTwoSemitones);
        auto note = MakeNote(Tone(c.samples, 208.0, 44100), 56);
        const std::vector<float> input = note->samples;
        const Outcome r = Stream(s, *note, -1, 100, c.targetMs, 4000);
        ASSERT_EQ(r.out.size(), static_cast<size_t>(c.targetMs * 441 / 10));
        const auto edge = static_cast<size_t>(c.edge);
        EXPECT_TRUE(std::equal(input.begin(), input.begin() + c.edge, r.out.begin()));
        EXPECT_NE(r.out[edge + 400], input[edge + 400]);

        // The tail is one run of the input; the count cuts off less than a period.
        const auto tail = r.out.end() - c.edge;
        const auto found = std::search(input.begin(), input.end(), tail, tail + 100);
        ASSERT_NE(found, input.end());
        const auto offset = found - input.begin();
        EXPECT_GT(offset, c.samples - c.edge - 215);
        EXPECT_LE(offset, c.samples - c.edge);
        EXPECT_TRUE(std::equal(tail, r.out.end(), found));
    }
}

// An unshifted note (pitch index 768, percent 100) comes out sample for sample as it went
// in: the output lags the input by as many samples as were primed, and so does the place
// it is written to. A sample of the end mark's value does not end it.
TEST(AudioStretchShiftTest, UnshiftedNoteComesOutUnchanged) {
    // One row of the table of cases below.
    struct Case {
        int rate;
        int samples;
        int chunk;
    };
    for (const Case c :
         {Case{44100, 20000, 4000}, Case{48000, 7777, 64}, Case{44100, 900, 100}, Case{44100, 3, 1}}) {
        SCOPED_TRACE(c.samples);
        AudioStretchShift s(c.rate, kTwoSemitones);
        auto note = MakeNote(Tone(c.samples, 330.0, c.rate, 0.9), 64);
        if (c.samples > 1000) note->samples[1000] = AudioStretchShift::kEndMark;
        note->marks.pitchBends = {{0, 0, 80}, {20, 0, 50}};
        const std::vector<float> input = note->samples;
        const Outcome r = Stream(s, *note, 64 * 64, 100, -1, c.chunk);
        EXPECT_FALSE(r.stretched);
        EXPECT_EQ(r.outputCount, c.samples);
        EXPECT_EQ(s.Primed(), std::min(500, c.samples / 2));
        ASSERT_EQ(r.gathered.size(), input.size());
        for (int i = 0; i < c.samples; ++i)
            ASSERT_NEAR(r.gathered[static_cast<size_t>(i)], input[static_cast<size_t>(i)], 1e-6f) << i;
        EXPECT_EQ(note->pitch, 64);
        EXPECT_EQ(note->marks.pitchBends[0].value, 80);
        EXPECT_EQ(note->marks.pitchBends[1].value, 50);
    }
}

// A shift by k semitones puts the fundamental at 2^(k/12) times its own, with the seams
// at matching zero crossings: no step larger than twice the input's at the new speed. The
// note's pitch follows.
TEST(AudioStretchShiftTest, ShiftMovesTheFundamentalBySemitonesWithoutClicks) {
    for (const int rate : {44100, 48000}) {
        for (const int k : {-12, -7, -2, 3, 7, 12}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << k << " semitones");
            AudioStretchShift s(rate, kTwoSemitones);
            const int n = rate;
            auto note = MakeNote(Tone(n, 220.0, rate), 57);
            const std::vector<float> input = note->samples;
            const Outcome r = Stream(s, *note, (57 + k) * 64, 100, -1, 4000);
            EXPECT_FALSE(r.stretched);
            EXPECT_EQ(note->pitch, 57 + k);
            EXPECT_GE(r.outputCount, n - 600);
            const double expected = 220.0 * std::pow(2.0, k / 12.0);
            EXPECT_NEAR(Fundamental(r.out, n / 4, 3 * n / 4, rate) / expected, 1.0, 0.005);
            const float speed = static_cast<float>(std::max(1.0, std::pow(2.0, k / 12.0)));
            EXPECT_LE(LargestStep(r.out), 2.0f * speed * LargestStep(input));
        }
    }
}

// A sawtooth: ramps from -0.8 up to 0.8, then falls at once.
std::vector<float> Sawtooth(int n, double frequency, int rate) {
    std::vector<float> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double phase = frequency * i / rate;
        s[static_cast<size_t>(i)] = static_cast<float>(1.6 * (phase - std::floor(phase)) - 0.8);
    }
    return s;
}

// The output is read from the input by interpolation, so whatever a note is shifted or
// stretched to, each output sample lies between the input's lowest and highest: none
// takes anything of the mark that ends the input, at the end of the output or before a
// jump back from there. The sawtooths' lengths are ones whose read last stood between their
// last sample and that mark.
TEST(AudioStretchShiftTest, NoOutputSampleLiesOutsideTheInputsRange) {
    // One row of the table of cases below.
    struct Case {
        const char* name;
        int rate;
        double frequency;
        int samples;
        int32_t steps;  // of 1/768 octave; none when below -10000
        int32_t targetMs;
        bool sawtooth;
    };
    const Case cases[] = {
        {"an octave up", 44100, 440.0, 4211, 768, -1, true},
        {"an octave up, longer", 44100, 440.0, 29067, 768, -1, true},
        {"an octave up at 48 kHz", 48000, 220.0, 2183, 768, -1, true},
        {"an octave up, jumping back from the end", 48000, 440.0, 23892, 768, -1, true},
        {"a fifth up", 44100, 220.0, 11670, 448, -1, true},
        {"a fifth up, jumping back from the end", 44100, 220.0, 19042, 448, -1, true},
        {"an octave up, a tone", 44100, 220.0, 20000, 768, -1, false},
        {"a semitone up", 44100, 220.0, 17640, 64, -1, true},
        {"three octaves up", 44100, 220.0, 30000, 2304, -1, true},
        {"an octave down", 44100, 220.0, 20000, -768, -1, true},
        {"a fifth down, short", 44100, 220.0, 1800, -448, -1, true},
        {"stretched", 44100, 220.0, 20000, -100000, 1000, true},
        {"stretched, short", 48000, 440.0, 1600, -100000, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioStretchShift s(c.rate, kTwoSemitones);
        auto note = MakeNote(
            c.sawtooth ? Sawtooth(c.samples, c.frequency, c.rate) : Tone(c.samples, c.frequency, c.rate), 57);
        const auto [low, high] = std::minmax_element(note->samples.begin(), note->samples.end());
        const float lowest = *low;
        const float highest = *high;
        const int32_t pitch = c.steps < -10000 ? -1 : 57 * 64 + c.steps;
        const Outcome r = Stream(s, *note, pitch, 100, c.targetMs, 4000);
        ASSERT_GT(r.outputCount, c.samples / 2);
        const auto outside =
            std::find_if(r.out.begin(), r.out.end(), [&](float y) { return !(y >= lowest && y <= highest); });
        EXPECT_EQ(outside, r.out.end()) << "sample " << (outside - r.out.begin()) << " of " << r.out.size()
                                        << ": " << (outside != r.out.end() ? *outside : 0.0f);
    }
}

// Percent keeps that much of the recorded pitch deviation: a tone recorded a quarter tone
// sharp of its note (mark 96, range 1) comes out at the note with 0 %, halfway with 50 %.
TEST(AudioStretchShiftTest, PercentKeepsThatMuchOfTheRecordedDeviation) {
    // One row of the table of cases below.
    struct Case {
        int32_t percent;
        double steps;  // of 1/768 octave above the note, as heard
        int32_t markValue;
    };
    for (const Case c : {Case{0, 0, 64}, Case{50, 16, 80}, Case{100, 32, 96}}) {
        SCOPED_TRACE(c.percent);
        const std::atomic<int32_t> oneSemitone{1};
        AudioStretchShift s(44100, oneSemitone);
        const double recorded = 220.0 * std::pow(2.0, 32.0 / 768.0);
        auto note = MakeNote(Tone(44100, recorded, 44100), 57);
        note->marks.pitchBends = {{0, 0, 96}};
        const Outcome r = Stream(s, *note, -1, c.percent, -1, 4000);
        const double expected = 220.0 * std::pow(2.0, c.steps / 768.0);
        EXPECT_NEAR(Fundamental(r.out, 11025, 33075, 44100) / expected, 1.0, 0.002);
        EXPECT_EQ(note->marks.pitchBends[0].value, c.markValue);
    }
}

// The marks of a shifted note: with percent 100 each gains the part of the shift below a
// semitone, otherwise it keeps percent of its deviation and gains that part; the note's
// pitch gains the whole semitones, both with the sign of the shift.
TEST(AudioStretchShiftTest, ShiftRewritesMarksAndPitch) {
    // One row of the table of cases below.
    struct Case {
        int32_t percent;
        int32_t shift;  // 1/768 octave; none when below -10000
        int32_t value;
        int32_t newValue;
        int32_t newPitch;
    };
    const Case cases[] = {
        {50, -100000, 96, 80, 60}, {50, 0, 96, 80, 60},       {50, 32, 96, 112, 60},
        {50, 96, 96, 112, 61},     {50, 64, 96, 80, 61},      {50, -32, 96, 48, 60},
        {50, -96, 96, 48, 59},     {50, -100000, 33, 49, 60}, {50, -100000, 64, 64, 60},
        {50, -100000, 0, 32, 60},  {100, 32, 96, 128, 60},    {100, 64, 96, 96, 61},
        {100, -40, 70, 30, 60},    {0, 10, 127, 74, 60},      {200, -100000, 80, 96, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << " % by " << c.shift << ", value " << c.value);
        AudioStretchShift s(44100, kTwoSemitones);
        auto note = MakeNote(Tone(2000, 261.6, 44100), 60);
        note->marks.pitchBends = {{0, 0, c.value}, {3, 0, c.value}};
        note->marks.controllers = {{1, 2, 50}};
        const int32_t pitch = c.shift < -10000 ? -1 : 60 * 64 + c.shift;
        Stream(s, *note, pitch, c.percent, -1, 4000);
        EXPECT_EQ(note->marks.pitchBends[0].value, c.newValue);
        EXPECT_EQ(note->marks.pitchBends[1].value, c.newValue);
        EXPECT_EQ(note->marks.pitchBends[1].time, 3);
        EXPECT_EQ(note->marks.controllers[0].value, 50);
        EXPECT_EQ(note->pitch, c.newPitch);
    }
}

// Stretching moves the marks with the samples: unchanged in the head, scaled in the
// middle, later by the added length in the tail.
TEST(AudioStretchShiftTest, StretchMovesMarksWithTheSamples) {
    AudioStretchShift s(44100, kTwoSemitones);
    auto note = MakeNote(Tone(10000, 220.0, 44100), 57);
    // 10000 samples to 500 ms: head and tail 2000 samples, the middle 6000 to 18050.
    note->marks.pitchBends = {{5, 0, 70}, {20, 0, 60}, {40, 0, 64}};
    note->marks.controllers = {{30, 2, 10}};
    Stream(s, *note, -1, 100, 500, 4000);
    const double ratio = 18050.0 / 6000.0;
    EXPECT_EQ(note->marks.pitchBends[0].time, 5);
    EXPECT_EQ(note->marks.pitchBends[1].time,
              static_cast<int32_t>((2000 + (20 * 220.5 - 2000) * ratio) / 220.5));
    EXPECT_EQ(note->marks.pitchBends[2].time, static_cast<int32_t>((40 * 220.5 + 12050) / 220.5));
    EXPECT_EQ(note->marks.controllers[0].time,
              static_cast<int32_t>((2000 + (30 * 220.5 - 2000) * ratio) / 220.5));
    EXPECT_EQ(note->marks.pitchBends[1].value, 60);
}

// The same note fed in chunks of any size gives what it gives whole, and an object used
// for other notes before gives what a new one gives.
TEST(AudioStretchShiftTest, ChunksAndReuseDoNotChangeTheOutput) {
    // One row of the table of cases below.
    struct Case {
        const char* name;
        int32_t pitch;
        int32_t percent;
        int32_t targetMs;
    };
    const Case cases[] = {
        {"shift up", 62 * 64 + 20, 100, -1},
        {"shift down with marks at 50 %", 50 * 64, 50, -1},
        {"stretch", -1, 100, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = [] {
            auto note = MakeNote(Tone(15000, 233.0, 48000), 58);
            note->marks.pitchBends = {{0, 0, 70}, {10, 0, 60}, {25, 0, 90}};
            return note;
        };
        AudioStretchShift whole(48000, kTwoSemitones);
        auto reference = fresh();
        const Outcome expected = Stream(whole, *reference, c.pitch, c.percent, c.targetMs, 1 << 30);
        ASSERT_GT(expected.out.size(), 10000u);

        AudioStretchShift used(48000, kTwoSemitones);
        for (const int chunk : {64, 333, 4000}) {
            SCOPED_TRACE(chunk);
            // Something else first: a stretch, a shift, a note cut short.
            auto other = MakeNote(Tone(9000, 400.0, 48000), 66);
            Stream(used, *other, chunk == 64 ? -1 : 70 * 64, 100, 900, chunk);
            int start = 0;
            int count = 1000;
            auto cut = MakeNote(Tone(3000, 100.0, 48000), 43);
            used.ProcessBlock(*cut, 40 * 64, 100, -1, cut->samples.data(), start, count, true, false);

            auto note = fresh();
            const Outcome r = Stream(used, *note, c.pitch, c.percent, c.targetMs, chunk);
            EXPECT_EQ(r.outputCount, expected.outputCount);
            EXPECT_EQ(r.out, expected.out);
            EXPECT_EQ(r.gathered.size(), static_cast<size_t>(r.outputCount));
            EXPECT_TRUE(std::equal(r.gathered.begin(), r.gathered.end(), r.out.begin()));
            EXPECT_EQ(note->pitch, reference->pitch);
            EXPECT_EQ(note->marks.pitchBends[2].value, reference->marks.pitchBends[2].value);
            EXPECT_EQ(note->marks.pitchBends[2].time, reference->marks.pitchBends[2].time);
        }
    }
}

// Whatever a note holds and however far it is asked to go, nothing is read or written
// outside the note and the counts stay within it.
TEST(AudioStretchShiftTest, ExtremeRequestsAndTinyNotesAreSafe) {
    // One row of the table of cases below.
    struct Case {
        const char* name;
        int rate;
        int samples;
        int32_t notePitch;
        int32_t pitch;
        int32_t percent;
        int32_t targetMs;
        int32_t markValue;
        int32_t markTime;
        int kind;  // 0 tone, 1 noise, 2 silence, 3 broken samples
    };
    const Case cases[] = {
        {"highest shift", 44100, 20000, 60, kIntMax, 100, -1, 64, 0, 0},
        {"lowest shift", 44100, 20000, 60, 0, 100, -1, 64, 0, 0},
        {"note pitch far out", 44100, 5000, kIntMin, 5000, 100, -1, 64, 0, 0},
        {"note pitch far up", 44100, 5000, kIntMax, 5000, 100, -1, 64, 0, 0},
        {"percent extremes", 44100, 8000, 60, 3900, kIntMin, -1, kIntMax, 0, 0},
        {"percent extremes upward", 44100, 8000, 60, -1, kIntMax, -1, kIntMin, 2, 0},
        {"mark time far out", 44100, 8000, 60, -1, 30, -1, 100, kIntMax, 0},
        {"mark time negative", 44100, 8000, 60, -1, 30, -1, 100, kIntMin, 0},
        {"noise shifted up", 44100, 20000, 60, 72 * 64, 100, -1, 64, 0, 1},
        {"noise shifted down", 44100, 20000, 60, 30 * 64, 100, -1, 64, 0, 1},
        {"silence shifted", 44100, 20000, 60, 61 * 64, 100, -1, 64, 0, 2},
        {"broken samples shifted", 44100, 6000, 60, 67 * 64, 100, -1, 64, 0, 3},
        {"broken samples stretched", 44100, 6000, 60, -1, 100, 400, 64, 0, 3},
        {"noise stretched", 44100, 20000, 60, -1, 100, 2000, 64, 0, 1},
        {"the longest target", 44100, 3000, 60, -1, 100, kIntMax, 64, 5, 0},
        {"a low note stretched at 96 kHz", 96000, 30000, 0, -1, 100, 1000, 0, 0, 0},
        {"a high note stretched", 8000, 3000, 127, -1, 100, 1000, 127, 0, 0},
        {"no rate", 0, 5000, 60, 65 * 64, 100, -1, 64, 0, 0},
        {"two samples shifted", 44100, 2, 60, 70 * 64, 50, -1, 64, 0, 0},
        {"three samples shifted", 44100, 3, 60, 50 * 64, 50, -1, 64, 0, 1},
        {"one sample shifted", 44100, 1, 60, 70 * 64, 100, -1, 64, 0, 0},
        {"no samples shifted", 44100, 0, 60, 70 * 64, 100, -1, 64, 0, 0},
        {"200 samples stretched", 44100, 200, 60, -1, 100, 3000, 64, 0, 0},
        {"201 samples stretched", 44100, 201, 60, -1, 100, 3000, 64, 0, 1},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.8f, 0.8f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioStretchShift s(c.rate, kTwoSemitones);
        std::vector<float> samples = Tone(c.samples, 180.0, c.rate > 0 ? c.rate : 44100);
        for (float& x : samples) {
            if (c.kind == 1) x = noise(random);
            if (c.kind == 2) x = 0.0f;
        }
        if (c.kind == 3) {
            for (size_t i = 0; i < samples.size(); i += 7)
                samples[i] = std::numeric_limits<float>::quiet_NaN();
            for (size_t i = 3; i < samples.size(); i += 11)
                samples[i] = -std::numeric_limits<float>::infinity();
            for (size_t i = 5; i < samples.size(); i += 13) samples[i] = AudioStretchShift::kEndMark;
        }
        auto note = MakeNote(samples, c.notePitch);
        note->marks.pitchBends = {{c.markTime, 0, c.markValue}, {kIntMax, 0, kIntMin}};
        note->marks.controllers = {{kIntMax, 1, 1}, {kIntMin, 1, 1}};
        const Outcome r = Stream(s, *note, c.pitch, c.percent, c.targetMs, 1000);
        EXPECT_GE(r.outputCount, 0);
        EXPECT_LE(r.outputCount, std::max(c.samples, 8820000));
        if (!r.stretched) {
            EXPECT_LE(r.outputCount, c.samples);
        }
        EXPECT_EQ(r.gathered.size(), static_cast<size_t>(r.outputCount));
        for (const float x : r.gathered) ASSERT_TRUE(std::isfinite(x));
    }

    // Pitch-bend ranges the settings never hold, with marks as far out as they go.
    for (const int32_t range : {kIntMin, 0, kIntMax}) {
        SCOPED_TRACE(testing::Message() << "range " << range);
        const std::atomic<int32_t> setting{range};
        AudioStretchShift wide(44100, setting);
        auto far = MakeNote(Tone(8000, 180.0, 44100), 60);
        far->marks.pitchBends = {{0, 0, kIntMin}, {5, 0, kIntMax}, {10, 0, 64}};
        const Outcome r = Stream(wide, *far, 65 * 64, 50, -1, 1000);
        EXPECT_LE(r.outputCount, 8000);
        for (const float x : r.gathered) ASSERT_TRUE(std::isfinite(x));
    }

    // Chunks that reach outside the note, or come without samples, take only what lies inside.
    AudioStretchShift s(44100, kTwoSemitones);
    auto note = MakeNote(Tone(3000, 200.0, 44100), 55);
    int start = -50;
    int count = 100000;
    s.ProcessBlock(*note, 55 * 64, 100, -1, note->samples.data(), start, count, true, false);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(count, 2500);
    start = 2990;
    count = 100;
    s.ProcessBlock(*note, 55 * 64, 100, -1, note->samples.data(), start, count, false, true);
    EXPECT_EQ(s.OutputCount(), 3000);
    start = 0;
    count = 10;
    EXPECT_EQ(s.ProcessBlock(*note, -1, 100, 500, nullptr, start, count, true, true), nullptr);
    EXPECT_EQ(s.OutputCount(), 0);

    // A later chunk without samples brings nothing; a stretch asked to read from the buffer
    // its output would go to keeps the note as it is.
    auto other = MakeNote(Tone(6000, 220.0, 44100), 57);
    start = 0;
    count = 3000;
    ASSERT_NE(s.ProcessBlock(*other, -1, 100, 500, other->samples.data(), start, count, true, false),
              nullptr);
    start = 3000;
    count = 3000;
    s.ProcessBlock(*other, -1, 100, 500, nullptr, start, count, false, true);
    EXPECT_EQ(start + count, s.OutputCount());
    EXPECT_LT(s.OutputCount(), 22050);
    other->replacement = other->samples;
    start = 0;
    count = 6000;
    EXPECT_EQ(s.ProcessBlock(*other, -1, 100, 500, other->replacement.data(), start, count, true, true),
              nullptr);
    EXPECT_EQ(s.OutputCount(), 6000);

    // Once a shifted note has had its last block, its samples are its own again.
    Stream(s, *other, 60 * 64, 100, -1, 6000);
    const std::vector<float> kept = other->samples;
    for (int i = 0; i < 5000; ++i) s.ProcessSample(0.25f);
    EXPECT_EQ(other->samples, kept);
}

}  // namespace
}  // namespace zelvo::test

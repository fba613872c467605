// The pitch tracker against generated signals fed block by block with a stepped engine tick
// and system clock: its tables, the notes a steady tone gives at 44.1, 48 and 96 kHz, long and
// short notes, the threshold, and the resets.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "AudioThreadCounters.h"
#include "PitchTracker.h"

namespace zelvo::test {
namespace {

// One decision the tracker handed on, with the engine tick of the block that made it.
struct TrackedEvent {
    bool isNote = false;
    int32_t due = 0;
    int32_t status = 0;  // 0x90 for notes
    int32_t data1 = 0;   // note or controller
    int32_t data2 = 0;   // velocity, controller value or pitch-bend deviation
    int32_t length = 0;
    int32_t queuedAt = 0;
};

// Keeps everything the tracker queues; room for it is made beforehand.
class CaptureSink : public PitchEventSink {
public:
    CaptureSink() { events.reserve(200000); }
    void QueueTimedNote(int32_t dueTick, int32_t channel, int32_t note, int32_t velocity,
                        int32_t length) override {
        EXPECT_EQ(channel, 1);
        events.push_back({true, dueTick, 0x90, note, velocity, length, now});
    }
    void QueueTimedControl(int32_t dueTick, int32_t status, int32_t channel, int32_t data1,
                           int32_t data2) override {
        EXPECT_EQ(channel, 1);
        events.push_back({false, dueTick, status, data1, data2, 0, now});
    }
    void QueueMarkerNote(int32_t dueTick, int32_t channel, int32_t note, int32_t velocity,
                         int32_t length) override {
        EXPECT_EQ(channel, 1);
        markers.push_back({true, dueTick, 0x90, note, velocity, length, now});
    }
    bool NoteSounding() const override { return false; }
    void SetControllerGain(float gain, bool forNextNote) override {
        lastGain = gain;
        gainForNext = forNextNote;
    }

    std::vector<TrackedEvent> NoteOns() const {
        std::vector<TrackedEvent> out;
        for (const auto& e : events)
            if (e.isNote && e.data2 > 0) out.push_back(e);
        return out;
    }
    std::vector<TrackedEvent> NoteOffs() const {
        std::vector<TrackedEvent> out;
        for (const auto& e : events)
            if (e.isNote && e.data2 == 0) out.push_back(e);
        return out;
    }

    std::vector<TrackedEvent> events;
    std::vector<TrackedEvent> markers;  // straight into the output schedule
    int32_t now = 0;
    float lastGain = 0.0f;
    bool gainForNext = false;
};

enum class Wave { Sine, Sawtooth, OddHarmonics };

const char* WaveName(Wave w) {
    return w == Wave::Sine ? "sine" : w == Wave::Sawtooth ? "sawtooth" : "odd harmonics";
}

// A tone with a raised-cosine onset and offset of 5 ms; harmonic tones stay below the
// Nyquist frequency.
std::vector<int16_t> TrackerTone(int rate, double freq, double ms, double amplitude, Wave wave = Wave::Sine) {
    const int n = static_cast<int>(rate * ms / 1000.0);
    const int ramp = rate / 200;
    std::vector<int16_t> out(n);
    for (int i = 0; i < n; ++i) {
        const double phase = 2.0 * std::numbers::pi * freq * i / rate;
        double v = 0.0;
        if (wave == Wave::Sine) {
            v = std::sin(phase);
        } else {
            const int step = wave == Wave::Sawtooth ? 1 : 2;
            double norm = 0.0;
            for (int h = 1; h * freq < rate / 2.0 && h <= 15; h += step) {
                v += std::sin(h * phase) / h;
                norm += 1.0 / h;
            }
            v /= std::min(norm, 1.8);
        }
        double gain = 1.0;
        if (i < ramp) gain = 0.5 - 0.5 * std::cos(std::numbers::pi * i / ramp);
        if (n - 1 - i < ramp) gain = 0.5 - 0.5 * std::cos(std::numbers::pi * (n - 1 - i) / ramp);
        out[i] = static_cast<int16_t>(std::clamp(v * gain * amplitude * 32760.0, -32760.0, 32760.0));
    }
    return out;
}

// Feeds a tracker block by block; the engine tick (5 ms) and the system clock follow the
// samples played.
struct Feeder {
    Feeder(int sampleRate, int frames) : Feeder(sampleRate, frames, nullptr) {}
    // Feeds `reused` (null: a new tracker), prepared afresh as a restarted driver prepares
    // it. The tables of tones reuse one: a new tracker clears some 10 MB for each tone.
    Feeder(int sampleRate, int frames, PitchTracker* reused)
        : rate(sampleRate),
          block(frames),
          own(reused != nullptr ? nullptr : std::make_unique<PitchTracker>()),
          tracker(reused != nullptr ? reused : own.get()) {
        tracker->Prepare(rate, block);
    }
    int32_t Tick() const { return kTick0 + static_cast<int32_t>(played * 200 / rate); }
    int64_t NowMs() const { return kMs0 + played * 1000 / rate + gapMs; }
    void Play(const std::vector<int16_t>& samples) {
        for (size_t at = 0; at < samples.size(); at += block) {
            const int n = static_cast<int>(std::min<size_t>(block, samples.size() - at));
            sink.now = Tick();
            tracker->ProcessBlock(samples.data() + at, n, threshold, Tick(), NowMs(), settings, sink);
            played += n;
        }
    }
    void Silence(double ms) { Play(std::vector<int16_t>(static_cast<size_t>(rate * ms / 1000.0), 0)); }

    static constexpr int32_t kTick0 = 1000;
    static constexpr int64_t kMs0 = 50000;
    int rate;
    int block;
    int64_t played = 0;
    int64_t gapMs = 0;
    int32_t threshold = 1000;
    PitchTrackerSettings settings;
    CaptureSink sink;
    std::unique_ptr<PitchTracker> own;
    PitchTracker* tracker;
};

int ExpectedNote(double freq) {
    return static_cast<int>(std::lround(69.0 + 12.0 * std::log2(freq / 442.0)));
}

// The note of the longest Note-On (0 without one); the reset's marker note does not count.
int MainNote(const CaptureSink& sink) {
    std::map<int, int> slots;
    for (const auto& e : sink.NoteOns())
        if (e.length != 400) slots[e.data1] += e.length == 32000 ? 1000 : e.length + 1;
    int best = 0, bestCount = 0;
    for (auto [note, count] : slots)
        if (count > bestCount) {
            best = note;
            bestCount = count;
        }
    return best;
}

TEST(PitchTrackerTables, PeriodTableFollowsA442InSteps768PerOctave) {
    for (int rate : {32000, 44100, 48000, 96000}) {
        PitchTracker t;
        t.Prepare(rate, 64);
        SCOPED_TRACE(rate);
        EXPECT_EQ(t.PeriodOfPitch(4416), static_cast<int32_t>(rate / 442.0 * 100.0));
        const double step = std::pow(2.0, 1.0 / 768.0);
        EXPECT_EQ(t.PeriodOfPitch(4415), static_cast<int32_t>(rate / 442.0 * step * 100.0));
        EXPECT_EQ(t.PeriodOfPitch(4417), static_cast<int32_t>(rate / 442.0 * std::pow(step, 767) * 50.0));
        // An octave down restarts one step on, so each octave below gains a step.
        EXPECT_EQ(t.PeriodOfPitch(4416 - 768), static_cast<int32_t>(rate / 442.0 * step * 200.0));
        EXPECT_EQ(t.PeriodOfPitch(4416 + 768), static_cast<int32_t>(rate / 442.0 * 50.0));
        for (int i = 1; i < PitchTracker::kPitchTableSize; ++i)
            ASSERT_LE(t.PeriodOfPitch(i), t.PeriodOfPitch(i - 1)) << i;
    }
}

TEST(PitchTrackerTables, NearestNoteRunsOf64AroundA) {
    PitchTracker t;
    t.Prepare(44100, 64);
    const struct {
        int index;
        int note;
    } cases[] = {{4384, 69}, {4416, 69},           {4447, 69},           {4383, 68}, {4448, 70}, {4511, 70},
                 {4512, 71}, {4416 - 64 * 12, 57}, {4416 + 64 * 12, 81}, {0, 0},     {8191, 127}};
    for (auto c : cases) {
        EXPECT_EQ(t.NoteOfPitch(c.index), c.note) << c.index;
    }
}

TEST(PitchTrackerTables, FourStrideLookupFindsTheFirstPeriodAtOrBelow) {
    PitchTracker t;
    t.Prepare(44100, 64);
    EXPECT_EQ(t.PitchOfPeriod(0), 0);
    EXPECT_EQ(t.PitchOfPeriod(-3), -1);
    EXPECT_EQ(t.PitchOfPeriod(t.PeriodOfPitch(4416)), 4416);
    EXPECT_EQ(t.PitchOfPeriod(t.PeriodOfPitch(4416) + 1), 4416);
    EXPECT_EQ(t.PitchOfPeriod(t.PeriodOfPitch(4416) - 1), 4417);
    for (int i = 1; i < 6000; i += 37) {
        const int32_t p = t.PeriodOfPitch(i);
        ASSERT_EQ(t.PeriodOfPitch(t.PitchOfPeriod(p)), p) << i;
        ASSERT_LE(t.PitchOfPeriod(p), i);
    }
}

TEST(PitchTrackerSignals, NeverPreparedTrackerIgnoresBlocks) {
    PitchTracker t;
    CaptureSink sink;
    const auto tone = TrackerTone(44100, 442, 100, 0.5);
    t.ProcessBlock(tone.data(), 256, 1000, 1, 1, PitchTrackerSettings{}, sink);
    t.Prepare(0, 64);
    t.ProcessBlock(tone.data(), 256, 1000, 1, 1, PitchTrackerSettings{}, sink);
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(t.SamplesTracked(), 0);
}

// One table over 55..1500 Hz: the note a steady tone gives, printed for every wave and
// asserted for sines.
TEST(PitchTrackerSignals, SteadyTonesGiveTheirNotes) {
    const double freqs[] = {55,  62,  73,  82,  98,  110, 131, 147, 165, 196, 220,  262,  294,  330,
                            392, 442, 494, 523, 587, 659, 698, 784, 880, 988, 1047, 1175, 1319, 1500};
    const auto tracker = std::make_unique<PitchTracker>();
    for (int rate : {44100, 48000}) {
        for (Wave wave : {Wave::Sine, Wave::Sawtooth, Wave::OddHarmonics}) {
            std::printf("%s at %d Hz:", WaveName(wave), rate);
            for (double f : freqs) {
                Feeder feed(rate, 256, tracker.get());
                feed.Silence(50);
                feed.Play(TrackerTone(rate, f, 400, 0.5, wave));
                feed.Silence(300);
                const int got = MainNote(feed.sink);
                const int want = ExpectedNote(f);
                std::printf(" %g:%d%s", f, got,
                            got == want        ? ""
                            : got == want + 12 ? "(+12)"
                            : got == want - 12 ? "(-12)"
                                               : "(!)");
                if (wave == Wave::Sine) {
                    EXPECT_EQ(got, want) << f << " Hz at " << rate;
                }
            }
            std::printf("\n");
        }
    }
}

// The notes the period limits name, from 41 Hz (note 28) to 1.7 kHz (note 91), are found
// alike at every rate: the limits are the same pitches, not the same sample counts.
TEST(PitchTrackerSignals, TheSameNotesAreFoundAtEveryRate) {
    const auto tracker = std::make_unique<PitchTracker>();
    for (int rate : {44100, 48000, 96000}) {
        for (Wave wave : {Wave::Sine, Wave::Sawtooth}) {
            std::vector<int> missed;
            for (int note = 28; note <= 91; ++note) {
                Feeder feed(rate, 256, tracker.get());
                feed.Silence(50);
                feed.Play(TrackerTone(rate, 442.0 * std::pow(2.0, (note - 69) / 12.0), 400, 0.5, wave));
                feed.Silence(300);
                if (MainNote(feed.sink) != note) missed.push_back(note);
            }
            EXPECT_TRUE(missed.empty())
                << WaveName(wave) << " at " << rate << " Hz misses " << ::testing::PrintToString(missed);
        }
    }
}

// A brass-like tone: the third harmonic strongest, the upper ones nearly in phase, so each
// period is one sharp peak with small ripples between (amplitude, phase of harmonics 1..16).
std::vector<int16_t> BrassTone(int rate, double freq, double ms, double amplitude) {
    static constexpr double kHarmonics[][2] = {
        {0.0639, 1.570}, {0.0926, 1.514}, {0.1543, 1.636}, {0.1076, 1.523}, {0.1147, 1.557}, {0.0824, 1.585},
        {0.0534, 1.510}, {0.0481, 1.486}, {0.0541, 1.592}, {0.0456, 1.548}, {0.0330, 1.593}, {0.0298, 1.622},
        {0.0173, 1.535}, {0.0183, 1.576}, {0.0155, 1.464}, {0.0110, 1.602}};
    const int n = static_cast<int>(rate * ms / 1000.0);
    const int ramp = rate / 50;
    std::vector<int16_t> out(n);
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        // A slight vibrato keeps the peaks from repeating sample for sample.
        const double t = static_cast<double>(i) / rate;
        const double f = freq * std::pow(2.0, 2.0 / 1200.0 * std::sin(2.0 * std::numbers::pi * 5.5 * t));
        phase += 2.0 * std::numbers::pi * f / rate;
        double v = 0.0;
        for (int h = 0; h < 16 && (h + 1) * f < rate / 2.0; ++h)
            v += kHarmonics[h][0] * std::sin((h + 1) * phase + kHarmonics[h][1]);
        double gain = std::min(1.0, std::min(i, n - i) / static_cast<double>(ramp));
        out[i] = static_cast<int16_t>(std::clamp(v / 0.95 * gain * amplitude * 32760.0, -32760.0, 32760.0));
    }
    return out;
}

// A held brass note gives its own note, not the one five periods below it.
TEST(PitchTrackerSignals, BrassToneIsNotTakenForItsSubharmonic) {
    for (int rate : {44100, 48000, 96000}) {
        for (double amplitude : {0.5, 0.9}) {
            Feeder feed(rate, 256);
            feed.Silence(50);
            feed.Play(BrassTone(rate, 442.0 * std::pow(2.0, -3.0 / 12.0), 1500, amplitude));
            feed.Silence(300);
            std::vector<int> notes;
            for (const auto& e : feed.sink.NoteOns()) notes.push_back(e.data1);
            EXPECT_EQ(notes, std::vector<int>{66}) << rate << " Hz, amplitude " << amplitude;
        }
    }
}

// A recorded sound from the test data, as 16-bit samples; empty when it cannot be read.
std::vector<int16_t> RecordedSound(const char* name, int& rate) {
    const std::filesystem::path file =
        std::filesystem::path(ZELVO_SOURCE_DIR) / "tests" / "audio" / "data" / name;
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    if (f == nullptr || info.channels != 1) {
        if (f != nullptr) sf_close(f);
        return {};
    }
    std::vector<int16_t> samples(static_cast<size_t>(info.frames));
    const sf_count_t read = sf_readf_short(f, samples.data(), info.frames);
    sf_close(f);
    samples.resize(static_cast<size_t>(std::max<sf_count_t>(read, 0)));
    rate = info.samplerate;
    return samples;
}

// A rendered clarinet's G5 has two large troughs a period, unevenly spaced, and a small one:
// it gives G5, not the note five periods below.
TEST(PitchTrackerSignals, RecordedClarinetG5GivesItsNote) {
    int rate = 0;
    const std::vector<int16_t> sound = RecordedSound("clarinet_note79_cut.wav", rate);
    ASSERT_FALSE(sound.empty());
    for (int frames : {64, 256, 1024}) {
        Feeder feed(rate, frames);
        feed.Silence(50);
        feed.Play(sound);
        feed.Silence(300);
        std::vector<int> notes;
        for (const auto& e : feed.sink.NoteOns()) notes.push_back(e.data1);
        EXPECT_EQ(notes, std::vector<int>{79}) << frames << " frames";
    }
}

// A tone that glides by some semitones, up or down, between two held notes of 300 ms: a plain
// tone on C4, and a G4 with a flute's vibrato of 20 cents, which wavers across the border of
// two notes where a slow glide lingers. The new note starts with the glide whatever the buffer
// size, and no note comes twice. A fast glide gives the old note and the new one; a slower one
// may give the notes it passes on the way, each once and in order.
TEST(PitchTrackerSignals, GlideGivesEachNoteOnceAtEveryBufferSize) {
    const int rate = 44100;
    const auto tracker = std::make_unique<PitchTracker>();
    const struct {
        int from;
        double vibratoCents;
    } tones[] = {{60, 0.0}, {67, 20.0}};
    for (auto tone : tones) {
        for (double glideMs : {100.0, 300.0, 1000.0, 2500.0}) {
            for (int semitones : {1, 2, 5, -1, -2, -5}) {
                const double totalMs = 600.0 + glideMs;
                std::vector<int16_t> glide(static_cast<size_t>(rate * totalMs / 1000.0));
                double phase = 0.0;
                for (size_t i = 0; i < glide.size(); ++i) {
                    const double ms = i * 1000.0 / rate;
                    const double note =
                        tone.from + semitones * std::clamp((ms - 300.0) / glideMs, 0.0, 1.0) +
                        tone.vibratoCents / 100.0 * std::sin(2.0 * std::numbers::pi * 5.0 * ms / 1000.0);
                    phase += 2.0 * std::numbers::pi * 442.0 * std::pow(2.0, (note - 69) / 12.0) / rate;
                    const double edge = std::min(1.0, std::min(ms, totalMs - ms) / 5.0);
                    glide[i] = static_cast<int16_t>(
                        (std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.33 * std::sin(3 * phase)) * edge *
                        0.4 * 32760.0 / 1.5);
                }
                for (int frames : {64, 128, 256, 512, 1024}) {
                    Feeder feed(rate, frames, tracker.get());
                    feed.Silence(50);
                    feed.Play(glide);
                    feed.Silence(300);
                    std::vector<int> notes;
                    for (const auto& e : feed.sink.NoteOns()) notes.push_back(e.data1);
                    const auto trace = ::testing::Message()
                                       << tone.from << " by " << semitones << " semitones in " << glideMs
                                       << " ms, " << frames << " frames: " << ::testing::PrintToString(notes);
                    if (glideMs <= 100.0) {
                        EXPECT_EQ(notes, (std::vector<int>{tone.from, tone.from + semitones})) << trace;
                        continue;
                    }
                    ASSERT_GE(notes.size(), 2u) << trace;
                    EXPECT_EQ(notes.front(), tone.from) << trace;
                    EXPECT_EQ(notes.back(), tone.from + semitones) << trace;
                    for (size_t k = 1; k < notes.size(); ++k)
                        EXPECT_GT((notes[k] - notes[k - 1]) * semitones, 0) << trace;
                }
            }
        }
    }
}

// Square and pulse waves jump over the gate in one step; they start tracking all the same.
TEST(PitchTrackerSignals, SquareAndPulseWavesGiveTheirNotes) {
    for (int rate : {44100, 48000, 96000}) {
        for (double freq : {220.0, 440.0}) {
            for (double amplitude : {0.5, 1.0}) {
                for (double duty : {0.5, 0.25}) {
                    std::vector<int16_t> wave(rate / 2);
                    for (size_t i = 0; i < wave.size(); ++i)
                        wave[i] = static_cast<int16_t>((std::fmod(freq * i / rate, 1.0) < duty ? 1 : -1) *
                                                       amplitude * 32760.0);
                    Feeder feed(rate, 256);
                    feed.Silence(50);
                    feed.Play(wave);
                    feed.Silence(300);
                    EXPECT_EQ(MainNote(feed.sink), ExpectedNote(freq))
                        << freq << " Hz at " << rate << ", amplitude " << amplitude << ", duty " << duty;
                }
            }
        }
    }
}

TEST(PitchTrackerSignals, A442GivesIndex4416AndCentredBend) {
    for (int rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        Feeder feed(rate, 64);
        feed.Silence(30);
        feed.Play(TrackerTone(rate, 442, 500, 0.5));
        // The slots of the steady part, before they are moved out.
        int pitched = 0;
        for (int s = 0; s < PitchTracker::kSlotCapacity; ++s) {
            const int32_t pitch = feed.tracker->SlotPitch(s);
            // Measured slots with a decided note; the onset slot holds only part of a slot's periods.
            if (pitch <= 0 || feed.tracker->SlotNote(s) == 0 || feed.tracker->SlotPeriodSum(s - 1) <= 0 ||
                feed.tracker->SlotPeriodSum(s - 2) <= 0)
                continue;
            ++pitched;
            EXPECT_NEAR(pitch, 4416, 1) << "slot " << s;
            EXPECT_EQ(feed.tracker->SlotNote(s), 69) << "slot " << s;
        }
        EXPECT_GT(pitched, 20);
        feed.Silence(300);
        const auto ons = feed.sink.NoteOns();
        ASSERT_EQ(ons.size(), 1u);
        EXPECT_EQ(ons[0].data1, 69);
        const auto offs = feed.sink.NoteOffs();
        ASSERT_EQ(offs.size(), 1u);
        // The bend in force over the note's middle; the queue makes a value of the deviation.
        const int32_t middle = (ons[0].due + offs[0].due) / 2;
        int deviation = 1000;
        for (const auto& e : feed.sink.events)
            if (!e.isNote && e.status == 0xE0 && e.due <= middle) deviation = e.data2;
        EXPECT_EQ(deviation / feed.settings.pitchbendRange + 64, 64) << deviation;
    }
}

TEST(PitchTrackerSignals, LongToneIsQueuedOnceMoreThan20SlotsAreFinal) {
    Feeder feed(44100, 64);
    feed.Silence(100);
    const int32_t onsetSlot = 10;
    feed.Play(TrackerTone(44100, 330, 250, 0.5));
    feed.Silence(400);
    const auto ons = feed.sink.NoteOns();
    ASSERT_EQ(ons.size(), 1u);
    const auto on = ons[0];
    EXPECT_EQ(on.data1, ExpectedNote(330));
    EXPECT_EQ(on.length, 32000);
    // Dated at the onset (+75 ticks), 2 ticks a slot; never in the silence before the tone.
    const int32_t onsetTick = Feeder::kTick0 + 75 + onsetSlot * 2;
    EXPECT_GE(on.due, onsetTick);
    EXPECT_LE(on.due, onsetTick + 4);
    // Queued while the tone still sounds, once more than 20 of its slots are final.
    EXPECT_GE(on.queuedAt, Feeder::kTick0 + (onsetSlot + 21) * 2);
    EXPECT_LT(on.queuedAt, Feeder::kTick0 + (onsetSlot + 25) * 2);
    const auto offs = feed.sink.NoteOffs();
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].data1, on.data1);
    const int32_t endTick = Feeder::kTick0 + 75 + (onsetSlot + 25) * 2;
    EXPECT_GE(offs[0].due, endTick - 4);
    EXPECT_LE(offs[0].due, endTick + 4);
    EXPECT_GT(offs[0].queuedAt, on.queuedAt);
    std::printf("long: on due %+d ticks from onset, queued %+d ticks after onset; off due %+d from end\n",
                on.due - onsetTick, on.queuedAt - (Feeder::kTick0 + onsetSlot * 2), offs[0].due - endTick);
}

// A short note lasts from its Note-On slot to its end slot less one; its onset is the slot
// where the tone starts, since the silence before the first rise over the gate is no part of
// it: a tone of 120 ms makes a note of 12 slots.
TEST(PitchTrackerSignals, ShortToneIsQueuedWhenItEnds) {
    const struct {
        double ms;
        int32_t length;
    } cases[] = {{120, 22}, {150, 28}, {100, 18}};
    for (auto c : cases) {
        SCOPED_TRACE(c.ms);
        Feeder feed(44100, 64);
        feed.Silence(100);
        feed.Play(TrackerTone(44100, 330, c.ms, 0.5));
        feed.Silence(400);
        const auto ons = feed.sink.NoteOns();
        ASSERT_EQ(ons.size(), 1u);
        EXPECT_EQ(ons[0].data1, ExpectedNote(330));
        EXPECT_EQ(ons[0].due, Feeder::kTick0 + 75 + 10 * 2);
        EXPECT_EQ(ons[0].length, c.length);
        EXPECT_TRUE(feed.sink.NoteOffs().empty());
    }
}

// A tone that swells without a break: the climb ends the run as an attack, and the run after
// it, of the same pitch, goes on with the note (a negative length lengthens it) instead of
// becoming a note of its own. Another pitch after the climb, or a rest, makes a new note.
TEST(PitchTrackerSignals, ARunThatContinuesANoteAfterAnAttackLengthensIt) {
    const struct {
        const char* what;
        double firstMs;
        double secondFreq;
        double restMs;
        size_t noteOns;
        bool lengthened;
    } cases[] = {
        {"a short note swelling", 150, 330, 0, 1, true},
        {"a long note swelling", 400, 330, 0, 1, true},
        {"another pitch after the climb", 150, 440, 0, 2, false},
        {"the same pitch after a rest", 150, 330, 100, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Feeder feed(44100, 64);
        feed.Silence(100);
        // One sine whose phase runs on through the swell; the second part is three times as loud.
        const int first = static_cast<int>(44100 * c.firstMs / 1000.0);
        const int second = static_cast<int>(44100 * 0.15);
        std::vector<int16_t> tone(static_cast<size_t>(first + second));
        double phase = 0.0;
        for (int i = 0; i < first + second; ++i) {
            const double freq = i < first ? 330.0 : c.secondFreq;
            phase += 2.0 * std::numbers::pi * freq / 44100.0;
            const double amplitude = i < first ? 0.2 : 0.6;
            tone[static_cast<size_t>(i)] = static_cast<int16_t>(std::sin(phase) * amplitude * 32760.0);
        }
        if (c.restMs > 0) {
            feed.Play(std::vector<int16_t>(tone.begin(), tone.begin() + first));
            feed.Silence(c.restMs);
            feed.Play(std::vector<int16_t>(tone.begin() + first, tone.end()));
        } else {
            feed.Play(tone);
        }
        feed.Silence(400);
        EXPECT_EQ(feed.sink.NoteOns().size(), c.noteOns);
        const bool lengthened = std::any_of(feed.sink.events.begin(), feed.sink.events.end(),
                                            [](const TrackedEvent& e) { return e.isNote && e.length < 0; });
        EXPECT_EQ(lengthened, c.lengthened);
    }
}

// Noise over the gate before a tone has no periods: the note reaches back over up to 3 of its
// slots, and never into the silence before it.
TEST(PitchTrackerSignals, TheNoteReachesBackOverANoisyAttackButNotIntoSilence) {
    const struct {
        int noiseMs;
        int32_t onSlot;  // the noise starts at slot 10, the tone after it
    } cases[] = {{0, 10}, {20, 10}, {30, 10}, {60, 13}};
    for (auto c : cases) {
        SCOPED_TRACE(c.noiseMs);
        Feeder feed(44100, 64);
        feed.Silence(100);
        std::vector<int16_t> noise(static_cast<size_t>(44100 * c.noiseMs / 1000));
        uint32_t x = 12345;
        for (int16_t& v : noise) {
            x = x * 1664525u + 1013904223u;
            v = static_cast<int16_t>(static_cast<int32_t>(x >> 16) % 16000 - 8000);
        }
        feed.Play(noise);
        feed.Play(TrackerTone(44100, 330, 300, 0.5));
        feed.Silence(400);
        const auto ons = feed.sink.NoteOns();
        ASSERT_EQ(ons.size(), 1u);
        EXPECT_EQ(ons[0].data1, ExpectedNote(330));
        EXPECT_EQ(ons[0].due, Feeder::kTick0 + 75 + c.onSlot * 2);
    }
}

TEST(PitchTrackerSignals, BelowThresholdGivesNothing) {
    Feeder feed(48000, 64);
    feed.threshold = 4000;
    feed.Play(TrackerTone(48000, 442, 500, 0.1));
    feed.Silence(300);
    EXPECT_TRUE(feed.sink.events.empty());
}

TEST(PitchTrackerSignals, GapOver200MsResetsTracking) {
    Feeder feed(44100, 64);
    feed.Play(TrackerTone(44100, 442, 100, 0.5));
    EXPECT_EQ(feed.tracker->TickBase(), Feeder::kTick0);
    feed.gapMs = 150;  // not yet a gap
    feed.Play(TrackerTone(44100, 442, 20, 0.5));
    EXPECT_EQ(feed.tracker->TickBase(), Feeder::kTick0);
    feed.gapMs = 400;
    feed.Play(std::vector<int16_t>(64, 0));  // skipped, reset requested
    EXPECT_EQ(feed.tracker->TickBase(), Feeder::kTick0);
    const int32_t restarted = feed.Tick();
    feed.Play(std::vector<int16_t>(64, 0));
    EXPECT_EQ(feed.tracker->TickBase(), restarted);
    EXPECT_EQ(feed.tracker->SamplesTracked(), 64);
}

TEST(PitchTrackerSignals, TenSecondsWithoutPeriodsResetTracking) {
    Feeder feed(44100, 256);
    feed.Play(TrackerTone(44100, 330, 150, 0.5));
    feed.Silence(9000);
    EXPECT_EQ(feed.tracker->TickBase(), Feeder::kTick0);
    feed.Silence(2000);
    EXPECT_GT(feed.tracker->TickBase(), Feeder::kTick0 + 2000);
    EXPECT_EQ(feed.sink.NoteOns().size(), 1u);
}

// A note longer than 28 s ends, a marker note 35 due at once goes to the output schedule
// (never out of the module), and tracking starts afresh.
TEST(PitchTrackerSignals, LongNoteOver2800SlotsEndsWithMarkerAndReset) {
    Feeder feed(32000, 256);
    feed.Silence(50);
    feed.Play(TrackerTone(32000, 220, 29500, 0.5));
    const auto ons = feed.sink.NoteOns();
    ASSERT_GE(ons.size(), 2u);  // the tone goes on after the reset
    EXPECT_EQ(ons[0].data1, ExpectedNote(220));
    EXPECT_EQ(ons[0].length, 32000);
    for (const auto& on : ons) EXPECT_NE(on.data1, 35);
    ASSERT_EQ(feed.sink.markers.size(), 1u);
    const auto marker = feed.sink.markers[0];
    EXPECT_EQ(marker.data1, 35);
    EXPECT_EQ(marker.data2, 120);
    EXPECT_EQ(marker.length, 400);
    EXPECT_EQ(marker.due, marker.queuedAt);
    EXPECT_GE(marker.queuedAt, Feeder::kTick0 + 2800 * 2);
    const auto offs = feed.sink.NoteOffs();
    ASSERT_GE(offs.size(), 1u);
    EXPECT_EQ(offs[0].data1, ons[0].data1);
    EXPECT_EQ(offs[0].due, marker.queuedAt + 75);
    EXPECT_GT(feed.tracker->TickBase(), marker.queuedAt - 1);
}

// The audio thread's rule, through notes, resets and their clearing.
TEST(PitchTrackerSignals, BlocksNeverAllocate) {
    Feeder feed(48000, 64);
    std::vector<std::vector<int16_t>> parts;
    for (double f : {220.0, 330.0, 442.0, 587.0, 880.0}) {
        parts.push_back(TrackerTone(48000, f, 180, 0.5));
        parts.push_back(TrackerTone(48000, f * 1.5, 350, 0.4));
        parts.push_back(std::vector<int16_t>(4800, 0));
    }
    const std::vector<int16_t> silence(48000 * 11, 0);
    TakeAudioThreadCounts();
    WatchThisThread(true);
    for (const auto& part : parts) feed.Play(part);
    feed.gapMs += 500;
    for (const auto& part : parts) feed.Play(part);
    feed.Play(silence);
    for (const auto& part : parts) feed.Play(part);
    WatchThisThread(false);
    EXPECT_EQ(TakeAudioThreadCounts(), AudioThreadCounts{});
    EXPECT_GE(feed.sink.NoteOns().size(), 20u);
}

// Noise, clipped squares, DC and odd block sizes (larger than any buffer, too) at every rate:
// whatever comes in, nothing is read or written out of bounds.
TEST(PitchTrackerSignals, ArbitraryInputStaysInBounds) {
    std::mt19937 random(7);
    for (int rate : {8000, 32000, 44100, 96000, 192000}) {
        SCOPED_TRACE(rate);
        Feeder feed(rate, 64);
        std::vector<int16_t> noise(rate * 3);
        for (auto& v : noise) v = static_cast<int16_t>(static_cast<int>(random() % 65536) - 32768);
        std::vector<int16_t> clipped(rate * 2);
        for (size_t i = 0; i < clipped.size(); ++i) clipped[i] = (i / 37) % 2 == 0 ? 32767 : -32768;
        const std::vector<int16_t> dc(rate, 12000);
        const std::vector<int16_t>* parts[] = {&noise, &clipped, &dc, &noise};
        for (const auto* part : parts) {
            for (size_t at = 0; at < part->size();) {
                const int n = static_cast<int>(std::min<size_t>(1 + random() % 20000, part->size() - at));
                feed.sink.now = feed.Tick();
                feed.tracker->ProcessBlock(part->data() + at, n, static_cast<int32_t>(random() % 3000),
                                           feed.Tick(), feed.NowMs(), feed.settings, feed.sink);
                feed.played += n;
                at += n;
            }
        }
        feed.tracker->ProcessBlock(noise.data(), 0, 1000, feed.Tick(), feed.NowMs(), feed.settings,
                                   feed.sink);
        feed.tracker->ProcessBlock(nullptr, 64, 1000, feed.Tick(), feed.NowMs(), feed.settings, feed.sink);
        // Whatever it made of it is MIDI: every data byte of its notes and controllers (the
        // breath follows the amplitude of full-scale samples) within 0..127.
        const auto outOfRange = [](const TrackedEvent& e) {
            return (e.isNote || e.status == 0xB0) &&
                   (e.data1 < 0 || e.data1 > 127 || e.data2 < 0 || e.data2 > 127);
        };
        EXPECT_EQ(std::count_if(feed.sink.events.begin(), feed.sink.events.end(), outOfRange), 0);
        EXPECT_EQ(std::count_if(feed.sink.markers.begin(), feed.sink.markers.end(), outOfRange), 0);
    }
}

}  // namespace
}  // namespace zelvo::test

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Evaluation.h"
#include "ListenerStage.h"
#include "Memory.h"

namespace zelvo::test {
namespace {

// One generated performance and what the Listener must perceive of it.
struct PerformanceCase {
    const char* name;
    PerformanceShape shape;
    bool loopsSetTheMeter;  // the pulse may not switch on; a found loop does
    int32_t tempo;          // expected, inside the window [100, 200]; 0 = none
    int32_t tolerance;      // bpm either way
    int32_t minPulses;      // pulses played before the tempo stands, at least
    int32_t maxPulses;      // and at most
    int32_t confidence;     // at least, at the end
    int32_t ostinatoMs;     // the pitch loop found; -1: not checked
    const char* meter;      // the time signature a loop set; null: not checked
};

PerformanceShape Shape(double bpm, int32_t numerator, int32_t denominator, std::vector<int32_t> ostinato = {},
                       bool chords = false, bool rests = false, uint32_t seed = 1,
                       int32_t notesPerPulse = 1) {
    PerformanceShape s;
    s.notesPerPulse = notesPerPulse;
    s.bpm = bpm;
    s.numerator = numerator;
    s.denominator = denominator;
    s.ostinato = std::move(ostinato);
    s.chords = chords;
    s.rests = rests;
    s.seed = seed;
    s.bars = 48 / (numerator * notesPerPulse);  // about 48 notes
    return s;
}

TEST(GeneratedPerformance, TheListenerPerceivesTempoMeterAndOstinato) {
    PerformanceShape random = Shape(120, 4, 4, {}, false, false, 7);
    random.randomOnsets = true;
    // A pulse-found tempo needs 17 notes at least: the first update comes with the 7th
    // note, and 11 updates of 3 votes pass the ON threshold of 30 (a downbeat chord's
    // notes count as notes, not pulses). Jitter, rests and chords take votes away; a loop
    // may switch on from its 5th melody note. The tempo: the votes of one update reach
    // two bins either side of the candidate, and jitter moves the candidate by a bin.
    const std::vector<PerformanceCase> cases = {
        {"120 bpm, 4/4 melody", Shape(120, 4, 4, {}, false, false, 1), false, 120, 2, 17, 24, 60, -1,
         nullptr},
        {"60 bpm, 4/4 melody in eighths, the octave", Shape(60, 4, 4, {}, false, false, 2, 2), false, 120, 2,
         17, 24, 60, -1, nullptr},
        {"90 bpm, 3/4 melody, the octave", Shape(90, 3, 4, {}, false, false, 3), false, 180, 2, 17, 24, 60,
         -1, nullptr},
        {"150 bpm, 4/4 chords and rests", Shape(150, 4, 4, {}, true, true, 4), false, 150, 2, 12, 32, 60, -1,
         nullptr},
        {"180 bpm, 4/4 melody", Shape(180, 4, 4, {}, false, false, 5), false, 180, 2, 17, 24, 60, -1,
         nullptr},
        {"6/8 at 120, eighths", Shape(120, 6, 8, {}, false, false, 6), false, 120, 2, 17, 24, 60, -1,
         nullptr},
        {"3/4 ostinato at 120", Shape(120, 3, 4, {60, 64, 67}), true, 120, 2, 5, 12, 60, 1500, "3/4"},
        {"4/4 ostinato at 120", Shape(120, 4, 4, {60, 64, 67, 72}), true, 120, 2, 5, 12, 60, 2000, "4/4"},
        {"7/8 ostinato at 120", Shape(120, 7, 8, {60, 64, 67, 72, 71, 67, 64}), true, 120, 2, 5, 16, 60, 1750,
         "7/8"},
        {"random onsets", random, false, 0, 0, 0, 0, 0, -1, nullptr},
    };
    for (const PerformanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerStage stage;
        Evaluation& e = stage.eval();
        if (c.loopsSetTheMeter) {
            e.PulseCanSwitchOn = 0;
            e.PitchLoopCanSwitchOn = 1;
        }
        const std::vector<PlayedNote> notes = GeneratePerformance(c.shape, ListenerStage::kFirstNote);
        // The onsets of the pulses: a chord's later notes are no pulse of their own.
        std::vector<int32_t> pulseOnsets;
        for (const PlayedNote& n : notes)
            if (pulseOnsets.empty() || n.onset - pulseOnsets.back() > 4) pulseOnsets.push_back(n.onset);
        stage.Queue(notes);
        int32_t switchedOnAt = -1;
        int32_t ostinato = 0;
        // Read the loop while the music still plays: a rest longer than its gaps ends it.
        const int32_t lastOnset = pulseOnsets.back();
        for (int32_t t = ListenerStage::kFirstNote; t < lastOnset + 200; t += 5) {
            stage.RunTo(t);
            if (switchedOnAt < 0 && e.PerceivedTempo != 0)
                switchedOnAt = static_cast<int32_t>(
                    std::upper_bound(pulseOnsets.begin(), pulseOnsets.end(), t) - pulseOnsets.begin());
            if (t <= lastOnset + 30) ostinato = e.PitchLoopLength;
        }
        if (c.tempo == 0) {
            EXPECT_EQ(switchedOnAt, -1);
            EXPECT_EQ(e.PerceivedTempo, 0);
            continue;
        }
        EXPECT_NEAR(e.PerceivedTempo, c.tempo, c.tolerance);
        EXPECT_GE(switchedOnAt, c.minPulses);
        EXPECT_LE(switchedOnAt, c.maxPulses);
        EXPECT_GE(e.TempoConfidence, c.confidence);
        if (c.ostinatoMs >= 0) {
            // The loop is the middle of a plateau of equal scores, which the jitter of up to
            // 4 ticks per onset moves by a tick or two.
            EXPECT_NEAR(ostinato, c.ostinatoMs, 10);
        }
        if (c.meter != nullptr) {
            EXPECT_EQ(e.TimeSignatureText.Get(), c.meter);
        }
    }
}

// A three-hour gig: songs at different tempi and meters, melodies that repeat pitches, chords
// and rests, ostinati, with pauses between songs, and then silence. Nothing stays held, and
// the silence ends the loop and, with loop switch-off on, the tempo.
TEST(GeneratedPerformance, AThreeHourGigEndsWithNothingHeldAndTheTempoDropped) {
    ListenerStage stage;
    Evaluation& e = stage.eval();
    e.PitchLoopCanSwitchOn = 1;
    e.LoopCanSwitchOff = 1;
    constexpr int32_t kHours = 3;
    constexpr int32_t kTicksPerMinute = 60 * 200;
    const int32_t end = ListenerStage::kFirstNote + kHours * 60 * kTicksPerMinute;
    const std::vector<std::vector<int32_t>> ostinati = {{60, 64, 67}, {60, 64, 67, 72}, {57, 60, 64, 60}};
    std::vector<PlayedNote> gig;
    int32_t songStart = ListenerStage::kFirstNote;
    for (uint32_t song = 0; songStart < end - 5 * kTicksPerMinute; ++song) {
        PerformanceShape shape;
        shape.bpm = 80 + 13 * (song % 7);
        shape.numerator = song % 3 == 1 ? 3 : 4;
        shape.seed = 100 + song;
        shape.chords = song % 4 == 2;
        shape.rests = song % 2 == 0;
        shape.notesPerPulse = song % 5 == 3 ? 2 : 1;
        // Every third song, and the last, an ostinato; the others wander through a scale and
        // play a pitch again now and then.
        const bool last = songStart + 9 * kTicksPerMinute >= end - 5 * kTicksPerMinute;
        if (song % 3 == 0 || last) shape.ostinato = ostinati[song % ostinati.size()];
        // About four minutes a song.
        const double bars = 4.0 * shape.bpm / shape.numerator;
        shape.bars = static_cast<int32_t>(bars);
        const std::vector<PlayedNote> notes = GeneratePerformance(shape, songStart);
        gig.insert(gig.end(), notes.begin(), notes.end());
        songStart = notes.back().onset + notes.back().length + 20 * 200;  // a pause of 20 s
    }
    int32_t repeats = 0;
    for (size_t i = 1; i < gig.size(); ++i) repeats += gig[i].pitch == gig[i - 1].pitch ? 1 : 0;
    ASSERT_GT(repeats, 1000);
    const int32_t lastEnd = gig.back().onset + gig.back().length;
    stage.Queue(gig);
    stage.RunTo(lastEnd - 100);
    const int32_t tempoWhilePlaying = e.PerceivedTempo;
    const int32_t loopWhilePlaying = e.PitchLoopLength;
    stage.RunTo(lastEnd + 5 * 200);

    EXPECT_EQ(stage.memory().HeldNotes, 0);
    EXPECT_GT(tempoWhilePlaying, 0);
    EXPECT_GT(loopWhilePlaying, 0);
    EXPECT_EQ(e.PerceivedTempo, 0);
    EXPECT_EQ(e.PitchLoopLength, 0);
    EXPECT_EQ(e.RhythmLoopLength, 0);
}

}  // namespace
}  // namespace zelvo::test

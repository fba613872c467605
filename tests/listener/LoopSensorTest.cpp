#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Evaluation.h"
#include "ListenerStage.h"
#include "Performance.h"

namespace zelvo::test {
namespace {

TEST(LoopSensor, ARepeatedFourNoteFigureIsAPitchAndRhythmLoopOf2000Ms) {
    ListenerStage stage;
    stage.Play(EvenNotes(ListenerStage::kFirstNote, 20, 100, {60, 64, 67, 72}));
    Evaluation& e = stage.eval();
    // Every gap is 100 ticks: the lags from 190 on; at lag 400 every note meets its own
    // pitch one figure back at no distance, which scores 0 for pitch and rhythm; half of
    // it (200) meets other pitches.
    EXPECT_EQ(e.PitchLoopLength, 2000);
    EXPECT_EQ(e.RhythmLoopLength, 2000);
    EXPECT_EQ(e.LargestGap, 100);
    EXPECT_EQ(e.PitchLoopScores[400], 0);
    EXPECT_EQ(e.RhythmLoopScores[400], 0);
    EXPECT_LT(e.PitchLoopScores[200], -100);
}

TEST(LoopSensor, AFoundLoopSetsTempoAndMeterWhenThePulseMayNot) {
    ListenerStage stage;
    Evaluation& e = stage.eval();
    e.PulseCanSwitchOn = 0;
    e.PitchLoopCanSwitchOn = 1;
    stage.Play(EvenNotes(ListenerStage::kFirstNote, 20, 100, {60, 64, 67, 72}));
    EXPECT_EQ(e.PitchLoopLength, 2000);
    EXPECT_EQ(e.PerceivedTempo, 120);
    EXPECT_EQ(e.TimeSignatureText.Get(), "4/4");
    EXPECT_EQ(e.BeatTolerance, 50);
    EXPECT_NE(e.NextBeat, 0);
}

TEST(LoopSensor, FewerThanFiveMelodyNotesChangeNothing) {
    ListenerStage stage;
    stage.Play(EvenNotes(ListenerStage::kFirstNote, 4, 100, {60, 64, 67, 72}));
    EXPECT_EQ(stage.eval().PitchLoopLength, -1);
    EXPECT_EQ(stage.eval().RhythmLoopLength, 0);
}

TEST(LoopSensor, AnEvenPulseWithoutPitchChangesEndsTheLoopsAndMayDropTheTempo) {
    // Row: LoopCanSwitchOff, and the tempo left after the 17th note switched it on.
    const std::vector<std::pair<int32_t, int32_t>> rows = {{0, 120}, {1, 0}};
    for (const auto& [switchOff, tempo] : rows) {
        SCOPED_TRACE(switchOff);
        ListenerStage stage;
        Evaluation& e = stage.eval();
        e.LoopCanSwitchOff = switchOff;
        stage.Play(EvenNotes(ListenerStage::kFirstNote, 17, 100, {60, 61, 60, 62, 61}));
        EXPECT_EQ(e.PitchLoopLength, 0);
        EXPECT_EQ(e.RhythmLoopLength, 0);
        EXPECT_EQ(e.PerceivedTempo, tempo);
        EXPECT_EQ(e.StopRequest, switchOff);
    }
}

TEST(LoopSensor, WithTheDefaultSwitchesAFoundLoopLeavesTheMeterAtItsStart) {
    // A 3/4 ostinato at 120: the loop is found, but no loop may switch the tempo on by
    // default, so no meter is derived and the Metronome's 4/4 of the start stands; the
    // pulse finds the tempo.
    ListenerStage stage;
    Evaluation& e = stage.eval();
    stage.Play(EvenNotes(ListenerStage::kFirstNote, 30, 100, {60, 64, 67}), 0);
    EXPECT_EQ(e.PitchLoopLength, 1500);
    EXPECT_EQ(e.PerceivedTempo, 120);
    EXPECT_EQ(e.Numerator, 4);
    EXPECT_EQ(e.Denominator, 4);
    EXPECT_EQ(e.TimeSignatureText.Get(), " - -");
}

TEST(LoopSensor, AClearPauseStartsTheScanBehindIt) {
    // Row: the pause between two phrases of even notes 100 ticks apart, and the largest
    // gap that the scan then sees.
    const std::vector<std::pair<int32_t, int32_t>> rows = {{300, 100}, {140, 100}, {130, 130}};
    for (const auto& [pause, largest] : rows) {
        SCOPED_TRACE(pause);
        ListenerStage stage;
        std::vector<PlayedNote> notes = EvenNotes(ListenerStage::kFirstNote, 6, 100, {60, 64, 67});
        const std::vector<PlayedNote> second =
            EvenNotes(ListenerStage::kFirstNote + 500 + pause, 6, 100, {62, 65, 69});
        notes.insert(notes.end(), second.begin(), second.end());
        stage.Play(notes);
        EXPECT_EQ(stage.eval().LargestGap, largest);
    }
}

TEST(LoopSensor, DenseNotesWithoutChordsNeverScoreALagBelowOne) {
    // No chord delta time and notes 3 ticks apart: the lowest lag would be 2 x 3 - 10.
    ListenerStage stage;
    stage.listener->SetChordDeltaTime(0);
    stage.Play(EvenNotes(ListenerStage::kFirstNote, 60, 3, {60, 64, 67, 72, 69}, 2));
    Evaluation& e = stage.eval();
    EXPECT_EQ(e.LargestGap, 3);
    EXPECT_NE(e.PitchLoopScores[1], 0);  // the scan began at lag 1
}

TEST(LoopSensor, TakingOverThePreviousWalksGivesTheScoresOfFullWalks) {
    // Row: a seeded performance. Two Listeners hear it, one walking every lag in full; after
    // every tick both hold the same scores at every lag, loops, tempo and meter. The small
    // ring wraps, and the long loop window keeps hundreds of lags in the scan; shorter
    // windows move the scan's start on with every update.
    struct Row {
        const char* name;
        PerformanceShape shape;
        int32_t chordDelta;  // ms
        int32_t maxLoopMs = 10000;
    };
    const auto shape = [](double bpm, int32_t numerator, int32_t denominator, std::vector<int32_t> ostinato,
                          bool chords, bool rests, uint32_t seed, int32_t split, int32_t bars) {
        PerformanceShape s;
        s.bpm = bpm;
        s.numerator = numerator;
        s.denominator = denominator;
        s.ostinato = std::move(ostinato);
        s.chords = chords;
        s.rests = rests;
        s.seed = seed;
        s.notesPerPulse = split;
        s.bars = bars;
        return s;
    };
    PerformanceShape random = shape(150, 4, 4, {}, false, false, 41, 2, 40);
    random.randomOnsets = true;
    PerformanceShape dense = shape(200, 4, 4, {60, 64, 60, 64}, false, false, 42, 4, 40);
    dense.jitterMs = 0;
    const std::vector<Row> rows = {
        {"melody with chords and rests", shape(130, 4, 4, {}, true, true, 11, 2, 40), 20},
        {"3/4 ostinato, humanised", shape(110, 3, 4, {60, 64, 67}, false, false, 12, 2, 60), 20},
        {"7/8 ostinato with chords", shape(160, 7, 8, {60, 64, 67, 72, 71, 67, 64}, true, false, 13, 1, 50),
         20},
        {"random onsets", random, 20},
        {"even sixteenths 20 ms apart without chords", dense, 0},
        {"even sixteenths, 2.5-s loops", dense, 0, 2500},
        {"3/4 ostinato, 5-s loops", shape(110, 3, 4, {60, 64, 67}, false, false, 14, 2, 60), 20, 5000},
        {"melody with chords and rests, 7.5-s loops", shape(130, 4, 4, {}, true, true, 15, 2, 40), 20, 7500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ListenerStage reused(300);
        ListenerStage walked(300);
        for (ListenerStage* stage : {&reused, &walked}) {
            stage->eval().MaxLoopLength = row.maxLoopMs;
            stage->eval().PulseCanSwitchOn = 0;  // loops may set tempo and meter
            stage->eval().PitchLoopCanSwitchOn = 1;
            stage->eval().RhythmLoopCanSwitchOn = 1;
            stage->listener->SetChordDeltaTime(row.chordDelta);
        }
        walked.eval().ReuseLoopWalks = false;
        const std::vector<PlayedNote> notes = GeneratePerformance(row.shape, ListenerStage::kFirstNote);
        reused.Queue(notes);
        walked.Queue(notes);
        Evaluation& a = reused.eval();
        Evaluation& b = walked.eval();
        int32_t differences = 0;
        for (int32_t t = ListenerStage::kFirstNote; t < notes.back().onset + 400 && differences == 0;
             t += 5) {
            reused.RunTo(t);
            walked.RunTo(t);
            for (int32_t lag = 0; lag < kLoopLags; ++lag) {
                const auto at = static_cast<size_t>(lag);
                if (a.PitchLoopScores[at] != b.PitchLoopScores[at] ||
                    a.RhythmLoopScores[at] != b.RhythmLoopScores[at]) {
                    ADD_FAILURE() << "tick " << t << ", lag " << lag;
                    ++differences;
                    break;
                }
            }
            EXPECT_EQ(a.PitchLoopLength, b.PitchLoopLength) << t;
            EXPECT_EQ(a.RhythmLoopLength, b.RhythmLoopLength) << t;
            EXPECT_EQ(a.PerceivedTempo, b.PerceivedTempo) << t;
            EXPECT_EQ(a.TimeSignatureText.Get(), b.TimeSignatureText.Get()) << t;
        }
        EXPECT_GT(a.LoopWalksTakenOver, 100);
        EXPECT_EQ(b.LoopWalksTakenOver, 0);
    }
}

// A steady stream of dense notes with the scan starting from no loop at every update (the
// loop sensor's worst case), once the scan holds a full window of notes that moves on with
// every update: each update walks the new notes and a stretch at the scan's end itself and
// takes the rest over from the last update, so it steps over a small share of what full
// walks step over, at the default window as at the others.
TEST(LoopSensor, AStreamIsWalkedAgainOnlyWhereItChanged) {
    PerformanceShape dense;
    dense.bpm = 375;  // sixteenths 40 ms apart, 20 s of them
    dense.notesPerPulse = 4;
    dense.bars = 32;
    dense.ostinato = {60, 64, 60, 64};
    dense.jitterMs = 0;
    const std::vector<PlayedNote> notes = GeneratePerformance(dense, ListenerStage::kFirstNote);
    const auto settled = notes.begin() + static_cast<std::ptrdiff_t>(notes.size() * 3 / 4);
    for (const int32_t window : {2500, 5000, 7500}) {
        SCOPED_TRACE(window);
        ListenerStage reused;
        ListenerStage walked;
        walked.eval().ReuseLoopWalks = false;
        int64_t steps[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            ListenerStage& stage = k == 0 ? reused : walked;
            Evaluation& e = stage.eval();
            e.MaxLoopLength = window;
            stage.listener->SetChordDeltaTime(0);
            stage.afterEvent = [&e](const MidiChannelMessage&) { e.PitchLoopLength = -1; };
            stage.Play({notes.begin(), settled}, 0);
            const int64_t before = e.LoopNotesWalked;
            stage.Play({settled, notes.end()});
            steps[k] = e.LoopNotesWalked - before;
        }
        EXPECT_GT(steps[1], 100000);
        EXPECT_LT(steps[0] * 4, steps[1]) << steps[0] << " of " << steps[1];
    }
}

}  // namespace
}  // namespace zelvo::test

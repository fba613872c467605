#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Evaluation.h"
#include "ListenerStage.h"
#include "Memory.h"

namespace zelvo::test {
namespace {

std::vector<int32_t> Intervals(const std::array<int32_t, kIntervalEntries>& list) {
    std::vector<int32_t> out;
    for (int32_t x : list) {
        if (x == -1) break;
        out.push_back(x);
    }
    return out;
}

int32_t Bin(ListenerStage& stage, int32_t bpm) {
    return stage.eval().TempoHistogram[static_cast<size_t>(bpm)];
}

TEST(PulseSensor, SingleNotesEvery100TicksSwitchTempo120OnAtTheEleventhUpdate) {
    ListenerStage stage;
    const std::vector<PlayedNote> notes = EvenNotes(ListenerStage::kFirstNote, 18, 100, {60, 62, 64, 65, 67});
    // Row: notes played, then bin 120, the tempo, and whether a beat is predicted.
    struct Row {
        int32_t played;
        int32_t votes;
        int32_t tempo;
        int32_t confidence;
    };
    const std::vector<Row> rows = {{6, 0, 0, 0},    {7, 3, 0, 5},      {8, 6, 0, 10},
                                   {16, 30, 0, 50}, {17, 33, 120, 58}, {18, 36, 120, 60}};
    int32_t played = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.played);
        stage.Play({notes.begin() + played, notes.begin() + r.played});
        played = r.played;
        EXPECT_EQ(Bin(stage, 120), r.votes);
        EXPECT_EQ(stage.eval().PerceivedTempo, r.tempo);
        EXPECT_EQ(stage.eval().TempoConfidence, r.confidence);
        if (r.played == 7) {
            // The long list: the 21 pair intervals of 7 notes; the grid of 50 ticks hits all.
            EXPECT_EQ(Intervals(stage.eval().LongIntervals).size(), 21u);
            EXPECT_EQ(stage.eval().LongScores[500 - kFirstPulsePeriod], 210);
            EXPECT_GT(stage.eval().PeakRatio, 2.0f);
            for (int32_t bpm : {117, 118, 119, 121, 122, 123, 124, 130, 180})
                EXPECT_EQ(Bin(stage, bpm), bpm == 119 || bpm == 121   ? 2
                                           : bpm == 118 || bpm == 122 ? 1
                                                                      : 0)
                    << bpm;
        }
        if (r.played == 16) {
            EXPECT_EQ(stage.eval().NextBeat, 0);
        }
        if (r.played == 17) {
            // 28 intervals of 8 notes, all on the grid of 50 ticks (score 280).
            EXPECT_EQ(Intervals(stage.eval().LongIntervals).size(), 28u);
            EXPECT_EQ(stage.eval().LongScores[500 - kFirstPulsePeriod], 280);
            // The next beat: the onset of the 18th note, one beat after the 17th.
            EXPECT_EQ(stage.eval().NextBeat, ListenerStage::kFirstNote + 1700);
            EXPECT_EQ(stage.eval().TempoWindow, 170);
            EXPECT_EQ(stage.eval().TempoHalfWindow, 85);
        }
    }
}

TEST(PulseSensor, IntervalsSkipNearNotesAndTakeChordsWithTheirFirstNote) {
    // Row: onsets, the window for the long list, and the intervals it collects.
    struct Row {
        const char* name;
        std::vector<int32_t> onsets;
        int32_t window;
        std::vector<int32_t> intervals;
    };
    const std::vector<Row> rows = {
        {"a note 10 ticks before the next takes no part",
         {0, 100, 200, 210, 300},
         800,
         {90, 200, 300, 110, 210, 100}},
        {"a note 16 ticks before the next takes part",
         {0, 100, 200, 216, 300},
         800,
         {84, 100, 200, 300, 16, 116, 216, 100, 200, 100}},
        {"a chord's later notes take its first note's interval",
         {0, 100, 200, 202, 204, 300},
         800,
         {100, 100, 100, 200, 300, 4, 4, 104, 204, 2, 102, 202, 100, 200, 100}},
        {"a chord whose first note lies outside keeps its placeholders",
         {200, 202, 204, 300, 400},
         199,
         {100, -1000, -1000, -1000, -1000, -1000}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ListenerStage stage;
        std::vector<PlayedNote> notes;
        int32_t pitch = 60;
        for (int32_t onset : r.onsets) notes.push_back({ListenerStage::kFirstNote + onset, pitch++, 90, 1});
        stage.Play(notes);
        stage.eval().CurrentIndex = stage.memory().WriteIndex;
        stage.eval().ScorePulsePeriods(r.window, 1, 1);
        EXPECT_EQ(Intervals(stage.eval().LongIntervals), r.intervals);
    }
}

TEST(PulseSensor, PlaceholdersEndTheScoringOfTheirList) {
    ListenerStage stage;
    stage.Play({{ListenerStage::kFirstNote + 200, 60, 90, 1},
                {ListenerStage::kFirstNote + 202, 64, 80, 1},
                {ListenerStage::kFirstNote + 204, 67, 70, 1},
                {ListenerStage::kFirstNote + 300, 62, 90, 1},
                {ListenerStage::kFirstNote + 400, 64, 90, 1}});
    Evaluation& e = stage.eval();
    e.CurrentIndex = stage.memory().WriteIndex;
    // Only the interval 100 before the placeholders counts: ten points for each grid that
    // it hits within a hundredth of a step twice, from 49.8 ticks on.
    EXPECT_EQ(e.ScorePulsePeriods(199, 1, 1), 498);
    EXPECT_EQ(e.LongScores[500 - kFirstPulsePeriod], 10);
    // Inside the window the chord counts whole.
    e.ScorePulsePeriods(800, 1, 1);
    EXPECT_GT(e.LongScores[500 - kFirstPulsePeriod], 10);
}

TEST(PulseSensor, ShortListCountsTheStrictIncreasesOfItsFirstRun) {
    // Row: onsets within the short window of 300 ticks, and the note count it gives.
    struct Row {
        std::vector<int32_t> onsets;
        int32_t count;
    };
    const std::vector<Row> rows = {
        {{0}, 1},                           // an empty list
        {{0, 100, 200, 300, 400}, 2},       // 100, 200, 100 ...: one increase
        {{0, 100, 150, 250, 270, 400}, 3},  // 130, 150, 250, ...
    };
    for (const Row& r : rows) {
        ListenerStage stage;
        std::vector<PlayedNote> notes;
        int32_t pitch = 60;
        for (int32_t onset : r.onsets) notes.push_back({ListenerStage::kFirstNote + onset, pitch++, 90, 1});
        stage.Play(notes);
        stage.eval().CurrentIndex = stage.memory().WriteIndex;
        stage.eval().ScorePulsePeriods(300, 0, 0);
        EXPECT_EQ(stage.eval().ShortNoteCount, r.count) << r.onsets.size();
    }
}

TEST(PulseSensor, PeriodsBecomeTempiInsideTheWindow) {
    ListenerStage stage;
    Evaluation& e = stage.eval();
    // Row: period, tempo window, and the tempo.
    struct Row {
        int32_t period;
        int32_t window;
        int32_t bpm;
    };
    const std::vector<Row> rows = {{500, 200, 120}, {300, 200, 200}, {599, 200, 100}, {400, 200, 150},
                                   {333, 200, 180}, {500, 120, 120}, {480, 240, 125}, {-1, 200, -1}};
    for (const Row& r : rows) {
        e.TempoWindow = r.window;
        e.TempoHalfWindow = r.window / 2;
        int32_t deviation = 77;
        EXPECT_EQ(e.PeriodToTempo(r.period, deviation), r.bpm) << r.period << " in " << r.window;
        EXPECT_EQ(deviation, r.period == -1 ? 77 : 1000);
    }
}

TEST(PulseSensor, FewerThanSevenNotesUpdateNothing) {
    ListenerStage stage;
    stage.Play(EvenNotes(ListenerStage::kFirstNote, 6, 100, {60, 62, 64}));
    const auto& h = stage.eval().TempoHistogram;
    EXPECT_TRUE(std::all_of(h.begin(), h.end(), [](int32_t v) { return v == 0; }));
    EXPECT_EQ(stage.eval().WinnerBin, -1);
    EXPECT_EQ(stage.eval().TempoConfidence, 0);
}

TEST(PulseSensor, SwitchingOffBelowTheOffThresholdKeepsTheConfidence) {
    ListenerStage stage;
    Evaluation& e = stage.eval();
    stage.Play(EvenNotes(ListenerStage::kFirstNote, 6, 110, {60, 62, 64}));
    e.PerceivedTempo = 120;
    e.WinnerBin = 120;
    e.TempoHistogram[120] = e.OffThreshold - 1;
    e.TempoConfidence = 77;
    e.TempoWindow = 170;
    e.TempoHalfWindow = 85;
    // A seventh note on a pulse of 109 bpm: bin 120 loses 11 votes.
    stage.Play(EvenNotes(ListenerStage::kFirstNote + 660, 1, 110, {65}));
    EXPECT_EQ(e.PerceivedTempo, 0);
    EXPECT_EQ(e.StopRequest, 1);
    EXPECT_EQ(e.TempoConfidence, 77);
    EXPECT_EQ(e.TempoWindow, 200);
    const auto& h = e.TempoHistogram;
    EXPECT_TRUE(std::all_of(h.begin(), h.end(), [](int32_t v) { return v == 0; }));
}

TEST(PulseSensor, AnOnThresholdOfZeroGivesFullConfidenceWithoutATempo) {
    ListenerStage stage;
    stage.eval().OnThreshold = 0;
    stage.eval().PulseCanSwitchOn = 0;
    stage.Play(EvenNotes(ListenerStage::kFirstNote, 7, 100, {60, 62, 64}));
    EXPECT_EQ(stage.eval().PerceivedTempo, 0);
    EXPECT_EQ(stage.eval().TempoConfidence, 100);
}

TEST(PulseSensor, ForgettingKeepsTheHistogramTheNextBeatAndTheStartWord) {
    ListenerStage stage;
    stage.Play(EvenNotes(ListenerStage::kFirstNote, 17, 100, {60, 62, 64, 65, 67}));
    Evaluation& e = stage.eval();
    ASSERT_EQ(e.PerceivedTempo, 120);
    e.TempoStart = 12345;
    const int32_t next = e.NextBeat;
    stage.listener->Forget();
    EXPECT_EQ(e.PerceivedTempo, 0);
    EXPECT_EQ(e.WinnerBin, -1);
    EXPECT_EQ(e.TempoHistogram[120], 33);
    EXPECT_EQ(e.NextBeat, next);
    EXPECT_EQ(e.TempoStart, 12345);
}

TEST(PulseSensor, AResetFromAnotherThreadIsAppliedBeforeTheNextUpdate) {
    ListenerStage stage;
    stage.Play(EvenNotes(ListenerStage::kFirstNote, 17, 100, {60, 62, 64, 65, 67}));
    Evaluation& e = stage.eval();
    ASSERT_EQ(e.PerceivedTempo, 120);
    e.ResetPulseSensor();
    // The words at once; the histogram and window stay until the slow thread's update.
    EXPECT_EQ(e.PerceivedTempo, 0);
    EXPECT_EQ(e.NextBeat, 0);
    EXPECT_EQ(e.StopRequest, 1);
    EXPECT_EQ(e.TempoHistogram[120], 33);
    stage.Play(EvenNotes(ListenerStage::kFirstNote + 1700, 1, 100, {69}));
    EXPECT_EQ(e.TempoHistogram[120], 3);
    EXPECT_EQ(e.TempoWindow, 200);
    EXPECT_EQ(e.PerceivedTempo, 0);
}

// --- time signatures ---

TEST(TimeSignature, ALoopsLengthGivesTheMeter) {
    // Row: tempo, loop length in ticks, and the time signature and tempo it leaves.
    struct Row {
        int32_t tempo;
        int32_t loop;
        const char* text;
        int32_t numerator;
        int32_t denominator;
        int32_t tempoAfter;
    };
    const std::vector<Row> rows = {
        {120, 400, "4/4", 4, 4, 120},
        {120, 300, "3/4", 3, 4, 120},
        {120, 175, "7/8", 7, 8, 120},
        {60, 300, "3/4", 3, 4, 120},
        {120, 200, "4/4", 4, 4, 120},
        {120, 250, "5/8", 5, 8, 120},
        {120, 600, "3/4", 3, 4, 120},
        {120, 900, "9/4", 9, 4, 120},
        // An even count of sixteenths always gives quarters: a bar of 6/8 felt in eighths
        // (300 ticks at 120) is 3/4, felt in dotted quarters (200 ticks) 4/4, and three
        // bars of 3/4 (900) 9/4. Only 3 sixteenths give 6/8.
        {120, 75, "6/8", 6, 8, 120},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.tempo) + " bpm, loop " + std::to_string(r.loop));
        ListenerStage stage;
        stage.eval().PerceivedTempo = r.tempo;
        stage.eval().TimeSignatureOfLoop(r.loop, 1);
        EXPECT_EQ(stage.eval().TimeSignatureText.Get(), r.text);
        EXPECT_EQ(stage.eval().Numerator, r.numerator);
        EXPECT_EQ(stage.eval().Denominator, r.denominator);
        EXPECT_EQ(stage.eval().PerceivedTempo, r.tempoAfter);
    }
}

TEST(TimeSignature, ALoopOnAPulseOf120GivesTheMeterWithoutChangingTheTempo) {
    // Row: loop length in ticks and the time signature.
    const std::vector<std::pair<int32_t, std::string>> rows = {{400, "4/4"}, {300, "3/4"}, {175, "7/8"}};
    for (const auto& [loop, text] : rows) {
        SCOPED_TRACE(loop);
        ListenerStage stage;
        stage.eval().PulseCanSwitchOn = 0;
        stage.Play(EvenNotes(ListenerStage::kFirstNote, 12, 100, {60, 62, 64, 65, 67}));
        Evaluation& e = stage.eval();
        ASSERT_EQ(e.PerceivedTempo, 0);
        e.CurrentIndex = stage.memory().WriteIndex;
        e.DeriveTimeSignature(0, loop, 1);
        EXPECT_EQ(e.PerceivedTempo, 120);
        EXPECT_EQ(e.TimeSignatureText.Get(), text);
        // Half the melody step, and a next beat on the pulse at or after the last note.
        EXPECT_EQ(e.BeatTolerance, 50);
        EXPECT_GT(e.NextBeat + e.BeatTolerance, stage.Now());
    }
}

TEST(TimeSignature, WithoutTheSettingTheMeterStaysAndTheBarStillFits) {
    ListenerStage stage;
    Evaluation& e = stage.eval();
    e.PerceivedTempo = 60;
    e.TimeSignatureOfLoop(300, 0);
    EXPECT_EQ(e.Numerator, 4);
    EXPECT_EQ(e.Denominator, 4);
    // 4/4 at 60 is a bar of 800 ticks: the tempo doubles to 120 (400 ticks).
    EXPECT_EQ(e.PerceivedTempo, 120);
    EXPECT_EQ(e.TimeSignatureText.Get(), "4/4");
}

}  // namespace
}  // namespace zelvo::test

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListenerStage.h"

namespace zelvo::test {
namespace {

constexpr int32_t kFirst = ListenerStage::kStageStart + 100;

TEST(LoopSensor, ARepeatedFourNoteFigureIsAPitchAndRhythmLoopOf2000Ms) {
    ListenerStage stage;
    stage.Play(EvenNotes(kFirst, 20, 100, {60, 64, 67, 72}));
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
    stage.Play(EvenNotes(kFirst, 20, 100, {60, 64, 67, 72}));
    EXPECT_EQ(e.PitchLoopLength, 2000);
    EXPECT_EQ(e.PerceivedTempo, 120);
    EXPECT_EQ(e.TimeSignatureText.Get(), "4/4");
    EXPECT_EQ(e.BeatTolerance, 50);
    EXPECT_NE(e.NextBeat, 0);
}

TEST(LoopSensor, FewerThanFiveMelodyNotesChangeNothing) {
    ListenerStage stage;
    stage.Play(EvenNotes(kFirst, 4, 100, {60, 64, 67, 72}));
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
        stage.Play(EvenNotes(kFirst, 17, 100, {60, 61, 60, 62, 61}));
        EXPECT_EQ(e.PitchLoopLength, 0);
        EXPECT_EQ(e.RhythmLoopLength, 0);
        EXPECT_EQ(e.PerceivedTempo, tempo);
        EXPECT_EQ(e.StopRequest, switchOff);
    }
}

TEST(LoopSensor, AClearPauseStartsTheScanBehindIt) {
    // Row: the pause between two phrases of even notes 100 ticks apart, and the largest
    // gap that the scan then sees.
    const std::vector<std::pair<int32_t, int32_t>> rows = {{300, 100}, {140, 100}, {130, 130}};
    for (const auto& [pause, largest] : rows) {
        SCOPED_TRACE(pause);
        ListenerStage stage;
        std::vector<PlayedNote> notes = EvenNotes(kFirst, 6, 100, {60, 64, 67});
        const std::vector<PlayedNote> second = EvenNotes(kFirst + 500 + pause, 6, 100, {62, 65, 69});
        notes.insert(notes.end(), second.begin(), second.end());
        stage.Play(notes);
        EXPECT_EQ(stage.eval().LargestGap, largest);
    }
}

TEST(LoopSensor, DenseNotesWithoutChordsNeverScoreALagBelowOne) {
    // No chord delta time and notes 3 ticks apart: the lowest lag would be 2 x 3 - 10.
    ListenerStage stage;
    stage.listener->SetChordDeltaTime(0);
    stage.Play(EvenNotes(kFirst, 60, 3, {60, 64, 67, 72, 69}, 2));
    Evaluation& e = stage.eval();
    EXPECT_EQ(e.LargestGap, 3);
    EXPECT_NE(e.PitchLoopScores[1], 0);  // the scan began at lag 1
}

}  // namespace
}  // namespace zelvo::test

// How the search is prepared (the enumeration steps) and what it chooses for fixed seeds.
#include <gtest/gtest.h>

#include "AudioThreadCounters.h"
#include "ChordsFixture.h"

namespace zelvo::test {
namespace {

// One rule set and what its preparation must yield. The same window goes to every pair and every
// voice, so each product is a plain power: window width to the number of voices below the melody.
struct StepCase {
    const char* name;
    int32_t voices;
    int32_t pairMin, pairMax;    // every pair
    int32_t horizMin, horizMax;  // every voice
    // Expected products, vertical and horizontal. With 4 voices and pairs of 3..12, p is 10^3 =
    // 1000; horizontal windows of -15..15 give h = 31^3 = 29791.
    int64_t p, h;
    // 0 stands for no stepping in that direction.
    int32_t verticalStep, horizontalStep;
};

class PrepareStepsTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(PrepareStepsTest, ProductsAndStepsFollowTheBranch) {
    const StepCase& c = GetParam();
    ChordsFixture f;
    f.rules->SetVoiceCount(c.voices);
    // The products are read right after Edit, with no note played, so the preparation must be
    // finished when Edit returns.
    f.rules->Edit([&](AkkordProduktionsRegeln& r) {
        for (auto& pair : r.Pairs) pair = {c.pairMin, c.pairMax};
        // The melody's voice gets the window too but adds no factor: 4 voices of width 5 give 5^3,
        // not 5^4.
        for (auto& v : r.Voices) {
            v.MinHorizontal = c.horizMin;
            v.MaxHorizontal = c.horizMax;
        }
    });
    EXPECT_EQ(f.rules->Search.verticalCombinations, c.p);
    EXPECT_EQ(f.rules->Search.horizontalCombinations, c.h);
    EXPECT_EQ(f.rules->Search.verticalStep, c.verticalStep);
    EXPECT_EQ(f.rules->Search.horizontalStep, c.horizontalStep);
}

INSTANTIATE_TEST_SUITE_P(
    Branches, PrepareStepsTest,
    ::testing::Values(
        // The default rule set: one vertical row, 5^3 horizontal ones.
        StepCase{"Default", 4, 5, 5, -2, 2, 1, 125, 0, 0},
        // Within the limit no step; just past it, ratio 10000 / 9998 gives step 1.
        StepCase{"WithinLimit", 3, 0, 98, 0, 0, 9801, 1, 0, 0},
        StepCase{"JustPastLimit", 3, 0, 99, 0, 0, 10000, 1, 1, 0},
        // P < 5000: ratio 29791 / 8999 = 3.31, step trunc(2.31 x 2 + 1.5) = 6, horizontal only.
        StepCase{"FewVertical", 4, 3, 12, -15, 15, 1000, 29791, 0, 6},
        // both large: ratio (10000 + 923521) / 10000 = 93.35, step 186 for both.
        StepCase{"BothLarge", 5, 3, 12, -15, 15, 10000, 923521, 186, 186},
        // H < 5000 <= P: ratio 27000 / 8999 = 3.0003, step 5, vertical only.
        StepCase{"FewHorizontal", 4, 0, 29, -5, 4, 27000, 1000, 5, 0},
        // A window stored upside down counts as its ordered one.
        StepCase{"Reversed", 4, 7, 3, 2, -2, 125, 125, 0, 0}),
    [](const auto& c) { return std::string(c.param.name); });

// The true vertical product is 128^19 = 2^133, far beyond int64_t. Plain wrapping multiplication
// would end at 0, so the check against 2^40 catches it, and the steps must still come out
// positive.
TEST(PrepareSteps, NineteenWidePairsNeitherOverflowNorStepBackwards) {
    ChordsFixture f;
    f.rules->SetVoiceCount(20);
    f.rules->Edit([](AkkordProduktionsRegeln& r) {
        for (auto& pair : r.Pairs) pair = {0, 127};
        for (auto& v : r.Voices) {
            v.MinHorizontal = -127;
            v.MaxHorizontal = 127;
        }
    });
    EXPECT_GT(f.rules->Search.verticalCombinations, int64_t{1} << 40);
    EXPECT_GT(f.rules->Search.verticalStep, 1);
    EXPECT_GT(f.rules->Search.horizontalStep, 1);
    // And the search stays within the table.
    f.Play(60);
    // The second note has a chord to move from, so this search can use the horizontal windows as
    // well.
    f.clock.Advance(10);
    f.Play(62);
    EXPECT_EQ(f.rules->LastRow, kCandidateLimit);
}

TEST(Harmonize, FirstNoteWithDefaultRulesIsTheBestOfOneVerticalRowAndTheRandomRows) {
    ChordsFixture f;
    // The rows as the reference search fills them for this note, with the same draws.
    ReferenceChordSearch reference;
    // Loaded before the rules search for themselves, since that search replaces their chord
    // memory.
    reference.Load(*f.rules);
    const uint32_t seed = Random::State();
    reference.Harmonize(60, f.engine->Now());
    // Both searches draw from the one global generator. Without putting the state back, the second
    // would continue where the reference stopped and fill other random rows.
    Random::Seed(seed);
    const MidiChannelMessage e = f.Note(60, 90, 7);
    f.rules->Harmonize(&e);
    EXPECT_EQ(f.rules->Search.lastSystematicRow, 0);
    // LastRow is an index, not a count: row 0 is systematic and the random rows follow from 1, so
    // loops over the table include it.
    EXPECT_EQ(f.rules->LastRow, kRandomCandidateRows);
    EXPECT_EQ(reference.LastRow, kRandomCandidateRows);
    // Row 0 is the vertical stack of fourths below the melody.
    EXPECT_EQ(reference.Candidates[0][0], 60);
    // The default interval is 5 for each pair, so the row runs 60, 55, 50, 45.
    EXPECT_EQ(reference.Candidates[0][1], 55);
    EXPECT_EQ(reference.Candidates[0][3], 45);
    // The chosen chord is the first eligible row of the lowest score.
    int best = -1;
    // Repeats the choice independently: rows with a negative reject mark are passed over, and the
    // strict comparison keeps the earlier of two equal scores.
    for (int r = 0; r <= reference.LastRow; ++r) {
        const CandidateRow& row = reference.Candidates[static_cast<size_t>(r)];
        if (row[kColReject] >= 0 &&
            (best < 0 || row[kColScore] < reference.Candidates[static_cast<size_t>(best)][kColScore]))
            best = r;
    }
    // -1 would mean that all rows were rejected, and the casts below would then index far outside
    // the table.
    ASSERT_GE(best, 0);
    const std::vector<int32_t> chord = f.Previous();
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(chord[static_cast<size_t>(v)], reference.Candidates[static_cast<size_t>(best)][v]);
    // Four Note-Ons, voice by voice, as played but for the pitch.
    ASSERT_EQ(f.sink->signal.size(), 4u);
    EXPECT_EQ(f.sink->signal[0].data1, 60);
    for (const auto& sent : f.sink->signal) {
        EXPECT_EQ(sent.data2, 90);
        EXPECT_EQ(sent.noteId, 7);
        EXPECT_EQ(sent.status, kNoteOn);
    }
    // The same seed chooses the same chord.
    ChordsFixture again;
    // Holds only if building a fixture sets the generator back to the same state, as the search
    // above has advanced it.
    EXPECT_EQ(again.Play(60), chord);
}

TEST(Harmonize, ARestLongerThanTheRestLimitForgetsThePreviousChordOnly) {
    ChordsFixture f;
    f.Play(60);
    // One clock step is 5 ms, so 200 steps land exactly on the limit and the 201 further down make
    // 1005 ms, just past it.
    f.clock.Advance(200);  // 1000 ms: not longer than the limit
    f.Play(62);
    EXPECT_GT(f.rules->Search.lastSystematicRow, 0) << "the horizontal enumeration ran";
    // Taken now, because the next note overwrites the stored chord.
    const std::vector<int32_t> second = f.Previous();
    f.clock.Advance(201);
    const ReferenceChordSearch& reference = f.PlayBesideReference(64);
    EXPECT_EQ(f.rules->Search.lastSystematicRow, 0) << "no previous chord, no horizontal rows";
    EXPECT_EQ(f.rules->ContraryMotionCarry, 0);
    // The repetition rule still saw the stored pitches of voices 1..3.
    for (int r = 0; r <= reference.LastRow; ++r) {
        const CandidateRow& row = reference.Candidates[static_cast<size_t>(r)];
        // Voice 0 is left out, as its pitch is given by the melody. A repeating row may carry
        // whichever reject mark, so the check only excludes kRejectNone.
        const bool repeats = row[1] == second[1] || row[2] == second[2] || row[3] == second[3];
        if (repeats) {
            EXPECT_NE(row[kColReject], kRejectNone) << "row " << r;
        }
    }
}

TEST(Harmonize, RepetitionsAndParallelChordsAreNeverChosenWhenForbidden) {
    ChordsFixture f;
    std::vector<int32_t> previous = f.Play(60);
    // Holds repeated notes as well as steps and leaps; on a repeated note the lower voices must
    // still move.
    const int melody[] = {62, 64, 65, 67, 65, 64, 62, 60, 60, 62, 62, 59, 57, 59, 60, 67, 72, 71, 69, 67};
    for (int round = 0; round < 3; ++round) {
        for (int m : melody) {
            // 100 ms, well within the rest limit, so each search still knows the chord before it.
            f.clock.Advance(20);
            const std::vector<int32_t> chord = f.Play(m);
            const int32_t moved = previous[0] - chord[0];
            // Parallel means that all voices moved by the same interval: 60 55 50 45 to 62 57 52
            // 47 differs by -2 everywhere. Voice 0 fits by definition, so the lower voices decide.
            bool parallel = true;
            for (size_t v = 0; v < 4; ++v) {
                if (v > 0) {
                    EXPECT_NE(chord[v], previous[v]) << "voice " << v << " repeats at melody " << m;
                }
                parallel = parallel && previous[v] - chord[v] == moved;
            }
            EXPECT_FALSE(parallel) << "parallel chord at melody " << m;
            previous = chord;
        }
    }
}

TEST(Harmonize, TheFirstOfEqualScoresWins) {
    ChordsFixture f;
    // With zero weights all rows tie, so the result shows the order of choice alone: row 0, the
    // stack of fourths, must win.
    f.rules->Edit([](AkkordProduktionsRegeln& r) { r.Weights.fill(0.0f); });
    EXPECT_EQ(f.Play(60), (std::vector<int32_t>{60, 55, 50, 45}));
}

TEST(Harmonize, WhenEveryRowIsRejectedTheLowestScoreIsStillAChord) {
    ChordsFixture f;
    f.rules->SetVoiceCount(2);
    // Leaves the lower voice no pitch but 48 by each route: 60 - 12 vertically, 48 + 0
    // horizontally, and a random range of 48..48.
    f.rules->Edit([](AkkordProduktionsRegeln& r) {
        r.Pairs[0] = {12, 12};
        r.Voices[1].MinHorizontal = r.Voices[1].MaxHorizontal = 0;
        r.Voices[1].MinRange = r.Voices[1].MaxRange = 48;
    });
    f.Play(60);
    // Drops the first chord, which has the same pitches, so that SentPitches shows the second
    // alone.
    f.sink->signal.clear();
    f.clock.Advance(10);
    // Every row repeats 48 in the lower voice: all rejected.
    const ReferenceChordSearch& reference = f.PlayBesideReference(60);
    for (int r = 0; r <= reference.LastRow; ++r)
        EXPECT_LT(reference.Candidates[static_cast<size_t>(r)][kColReject], 0);
    EXPECT_EQ(f.SentPitches(), (std::vector<int32_t>{60, 48}));
}

TEST(Harmonize, OneVoiceGivesTheMelodyAlone) {
    ChordsFixture f;
    f.rules->SetVoiceCount(1);
    EXPECT_EQ(f.Play(67), (std::vector<int32_t>{67}));
    EXPECT_EQ(f.SentPitches(), (std::vector<int32_t>{67}));

    ChordsFixture track(kChordRulesPlayerTrack);
    track.rules->SetVoiceCount(1);
    const MidiChannelMessage e = track.Note(67, 100, -1);
    const CandidateRow row = track.rules->Harmonize(&e);
    // The melody's place holds a mark instead of 67, and the end mark follows directly after the
    // single voice.
    EXPECT_EQ(row[0], kRowMelodyMark);
    EXPECT_EQ(row[1], kRowEndMark);
    EXPECT_TRUE(track.sink->signal.empty());
}

TEST(Harmonize, ATrackGetsTheRowWithTheMelodyMarkedAndNothingIsSent) {
    ChordsFixture f(kChordRulesPlayerTrack);
    f.rules->Edit([](AkkordProduktionsRegeln& r) { r.MelodyVoice = 1; });
    const MidiChannelMessage e = f.Note(60, 100, -1);
    const CandidateRow row = f.rules->Harmonize(&e);
    EXPECT_EQ(row[1], kRowMelodyMark);
    EXPECT_EQ(row[4], kRowEndMark);
    // The row gives the other voices as pitches, while PreviousChord holds the real pitch 60 where
    // the row has only the mark.
    EXPECT_EQ(row[0], f.rules->PreviousChord[0]);
    EXPECT_EQ(f.rules->PreviousChord[1], 60);
    EXPECT_TRUE(f.sink->signal.empty());
}

TEST(Harmonize, ASearchAndItsReleaseAllocateNothing) {
    ChordsFixture f;
    // Nothing is wired to this module, so the notes do not reach the fixture's sink, whose growing
    // vector would be counted as an allocation.
    auto* unwired = f.Add<ProbeModule>();
    AkkordProduktionsRegeln rules(unwired, kChordRulesMidiChords, nullptr);
    rules.SetVoiceCount(kMaxChordVoices);
    const MidiChannelMessage first = f.Note(60, 100, 1);
    // Run before the counting starts, so that the measured search has a previous chord to work
    // from.
    rules.Harmonize(&first);
    f.clock.Advance(10);
    const MidiChannelMessage second = f.Note(62, 100, 2);
    const MidiChannelMessage off = f.Note(62, 0, 2, kNoteOff);
    // The result is dropped on purpose: the call clears what was counted so far. The messages are
    // built before it, and only the two calls between the switches are watched.
    TakeAudioThreadCounts();
    WatchThisThread(true);
    rules.Harmonize(&second);
    rules.ReleaseChord(&off);
    WatchThisThread(false);
    const AudioThreadCounts counts = TakeAudioThreadCounts();
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.frees, 0);
    // Shows that the measured search filled the table to its limit, so the zero counts do not come
    // from a skipped or short search.
    EXPECT_EQ(rules.LastRow, kCandidateLimit);
}

}  // namespace
}  // namespace zelvo::test

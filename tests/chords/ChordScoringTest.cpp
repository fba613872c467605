// The scores of a chord: its dissonance value, the reject marks, and how random rows bend
// toward consonance.
#include <gtest/gtest.h>

#include <set>

#include "ChordsFixture.h"

namespace zelvo::test {
namespace {

struct DissonanceCase {
    const char* name;
    std::vector<int32_t> pitches;
    int32_t before;  // 5 D / N, rounded
    int32_t value;   // after the register raise and the compression above 64
};

class DissonanceTest : public ::testing::TestWithParam<DissonanceCase> {};

TEST_P(DissonanceTest, ValueOfAFixedChord) {
    const DissonanceCase& c = GetParam();
    int32_t before = -1;
    EXPECT_EQ(
        AkkordProduktionsRegeln::DissonanceOf(c.pitches.data(), static_cast<int>(c.pitches.size()), &before),
        c.value);
    EXPECT_EQ(before, c.before);
}

INSTANTIATE_TEST_SUITE_P(
    Chords, DissonanceTest,
    ::testing::Values(
        DissonanceCase{"MajorTriad", {67, 64, 60}, 30, 30},
        // Average 51: 30 x (1 + 9 / 24) = 41.25. The raise is a fraction, not an integer quotient.
        DissonanceCase{"MajorTriadLow", {55, 52, 48}, 30, 41},
        // 167 is compressed: (167 - 64) / 4 + 64 = 89.75.
        DissonanceCase{"Cluster", {62, 61, 60}, 167, 89},
        // Raised and compressed: 167 x (1 + 23 / 24) = 327.04, then 129.76.
        DissonanceCase{"ClusterLow", {38, 37, 36}, 167, 129}, DissonanceCase{"Unison", {60, 60}, 0, 0},
        DissonanceCase{"StackOfFourths", {60, 55, 50, 45}, 68, 70}),
    [](const auto& c) { return std::string(c.param.name); });

struct MarkCase {
    const char* name;
    int32_t upperPair, lowerPair;  // vertical intervals of row 0 below melody 60
    int32_t richChords;
    int32_t mark;
};

class ThinChordTest : public ::testing::TestWithParam<MarkCase> {};

// The thin-chord mark needs a doubled pitch class, a dissonance (before the raise) above
// 30 or exactly 25, and fewer than four classes; it does not depend on "rich chords".
TEST_P(ThinChordTest, MarkOfTheVerticalRow) {
    const MarkCase& c = GetParam();
    ChordsFixture f;
    f.rules->SetVoiceCount(3);
    f.rules->Edit([&](AkkordProduktionsRegeln& r) {
        r.Pairs[0] = {c.upperPair, c.upperPair};
        r.Pairs[1] = {c.lowerPair, c.lowerPair};
        r.RichChords = c.richChords;
    });
    EXPECT_EQ(f.PlayBesideReference(60).Candidates[0][kColReject], c.mark);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ThinChordTest,
    ::testing::Values(
        // 60 54 48: dissonance 25 exactly (31 after the raise), two classes.
        MarkCase{"TritoneOctave", 6, 6, 1, kRejectThinChord},
        MarkCase{"TritoneOctavePlain", 6, 6, 0, kRejectThinChord},
        // 60 59 48: dissonance 100; the doubled-pitch mark of plain chords gives way to it.
        MarkCase{"SecondOctave", 1, 11, 1, kRejectThinChord},
        MarkCase{"SecondOctavePlain", 1, 11, 0, kRejectThinChord},
        // 60 55 48 and 60 57 48: doubled, but mild.
        MarkCase{"FifthOctave", 5, 7, 0, kRejectNone}, MarkCase{"SixthOctave", 3, 9, 0, kRejectNone},
        // 60 56 53: three classes in three voices.
        MarkCase{"NoDoubling", 4, 3, 0, kRejectNone}),
    [](const auto& c) { return std::string(c.param.name); });

// The classes of a random row, as intervals above the melody's class.
std::set<int32_t> IntervalsOfRow(const CandidateRow& row, int n, int32_t melody) {
    std::set<int32_t> intervals;
    for (int v = 0; v < n; ++v) intervals.insert(((row[v] - melody) % 12 + 12) % 12);
    return intervals;
}

TEST(Bending, AtMaximumDissonance16RandomRowsHoldUnisonsFourthsAndFifthsOnly) {
    ChordsFixture f;
    f.rules->Edit([](AkkordProduktionsRegeln& r) { r.MaxDissonance = r.MinDissonance = 16; });
    const ReferenceChordSearch& reference = f.PlayBesideReference(60);
    const int first = f.rules->Search.lastSystematicRow + 1;
    ASSERT_LT(first, reference.LastRow);
    for (int r = first; r <= reference.LastRow; ++r) {
        std::set<int32_t> intervals = IntervalsOfRow(reference.Candidates[static_cast<size_t>(r)], 4, 60);
        intervals.erase(0);
        ASSERT_LE(intervals.size(), 1u) << "row " << r;
        if (!intervals.empty()) {
            EXPECT_TRUE(*intervals.begin() == 5 || *intervals.begin() == 7) << "row " << r;
        }
    }
}

TEST(Bending, At17ThirdsAndSixthsJoinAndAtMostThreeClassesSound) {
    ChordsFixture f;
    f.rules->Edit([](AkkordProduktionsRegeln& r) { r.MaxDissonance = r.MinDissonance = 17; });
    const ReferenceChordSearch& reference = f.PlayBesideReference(60);
    bool thirdOrSixth = false;
    for (int r = f.rules->Search.lastSystematicRow + 1; r <= reference.LastRow; ++r) {
        const std::set<int32_t> intervals =
            IntervalsOfRow(reference.Candidates[static_cast<size_t>(r)], 4, 60);
        EXPECT_LE(intervals.size(), 3u) << "row " << r;
        for (int32_t i : intervals) {
            EXPECT_TRUE(i == 0 || (i >= 3 && i <= 9)) << "row " << r << " interval " << i;
            thirdOrSixth = thirdOrSixth || i == 3 || i == 4 || i == 8 || i == 9;
        }
    }
    EXPECT_TRUE(thirdOrSixth);
}

TEST(Bending, ABentPitchPastTheMidiRangeIsClamped) {
    ChordsFixture f;
    f.rules->Edit([](AkkordProduktionsRegeln& r) {
        r.MaxDissonance = r.MinDissonance = 16;
        // Voice 2 bends up from 127, voice 1 down from 0.
        r.Voices[1].MinRange = r.Voices[1].MaxRange = 127;
        r.Voices[2].MinRange = r.Voices[2].MaxRange = 127;
        r.Voices[3].MinRange = r.Voices[3].MaxRange = 0;
    });
    const ReferenceChordSearch& reference = f.PlayBesideReference(61);
    for (int r = 0; r <= reference.LastRow; ++r)
        for (int v = 0; v < 4; ++v) {
            EXPECT_GE(reference.Candidates[static_cast<size_t>(r)][v], 0);
            EXPECT_LE(reference.Candidates[static_cast<size_t>(r)][v], 127);
        }
    for (const auto& sent : f.sink->signal) {
        EXPECT_GE(sent.data1, 0);
        EXPECT_LE(sent.data1, 127);
    }
}

}  // namespace
}  // namespace zelvo::test

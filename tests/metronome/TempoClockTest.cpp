#include <gtest/gtest.h>

#include <vector>

#include "AudioRig.h"
#include "ClickSounds.h"
#include "TempoRig.h"

namespace zelvo::test {
namespace {

// A signature and tempo, and the clock ticks of one bar that click with their values.
struct SignatureCase {
    const char* name;
    int32_t tempo, numerator, denominator;
    int32_t barTicks;
    std::vector<std::pair<int32_t, int32_t>> clicks;  // clock tick of the bar, value
};

std::vector<std::pair<int32_t, int32_t>> EveryBeat(int32_t bar, int32_t beat) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < bar; i += beat) out.emplace_back(i, i == 0 ? 127 : 64);
    return out;
}

// The signatures, one test each.
class SignatureTest : public ::testing::TestWithParam<SignatureCase> {};

// Each click sounds at the first fast tick after its clock tick is due, with the bar's
// first beat accented; the next bar starts accented again.
TEST_P(SignatureTest, ClicksAtTheBeatsOfTheBar) {
    const SignatureCase& c = GetParam();
    TempoRig rig(c.tempo, c.numerator, c.denominator);
    ASSERT_TRUE(rig.metronome->Start());
    EXPECT_EQ(rig.metronome->Settings().barTicks, c.barTicks);
    std::vector<HeardClick> expected;
    for (const auto& [i, value] : c.clicks) expected.push_back({rig.metronome->TickTime(i) + 1, value});
    // The next bar starts one bar after the first.
    const int32_t nextBar = rig.metronome->TickTime(c.barTicks - 1) + 1;
    rig.RunTo(nextBar);
    while (rig.Clicks().size() <= expected.size() && rig.Now() < nextBar + 10) rig.RunTo(rig.Now() + 1);
    std::vector<HeardClick> heard = rig.Clicks();
    ASSERT_EQ(heard.size(), expected.size() + 1);
    EXPECT_EQ(heard.back().value, 127);
    heard.pop_back();
    EXPECT_EQ(heard, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, SignatureTest,
    ::testing::Values(SignatureCase{"FourFourAt120", 120, 4, 4, 480, EveryBeat(480, 120)},
                      SignatureCase{"ThreeEight", 120, 3, 8, 180, {{0, 127}, {60, 64}, {120, 64}}},
                      SignatureCase{"SevenSixtyFourthsOnlyTheBar", 120, 7, 64, 52, {{0, 127}}},
                      SignatureCase{"SixteenFourAt240", 240, 16, 4, 1920, EveryBeat(1920, 120)},
                      SignatureCase{"TwoHalvesAt999", 999, 2, 2, 480, {{0, 127}, {240, 64}}}),
    [](const auto& c) { return std::string(c.param.name); });

// At 120 BPM a quarter lasts 100 engine ticks: the clicks of 4/4 come 100 ticks apart.
TEST(TempoClockTest, FourFourAt120ClicksEveryHundredTicks) {
    TempoRig rig(120, 4, 4);
    const int32_t start = rig.Now();
    ASSERT_TRUE(rig.metronome->Start());
    rig.RunTo(start + 801);
    const std::vector<HeardClick> heard = rig.Clicks();
    ASSERT_EQ(heard.size(), 9u);
    for (size_t k = 0; k < heard.size(); ++k) {
        EXPECT_EQ(heard[k].tick, start + 1 + 100 * static_cast<int32_t>(k)) << k;
        EXPECT_EQ(heard[k].value, k % 4 == 0 ? 127 : 64) << k;
    }
}

// "Mark 1" off: the bar's first beat clicks like the others.
TEST(TempoClockTest, WithoutMarkOneTheBarStartClicks64) {
    TempoRig rig(120, 4, 4);
    rig.metronome->MarkOne = 0;
    ASSERT_TRUE(rig.metronome->Start());
    rig.RunTo(rig.Now() + 2);
    ASSERT_EQ(rig.Clicks().size(), 1u);
    EXPECT_EQ(rig.Clicks()[0].value, 64);
}

// A grid point expected after clock tick `after` (counted from the start, tempo 100, so
// clock tick k is due at start + k): grid g's next and latest point, in clock ticks.
struct GridCase {
    const char* name;
    int32_t numerator, denominator;
    int swingRate;  // -1: swing off
    int32_t after;
    int grid;
    int32_t next;
    int32_t previous;  // -1: not checked
};

// The grid points, one test each.
class GridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridTest, PointsByGridIndex) {
    const GridCase& c = GetParam();
    TempoRig rig(100, c.numerator, c.denominator);
    if (c.swingRate >= 0) {
        rig.metronome->SwingOn = 1;
        rig.metronome->SwingRate = c.swingRate;
    }
    const int32_t start = rig.Now();
    ASSERT_TRUE(rig.metronome->Start());
    rig.RunTo(start + c.after + 1);  // fires clock ticks 0..after
    EXPECT_EQ(rig.metronome->NextGridPoint(c.grid), start + c.next);
    if (c.previous >= 0) {
        EXPECT_EQ(rig.metronome->PreviousGridPoint(c.grid), start + c.previous);
    }
    EXPECT_TRUE(rig.metronome->GridRunning());
}

INSTANTIATE_TEST_SUITE_P(Grids, GridTest,
                         ::testing::Values(
                             // Bar grids across the bar line of 4/4 (480 clock ticks).
                             GridCase{"BarAtSecondBar", 4, 4, -1, 480, kGridBar, 960, 480},
                             GridCase{"QuarterAtBarLine", 4, 4, -1, 480, kGrid4, 600, 480},
                             GridCase{"QuarterInsideBeat", 4, 4, -1, 500, kGrid4, 600, 480},
                             GridCase{"QuarterOnBeat", 4, 4, -1, 600, kGrid4, 720, 600},
                             GridCase{"LastQuarterPointsAtBarLine", 4, 4, -1, 360, kGrid4, 480, 360},
                             GridCase{"ThirtySecond", 4, 4, -1, 525, kGrid32, 540, 525},
                             GridCase{"WholeIn16Over4", 16, 4, -1, 960, kGrid1, 1440, 960},
                             GridCase{"WholeLastIn16Over4", 16, 4, -1, 1440, kGrid1, 1920, 1440},
                             GridCase{"QuarterIn3Over8RestartsAtBar", 3, 8, -1, 120, kGrid4, 180, 120},
                             GridCase{"QuarterIn3Over8SecondBar", 3, 8, -1, 180, kGrid4, 300, 180},
                             GridCase{"ThirtySecondIn7Over64", 7, 64, -1, 45, kGrid32, 52, 45},
                             GridCase{"Triplet10", 4, 4, -1, 490, kGridTriplet10, 500, 490},
                             GridCase{"Triplet160", 4, 4, -1, 640, kGridTriplet160, 800, 640},
                             GridCase{"Triplet160LastOfBar", 4, 4, -1, 800, kGridTriplet160, 960, 800},
                             // Offset triplets: 10, 30, 50, ... and 20, 60, 100, ...
                             GridCase{"Offset20AcrossBarLine", 4, 4, -1, 490, kGridOffset20, 510, 490},
                             GridCase{"Offset40AcrossBarLine", 4, 4, -1, 500, kGridOffset40, 540, 500},
                             GridCase{"Offset80", 4, 4, -1, 520, kGridOffset80, 600, 520},
                             GridCase{"Offset160", 4, 4, -1, 560, kGridOffset160, 720, 560},
                             // Dotted grids run on from the start, across bar lines.
                             GridCase{"Dotted16FirstAdvance", 4, 4, -1, 30, kGridDotted16, 75, -1},
                             GridCase{"Dotted16Second", 4, 4, -1, 75, kGridDotted16, 120, 75},
                             GridCase{"Dotted8", 4, 4, -1, 75, kGridDotted8, 165, -1},
                             GridCase{"Dotted4", 4, 4, -1, 165, kGridDotted4, 345, -1},
                             GridCase{"Dotted2", 4, 4, -1, 345, kGridDotted2, 705, -1},
                             GridCase{"Dotted2AcrossBarLine", 4, 4, -1, 705, kGridDotted2, 1065, 705},
                             GridCase{"Dotted4LongerThanBar", 1, 8, -1, 345, kGridDotted4, 525, 345},
                             GridCase{"Dotted8LongerThanBar", 1, 8, -1, 165, kGridDotted8, 255, 165},
                             // Swing at rate 16 moves the off-beat eighths 8 clock ticks late.
                             GridCase{"SwingFromBarStart", 4, 4, 16, 0, kGrid8, 68, -1},
                             GridCase{"SwingBeforeOffBeat", 4, 4, 16, 59, kGrid8, 68, -1},
                             GridCase{"SwingAtOffBeat", 4, 4, 16, 60, kGrid8, 120, 68},
                             GridCase{"SwingOnBeat", 4, 4, 16, 120, kGrid8, 188, 120},
                             GridCase{"SwingNextOffBeat", 4, 4, 16, 180, kGrid8, 240, 188},
                             GridCase{"SwingRateZeroIsStraight", 4, 4, 0, 120, kGrid8, 180, 120},
                             GridCase{"SwingRate127DelaysSixty", 4, 4, 127, 120, kGrid8, 240, 120},
                             // A swung point past the bar publishes the next bar's start.
                             GridCase{"SwingPastTheBar", 4, 4, 127, 360, kGrid8, 480, 360},
                             GridCase{"SwingPastTheLongestBar", 16, 4, 127, 1800, kGrid8, 1920, 1800},
                             GridCase{"SwingPastShortBar", 3, 16, 60, 0, kGrid8, 90, -1}),
                         [](const auto& c) { return std::string(c.param.name); });

// After a restart the dotted grids count afresh: the first dotted sixteenth advance is
// again at clock tick 30 of the new start.
TEST(TempoClockTest, RestartCountsTheDottedGridsAfresh) {
    TempoRig rig(100, 4, 4);
    ASSERT_TRUE(rig.metronome->Start());
    rig.RunTo(rig.Now() + 200);
    rig.metronome->Stop();
    rig.RunTo(rig.Now() + 10);
    const int32_t start = rig.Now();
    ASSERT_TRUE(rig.metronome->Start());
    rig.RunTo(start + 31);
    EXPECT_EQ(rig.metronome->NextGridPoint(kGridDotted16), start + 75);
    rig.RunTo(start + 76);
    EXPECT_EQ(rig.metronome->PreviousGridPoint(kGridDotted16), start + 75);
    EXPECT_EQ(rig.metronome->NextGridPoint(kGridDotted16), start + 120);
}

// A stopped clock leaves its grid times as they were.
TEST(TempoClockTest, StoppedGridsStandStill) {
    TempoRig rig(100, 4, 4);
    ASSERT_TRUE(rig.metronome->Start());
    rig.RunTo(rig.Now() + 130);
    rig.metronome->Stop();
    std::vector<int32_t> before;
    before.reserve(kBeatGrids);
    for (int g = 0; g < kBeatGrids; ++g) before.push_back(rig.metronome->NextGridPoint(g));
    rig.RunTo(rig.Now() + 500);
    for (int g = 0; g < kBeatGrids; ++g) EXPECT_EQ(rig.metronome->NextGridPoint(g), before[size_t(g)]) << g;
    EXPECT_FALSE(rig.metronome->GridRunning());
    EXPECT_EQ(rig.Clicks().size(), 2u);
}

// A fast tick that comes late fires every clock tick due by then, each with its own grids
// and clicks: the grids end as after a tick by tick run, the clicks in the same order and
// each stamped with its own tick, as in that run, not with the late tick's.
TEST(TempoClockTest, ALateTickFiresEveryDueClockTick) {
    TempoRig stepped(120, 4, 4);
    TempoRig late(120, 4, 4);
    ASSERT_TRUE(stepped.metronome->Start());
    ASSERT_TRUE(late.metronome->Start());
    const int32_t until = stepped.Now() + 250;
    stepped.RunTo(until);
    late.TickAt(until);
    for (int g = 0; g < kBeatGrids; ++g) {
        EXPECT_EQ(late.metronome->NextGridPoint(g), stepped.metronome->NextGridPoint(g)) << g;
        EXPECT_EQ(late.metronome->PreviousGridPoint(g), stepped.metronome->PreviousGridPoint(g)) << g;
    }
    std::vector<int32_t> values;
    for (const HeardClick& c : late.Clicks()) values.push_back(c.value);
    EXPECT_EQ(values, (std::vector<int32_t>{127, 64, 64}));
    const std::vector<HeardClick> lateClicks = late.Clicks();
    const std::vector<HeardClick> steppedClicks = stepped.Clicks();
    ASSERT_EQ(lateClicks.size(), steppedClicks.size());
    for (size_t i = 0; i < lateClicks.size(); ++i) EXPECT_EQ(lateClicks[i].tick, steppedClicks[i].tick) << i;
    EXPECT_EQ(late.metronome->Settings().position, stepped.metronome->Settings().position);
}

// A very late tick at the fastest tempo and longest bar fires more clicks than one
// batch holds: none is lost.
TEST(TempoClockTest, AVeryLateTickLosesNoClick) {
    TempoRig rig(999, 16, 4);
    ASSERT_TRUE(rig.metronome->Start());
    rig.TickAt(rig.Now() + 1200);  // six seconds: about 100 beats
    const size_t beats = rig.Clicks().size();
    const int32_t position = rig.metronome->Settings().position;
    const auto bars = static_cast<size_t>(rig.metronome->Settings().bar);
    EXPECT_GT(beats, 90u);
    EXPECT_EQ(beats, (bars - 1) * 16 + static_cast<size_t>((position - 1) / 120 + 1));
}

// The change rules: a denominator moves by halving and doubling, a bar over 16/4 is
// refused and reported once, and the clock keeps running meanwhile.
struct ChangeCase {
    const char* name;
    int32_t numerator, denominator;  // in force before
    int32_t askNumerator, askDenominator;
    int32_t numeratorAfter, denominatorAfter;
};

// The signature changes, one test each.
class ChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeTest, PendingSignature) {
    const ChangeCase& c = GetParam();
    TempoRig rig(100, c.numerator, c.denominator);
    ASSERT_TRUE(rig.metronome->Start());
    rig.RunTo(rig.Now() + 50);
    rig.Posted(kTempoShowSettings);
    rig.metronome->PendingNumerator = c.askNumerator;
    rig.metronome->PendingDenominator = c.askDenominator;
    rig.RunTo(rig.Now() + 500);
    const DatTempo::InForce s = rig.metronome->Settings();
    EXPECT_EQ(s.numerator, c.numeratorAfter);
    EXPECT_EQ(s.denominator, c.denominatorAfter);
    EXPECT_EQ(s.barTicks, c.numeratorAfter * 480 / c.denominatorAfter);
    // Whatever was refused, the settings display is asked for once per change, not at
    // every attempt, and the clock went on.
    EXPECT_LE(rig.Posted(kTempoShowSettings), 2);
    EXPECT_GT(rig.Clicks().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangeTest,
                         ::testing::Values(ChangeCase{"FourAskedThreeGivesTwo", 4, 4, 4, 3, 4, 2},
                                           ChangeCase{"FourAskedFiveGivesEight", 4, 4, 4, 5, 4, 8},
                                           ChangeCase{"FourAskedHundredGives64", 4, 4, 4, 100, 4, 64},
                                           ChangeCase{"FourAskedZeroGivesOne", 1, 4, 1, 0, 1, 1},
                                           ChangeCase{"TwelveOverTwoRefused", 12, 4, 12, 2, 12, 4},
                                           ChangeCase{"NumeratorSeventeenRefused", 4, 4, 17, 4, 4, 4},
                                           ChangeCase{"NumeratorSixteenAccepted", 4, 4, 16, 4, 16, 4},
                                           ChangeCase{"NumeratorZeroRefused", 4, 4, 0, 4, 4, 4}),
                         [](const auto& c) { return std::string(c.param.name); });

// A refused numerator stays pending: a later denominator that makes room for it lets it in.
TEST(TempoClockTest, ARefusedNumeratorStaysPending) {
    TempoRig rig(100, 4, 4);
    rig.metronome->PendingNumerator = 17;
    rig.RunTo(rig.Now() + 5);
    EXPECT_EQ(rig.metronome->Settings().numerator, 4);
    EXPECT_EQ(rig.metronome->PendingNumerator.load(), 17);
    rig.metronome->PendingDenominator = 8;
    rig.RunTo(rig.Now() + 5);
    EXPECT_EQ(rig.metronome->Settings().numerator, 17);
    EXPECT_EQ(rig.metronome->Settings().denominator, 8);
}

// A pending tempo is applied at once: the tick at the position is due now, later ticks
// follow at the new period. Tempi outside 1..999 are clamped.
struct TempoCase {
    int32_t asked;
    int32_t inForce;
};

// The tempi asked for, one test each.
class TempoChangeTest : public ::testing::TestWithParam<TempoCase> {};

TEST_P(TempoChangeTest, AppliedAndClamped) {
    TempoRig rig(120, 4, 4);
    ASSERT_TRUE(rig.metronome->Start());
    rig.RunTo(rig.Now() + 30);
    rig.metronome->PendingTempo = GetParam().asked;
    const int32_t now = rig.Now() + 1;
    rig.TickAt(now);
    const DatTempo::InForce s = rig.metronome->Settings();
    EXPECT_EQ(s.tempo, GetParam().inForce);
    EXPECT_DOUBLE_EQ(s.period, 100.0 / GetParam().inForce);
    // The tick at the position was due at once and has fired; the next follows within a period.
    EXPECT_GE(rig.metronome->TickTime(s.position), now);
    EXPECT_LE(rig.metronome->TickTime(s.position), now + static_cast<int32_t>(s.period) + 1);
}

INSTANTIATE_TEST_SUITE_P(Tempi, TempoChangeTest,
                         ::testing::Values(TempoCase{60, 60}, TempoCase{0, 1}, TempoCase{-5, 1},
                                           TempoCase{1000, 999}, TempoCase{999, 999}));

// Continue resumes at the next quarter boundary of the bar, or at the bar start.
struct ContinueCase {
    int32_t position;
    int32_t resumesAt;
};

// The positions Continue starts from, one test each.
class ContinueTest : public ::testing::TestWithParam<ContinueCase> {};

TEST_P(ContinueTest, NextQuarter) {
    TempoRig rig(100, 4, 4);
    ASSERT_TRUE(rig.metronome->Start());
    rig.RunTo(rig.Now() + GetParam().position);
    rig.metronome->Stop();
    ASSERT_EQ(rig.metronome->Settings().position, GetParam().position);
    const int32_t bar = rig.metronome->Settings().bar;
    ASSERT_TRUE(rig.metronome->Continue());
    EXPECT_EQ(rig.metronome->Settings().position, GetParam().resumesAt);
    EXPECT_EQ(rig.metronome->Settings().bar, bar);  // Continue keeps the counters
    // The tick at the position is due now.
    EXPECT_EQ(rig.metronome->TickTime(GetParam().resumesAt), rig.Now());
}

INSTANTIATE_TEST_SUITE_P(Positions, ContinueTest,
                         ::testing::Values(ContinueCase{130, 240}, ContinueCase{400, 0}, ContinueCase{0, 120},
                                           ContinueCase{360, 0}));

// "Start/Stop (1/0)": 1 while running and 0 while stopped do nothing.
TEST(TempoClockTest, StartStopParameterOnlyChangesTheState) {
    TempoRig rig(100, 4, 4);
    rig.metronome->SetRemoteParameter(0, 0);
    EXPECT_EQ(rig.Posted(kTempoShowSettings), 0);
    rig.metronome->SetRemoteParameter(0, 1);
    EXPECT_EQ(rig.metronome->Running.load(), 1);
    rig.RunTo(rig.Now() + 130);
    const int32_t position = rig.metronome->Settings().position;
    rig.Posted(kTempoShowSettings);
    rig.metronome->SetRemoteParameter(0, 1);
    EXPECT_EQ(rig.metronome->Settings().position, position);
    EXPECT_EQ(rig.Posted(kTempoShowSettings), 0);
    rig.metronome->SetRemoteParameter(1, 0);
    EXPECT_EQ(rig.metronome->Running.load(), 0);
    rig.metronome->SetRemoteParameter(1, 1);  // continues at the next quarter
    EXPECT_EQ(rig.metronome->Settings().position, 240);
}

// The audio clicks: the desktop's two notes queued in the voice mixer at the click ticks.
TEST(TempoClockTest, AudioClicksAreQueuedAtTheClickTicks) {
    // The notes outlive the rig: its audio engine ends the voices still queued as it goes.
    ClickSounds sounds;
    sounds.click.assign(kClickNoteSamples, 0.01f);
    sounds.accent.assign(kClickNoteSamples, 0.02f);
    ClickNotes notes;
    notes.Fill(sounds);
    AudioRig rig;
    rig.engine->Clicks.store(&notes);
    auto* metronome = rig.Add<DatTempo>(rig.clock.EngineTick(), 120, 4, 4);
    const auto tickTo = [&](int32_t until) {
        for (int32_t t = rig.clock.EngineTick() + 1; t <= until; ++t) {
            rig.clock.Set(t);
            metronome->FastTick(t);
        }
    };
    // Click off: the bar start queues nothing.
    metronome->AudioClick = 0;
    ASSERT_TRUE(metronome->Start());
    const int32_t bar = rig.clock.EngineTick() + 1;
    tickTo(bar);
    EXPECT_EQ(notes.accent.start, 0);
    EXPECT_NE(notes.accent.playState.load(), kNoteQueued);
    metronome->AudioClick = 1;
    const int32_t beat = bar + 100;
    tickTo(beat);
    EXPECT_EQ(notes.click.start, beat);
    EXPECT_EQ(notes.click.playState.load(), kNoteQueued);
    tickTo(bar + 400);
    EXPECT_EQ(notes.accent.start, bar + 400);
    EXPECT_EQ(notes.accent.playState.load(), kNoteQueued);
    rig.engine->Clicks.store(nullptr);
}

}  // namespace
}  // namespace zelvo::test

namespace zelvo::test {
namespace {

// After a pause, "Cont." resumes on the next quarter, and the beats click on the beat:
// 64 at each quarter, 127 at the bar start.
TEST(TempoClockTest, ContinueClicksOnTheBeat) {
    TempoRig rig(100, 4, 4);
    ASSERT_TRUE(rig.metronome->Start());
    rig.RunTo(rig.Now() + 130);
    rig.metronome->Stop();
    rig.probe->signal.clear();
    rig.RunTo(rig.Now() + 77);
    ASSERT_TRUE(rig.metronome->Continue());
    const int32_t from = rig.Now();
    rig.RunTo(from + 481);
    const std::vector<HeardClick> expected = {
        {from + 1, 64}, {from + 121, 64}, {from + 241, 127}, {from + 361, 64}, {from + 481, 64}};
    EXPECT_EQ(rig.Clicks(), expected);
}

}  // namespace
}  // namespace zelvo::test

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "DatListener.h"
#include "Evaluation.h"
#include "ListenerStage.h"
#include "TempoRig.h"

namespace zelvo::test {
namespace {

// A Metronome whose control input a Listener's "Metronm>" output is wired to.
struct FollowRig : TempoRig {
    FollowRig() : TempoRig(100, 4, 4) {
        listener = Add<DatListener>(100, 1000);
        EXPECT_EQ(Wire(listener, metronome, kKindListenerSync, kInputControl), WireResult::Done);
        e = listener->Analysis();
    }
    DatListener* listener = nullptr;
    Evaluation* e = nullptr;
};

TEST(ListenerFollowingTest, WiringLinksTheListener) {
    FollowRig rig;
    EXPECT_EQ(rig.metronome->linkedListener.load(), rig.listener);
    auto* second = rig.Add<DatListener>(100, 1000);
    EXPECT_EQ(rig.Wire(second, rig.metronome, kKindListenerSync, kInputControl),
              WireResult::SyncListenerTaken);
}

// Before the next beat the fast tick does nothing, not even the pending values; once it is
// reached the start window opens: 2 x tolerance + 10 ticks.
TEST(ListenerFollowingTest, TheNextBeatOpensTheStartWindow) {
    FollowRig rig;
    const int32_t beat = rig.Now() + 20;
    rig.e->NextBeat = beat;
    rig.e->BeatTolerance = 7;
    rig.metronome->PendingTempo = 60;
    rig.RunTo(beat - 1);
    EXPECT_EQ(rig.metronome->Settings().tempo, 100);
    EXPECT_EQ(rig.e->TempoStart.Load(), 0);
    rig.TickAt(beat);
    EXPECT_EQ(rig.e->NextBeat.Load(), 0);
    EXPECT_EQ(rig.e->TempoStart.Load(), beat + 2 * 7 + 10);
    EXPECT_EQ(rig.metronome->Settings().tempo, 60);
}

// No note in the window: once it has passed the window closes and the pulse sensor is
// reset.
TEST(ListenerFollowingTest, AWindowWithoutANoteCloses) {
    FollowRig rig;
    const int32_t end = rig.Now() + 10;
    rig.e->TempoStart = end;
    rig.RunTo(end);
    EXPECT_EQ(rig.e->TempoStart.Load(), end);
    rig.TickAt(end + 1);
    EXPECT_EQ(rig.e->TempoStart.Load(), 0);
}

// The marker: the Listener's tempo and signature become the Metronome's, and the clock
// continues at once, re-timed from that tick.
struct MarkerCase {
    const char* name;
    int32_t tempo, numerator, denominator;
    bool runs;
    int32_t tempoAfter, numeratorAfter, denominatorAfter;
};

// The marker cases, one test each.
class MarkerTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerTest, ContinuesWithTheListenersTempo) {
    const MarkerCase& c = GetParam();
    FollowRig rig;
    rig.e->PerceivedTempo = c.tempo;
    rig.e->Numerator = c.numerator;
    rig.e->Denominator = c.denominator;
    rig.e->TempoStart = kTempoStartMarker;
    const int32_t note = rig.Now() + 3;
    rig.TickAt(note);
    const DatTempo::InForce s = rig.metronome->Settings();
    EXPECT_EQ(rig.metronome->Running.load() != 0, c.runs);
    EXPECT_EQ(s.tempo, c.tempoAfter);
    EXPECT_EQ(s.numerator, c.numeratorAfter);
    EXPECT_EQ(s.denominator, c.denominatorAfter);
    // The memory sets the sync word back once the Metronome has run.
    rig.e->TempoStart = 0;
    rig.TickAt(note + 1);
    if (c.runs) {
        // The quarter it continued on is due at the note: it clicks in that fast tick, or
        // the next when a new signature re-timed the table from the note once more.
        ASSERT_EQ(rig.Clicks().size(), 1u);
        EXPECT_GE(rig.Clicks()[0].tick, note);
        EXPECT_LE(rig.Clicks()[0].tick, note + 1);
        EXPECT_EQ(rig.Clicks()[0].value, 64);
    } else {
        EXPECT_TRUE(rig.Clicks().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Markers, MarkerTest,
                         ::testing::Values(MarkerCase{"ThreeFourAt96", 96, 3, 4, true, 96, 3, 4},
                                           MarkerCase{"TempoZeroLeavesTheClock", 0, 3, 4, false, 100, 3, 4},
                                           MarkerCase{"TempoClamped", 5000, 4, 4, true, 999, 4, 4},
                                           MarkerCase{"NumeratorZeroRefused", 96, 0, 4, true, 96, 4, 4},
                                           MarkerCase{"NumeratorFirstThenDenominatorRefused", 96, 9, 2, true,
                                                      96, 9, 4}),
                         [](const auto& c) { return std::string(c.param.name); });

// The stop request stops a running clock and asks for the settings display.
TEST(ListenerFollowingTest, TheStopRequestStopsTheClock) {
    FollowRig rig;
    ASSERT_TRUE(rig.metronome->Start());
    rig.RunTo(rig.Now() + 50);
    rig.Posted(kTempoShowSettings);
    rig.e->StopRequest = 1;
    rig.TickAt(rig.Now() + 1);
    EXPECT_EQ(rig.metronome->Running.load(), 0);
    EXPECT_EQ(rig.e->StopRequest.Load(), 0);
    EXPECT_EQ(rig.Posted(kTempoShowSettings), 1);
}

// A musician plays 32 notes at a steady tempo into a Listener wired to the Metronome, each a
// tick or three after the beat: the Metronome starts on a played note with the tempo played
// and clicks on every beat of it, a tick at most off the beat's time, while the notes come
// and in the silence after them.
TEST(ListenerFollowingTest, ASteadyPlayerIsFollowedBeatForBeat) {
    for (const int32_t bpm : {100, 128}) {
        SCOPED_TRACE(bpm);
        ListenerStage stage;
        auto* metronome = stage.AddSynced<DatTempo>();
        auto* probe = stage.Add<ProbeModule>();
        stage.Wire(metronome, probe, kKindControl, kInputSignal);
        const double beat = 12000.0 / bpm;  // ticks
        std::vector<PlayedNote> notes;
        std::vector<int32_t> onsets;
        for (int32_t i = 0; i < 32; ++i) {
            onsets.push_back(ListenerStage::kFirstNote + static_cast<int32_t>(std::lround(i * beat)) + 1 +
                             i % 3);
            notes.push_back({onsets.back(), 60 + 2 * (i % 5), 80 + (i * 7) % 23, 20});
        }
        stage.Play(notes, 3000);

        ASSERT_EQ(metronome->ListenerStarts.load(), 1);
        EXPECT_EQ(metronome->Settings().tempo, bpm);
        const int32_t start = metronome->LastListenerStart.load();
        EXPECT_NE(std::find(onsets.begin(), onsets.end(), start), onsets.end());
        ASSERT_GE(probe->signal.size(), 35u);
        const int32_t first = probe->signal.front().dueTick;
        EXPECT_EQ(first, start);
        for (size_t n = 0; n < probe->signal.size(); ++n)
            EXPECT_NEAR(probe->signal[n].dueTick, first + n * beat, 1.0) << "click " << n;
    }
}

}  // namespace
}  // namespace zelvo::test

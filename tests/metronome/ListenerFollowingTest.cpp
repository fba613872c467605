#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "DatListener.h"
#include "Evaluation.h"
#include "ListenerStage.h"
#include "Performance.h"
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

// The Listener as it comes, after a steady player: the silence leaves the tempo and the
// clock as they are, "Forget" empties the tempo and leaves the clock clicking on its beat,
// and only "Start/Stop (1/0)" at 0 stops it.
TEST(ListenerFollowingTest, AfterThePlayingForgetLeavesTheClockRunningUntilItIsStopped) {
    ListenerStage stage;
    auto* metronome = stage.AddSynced<DatTempo>();
    auto* probe = stage.Add<ProbeModule>();
    stage.Wire(metronome, probe, kKindControl, kInputSignal);
    Evaluation& e = stage.eval();
    // 32 notes at 100 bpm, each a tick or three after the beat, then three seconds of silence.
    std::vector<PlayedNote> notes =
        EvenNotes(ListenerStage::kFirstNote, 32, 120, {60, 62, 64, 65, 67, 65, 64, 62}, 70);
    for (size_t i = 0; i < notes.size(); ++i) notes[i].onset += 1 + static_cast<int32_t>(i % 3);
    stage.Play(notes, 600);
    ASSERT_EQ(metronome->ListenerStarts.load(), 1);
    EXPECT_EQ(metronome->Settings().tempo, 100);
    EXPECT_NE(e.PerceivedTempo, 0);
    EXPECT_EQ(metronome->Running.load(), 1);

    stage.listener->Forget();
    const size_t atForget = probe->signal.size();
    stage.RunTo(stage.Now() + 600);
    EXPECT_EQ(e.PerceivedTempo, 0);
    EXPECT_EQ(metronome->Running.load(), 1);
    ASSERT_EQ(probe->signal.size() - atForget, 5u) << "a click every 120 ticks";
    for (size_t i = atForget + 1; i < probe->signal.size(); ++i)
        EXPECT_NEAR(probe->signal[i].dueTick - probe->signal[i - 1].dueTick, 120, 1) << "click " << i;

    metronome->SetRemoteParameter(0, 0);
    const size_t atStop = probe->signal.size();
    stage.RunTo(stage.Now() + 600);
    EXPECT_EQ(metronome->Running.load(), 0);
    EXPECT_EQ(probe->signal.size(), atStop);
    EXPECT_EQ(metronome->ListenerStarts.load(), 1);
}

// What a clock following a Listener did while notes were played to it, tick by tick: the
// ticks of the Listener's starts, with the settings each brought, and of the stops.
struct FollowedRun {
    std::vector<int32_t> starts;
    std::vector<DatTempo::InForce> taken;
    std::vector<int32_t> stops;
};

// The Listener's loop sets the tempo and meter; a rest longer than the loop's gaps drops them.
FollowedRun FollowOstinato(ListenerStage& stage, DatTempo& metronome, const std::vector<PlayedNote>& notes) {
    Evaluation& e = stage.eval();
    e.PulseCanSwitchOn = 0;
    e.PitchLoopCanSwitchOn = 1;
    e.LoopCanSwitchOff = 1;
    stage.Queue(notes);
    FollowedRun run;
    int32_t starts = 0;
    bool running = false;
    for (int32_t t = stage.Now() + 1; t <= notes.back().onset + 1500; ++t) {
        stage.RunTo(t);
        if (metronome.ListenerStarts.load() != starts) {
            starts = metronome.ListenerStarts.load();
            run.starts.push_back(metronome.LastListenerStart.load());
            run.taken.push_back(metronome.Settings());
        }
        if (running && metronome.Running.load() == 0) run.stops.push_back(t);
        running = metronome.Running.load() != 0;
    }
    return run;
}

bool OnAPlayedNote(const std::vector<PlayedNote>& notes, int32_t tick) {
    return std::any_of(notes.begin(), notes.end(), [tick](const PlayedNote& n) { return n.onset == tick; });
}

// The ostinato the test on JACK plays, where a busy machine moves the notes: the clock starts
// once, on a played note, with the loop's meter and the played tempo's octave inside the
// Listener's window; it clicks 3/4 from there, every click on its beat and none lost, and
// stops once the playing has stopped.
TEST(ListenerFollowingTest, AnOstinatoStartsTheClockOnceOnAPlayedNoteInItsMeterAndItsEndStopsIt) {
    ListenerStage stage;
    auto* metronome = stage.AddSynced<DatTempo>();
    auto* probe = stage.Add<ProbeModule>();
    stage.Wire(metronome, probe, kKindControl, kInputSignal);
    const std::vector<PlayedNote> notes = GeneratePerformance(FollowedOstinato(), ListenerStage::kFirstNote);
    const FollowedRun run = FollowOstinato(stage, *metronome, notes);

    ASSERT_EQ(run.starts.size(), 1u);
    EXPECT_TRUE(OnAPlayedNote(notes, run.starts[0])) << "start tick " << run.starts[0];
    EXPECT_EQ(run.taken[0].tempo, 192);
    EXPECT_EQ(run.taken[0].numerator, 3);
    EXPECT_EQ(run.taken[0].denominator, 4);
    EXPECT_EQ(stage.eval().TimeSignatureText.Get(), "3/4");
    ASSERT_EQ(run.stops.size(), 1u);
    EXPECT_GT(run.stops[0], notes.back().onset);
    EXPECT_EQ(stage.eval().StopRequest, 0);
    EXPECT_EQ(stage.eval().PerceivedTempo, 0);

    // 127 on each bar's first beat, 64 on the other two, from wherever in the bar the clock
    // went on; a beat of 62.5 ticks at 192 bpm.
    const std::vector<MidiChannelMessage>& clicks = probe->signal;
    ASSERT_GE(clicks.size(), 6u);
    size_t first = 0;
    while (first < clicks.size() && clicks[first].data2 != 127) ++first;
    ASSERT_LT(first, 3u) << "no bar start among the first clicks";
    for (size_t i = 0; i < clicks.size(); ++i) {
        EXPECT_EQ(clicks[i].data2, (i + 3 - first) % 3 == 0 ? 127 : 64) << "click " << i;
        EXPECT_NEAR(clicks[i].dueTick, clicks[0].dueTick + 62.5 * static_cast<double>(i), 1.0)
            << "click " << i;
        EXPECT_LT(clicks[i].dueTick, run.stops[0]) << "click " << i;
    }
    // The first on the start's own tick, or the next when the new meter re-timed the clock.
    EXPECT_GE(clicks[0].dueTick, run.starts[0]);
    EXPECT_LE(clicks[0].dueTick, run.starts[0] + 1);
}

// The same ostinato with one note heard 400 ms late, as a busy machine can hand it to the
// program: the rest before it outlasts the loop's gaps, so the Listener drops its tempo and
// the clock stops; the loop found again starts it a second time, on a played note.
TEST(ListenerFollowingTest, ANoteHeardLateEndsTheLoopAndTheLoopFoundAgainStartsTheClockAgain) {
    ListenerStage stage;
    auto* metronome = stage.AddSynced<DatTempo>();
    std::vector<PlayedNote> notes = GeneratePerformance(FollowedOstinato(), ListenerStage::kFirstNote);
    PlayedNote& late = notes[13];
    late.onset += 80;
    const FollowedRun run = FollowOstinato(stage, *metronome, notes);

    ASSERT_EQ(run.starts.size(), 2u);
    ASSERT_EQ(run.stops.size(), 2u);
    EXPECT_LT(run.starts[0], run.stops[0]);
    EXPECT_LE(run.stops[0], late.onset);
    EXPECT_GT(run.starts[1], late.onset);
    for (size_t k = 0; k < run.starts.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(OnAPlayedNote(notes, run.starts[k])) << "start tick " << run.starts[k];
        EXPECT_EQ(run.taken[k].tempo, 192);
        EXPECT_EQ(run.taken[k].numerator, 3);
        EXPECT_EQ(run.taken[k].denominator, 4);
    }
    EXPECT_GT(run.stops[1], notes.back().onset);
}

}  // namespace
}  // namespace zelvo::test

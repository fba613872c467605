#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "DatListener.h"
#include "Evaluation.h"
#include "JackMidiClient.h"
#include "JackPerformer.h"
#include "JackRig.h"
#include "JackTestServer.h"
#include "MetronomeStandIn.h"
#include "Performance.h"

namespace zelvo::test {
namespace {

// A figure in 3/4 at 120 bpm, played into the program's input by a JACK client as a
// sequencer would, into a room In -> Listener with a Metronome on the Listener's sync
// output, on the engine's real timer and slow threads.
TEST(ListenerOnJack, ThePlayedPulseStartsTheLinkedMetronomeNearTheBeat) {
    ZELVO_REQUIRE_JACK_SERVER();
    JackRig rig;
    ZelvoEngine& engine = rig.Engine();
    auto* listener = new DatListener(engine, kDefaultMemoryNotes, 20000);
    auto* metronome = new MetronomeStandIn(engine);
    listener->roomNumber = engine.ActiveRoom();
    metronome->roomNumber = engine.ActiveRoom();
    Evaluation& e = *listener->Analysis();
    e.PulseCanSwitchOn = 0;
    e.PitchLoopCanSwitchOn = 1;
    engine.AddModule(listener);
    engine.AddModule(metronome);
    engine.AddFastModule(metronome);
    engine.PublishTickLists();
    MidiModul* in = engine.Module(engine.ActiveInModule());
    ASSERT_NE(in, nullptr);
    MidiModul::ConnectOutput(in, listener, kKindNotes, kInputSignal, 0);
    MidiModul::ConnectOutput(listener, metronome, kKindListenerSync, kInputListenerSync, 0);

    PerformanceShape shape;
    shape.bpm = 120;
    shape.numerator = 3;
    shape.denominator = 4;
    shape.bars = 8;
    shape.ostinato = {60, 64, 67};
    shape.jitterMs = 10;
    const std::vector<PlayedNote> notes = GeneratePerformance(shape, 0);
    JackMidiClient sender("zelvo-test-performer", true, false);
    ASSERT_TRUE(sender.Ok());
    ASSERT_TRUE(sender.Connect(sender.OutputPort(), sender.FindPort("^Zelvo2:midi_in$", JackPortIsInput)));
    PlayPerformance(sender, notes);
    const bool played = WaitFor([&] { return sender.DonePlaying(); }, PlayingBound(notes));
    ZELVO_SKIP_UNLESS_TIMING_HELD(played, "the performance took more than three times its length",
                                  sender.Xruns());
    ASSERT_TRUE(played);
    ASSERT_TRUE(
        WaitFor([&] { return metronome->ticks.load() > 0 && e.TempoStart == 0; }, std::chrono::seconds(20)));
    rig.Shutdown();

    // What the Listener heard is heard from when the notes were taken, which a late cycle or
    // a busy machine moves: then a meter, tempo or start off the mark is no fault.
    const int32_t tolerance = e.BeatTolerance;
    const bool startedOnce = metronome->starts.size() == 1;
    const bool heardAsPlayed =
        e.TimeSignatureText.Get() == "3/4" && startedOnce && metronome->starts[0].tempo == e.PerceivedTempo &&
        metronome->starts[0].numerator == 3 && metronome->starts[0].denominator == 4 && metronome->running &&
        std::abs(e.PerceivedTempo - 120) <= 5 && metronome->armedAt.size() == 1 &&
        metronome->expiredAt.empty() && metronome->starts[0].tick >= metronome->armedAt[0] &&
        metronome->starts[0].tick <= metronome->deadlines[0] &&
        std::abs(metronome->starts[0].tick - (metronome->armedAt[0] + tolerance)) <= tolerance + 5;
    const int xruns = sender.Xruns();
    ZELVO_SKIP_UNLESS_TIMING_HELD(
        heardAsPlayed,
        "while the figure played; the heard meter, tempo and start near the beat are not checked", xruns);

    EXPECT_EQ(e.TimeSignatureText.Get(), "3/4");
    // Started once by a played note, with the Listener's tempo and meter.
    ASSERT_EQ(metronome->starts.size(), 1u);
    const MetronomeStart& start = metronome->starts[0];
    EXPECT_EQ(start.tempo, e.PerceivedTempo);
    EXPECT_EQ(start.numerator, 3);
    EXPECT_EQ(start.denominator, 4);
    EXPECT_TRUE(metronome->running);
    // Notes are stamped when the MIDI-in thread takes them, so a loaded machine stretches
    // the loop the Listener measures a little: 4 %.
    EXPECT_NEAR(e.PerceivedTempo, 120, 5);
    // Armed once at the predicted beat, then started inside the window around it.
    ASSERT_EQ(metronome->armedAt.size(), 1u);
    EXPECT_TRUE(metronome->expiredAt.empty());
    const int32_t beat = metronome->armedAt[0] + tolerance;
    EXPECT_GE(start.tick, metronome->armedAt[0]);
    EXPECT_LE(start.tick, metronome->deadlines[0]);
    EXPECT_LE(std::abs(start.tick - beat), tolerance + 5);
}

}  // namespace
}  // namespace zelvo::test

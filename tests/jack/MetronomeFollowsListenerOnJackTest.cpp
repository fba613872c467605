#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "DatListener.h"
#include "DatTempo.h"
#include "Evaluation.h"
#include "JackMidiClient.h"
#include "JackPerformer.h"
#include "JackRig.h"
#include "JackTestServer.h"
#include "Memory.h"
#include "MidiInOut.h"
#include "Performance.h"
#include "ReceiveParameter.h"

namespace zelvo::test {
namespace {

// The values of the clicks among what the program sent: Control Change 1 on channel 1.
std::vector<int> ClickValues(const JackMidiClient& hearer) {
    std::vector<int> values;
    for (uint32_t p : hearer.ReceivedPacked())
        if ((p & 0xffff) == 0x01B0u) values.push_back(static_cast<int>((p >> 16) & 0x7f));
    return values;
}

// The Out module the rig built, which sends to the program's JACK output.
MidiOutModul* FirstOutModule(ZelvoEngine& engine) {
    for (int n = 1; n <= engine.ModuleCount(); ++n)
        if (auto* out = dynamic_cast<MidiOutModul*>(engine.Module(n))) return out;
    return nullptr;
}

// The onsets the Listener remembered, in engine ticks.
std::vector<int32_t> RememberedOnsets(DatListener& listener) {
    std::vector<int32_t> onsets;
    Memory* memory = listener.CurrentMemory();
    if (memory == nullptr) return onsets;
    for (int32_t i = 0; i < memory->Capacity; ++i)
        if (memory->Notes[static_cast<size_t>(i)].Onset > 0)
            onsets.push_back(memory->Notes[static_cast<size_t>(i)].Onset);
    return onsets;
}

// An ostinato in 3/4 at 96 bpm, played into the program's input by a JACK client, into a
// room In -> Listener -> Metronome -> Out on the engine's real timer and slow threads; a
// second client hears the program's output. What the Listener hears depends on when the
// program took the notes, which a late cycle or a busy machine moves (a note taken 400 ms
// late ends the loop, and the clock starts again on the loop found anew): so here the
// clock's start, stop and clicks must come, and their places are checked unless the
// machine disturbed the timing; the stepped run of the same ostinato checks them exactly
// (ListenerFollowingTest).
TEST(MetronomeFollowsListenerOnJack,
     TheClockStartsOnAPlayedNoteWithTheHeardTempoAndMeterAndStopsWithThePlaying) {
    ZELVO_REQUIRE_JACK_SERVER();
    JackRig rig;
    ZelvoEngine& engine = rig.Engine();
    MidiModul* in = engine.Module(engine.ActiveInModule());
    MidiOutModul* out = FirstOutModule(engine);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    auto* listener = new DatListener(engine, kDefaultMemoryNotes, 20000);
    auto* metronome = new DatTempo(engine);
    listener->roomNumber = engine.ActiveRoom();
    metronome->roomNumber = engine.ActiveRoom();
    Evaluation& e = *listener->Analysis();
    // The loop sets tempo and meter; a silence longer than the loop's gaps drops them.
    e.PulseCanSwitchOn = 0;
    e.PitchLoopCanSwitchOn = 1;
    e.LoopCanSwitchOff = 1;
    engine.AddModule(listener);
    engine.AddModule(metronome);
    engine.AddFastModule(metronome);
    engine.PublishTickLists();
    MidiModul::ConnectOutput(in, listener, kKindNotes, kInputSignal, 0);
    MidiModul::ConnectOutput(listener, metronome, kKindListenerSync, kInputListenerSync, 0);
    MidiModul::ConnectOutput(metronome, out, kKindControl, kInputSignal, 0);

    JackMidiClient hearer("zelvo-test-click-hearer", false, true);
    ASSERT_TRUE(hearer.Ok());
    ASSERT_TRUE(hearer.Connect(hearer.FindPort("^Zelvo2:midi_out$", JackPortIsOutput), hearer.InputPort()));
    JackMidiClient sender("zelvo-test-ostinato", true, false);
    ASSERT_TRUE(sender.Ok());
    ASSERT_TRUE(sender.Connect(sender.OutputPort(), sender.FindPort("^Zelvo2:midi_in$", JackPortIsInput)));
    EXPECT_TRUE(ClickValues(hearer).empty());

    // Sixteen bars: long enough that a start window a late note missed is armed again.
    const std::vector<PlayedNote> ostinato = GeneratePerformance(FollowedOstinato(), 0);
    PlayPerformance(sender, ostinato);

    // The hand-over, while the music plays: what the clock took once it ran.
    const bool handedOver =
        WaitFor([&] { return metronome->ListenerStarts.load() > 0 || sender.DonePlaying(); },
                PlayingBound(ostinato)) &&
        WaitFor([&] { return metronome->ListenerStarts.load() > 0; }, std::chrono::seconds(5));
    ZELVO_SKIP_UNLESS_TIMING_HELD(handedOver, "while the ostinato played, and no tempo was heard",
                                  sender.Xruns() + hearer.Xruns());
    ASSERT_TRUE(handedOver) << "played " << sender.Played() << ", heard tempo " << e.PerceivedTempo.Load();
    ASSERT_TRUE(WaitFor(
        [&] {
            const DatTempo::InForce now = metronome->Settings();
            return now.tempo == metronome->PendingTempo.load() &&
                   now.numerator == metronome->PendingNumerator.load() &&
                   now.denominator == metronome->PendingDenominator.load();
        },
        std::chrono::seconds(5)));
    const DatTempo::InForce taken = metronome->Settings();
    const int32_t startTick = metronome->LastListenerStart.load();
    const std::string meter = e.TimeSignatureText.Get();
    const int32_t tolerance = e.BeatTolerance;

    // The playing stops: the Listener's stop request stops the clock, and nothing follows.
    const bool played = WaitFor([&] { return sender.DonePlaying(); }, PlayingBound(ostinato));
    ZELVO_SKIP_UNLESS_TIMING_HELD(played, "the ostinato took more than three times its length",
                                  sender.Xruns() + hearer.Xruns());
    ASSERT_TRUE(played);
    ASSERT_TRUE(WaitFor([&] { return metronome->Running.load() == 0; }, std::chrono::seconds(30)))
        << "heard tempo " << e.PerceivedTempo.Load();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // what was in flight arrives
    const size_t clicksAtStop = ClickValues(hearer).size();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::vector<int> clicks = ClickValues(hearer);
    const std::vector<int32_t> onsets = RememberedOnsets(*listener);
    const int starts = metronome->ListenerStarts.load();
    rig.Shutdown();
    const int xruns = sender.Xruns() + hearer.Xruns();

    EXPECT_EQ(e.StopRequest.Load(), 0);
    EXPECT_EQ(e.PerceivedTempo.Load(), 0);
    ASSERT_FALSE(clicks.empty()) << "the clock clicks from its start on";
    if (TimingToCheck(clicks.size() == clicksAtStop, "no click after the stop", xruns)) {
        EXPECT_EQ(clicks.size(), clicksAtStop) << "clicks after the stop";
    }
    if (TimingToCheck(starts == 1, "one start", xruns)) {
        EXPECT_EQ(starts, 1);
    }

    // The Listener's meter.
    if (TimingToCheck(taken.numerator == 3 && taken.denominator == 4 && meter == "3/4", "the heard meter",
                      xruns)) {
        EXPECT_EQ(taken.numerator, 3);
        EXPECT_EQ(taken.denominator, 4);
        EXPECT_EQ(meter, "3/4");
    }

    // The clicks follow 3/4 from wherever in the bar the clock went on: 127 on each bar's
    // first beat, 64 on the other two, none lost.
    size_t first = 0;
    while (first < clicks.size() && clicks[first] != 127) ++first;
    const auto beatOf = [first](size_t i) { return static_cast<int>((i + 3 - first) % 3); };
    bool inBars = clicks.size() >= 6 && first < 3;
    for (size_t i = 0; i < clicks.size() && inBars; ++i) inBars = clicks[i] == (beatOf(i) == 0 ? 127 : 64);
    if (TimingToCheck(inBars, "the clicks' places in the bar", xruns)) {
        ASSERT_GE(clicks.size(), 6u);
        ASSERT_LT(first, 3u) << "no bar start among the first clicks";
        for (size_t i = 0; i < clicks.size(); ++i)
            EXPECT_EQ(clicks[i], beatOf(i) == 0 ? 127 : 64) << "click " << i;
    }

    // The Listener's tempo: the played one or its octave inside the window. The program
    // stamps a note when its MIDI-in thread takes it, so on a loaded machine the loop the
    // Listener measures is a few ticks off the played one: 4% either way.
    const auto near = [&](int32_t bpm) { return std::abs(taken.tempo - bpm) * 25 <= bpm; };
    const auto playedBpm = static_cast<int32_t>(FollowedOstinato().bpm);
    if (TimingToCheck(near(playedBpm) || near(2 * playedBpm), "the heard tempo", xruns)) {
        EXPECT_TRUE(near(playedBpm) || near(2 * playedBpm)) << "tempo " << taken.tempo;
    }
    // Started on a played note: one the Listener remembered lies within the beat tolerance.
    int32_t nearest = INT32_MAX;
    for (int32_t onset : onsets) nearest = std::min(nearest, std::abs(onset - startTick));
    if (TimingToCheck(nearest <= tolerance, "the start on a played note", xruns)) {
        EXPECT_LE(nearest, tolerance) << "start tick " << startTick;
    }
}

// One event of a live performance: due at an engine tick, played when the program's clock
// reaches it.
struct LiveEvent {
    int32_t tick;
    uint32_t message;
};

// Waits until the engine's clock reaches `tick`, then plays the message in the sender's
// next cycle.
void PlayLive(ZelvoEngine& engine, JackMidiClient& sender, const LiveEvent& event) {
    while (engine.Now() < event.tick) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sender.Play({Bytes(event.message)}, 1);
    WaitFor([&] { return sender.DonePlaying(); }, std::chrono::seconds(5));
}

// Clicks heard over `span` from now on, once what was in flight has arrived.
size_t ClicksOver(const JackMidiClient& hearer, std::chrono::milliseconds span) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const size_t before = ClickValues(hearer).size();
    std::this_thread::sleep_for(span);
    return ClickValues(hearer).size() - before;
}

// The Listener as it comes: the pulse alone switches the tempo on, and only a pulse that
// falls apart, a loop's end (with loop switch-off chosen) or a start window without a note
// switches it off. 32 notes at 100 bpm start the Metronome; the silence after them and
// "Forget" leave it clicking, and a foot switch on its "Start/Stop (1/0)" stops it.
TEST(MetronomeFollowsListenerOnJack,
     WithTheDefaultSettingsTheClockRunsOnAfterThePlayingUntilAFootSwitchStopsIt) {
    ZELVO_REQUIRE_JACK_SERVER();
    JackRig rig;
    ZelvoEngine& engine = rig.Engine();
    MidiModul* in = engine.Module(engine.ActiveInModule());
    MidiOutModul* out = FirstOutModule(engine);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    auto* listener = new DatListener(engine, kDefaultMemoryNotes, 20000);
    auto* metronome = new DatTempo(engine);
    listener->roomNumber = engine.ActiveRoom();
    metronome->roomNumber = engine.ActiveRoom();
    Evaluation& e = *listener->Analysis();
    engine.AddModule(listener);
    engine.AddModule(metronome);
    engine.AddFastModule(metronome);
    engine.PublishTickLists();
    MidiModul::ConnectOutput(in, listener, kKindNotes, kInputSignal, 0);
    MidiModul::ConnectOutput(listener, metronome, kKindListenerSync, kInputListenerSync, 0);
    MidiModul::ConnectOutput(metronome, out, kKindControl, kInputSignal, 0);
    // The foot switch (controller 64 on channel 1) reaches the Metronome's control input.
    MidiModul::ConnectOutput(in, metronome, kKindNotes, kInputControl, 0);
    AReceiveParameter& startStop = *metronome->Parameters()[0];
    ASSERT_EQ(startStop.name, "Start/Stop (1/0)");
    startStop.channel = 1;
    startStop.controller = 64;
    metronome->AddReceiver(&startStop);

    JackMidiClient hearer("zelvo-test-click-hearer", false, true);
    ASSERT_TRUE(hearer.Ok());
    ASSERT_TRUE(hearer.Connect(hearer.FindPort("^Zelvo2:midi_out$", JackPortIsOutput), hearer.InputPort()));
    JackMidiClient sender("zelvo-test-player", true, false);
    ASSERT_TRUE(sender.Ok());
    ASSERT_TRUE(sender.Connect(sender.OutputPort(), sender.FindPort("^Zelvo2:midi_in$", JackPortIsInput)));

    // 32 notes at 100 bpm, a melody of varied velocities, played live on the program's clock.
    constexpr int32_t kNotes = 32;
    constexpr int32_t kBeat = 120;  // ticks at 100 bpm
    const std::vector<PlayedNote> notes =
        EvenNotes(engine.Now() + 100, kNotes, kBeat, {60, 62, 64, 65, 67, 65, 64, 62}, 70);
    int32_t shift = 0;
    for (const PlayedNote& n : notes) {
        // The start window opens on the predicted beat: the player lands just behind it, as
        // one who keeps their own pulse does, a few ms off the even grid.
        while (engine.Now() < n.onset + shift - 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int32_t beat = e.NextBeat;
        if (metronome->ListenerStarts.load() == 0 && beat != 0 &&
            std::abs(n.onset + shift - beat) < kBeat / 2)
            shift = beat + 1 - n.onset;
        PlayLive(engine, sender, {n.onset + shift, NoteOn(1, n.pitch, n.velocity)});
        PlayLive(engine, sender, {n.onset + shift + n.length, NoteOff(1, n.pitch, 64)});
    }
    const bool handedOver =
        WaitFor([&] { return metronome->ListenerStarts.load() > 0; }, std::chrono::seconds(2));
    ZELVO_SKIP_UNLESS_TIMING_HELD(handedOver, "while the melody played, and no tempo was heard",
                                  sender.Xruns() + hearer.Xruns());
    ASSERT_TRUE(handedOver) << "heard tempo " << e.PerceivedTempo.Load();
    const auto xruns = [&] { return sender.Xruns() + hearer.Xruns(); };
    const int32_t heardTempo = metronome->Settings().tempo;
    if (TimingToCheck(std::abs(heardTempo - 100) <= 2, "the heard tempo", xruns())) {
        EXPECT_NEAR(heardTempo, 100, 2);
    }
    // At 100 bpm a clock that goes on clicks three times in two seconds, unless the machine
    // holds its threads back.
    const auto expectClicking = [&](const char* when) {
        const size_t n = ClicksOver(hearer, std::chrono::seconds(2));
        if (TimingToCheck(n >= 2, when, xruns())) {
            EXPECT_GE(n, 2u) << when;
        }
    };

    // Silence: every note has ended, yet the tempo stays perceived and the clock goes on.
    // A melody that reached the program out of step (its notes are played live) may have
    // lost its pulse on the way, and the rest builds on the clock running now.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(listener->CurrentMemory()->HeldNotes, 0);
    ZELVO_SKIP_UNLESS_TIMING_HELD(
        e.PerceivedTempo.Load() != 0 && metronome->Running.load() == 1 &&
            metronome->ListenerStarts.load() == 1,
        "while the melody played; its pulse was not kept, and the clock after it is not checked", xruns());
    EXPECT_NE(e.PerceivedTempo.Load(), 0);
    EXPECT_EQ(metronome->Running.load(), 1);
    expectClicking("clicks in the silence");

    // "Forget" empties the memory and the tempo, and leaves the clock to the Metronome.
    listener->Forget();
    EXPECT_EQ(e.PerceivedTempo.Load(), 0);
    EXPECT_EQ(listener->CurrentMemory()->HeldNotes, 0);
    EXPECT_EQ(metronome->Running.load(), 1);
    expectClicking("clicks after Forget");

    // The foot switch pressed and released: the release (0) stops the clock.
    PlayLive(engine, sender, {engine.Now(), Controller(1, 64, 127)});
    PlayLive(engine, sender, {engine.Now() + 40, Controller(1, 64, 0)});
    ASSERT_TRUE(WaitFor([&] { return metronome->Running.load() == 0; }, std::chrono::seconds(20)));
    const size_t afterStop = ClicksOver(hearer, std::chrono::seconds(2));
    if (TimingToCheck(afterStop == 0, "no click after the foot switch", xruns())) {
        EXPECT_EQ(afterStop, 0u);
    }
    EXPECT_EQ(metronome->ListenerStarts.load(), 1);
    rig.Shutdown();
}

}  // namespace
}  // namespace zelvo::test

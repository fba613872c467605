#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "JackMidiClient.h"
#include "JackPorts.h"
#include "JackRig.h"
#include "JackTestServer.h"
#include "MidiMessages.h"
#include "MidiStreamCases.h"
#include "PrivateJackServer.h"

namespace zelvo::test {
namespace {

const char* const kOwnInput = "^Zelvo2:midi_in$";
const char* const kOwnOutput = "^Zelvo2:midi_out$";

class JackEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ZELVO_REQUIRE_JACK_SERVER(); }

    // A sender into the program's input and a receiver from its output.
    void Connect(JackMidiClient& sender, JackMidiClient& receiver) {
        ASSERT_TRUE(sender.Ok() && receiver.Ok());
        const std::string in = sender.FindPort(kOwnInput, JackPortIsInput);
        const std::string out = receiver.FindPort(kOwnOutput, JackPortIsOutput);
        ASSERT_TRUE(sender.Connect(sender.OutputPort(), in)) << in;
        ASSERT_TRUE(receiver.Connect(out, receiver.InputPort())) << out;
    }
};

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(JackEndToEnd, TheProgramIsOneClientWhoseOwnPortsComeFirst) {
    JackRig rig;
    EXPECT_TRUE(rig.Midi().MidiInputOpen());
    EXPECT_EQ(rig.Midi().OutputDevice(), 0);
    EXPECT_EQ(rig.root->StartupProblem, 0);
    EXPECT_EQ(rig.devices.MissingSystem(), "");

    // One client of the program, with its two ports, after the devices were chosen.
    EXPECT_EQ(PortsOf("Zelvo2"), (std::set<std::string>{"Zelvo2:midi_in", "Zelvo2:midi_out"}));

    JackMidiClient other("zelvo-test-other", true, true);
    ASSERT_TRUE(other.Ok());
    const auto inputs = rig.devices.InputNames();
    const auto outputs = rig.devices.OutputNames();
    ASSERT_FALSE(inputs.empty());
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(inputs[0], "Zelvo2");
    EXPECT_EQ(outputs[0], "Zelvo2");
    // Other programs are listed; the program's own ports are not offered to itself.
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), other.OutputPort()), inputs.end());
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), other.InputPort()), outputs.end());
    for (const auto& n : inputs) EXPECT_FALSE(EndsWith(n, ":midi_out")) << n;
    for (const auto& n : outputs) EXPECT_FALSE(EndsWith(n, ":midi_in")) << n;
}

// 10,000 notes, every fourth with a controller and a pitch bend, three notes sounding at a
// time.
std::vector<RawMidi> NotesWithControllersAndBends() {
    constexpr int kNotes = 10000;
    std::vector<RawMidi> m;
    const auto on = [](int k) { return Bytes(NoteOn(k % 16 + 1, 30 + k % 60, 1 + k % 126)); };
    const auto off = [](int k) { return Bytes(NoteOff(k % 16 + 1, 30 + k % 60, 64)); };
    for (int k = 0; k < kNotes; ++k) {
        m.push_back(on(k));
        if (k % 4 == 0) {
            m.push_back(Bytes(Controller(k % 16 + 1, 1 + k % 100, k % 120)));  // never 127: no gesture
            m.push_back(Bytes(PitchBend(k % 16 + 1, k % 128, (k * 7) % 128)));
        }
        if (k >= 3) m.push_back(off(k - 3));
    }
    for (int k = kNotes - 3; k < kNotes; ++k) m.push_back(off(k));
    return m;
}

TEST_F(JackEndToEnd, TenThousandNotesPassInOrderAndEveryNoteEnds) {
    JackRig rig;
    const auto messages = NotesWithControllersAndBends();
    JackMidiClient sender("zelvo-test-sender", true, false);
    JackMidiClient receiver("zelvo-test-receiver", false, true, messages.size() + 100);
    Connect(sender, receiver);
    sender.Play(messages, 32);
    const bool all = WaitFor([&] { return receiver.ReceivedCount() >= messages.size(); });
    // A cycle the server skips loses what it carried; delivery is promised only without xruns.
    if (!all && receiver.Xruns() + sender.Xruns() > 0)
        GTEST_SKIP() << "the server reported " << receiver.Xruns() + sender.Xruns() << " xruns; received "
                     << receiver.ReceivedCount() << " of " << messages.size();
    ASSERT_TRUE(all) << "received " << receiver.ReceivedCount() << " of " << messages.size() << ", played "
                     << sender.Played() << "; lost in the program: " << rig.devices.LostInput() << " in, "
                     << rig.devices.LostOutput() << " out";

    const auto got = receiver.ReceivedPacked();
    ASSERT_GE(got.size(), messages.size());
    for (size_t i = 0; i < messages.size(); ++i) ASSERT_EQ(got[i], AsSent(messages[i])) << "message " << i;

    std::map<uint32_t, int> sounding;
    for (uint32_t p : got) {
        if (!StartsNote(p) && !EndsNote(p)) continue;
        int& n = sounding[NoteKey(p)];
        n += StartsNote(p) ? 1 : -1;
        ASSERT_GE(n, 0) << "a note ended that never began";
    }
    for (const auto& [key, n] : sounding)
        EXPECT_EQ(n, 0) << "channel " << ((key & 0x0F) + 1) << " note " << (key >> 8);
}

// Under a held pedal a note would ring on after its note-off, and the synthesizer's pedal
// would stay down after the program has gone.
TEST_F(JackEndToEnd, ANoteHeldUnderThePedalAtShutdownEndsAndThePedalIsReleased) {
    JackRig rig;
    JackMidiClient sender("zelvo-test-sender", true, false);
    JackMidiClient receiver("zelvo-test-receiver", false, true);
    Connect(sender, receiver);
    const RawMidi pedalDown = Bytes(Controller(3, 64, 127));
    const RawMidi note = Bytes(NoteOn(3, 64, 100));
    sender.Play({pedalDown, note}, 2);
    const bool came = WaitFor([&] { return receiver.ReceivedCount() >= 2; });
    if (!came && receiver.Xruns() + sender.Xruns() > 0)
        GTEST_SKIP() << "the server reported " << receiver.Xruns() + sender.Xruns() << " xruns";
    ASSERT_TRUE(came);
    ASSERT_EQ(receiver.ReceivedPacked()[0], pedalDown.Packed());
    ASSERT_EQ(receiver.ReceivedPacked()[1], note.Packed());

    rig.Shutdown();
    // The note's end, then on every channel the pedal up, All Sound Off and All Notes Off.
    const auto released = [&] {
        const auto got = receiver.ReceivedPacked();
        const auto end = std::find(got.begin(), got.end(), NoteEnd(3, 64));
        if (end == got.end()) return false;
        for (int channel = 1; channel <= 16; ++channel) {
            auto at = end;
            for (const int controller : {64, 120, 123}) {
                at = std::find(at, got.end(), Controller(channel, controller, 0));
                if (at == got.end()) return false;
            }
        }
        return true;
    };
    const bool all = WaitFor(released);
    if (!all && receiver.Xruns() > 0) GTEST_SKIP() << "the server reported " << receiver.Xruns() << " xruns";
    EXPECT_TRUE(all) << ::testing::PrintToString(receiver.ReceivedPacked());
}

// Each stream of the table, one JACK event per packet, into the program's own port, and
// after it one more message, which also marks the end: whatever came before it was parsed.
class JackMidiStream : public JackEndToEnd, public ::testing::WithParamInterface<MidiStreamCase> {};

TEST_P(JackMidiStream, ChannelMessagesPassAndTheRestIsDroppedAndCounted) {
    const MidiStreamCase& c = GetParam();
    JackRig rig;
    JackMidiClient sender("zelvo-test-sender", true, false);
    JackMidiClient receiver("zelvo-test-receiver", false, true);
    Connect(sender, receiver);
    const RawMidi last = RawMidi::Of({0xBF, 0x77, 0x01});
    std::vector<RawMidi> events;
    for (const auto& p : c.packets) events.push_back(RawMidi::OfBytes(p));
    events.push_back(last);
    std::vector<RawMidi> want;
    for (const auto& m : c.messages) want.push_back(RawMidi::OfBytes(m));
    want.push_back(last);

    sender.Play(events, 4);
    const bool all = WaitFor([&] { return receiver.ReceivedCount() >= want.size(); });
    if (!all && receiver.Xruns() + sender.Xruns() > 0)
        GTEST_SKIP() << "the server reported " << receiver.Xruns() + sender.Xruns() << " xruns";
    ASSERT_TRUE(all) << "received " << ::testing::PrintToString(receiver.ReceivedPacked());

    std::vector<uint32_t> wantPacked;
    wantPacked.reserve(want.size());
    for (const auto& m : want) wantPacked.push_back(AsSent(m));
    EXPECT_EQ(receiver.ReceivedPacked(), wantPacked);
    // The program change and channel pressure leave as 2 bytes.
    for (size_t i = 0; i < want.size() && i < receiver.ReceivedCount(); ++i)
        EXPECT_EQ(receiver.Received(i).message.size, want[i].size) << "message " << i;
    EXPECT_EQ(rig.devices.DroppedInput(), c.dropped);
}

INSTANTIATE_TEST_SUITE_P(Streams, JackMidiStream, ::testing::ValuesIn(MidiStreamCases()),
                         [](const auto& row) { return row.param.name; });

// Numbered controllers (never the value 127, so no controller gesture adds messages).
std::vector<RawMidi> NumberedControllers(int count) {
    std::vector<RawMidi> m;
    m.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        m.push_back(Bytes(Controller(i % 16 + 1, (i / 16) % 120, (i / 1920) % 120)));
    return m;
}

// The keys that went down on `got` and did not come up again after their last Note-On.
std::string HangingNotes(const std::vector<uint32_t>& got) {
    std::map<uint32_t, bool> sounding;
    for (uint32_t p : got) {
        if (StartsNote(p)) sounding[NoteKey(p)] = true;
        if (EndsNote(p)) sounding[NoteKey(p)] = false;
    }
    std::string hanging;
    for (const auto& [key, on] : sounding)
        if (on)
            hanging +=
                "channel " + std::to_string((key & 0x0F) + 1) + " note " + std::to_string(key >> 8) + "; ";
    return hanging;
}

// Notes on one channel, each ended before the next begins.
std::vector<RawMidi> ShortNotes(int count, int firstPitch) {
    std::vector<RawMidi> m;
    for (int k = 0; k < count; ++k) {
        m.push_back(Bytes(NoteOn(1, firstPitch + k % 24, 90)));
        m.push_back(Bytes(NoteOff(1, firstPitch + k % 24)));
    }
    return m;
}

// What passes straight through In -> Thru -> Out leaves one period after it came, at the
// same place in the cycle: the delay does not wander with the moment the event came.
TEST_F(JackEndToEnd, AnEventPassingStraightThroughLeavesExactlyOnePeriodAfterItCame) {
    JackRig rig;
    JackMidiClient sender("zelvo-test-sender", true, false);
    JackMidiClient receiver("zelvo-test-receiver", false, true);
    Connect(sender, receiver);
    const auto messages = NumberedControllers(2000);
    sender.Play(messages, 8);
    const bool all = WaitFor([&] { return receiver.ReceivedCount() >= messages.size(); });
    const int xruns = receiver.Xruns() + sender.Xruns();
    if (!all && xruns > 0) GTEST_SKIP() << "the server reported " << xruns << " xruns";
    ASSERT_TRUE(all) << "received " << receiver.ReceivedCount() << " of " << messages.size();
    ASSERT_TRUE(WaitFor([&] { return sender.DonePlaying(); }));

    const auto period = static_cast<int64_t>(receiver.BufferSize());
    size_t exact = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        ASSERT_EQ(receiver.Received(i).message.Packed(), messages[i].Packed()) << "message " << i;
        const auto delay =
            static_cast<int64_t>(static_cast<int32_t>(receiver.Received(i).frame - sender.SentFrames()[i]));
        // Never early; late only when the MIDI-in thread was not woken in time.
        ASSERT_GE(delay, period) << "message " << i;
        exact += delay == period ? 1 : 0;
    }
    // A skipped cycle makes what waits in it late, and so does a MIDI-in thread the machine
    // held back.
    if (TimingToCheck(exact >= messages.size() * 9 / 10, "one period for nine in ten", xruns)) {
        EXPECT_GE(exact, messages.size() * 9 / 10)
            << exact << " of " << messages.size() << " took one period";
    }
}

// What the schedule holds leaves at the frame of its due time plus one constant delay, not
// when the 4 ms timer pass finds it: messages due 7 to 13 ticks apart arrive at frames
// whose system times keep those due times to 0.25 ms, and each channel's stay in order.
TEST_F(JackEndToEnd, ScheduledMessagesLeaveAtTheirDueTimesPlusOneConstantDelay) {
    JackRig rig;
    JackMidiClient receiver("zelvo-test-receiver", false, true);
    ASSERT_TRUE(receiver.Ok());
    ASSERT_TRUE(receiver.Connect(receiver.FindPort(kOwnOutput, JackPortIsOutput), receiver.InputPort()));
    constexpr int kMessages = 120;
    std::vector<int32_t> ticks;
    int32_t tick = rig.clock.EngineTick() + 20;
    for (int i = 0; i < kMessages; ++i, tick += 7 + (i * 5) % 7) {
        ticks.push_back(tick);
        rig.Engine().OutputSchedule.AddRaw(tick, kController, 1 + i % 2, 20, i, -1);
    }
    const bool all = WaitFor([&] { return receiver.ReceivedCount() >= kMessages; });
    if (!all && receiver.Xruns() > 0) GTEST_SKIP() << "the server reported " << receiver.Xruns() << " xruns";
    ASSERT_TRUE(all) << "received " << receiver.ReceivedCount() << " of " << kMessages;

    // Microseconds from each due time to its arrival, less their median: the jitter. The
    // engine's clock and the server's both run on the system's monotonic clock.
    std::vector<double> after;
    for (int i = 0; i < kMessages; ++i) {
        const StampedMidi& s = receiver.Received(static_cast<size_t>(i));
        ASSERT_EQ(s.message.Packed(), PackShortMessage(kController, 1 + i % 2, 20, i)) << "message " << i;
        after.push_back(static_cast<double>(s.frameUsecs) -
                        static_cast<double>(int64_t{ticks[static_cast<size_t>(i)]} * kMicrosPerTick));
    }
    std::vector<double> sorted = after;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    int onTime = 0;
    for (double a : after) onTime += std::abs(a - median) <= 250 ? 1 : 0;
    // A late cycle, or a timer pass the machine held back past its budget, moves them.
    if (TimingToCheck(onTime >= kMessages * 9 / 10, "the due times to 0.25 ms", receiver.Xruns())) {
        EXPECT_GE(onTime, kMessages * 9 / 10) << "of " << kMessages << " kept their due times to 0.25 ms";
    }
}

// A synthesizer that is restarted, and a keyboard unplugged and plugged in again: the
// chosen ports stay chosen, are listed as absent while gone, and are connected again by
// themselves when they are back.
TEST_F(JackEndToEnd, ChosenPortsThatGoAndComeBackAreConnectedAgainByThemselves) {
    JackRig rig;
    auto keys = std::make_unique<JackMidiClient>("zelvo-test-keys", true, false);
    auto synth = std::make_unique<JackMidiClient>("zelvo-test-synth", false, true);
    ASSERT_TRUE(keys->Ok() && synth->Ok());
    const std::string keysPort = keys->OutputPort();
    const std::string synthPort = synth->InputPort();
    rig.Midi().InputNames();
    ASSERT_TRUE(rig.Midi().SelectInputDevice(keysPort));
    ASSERT_TRUE(rig.Midi().SelectOutputDevice(synthPort, 0));
    const auto connected = [](const JackMidiClient& c, const std::string& port) {
        jack_port_t* p = jack_port_by_name(c.Client(), port.c_str());
        return p != nullptr && jack_port_connected(p) > 0;
    };
    ASSERT_TRUE(WaitFor([&] { return connected(*keys, keysPort) && connected(*synth, synthPort); }));
    // A cycle the server gave up on loses what it carried: what must arrive is checked only
    // while the clients were told of none, those gone included.
    int goneXruns = 0;
    const auto xruns = [&] { return goneXruns + keys->Xruns() + synth->Xruns(); };

    // The synthesizer goes while notes are played; they are lost for it, and nothing breaks.
    keys->Play(ShortNotes(300, 40), 2);
    const bool some = WaitFor([&] { return synth->ReceivedCount() >= 100; });
    if (!some && xruns() > 0) GTEST_SKIP() << "the server reported " << xruns() << " xruns";
    ASSERT_TRUE(some);
    goneXruns += synth->Xruns();
    synth.reset();
    ASSERT_TRUE(WaitFor([&] { return keys->DonePlaying(); }));
    const auto outputs = rig.Midi().OutputNames();
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), synthPort), outputs.end()) << "the choice is kept";
    EXPECT_TRUE(rig.devices.Absent(synthPort));

    synth = std::make_unique<JackMidiClient>("zelvo-test-synth", false, true);
    ASSERT_TRUE(synth->Ok());
    ASSERT_EQ(synth->InputPort(), synthPort);
    ASSERT_TRUE(WaitFor([&] { return connected(*synth, synthPort); })) << "not connected again";
    rig.Midi().OutputNames();
    EXPECT_FALSE(rig.devices.Absent(synthPort));
    const auto more = ShortNotes(100, 60);
    keys->Play(more, 2);
    const bool all = WaitFor([&] { return synth->ReceivedCount() >= more.size(); });
    std::string hanging = HangingNotes(synth->ReceivedPacked());
    if ((!all || !hanging.empty()) && xruns() > 0)
        GTEST_SKIP() << "the server reported " << xruns() << " xruns";
    ASSERT_TRUE(all) << "received " << synth->ReceivedCount();
    EXPECT_EQ(hanging, "");

    // The keyboard the same way.
    goneXruns += keys->Xruns();
    keys.reset();
    ASSERT_TRUE(WaitFor([&] { return !rig.devices.Client()->PortExists(keysPort); }));
    keys = std::make_unique<JackMidiClient>("zelvo-test-keys", true, false);
    ASSERT_TRUE(keys->Ok());
    ASSERT_TRUE(WaitFor([&] { return connected(*keys, keysPort); })) << "not connected again";
    const size_t before = synth->ReceivedCount();
    keys->Play(ShortNotes(50, 70), 2);
    const bool again = WaitFor([&] { return synth->ReceivedCount() >= before + 100; });
    hanging = HangingNotes(synth->ReceivedPacked());
    if ((!again || !hanging.empty()) && xruns() > 0)
        GTEST_SKIP() << "the server reported " << xruns() << " xruns";
    ASSERT_TRUE(again);
    EXPECT_EQ(hanging, "");
}

// jackd killed under the running program: it says so once and goes on; the next device
// list finds the server that was started again, with the same ports and choices.
TEST_F(JackEndToEnd, WhenTheServerVanishesTheProgramSaysSoOnceGoesOnAndFindsTheNextOne) {
    PrivateJackServer server("vanishing");
    ZELVO_START_PRIVATE_SERVER(server);
    std::atomic<int> told{0};
    std::string message;
    JackMidiSetup setup;
    setup.jackServer = server.Name();
    setup.onServerGone = [&](const std::string& m) {
        message = m;
        told.fetch_add(1);
    };
    JackRig rig(setup);
    ZELVO_SKIP_UNLESS_TIMING_HELD(rig.devices.JackRunning(),
                                  "the program did not get through to the server just started", 0);
    ASSERT_TRUE(rig.devices.JackRunning());
    ASSERT_EQ(rig.Midi().OutputDevice(), 0);

    server.Stop();
    ASSERT_TRUE(WaitFor([&] { return told.load() == 1; }));
    EXPECT_EQ(message, JackMidiDevices::kServerGoneMessage);
    EXPECT_FALSE(rig.devices.JackRunning());
    // The room goes on; what it plays now goes nowhere.
    for (int k = 0; k < 20; ++k) rig.Engine().MidiInCallback(NoteOn(1, 60 + k, 100));
    for (int k = 0; k < 20; ++k) rig.Engine().MidiInCallback(NoteOff(1, 60 + k));
    EXPECT_TRUE(rig.Midi().MidiInputOpen());

    ZELVO_START_PRIVATE_SERVER(server);
    const auto outputs = rig.Midi().OutputNames();  // looks for a server again
    ZELVO_SKIP_UNLESS_TIMING_HELD(rig.devices.JackRunning(),
                                  "the program did not get through to the server just started", 0);
    ASSERT_TRUE(rig.devices.JackRunning());
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(outputs[0], "Zelvo2");
    JackMidiClient sender("zelvo-test-sender", true, false, 100, server.Name());
    JackMidiClient receiver("zelvo-test-receiver", false, true, 1000, server.Name());
    Connect(sender, receiver);
    const auto notes = ShortNotes(50, 50);
    sender.Play(notes, 4);
    const bool all = WaitFor([&] { return receiver.ReceivedCount() >= notes.size(); });
    if (!all && receiver.Xruns() + sender.Xruns() > 0)
        GTEST_SKIP() << "the server reported " << receiver.Xruns() + sender.Xruns() << " xruns";
    ASSERT_TRUE(all) << "received " << receiver.ReceivedCount();
    EXPECT_EQ(told.load(), 1);
}

// Quitting while the server is gone ends the program in order, notes and all.
TEST_F(JackEndToEnd, TheProgramQuitsInOrderWhileTheServerIsGone) {
    PrivateJackServer server("gone");
    ZELVO_START_PRIVATE_SERVER(server);
    std::atomic<int> told{0};
    JackMidiSetup setup;
    setup.jackServer = server.Name();
    setup.onServerGone = [&](const std::string&) { told.fetch_add(1); };
    auto rig = std::make_unique<JackRig>(setup);
    rig->Engine().MidiInCallback(NoteOn(1, 60, 100));  // a note sounding
    server.Stop();
    ASSERT_TRUE(WaitFor([&] { return told.load() == 1; }));
    rig->Shutdown();
    rig.reset();
}

}  // namespace
}  // namespace zelvo::test

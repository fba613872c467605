#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "JackMidiClient.h"
#include "JackRig.h"
#include "MidiMessages.h"
#include "MidiStreamCases.h"

namespace zelvo::test {
namespace {

const char* const kOwnInput = "^Zelvo2:midi_in$";
const char* const kOwnOutput = "^Zelvo2:midi_out$";

class JackEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("JACK_NO_START_SERVER", "1", 1);  // NOLINT(concurrency-mt-unsafe): no thread yet
        if (JackServerAnswers()) return;
        // Under CTest the fixture names the server, so a missing one is a failure.
        if (std::getenv("JACK_DEFAULT_SERVER") != nullptr) FAIL() << "the JACK test server does not answer";
        GTEST_SKIP() << "no JACK server; CTest starts one with scripts/jack-test-server.sh";
    }

    // A sender into the program's input and a receiver from its output.
    void Connect(JackMidiClient& sender, JackMidiClient& receiver) {
        ASSERT_TRUE(sender.Ok() && receiver.Ok());
        const std::string in = sender.FindPort(kOwnInput, JackPortIsInput);
        const std::string out = receiver.FindPort(kOwnOutput, JackPortIsOutput);
        ASSERT_TRUE(sender.Connect(sender.OutputPort(), in)) << in;
        ASSERT_TRUE(receiver.Connect(out, receiver.InputPort())) << out;
    }
};

std::vector<std::string> JackLsp() {
    std::vector<std::string> lines;
    FILE* p = popen("jack_lsp 2>/dev/null", "r");
    if (p == nullptr) return lines;
    char line[512];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        lines.push_back(s);
    }
    pclose(p);
    return lines;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(JackEndToEnd, TheProgramsOwnPortsComeFirstAndShowInJackLsp) {
    JackRig rig;
    EXPECT_TRUE(rig.Midi().MidiInputOpen());
    EXPECT_EQ(rig.Midi().OutputDevice(), 0);
    EXPECT_EQ(rig.root->StartupProblem, 0);
    EXPECT_EQ(rig.devices.MissingSystem(), "");

    const auto ports = JackLsp();
    int in = 0, out = 0;
    for (const auto& p : ports) {
        in += EndsWith(p, ":midi_in");
        out += EndsWith(p, ":midi_out");
    }
    EXPECT_EQ(in, 1) << ::testing::PrintToString(ports);
    EXPECT_EQ(out, 1);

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

// 1000 notes, each with a controller and a pitch bend, three notes sounding at a time.
std::vector<RawMidi> NotesWithControllersAndBends() {
    std::vector<RawMidi> m;
    const auto on = [](int k) { return Bytes(NoteOn(k % 16 + 1, 30 + k % 60, 1 + k % 126)); };
    const auto off = [](int k) { return Bytes(NoteOff(k % 16 + 1, 30 + k % 60, 64)); };
    for (int k = 0; k < 1000; ++k) {
        m.push_back(on(k));
        m.push_back(Bytes(Controller(k % 16 + 1, 1 + k % 100, k % 120)));  // never 127: no gesture
        m.push_back(Bytes(PitchBend(k % 16 + 1, k % 128, (k * 7) % 128)));
        if (k >= 3) m.push_back(off(k - 3));
    }
    for (int k = 997; k < 1000; ++k) m.push_back(off(k));
    return m;
}

TEST_F(JackEndToEnd, ThousandNotesPassInOrderAndEveryNoteEnds) {
    JackRig rig;
    JackMidiClient sender("zelvo-test-sender", true, false);
    JackMidiClient receiver("zelvo-test-receiver", false, true);
    Connect(sender, receiver);
    const auto messages = NotesWithControllersAndBends();
    sender.Play(messages, 16);
    const bool all = WaitFor([&] { return receiver.ReceivedCount() >= messages.size(); });
    // A cycle the server skips loses what it carried; delivery is promised only without xruns.
    if (!all && receiver.Xruns() + sender.Xruns() > 0)
        GTEST_SKIP() << "the server reported " << receiver.Xruns() + sender.Xruns() << " xruns; received "
                     << receiver.ReceivedCount() << " of " << messages.size();
    ASSERT_TRUE(all) << "received " << receiver.ReceivedCount() << " of " << messages.size() << ", played "
                     << sender.Played();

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
    ASSERT_TRUE(WaitFor([&] { return receiver.ReceivedCount() >= 2; }));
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
    EXPECT_TRUE(WaitFor(released)) << ::testing::PrintToString(receiver.ReceivedPacked());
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

}  // namespace
}  // namespace zelvo::test

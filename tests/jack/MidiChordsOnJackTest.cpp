// A melody from a JACK client through In -> Thru -> MidiChords (default rules) -> Out on the
// real engine timer: overlapping notes, fast repeats and a held chord each come back as four
// notes with the played velocity, the played pitch among them, and nothing sounds once
// the last key is up, whether the keyboard ends its notes with a release velocity or not.
#include <gtest/gtest.h>

#if __has_include("DatPlayMidiChords.h")
#include <chrono>
#include <map>
#include <thread>

#include "DatPlayMidiChords.h"
#include "JackMelody.h"
#include "JackMidiClient.h"
#include "JackRig.h"
#include "JackTestServer.h"
#include "MidiMessages.h"

namespace zelvo::test {
namespace {

class MidiChordsOnJack : public ::testing::TestWithParam<int> {};

TEST_P(MidiChordsOnJack, EveryPlayedNoteComesBackAsFourAndEveryOneEnds) {
    ZELVO_REQUIRE_JACK_SERVER();
    const int releaseVelocity = GetParam();
    JackRig rig;
    ZelvoEngine& engine = rig.Engine();
    MidiModul* thru = engine.Module(2);
    MidiModul* out = engine.Module(3);
    auto* chords = rig.Add<DatPlayMidiChords>();
    MidiModul::DisconnectOutput(thru, out, kKindNotes, kInputSignal, 0);
    MidiModul::ConnectOutput(thru, chords, kKindNotes, kInputSignal, 0);
    MidiModul::ConnectOutput(chords, out, kKindNotes, kInputSignal, 0);

    // Each played note has a velocity of its own, so its four notes can be told apart.
    const VelocityTaggedMelody melody = OverlapsRepeatsAndAHeldChord(releaseVelocity);
    std::map<int, int> played = melody.pitchOf;
    const size_t notes = played.size();
    ASSERT_EQ(notes, 10u);

    JackMidiClient sender("zelvo-test-sender", true, false);
    JackMidiClient receiver("zelvo-test-receiver", false, true, 1000);
    ASSERT_TRUE(sender.Ok() && receiver.Ok());
    ASSERT_TRUE(sender.Connect(sender.OutputPort(), sender.FindPort("^Zelvo2:midi_in$", JackPortIsInput)));
    ASSERT_TRUE(
        receiver.Connect(receiver.FindPort("^Zelvo2:midi_out$", JackPortIsOutput), receiver.InputPort()));
    sender.PlayAt(melody.messages, melody.at);
    const bool all = WaitFor([&] { return receiver.ReceivedCount() >= 8 * notes; });
    if (!all && receiver.Xruns() + sender.Xruns() > 0) GTEST_SKIP() << "the server reported xruns";
    ASSERT_TRUE(all) << "received " << receiver.ReceivedCount() << " of " << 8 * notes;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // nothing more comes

    std::map<int, int> heard;               // velocity -> Note-Ons heard with it
    std::map<int, int> heardAtPlayedPitch;  // velocity -> of them at the played pitch
    std::map<int, int> sounding;            // pitch -> Note-Ons not yet ended
    for (const uint32_t p : receiver.ReceivedPacked()) {
        const int pitch = static_cast<int>((p >> 8) & 0x7F);
        if (StartsNote(p)) {
            const int v = static_cast<int>((p >> 16) & 0x7F);
            ++heard[v];
            if (played.count(v) != 0 && played[v] == pitch) ++heardAtPlayedPitch[v];
            ++sounding[pitch];
        } else if (EndsNote(p) || (p & 0xF0) == kNoteOff) {
            --sounding[pitch];
        }
    }
    for (const auto& [v, pitch] : played) {
        EXPECT_EQ(heard[v], 4) << "velocity " << v;
        // The rules may double the melody in unison (rich chords allow a doubled pitch).
        EXPECT_GE(heardAtPlayedPitch[v], 1) << "velocity " << v;
    }
    EXPECT_EQ(heard.size(), played.size());
    for (const auto& [pitch, n] : sounding) EXPECT_EQ(n, 0) << pitch;
}

// A release velocity of 0, and one of 64 as many keyboards send.
INSTANTIATE_TEST_SUITE_P(ReleaseVelocities, MidiChordsOnJack, ::testing::Values(0, 64));

}  // namespace
}  // namespace zelvo::test
#endif

// A melody from a JACK client through In -> Thru -> Harmony -> Out on the real engine
// timer: overlapping notes, fast repeats and a held chord each come back as five notes on
// channel 1 with the played velocity, and nothing sounds once the last key is up.
#include <gtest/gtest.h>

#if __has_include("DatHarmony.h")
#include <chrono>
#include <map>
#include <thread>

#include "DatHarmony.h"
#include "JackMelody.h"
#include "JackMidiClient.h"
#include "JackRig.h"
#include "JackTestServer.h"
#include "MidiMessages.h"

namespace zelvo::test {
namespace {

TEST(HarmonyOnJack, EveryPlayedNoteComesBackAsFiveAndEveryOneEnds) {
    ZELVO_REQUIRE_JACK_SERVER();
    JackRig rig;
    ZelvoEngine& engine = rig.Engine();
    MidiModul* thru = engine.Module(2);
    MidiModul* out = engine.Module(3);
    auto* harmony = rig.Add<DatHarmony>();
    MidiModul::DisconnectOutput(thru, out, kKindNotes, kInputSignal, 0);
    MidiModul::ConnectOutput(thru, harmony, kKindNotes, kInputSignal, 0);
    MidiModul::ConnectOutput(harmony, out, kKindNotes, kInputSignal, 0);

    // Each played note has a velocity of its own, so its five notes can be told apart.
    const VelocityTaggedMelody melody = OverlapsRepeatsAndAHeldChord(64);
    const std::map<int, int>& played = melody.pitchOf;
    const size_t notes = played.size();
    ASSERT_EQ(notes, 10u);

    JackMidiClient sender("zelvo-test-sender", true, false);
    JackMidiClient receiver("zelvo-test-receiver", false, true, 1000);
    ASSERT_TRUE(sender.Ok() && receiver.Ok());
    ASSERT_TRUE(sender.Connect(sender.OutputPort(), sender.FindPort("^Zelvo2:midi_in$", JackPortIsInput)));
    ASSERT_TRUE(
        receiver.Connect(receiver.FindPort("^Zelvo2:midi_out$", JackPortIsOutput), receiver.InputPort()));
    sender.PlayAt(melody.messages, melody.at);
    const bool all = WaitFor([&] { return receiver.ReceivedCount() >= 10 * notes; });
    if (!all && receiver.Xruns() + sender.Xruns() > 0) GTEST_SKIP() << "the server reported xruns";
    ASSERT_TRUE(all) << "received " << receiver.ReceivedCount() << " of " << 10 * notes;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // nothing more comes

    std::map<int, int> heard;     // velocity -> Note-Ons heard with it
    std::map<int, int> sounding;  // pitch -> Note-Ons not yet ended
    for (const uint32_t p : receiver.ReceivedPacked()) {
        const int pitch = static_cast<int>((p >> 8) & 0x7F);
        if (StartsNote(p)) {
            EXPECT_EQ(p & 0x0F, 0u) << "channel 1";
            EXPECT_GE(pitch, 42);
            EXPECT_LE(pitch, 65);
            ++heard[static_cast<int>((p >> 16) & 0x7F)];
            ++sounding[pitch];
        } else if (EndsNote(p) || (p & 0xF0) == kNoteOff) {
            --sounding[pitch];
        }
    }
    for (const auto& entry : played) EXPECT_EQ(heard[entry.first], 5) << "velocity " << entry.first;
    EXPECT_EQ(heard.size(), played.size());
    for (const auto& [pitch, n] : sounding) EXPECT_EQ(n, 0) << pitch;
}

}  // namespace
}  // namespace zelvo::test
#endif

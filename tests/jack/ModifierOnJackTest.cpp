// Notes from a JACK client through In -> Thru -> Modifier -> Out on the real engine timer:
// transposed, delayed and placed after the next "8" grid line of a running Metronome.
#include <gtest/gtest.h>

#if defined(ZELVO_WITH_MODIFIER) && __has_include("DatTempo.h")
#include <map>

#include "DatTempo.h"
#include "JackMidiClient.h"
#include "JackRig.h"
#include "JackTestServer.h"
#include "MidiMessages.h"
#include "Modifier.h"
#include "ModifierProbe.h"

namespace zelvo::test {
namespace {

// Puts a Modifier into the wire from Thru to Out, sends 40 short notes through it from one JACK
// client and records what comes back on a second one. The recording is read once into a list of
// started pitches, which proves order and transposition, and a balance of starts and ends per
// pitch, which proves that nothing hangs. Wiring, clock and slot settings must be in place before
// the first note is played.
TEST(ModifierOnJack, NotesComeBackTransposedInOrderAndEveryNoteEnds) {
    ZELVO_REQUIRE_JACK_SERVER();
    JackRig rig;
    ZelvoEngine& engine = rig.Engine();
    MidiModul* thru = engine.Module(2);
    MidiModul* out = engine.Module(3);
    auto* mod = rig.Add<Modifier>();
    auto* metronome = rig.Add<DatTempo>();
    // With the direct wire left in place, the receiver would also hear each note untransposed, and
    // the count of started notes would be wrong.
    MidiModul::DisconnectOutput(thru, out, kKindNotes, kInputSignal, 0);
    MidiModul::ConnectOutput(thru, mod, kKindNotes, kInputSignal, 0);
    MidiModul::ConnectOutput(mod, out, kKindNotes, kInputSignal, 0);
    // This wire into the control input is what makes the Metronome the Modifier's linked clock, as
    // the next assertion confirms.
    MidiModul::ConnectOutput(metronome, mod, kKindMetronomeSync, kInputControl, 0);
    ASSERT_EQ(mod->LinkedClock(), metronome);
    ASSERT_TRUE(metronome->Start());
    ASSERT_EQ(Modifier::Get(mod->SoftQuantizeGrid), kGrid8);
    Modifier::Put(mod->Slots[2].Operation, kOpPlus);
    Modifier::Put(mod->Slots[2].PlusValue, 12);
    Modifier::Put(mod->Slots[10].Operation, kOpSet);
    Modifier::Put(mod->Slots[10].SetValue, 100);
    Modifier::Put(mod->Slots[12].Operation, kOpSet);
    Modifier::Put(mod->Slots[12].SetValue, 127);

    std::vector<RawMidi> messages;
    constexpr int kNotes = 40;
    // The pitches run from 40 to 79 without repeats, so a pitch identifies its note. Raised by 12
    // they become 52 to 91, still within the MIDI range.
    for (int k = 0; k < kNotes; ++k) {
        messages.push_back(Bytes(NoteOn(1, 40 + k, 100)));
        messages.push_back(Bytes(NoteOff(1, 40 + k, 64)));
    }
    JackMidiClient sender("zelvo-test-sender", true, false);
    JackMidiClient receiver("zelvo-test-receiver", false, true, messages.size() + 100);
    ASSERT_TRUE(sender.Ok() && receiver.Ok());
    ASSERT_TRUE(sender.Connect(sender.OutputPort(), sender.FindPort("^Zelvo2:midi_in$", JackPortIsInput)));
    ASSERT_TRUE(
        receiver.Connect(receiver.FindPort("^Zelvo2:midi_out$", JackPortIsOutput), receiver.InputPort()));
    sender.Play(messages, 1);
    const bool all = WaitFor([&] { return receiver.ReceivedCount() >= messages.size(); });
    // Missing messages are excused only when a client reported xruns; otherwise the assertion
    // below fails the test.
    if (!all && receiver.Xruns() + sender.Xruns() > 0) GTEST_SKIP() << "the server reported xruns";
    ASSERT_TRUE(all) << "received " << receiver.ReceivedCount() << " of " << messages.size();

    std::vector<int> started;
    std::map<int, int> sounding;
    for (const uint32_t p : receiver.ReceivedPacked()) {
        // The status is in the lowest byte and the pitch in the next: a Note-On for pitch 52 has
        // 0x34 in bits 8 to 14.
        const int pitch = static_cast<int>((p >> 8) & 0x7F);
        if (StartsNote(p)) {
            started.push_back(pitch);
            ++sounding[pitch];
        } else if (EndsNote(p) || (p & 0xF0) == kNoteOff) {
            // The balance may go below zero, so a surplus end shows up as -1 in the final check
            // just as a hanging note shows up as 1.
            --sounding[pitch];
        }
    }
    ASSERT_EQ(started.size(), static_cast<size_t>(kNotes));
    for (int k = 0; k < kNotes; ++k) EXPECT_EQ(started[static_cast<size_t>(k)], 52 + k);
    for (const auto& [pitch, n] : sounding) EXPECT_EQ(n, 0) << pitch;
    // Every pair is free again: a map's worth of notes played in now all move. Nothing of
    // the probe reaches the output.
    MidiModul::DisconnectOutput(mod, out, kKindNotes, kInputSignal, 0);
    ModifierProbe probe(engine, *mod);
    EXPECT_EQ(probe.FreeNotePairs(10, engine.Now()), kModifierMapPairs);
    EXPECT_EQ(probe.FreeNotePairs(12, engine.Now()), kModifierMapPairs);
}

}  // namespace
}  // namespace zelvo::test
#endif

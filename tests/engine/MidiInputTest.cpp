/*
 * Feeds packed MIDI messages into the engine's input callback and checks the events a probe
 * receives, the messages that leave the output and the count of held keys. A message passes from
 * MidiInCallback to the active In module, along its wires, and through an Out module into the
 * output schedule. The tests move the fixture's clock by hand, so time windows and deadlines can
 * be met to the tick. Note ids, the held-key count and the table of sounding notes last from one
 * message to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "EngineFixture.h"
#include "MidiInOut.h"
#include "MidiMessages.h"

namespace zelvo::test {
namespace {

// An In module feeding a probe, as the active room's input.
class MidiInputTest : public ::testing::Test, public EngineFixture {
protected:
    // Wiring alone is not enough: the In module must also be set active, since the callback
    // delivers nothing while the active room has none.
    MidiInputTest() {
        in = Add<MidiInModul>();
        probe = Add<ProbeModule>();
        Wire(in, probe);
        engine->SetActiveInModule(engine->NumberOf(in));
    }
    void Play(uint32_t message) { engine->MidiInCallback(message); }

    MidiInModul* in = nullptr;
    ProbeModule* probe = nullptr;
};

TEST_F(MidiInputTest, NoteOnVelocityZeroArrivesAsNoteOffWithTheIdOfItsNoteOn) {
    Play(NoteOn(3, 60, 100));
    Play(NoteOn(3, 60, 0));
    ASSERT_EQ(probe->signal.size(), 2u);
    const auto& on = probe->signal[0];
    const auto& off = probe->signal[1];
    EXPECT_EQ(on.status, kNoteOn);
    EXPECT_EQ(on.channel, 3);
    EXPECT_EQ(on.length, kOpenLength);
    EXPECT_EQ(on.sendAsMidi, 1);
    EXPECT_EQ(on.dueTick, clock.EngineTick());
    EXPECT_EQ(on.timeMs, clock.EngineTick() * 5);
    EXPECT_EQ(off.status, kNoteOff);
    EXPECT_EQ(off.data2, 0);
    EXPECT_EQ(off.noteId, on.noteId);
    EXPECT_EQ(engine->HeldInputNotes.load(), 0);
}

TEST_F(MidiInputTest, TwoNotesOfOnePitchTakeTwoIdsAndTheFirstOffEndsTheOlder) {
    Play(NoteOn(1, 64, 90));
    Play(NoteOn(1, 64, 91));
    Play(NoteOff(1, 64));
    Play(NoteOff(1, 64));
    // Channel and pitch are the same for both notes, so the pairing shows in the ids alone: with
    // ids a and b for the presses, the releases must carry a, then b.
    ASSERT_EQ(probe->signal.size(), 4u);
    EXPECT_NE(probe->signal[0].noteId, probe->signal[1].noteId);
    EXPECT_EQ(probe->signal[2].noteId, probe->signal[0].noteId);
    EXPECT_EQ(probe->signal[3].noteId, probe->signal[1].noteId);
}

TEST_F(MidiInputTest, UnmatchedNoteOffKeepsNoIdAndIsStillDelivered) {
    Play(NoteOff(1, 50));
    ASSERT_EQ(probe->signal.size(), 1u);
    EXPECT_EQ(probe->signal[0].noteId, -1);
    EXPECT_EQ(engine->HeldInputNotes.load(), -1);  // may go negative
}

TEST_F(MidiInputTest, SystemMessagesAndRunningStatusDataAreDropped) {
    // The status is the lowest byte. The first three values have one of 0xF0 or above, which names
    // no channel; in the last three it is below 0x80 and so is a data byte without a status.
    for (uint32_t packed : {0xF8u, 0xF0u, 0xFEu, 0x40u, 0x00u, 0x7F7F7Fu}) engine->MidiInCallback(packed);
    EXPECT_TRUE(probe->signal.empty());
}

TEST_F(MidiInputTest, DataBytesFromABrokenDeviceAreMasked) {
    // Status 0xB0 is a controller on channel 1. Clearing the top bit of the data turns 0xFF into
    // 0x7F and 0xC8 into 0x48, so both stay within 0 to 127.
    engine->MidiInCallback(0xB0u | (0xFFu << 8) | (0xC8u << 16));
    ASSERT_EQ(probe->signal.size(), 1u);
    EXPECT_EQ(probe->signal[0].data1, 0x7F);
    EXPECT_EQ(probe->signal[0].data2, 0x48);
}

TEST_F(MidiInputTest, InputIsDroppedWhileTheActiveRoomHasNoInModule) {
    engine->SetActiveInModule(0);
    Play(NoteOn(1, 60, 100));
    Play(Controller(1, 64, 127));
    // A key that was pressed here too is released without a count: nothing of it was kept.
    Play(NoteOff(1, 60));
    EXPECT_TRUE(probe->signal.empty());
    EXPECT_TRUE(out.sent.empty());
    EXPECT_EQ(engine->HeldInputNotes.load(), 0);
    EXPECT_EQ(engine->OutputSchedule.NextNoteId(), 0);
}

TEST_F(MidiInputTest, ControllerPressReleasePressWithin70TicksAddsController80First) {
    Play(Controller(1, 64, 127));
    clock.Advance(20);
    Play(Controller(1, 64, 0));
    clock.Advance(20);
    Play(Controller(2, 64, 127));  // the channel is not compared
    // Presses 40 ticks apart with the release halfway make four events out of three messages: the
    // extra controller 80 stands before the third press and has its channel, 2.
    ASSERT_EQ(probe->signal.size(), 4u);
    EXPECT_EQ(probe->signal[2].data1, 80);
    EXPECT_EQ(probe->signal[2].data2, 127);
    EXPECT_EQ(probe->signal[2].channel, 2);
    EXPECT_EQ(probe->signal[3].data1, 64);
    EXPECT_EQ(engine->gesture.stage, 0);
    // A fourth press inside the old window starts nothing new.
    Play(Controller(1, 64, 127));
    EXPECT_EQ(engine->gesture.stage, 0);
}

TEST_F(MidiInputTest, GestureNeedsOneControllerNumberAndAnOpenWindow) {
    struct Case {
        int secondController;
        int delay;
    };
    // The first case breaks the pattern by its second message, 65 amid 64s, although 10 ticks lie
    // inside the window. The second keeps the number but lets 71 ticks pass, one more than the 70
    // allowed.
    for (Case c : {Case{65, 10}, Case{64, 71}}) {
        probe->signal.clear();
        // Closes the window of the case before, so that its last press cannot count as the first
        // of this pattern.
        clock.Advance(500);
        Play(Controller(1, 64, 127));
        Play(Controller(1, c.secondController, 0));
        clock.Advance(c.delay);
        Play(Controller(1, 64, 127));
        for (const auto& e : probe->signal) EXPECT_NE(e.data1, 80) << c.secondController << " " << c.delay;
    }
}

TEST_F(MidiInputTest, ReleasingTheLastHeldKeySetsTheInputMeterWithHoldNow) {
    MeterRequest& meter = in->Meter(kMeterMainOutput);
    Play(NoteOn(1, 60, 100));
    EXPECT_EQ(meter.target.load(), 100);
    // At the 5 ms a tick that timeMs counts, 72000 ticks hold the meter for 360 seconds, or six
    // minutes.
    EXPECT_EQ(meter.deadline.load(), clock.EngineTick() + 72000);
    Play(NoteOn(1, 62, 80));
    clock.Advance(3);
    Play(NoteOff(1, 60));  // a key is still held: the meter stays
    EXPECT_EQ(meter.target.load(), 80);
    // This release brings the count of held keys to 0, so the target drops to 0 and the deadline
    // moves from 72000 ticks ahead to now.
    Play(NoteOff(1, 62));
    EXPECT_EQ(meter.target.load(), 0);
    EXPECT_EQ(meter.deadline.load(), clock.EngineTick());
    EXPECT_EQ(meter.steps.load(), 1);
}

TEST_F(MidiInputTest, TrackerNotesNeverPairWithInputNotes) {
    Play(NoteOn(1, 60, 100));
    MidiChannelMessage off;
    // The input's note 60 is still sounding on the same channel, yet this release from the tracker
    // must not find it: taking its id would end a note whose key is still down.
    engine->FromPitchToMidiEvent(off, {kNoteOff, clock.EngineTick(), 1, 60, 0, 0});
    EXPECT_EQ(off.noteId, -1);
    EXPECT_EQ(off.fromAudioToMidi, 1);
    MidiChannelMessage on, end;
    engine->FromPitchToMidiEvent(on, {kNoteOn, clock.EngineTick(), 1, 60, 90, 10});
    // Velocity 0 turns this Note-On into a release, which pairs with the tracker's own note just
    // above.
    engine->FromPitchToMidiEvent(end, {kNoteOn, clock.EngineTick(), 1, 60, 0, 0});
    EXPECT_EQ(end.status, kNoteOff);
    EXPECT_EQ(end.noteId, on.noteId);
    EXPECT_NE(on.noteId, probe->signal[0].noteId);
    EXPECT_EQ(engine->HeldInputNotes.load(), 1);
}

TEST_F(MidiInputTest, InThroughOutSchedulesAndSends) {
    auto* outModule = Add<MidiOutModul>();
    Wire(in, outModule);
    Play(NoteOn(1, 60, 100));
    Play(NoteOff(1, 60));
    // Both messages are due at the current tick and leave within the callback, without a
    // ProcessDue call.
    ASSERT_EQ(out.sent.size(), 2u);
    EXPECT_EQ(out.sent[0], NoteOn(1, 60, 100));
    EXPECT_EQ(out.sent[1], NoteEnd(1, 60));  // a note always ends as velocity 0
}

// A drone held while steady playing passes: about four minutes of it go round the output
// schedule's ring five times.
TEST_F(MidiInputTest, AKeyHeldWhileTenThousandNotesPassEndsExactlyWhenReleased) {
    Wire(in, Add<MidiOutModul>());
    const uint32_t droneEnd = NoteEnd(1, 36);
    Play(NoteOn(1, 36, 100));
    // These notes use channel 2 and pitches 60 to 83, so none of their ends can be counted as the
    // drone's on channel 1, pitch 36.
    for (int k = 0; k < 10000; ++k) {
        Play(NoteOn(2, 60 + k % 24, 90));
        Play(NoteOff(2, 60 + k % 24));
        if (k % 10 == 0) {
            clock.Advance();
            engine->OutputSchedule.ProcessDue();
        }
    }
    EXPECT_EQ(std::count(out.sent.begin(), out.sent.end(), droneEnd), 0);
    EXPECT_EQ(out.sent.size(), 1 + 2 * 10000u);

    Play(NoteOff(1, 36));
    EXPECT_EQ(out.sent.back(), droneEnd);
    // A second end left in the schedule would come out after this long wait; the count must stay
    // at one.
    clock.Advance(T2Fahrplan::kOpenNoteTicks);
    engine->OutputSchedule.ProcessDue();
    EXPECT_EQ(std::count(out.sent.begin(), out.sent.end(), droneEnd), 1);
    EXPECT_EQ(out.sent.size(), 2 + 2 * 10000u);
}

// A pad that sends Note-Ons without Note-Offs fills the table of sounding notes; the notes
// played after it carry no id, and each release still ends its own note.
TEST_F(MidiInputTest, WithTheTableOfSoundingNotesFullAReleaseEndsItsOwnNote) {
    Wire(in, Add<MidiOutModul>());
    // Presses without releases on channel 10, pitches 36 to 47, take all the entries, so the notes
    // below find none free.
    for (int i = 0; i < T2Fahrplan::kNoteTableSize; ++i) Play(NoteOn(10, 36 + i % 12, 100));
    out.sent.clear();
    probe->signal.clear();

    Play(NoteOn(1, 60, 100));  // C4
    Play(NoteOn(1, 64, 100));  // E4
    Play(NoteOff(1, 64));
    // Both presses carry -1, so the id cannot tell them apart; the release must be matched by
    // channel and pitch, or E4's could end C4.
    ASSERT_EQ(probe->signal.size(), 3u);
    for (const auto& e : probe->signal) EXPECT_EQ(e.noteId, -1);
    EXPECT_EQ(out.sent, (std::vector<uint32_t>{NoteOn(1, 60, 100), NoteOn(1, 64, 100), NoteEnd(1, 64)}));

    Play(NoteOff(1, 60));
    EXPECT_EQ(out.sent.back(), NoteEnd(1, 60));
    engine->OutputSchedule.ProcessDue();
    EXPECT_EQ(out.sent.size(), 4u);
}

}  // namespace
}  // namespace zelvo::test

namespace zelvo::test {
namespace {

// A key released after the path to its Out module was cut must not leave the note hanging.
class CutPathTest : public MidiInputTest {};

TEST_F(CutPathTest, ReleasingAKeyEndsItsNoteWhenTheWayToTheOutModuleIsGone) {
    // With the wire or the Thru module gone, the In module is still active but has no way to pass
    // the release on; in the two room cases it is no longer the active one.
    enum class Cut { Wire, DeleteThru, OtherRoom, RoomWithoutIn };
    struct Case {
        Cut cut;
        int releaseStatus;  // a Note-On with velocity 0 releases a key too
    };
    for (Case c : {Case{Cut::Wire, kNoteOff}, Case{Cut::DeleteThru, kNoteOff}, Case{Cut::OtherRoom, kNoteOff},
                   Case{Cut::RoomWithoutIn, kNoteOff}, Case{Cut::RoomWithoutIn, kNoteOn}}) {
        SCOPED_TRACE(static_cast<int>(c.cut));
        SCOPED_TRACE(c.releaseStatus);
        out.sent.clear();
        engine->RemoveWiresOf(in);  // the way of the case before, where it was kept
        auto* thru = Add<MidiThruModul>();
        auto* outModule = Add<MidiOutModul>();
        Wire(in, thru);
        Wire(thru, outModule);
        Play(NoteOn(1, 60, 100));
        ASSERT_EQ(out.sent.size(), 1u);
        switch (c.cut) {
            case Cut::Wire:
                Unwire(in, thru);
                break;
            case Cut::DeleteThru:
                engine->DeleteModule(engine->NumberOf(thru));
                break;
            case Cut::OtherRoom: {
                engine->SetActiveRoom(2);
                auto* otherIn = Add<MidiInModul>();
                engine->SetActiveInModule(engine->NumberOf(otherIn));
                break;
            }
            case Cut::RoomWithoutIn:
                engine->SetActiveRoom(3);
                engine->SetActiveInModule(0);
                break;
        }
        Play(PackShortMessage(c.releaseStatus, 1, 60, 0));
        ASSERT_EQ(out.sent.size(), 2u);
        EXPECT_EQ(out.sent[1], NoteEnd(1, 60));
        engine->OutputSchedule.ProcessDue();
        EXPECT_EQ(out.sent.size(), 2u);
        // The key is no longer held and its entry in the table of sounding notes is free.
        EXPECT_EQ(engine->HeldInputNotes.load(), 0);
        int taken = 0;
        for (int i = 0; i < T2Fahrplan::kNoteTableSize; ++i)
            taken += engine->OutputSchedule.NoteEntry(i).taken ? 1 : 0;
        EXPECT_EQ(taken, 0);
        engine->SetActiveRoom(1);
        engine->SetActiveInModule(engine->NumberOf(in));
    }
}

TEST_F(CutPathTest, ANoteFannedOutToTwoOutModulesEndsOnBoth) {
    auto* a = Add<MidiOutModul>();
    auto* b = Add<MidiOutModul>();
    Wire(in, a);
    Wire(in, b);
    Play(NoteOn(1, 60, 100));
    // The release still has a wire to a but none to b. Both ends must come all the same, since
    // each Out module sounded the note for itself.
    Unwire(in, b);
    Play(NoteOff(1, 60));
    int offs = 0;
    for (uint32_t m : out.sent) offs += m == NoteEnd(1, 60);
    EXPECT_EQ(offs, 2);
}

}  // namespace
}  // namespace zelvo::test

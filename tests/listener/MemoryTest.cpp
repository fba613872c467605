/*
 * Feeds MIDI events and audio note requests to a Memory and checks the note slots, counters,
 * posted messages and alerts that result. An event first enters a queue and becomes a note, or
 * ends one, when ProcessDueBufferNotes runs with the clock at or past its tick. Play does
 * queueing, clock and intake in one go; the tests about the queue itself take these steps apart.
 * Every test, and every row of a table, builds its own MemoryRig, so nothing carries over. Notes
 * fill the slots from 1 upwards, WriteIndex names the slot written last, and slot 0 holds a
 * starting point until the ring wraps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ListenerRig.h"
#include "Memory.h"

namespace zelvo::test {
namespace {

// A Listener's memory on a hand-stepped clock, with debug alerts on so notices show.
struct MemoryRig : EngineFixture {
    // The listener gets the fixture's engine and dialogs by reference and pointer; both exist by
    // then because the base is constructed before the members. The body moves the clock to
    // kRigStart, the zero point from which the tests count their ticks.
    explicit MemoryRig(int32_t notes = kDefaultMemoryNotes, int32_t samples = 20000,
                       const Asio_IO_Info* stream = nullptr)
        : listener(*engine, notes, samples, stream, &dialogs) {
        clock.Set(kRigStart);
        engine->Settings.DebugAlerts = true;
    }
    Memory& memory() { return *listener.memory; }
    const EineMemoryNote& Slot(int32_t i) { return listener.memory->Notes[static_cast<size_t>(i)]; }
    // Queues the event and takes in what is due by its tick.
    void Play(const MidiChannelMessage& e) {
        memory().QueueMidiEvent(e);
        // The clock only moves forward: an event whose tick has already passed is taken in at the
        // present tick, and its own dueTick still decides onsets and lengths. Moving the clock
        // comes before the intake, since an entry not yet due would stay in the queue.
        if (clock.EngineTick() < e.dueTick) clock.Set(e.dueTick);
        memory().ProcessDueBufferNotes();
    }
    TestListener listener;
};

TEST(Memory, FirstNoteGoesToSlotOneAndSlotZeroBecomesItsStartingPoint) {
    MemoryRig rig;
    rig.Play(ListenerEvent(kRigStart, kNoteOn, 60, 100, 1));

    EXPECT_EQ(rig.memory().WriteIndex, 1);
    EXPECT_EQ(rig.Slot(1).Pitch, 60);
    EXPECT_EQ(rig.Slot(1).Onset, kRigStart);
    EXPECT_EQ(rig.Slot(1).Length, 0);
    // A tick is 5 ms, so the starting point lies 37 x 5 = 185 ms before the first onset. This
    // gives the first note a predecessor to measure from, which is why TicksToNext of slot 0 is
    // 37.
    EXPECT_EQ(rig.Slot(0).Onset, kRigStart - 37);
    EXPECT_EQ(rig.Slot(0).TimeMs, (kRigStart - 37) * 5);
    EXPECT_EQ(rig.Slot(0).RestBefore, 200);
    EXPECT_EQ(rig.Slot(0).IsMelody, 1);
    EXPECT_EQ(rig.Slot(0).TicksToNext, 37);
    EXPECT_EQ(rig.listener.evaluation->ActivityStartTick, kRigStart);
    EXPECT_EQ(rig.memory().HeldNotes, 1);
    EXPECT_EQ(rig.listener.Posted(kListenerSuspended), 1);  // still suspended: no note completed

    rig.Play(ListenerEvent(kRigStart + 20, kNoteOff, 60, 0, 1));
    EXPECT_EQ(rig.Slot(1).Length, 20);
    EXPECT_EQ(rig.memory().HeldNotes, 0);
    EXPECT_EQ(rig.memory().LatestEnd, kRigStart + 20);
    EXPECT_EQ(rig.memory().Suspended, 0);

    rig.Play(ListenerEvent(kRigStart + 50, kNoteOn, 62, 90, 2));
    // The rest runs from the end of the previous note to this onset, 50 - 20 = 30 ticks, while
    // TicksToNext and MsToNext run from onset to onset: 50 ticks, or 50 x 5 = 250 ms.
    EXPECT_EQ(rig.Slot(2).RestBefore, 30);
    EXPECT_EQ(rig.Slot(1).TicksToNext, 50);
    EXPECT_EQ(rig.Slot(1).MsToNext, 250);
    EXPECT_EQ(rig.listener.Posted(kListenerSuspended), 2);  // the Note-Off came while suspended
}

// A pitch played again and again, as a keyboard's input stamps it: each Note-On takes a
// fresh note id from the output schedule and its Note-Off gets the same id back.
struct RepeatCase {
    int32_t gapTicks;  // onset to onset, per source
    bool sameVelocity;
    int32_t sources;  // 2: a second keyboard plays the same pitch at the same moments
};

TEST(Memory, ARepeatedPitchIsRememberedAndEndedOnceForEachTimeItIsPlayed) {
    std::vector<RepeatCase> cases;
    for (const int32_t gap : {2, 20, 100, 400})  // 10 ms, 100 ms, 500 ms, 2 s
        for (const bool same : {true, false})
            for (const int32_t sources : {1, 2}) cases.push_back({gap, same, sources});
    constexpr int32_t kRepeats = 4;
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "gap " << c.gapTicks << " ticks, " << (c.sameVelocity ? "same" : "other")
                     << " velocity, " << c.sources << " source(s)");
        MemoryRig rig;
        // Half the gap lets each note end before the next onset of its source: a gap of 2 gives 1
        // tick, 400 gives 200. The lower bound of 1 keeps a note from ending on its own onset.
        const int32_t length = std::max(1, c.gapTicks / 2);
        for (int32_t k = 0; k < kRepeats; ++k) {
            const int32_t onset = kRigStart + 10 + k * c.gapTicks;
            const int32_t velocity = c.sameVelocity ? 90 : 90 + 10 * (k % 2);
            std::vector<int32_t> ids;
            // All sources start their note before any of them ends it, so with two sources the
            // same pitch is held twice. Their Note-Ons agree in tick, pitch and velocity, and the
            // note id alone tells them apart; a duplicate check that ignored it would drop the
            // second.
            for (int32_t s = 1; s <= c.sources; ++s) {
                ids.push_back(rig.engine->OutputSchedule.NoteOn(s, 60));
                rig.Play(ListenerEvent(onset, kNoteOn, 60, velocity, ids.back()));
            }
            for (int32_t s = 1; s <= c.sources; ++s) {
                const int32_t id = rig.engine->OutputSchedule.NoteOff(s, 60);
                // The schedule must hand back the id it gave this source's Note-On, or the
                // Note-Off below would end the other source's note or none.
                EXPECT_EQ(id, ids[static_cast<size_t>(s - 1)]);
                // Release velocity 0, as a Note-On of velocity 0 arrives.
                rig.Play(ListenerEvent(onset + length, kNoteOff, 60, 0, id));
            }
        }
        EXPECT_EQ(rig.memory().WriteIndex, kRepeats * c.sources);
        EXPECT_EQ(rig.memory().HeldNotes, 0);
        for (int32_t i = 1; i <= kRepeats * c.sources; ++i) {
            EXPECT_EQ(rig.Slot(i).Pitch, 60) << "slot " << i;
            EXPECT_EQ(rig.Slot(i).Length, length) << "slot " << i;
        }
        EXPECT_EQ(rig.listener.Alerted(ListenerAlert::DuplicateDropped), 0);
        EXPECT_EQ(rig.listener.Alerted(ListenerAlert::UnmatchedNoteOff), 0);
    }
}

// One row: events with their ticks after the start, played in order, and what the memory
// holds then.
struct DuplicateCase {
    const char* name;
    std::vector<MidiChannelMessage> events;
    int32_t writeIndex;
    int32_t held;
    // Counts the DuplicateDropped alerts, which Note-Ons with a velocity of zero or less raise as
    // well, though nothing came before them.
    int32_t dropped;
};

TEST(Memory, OnlyTheSameEventDeliveredTwiceIsADuplicate) {
    const auto at = [](int32_t tick, int32_t status, int32_t pitch, int32_t velocity, int32_t id) {
        return ListenerEvent(kRigStart + tick, status, pitch, velocity, id);
    };
    // The rows vary one property at a time. A copy is recognised even when another event stands
    // between it and its original, but a different tick or a different note id makes an event a
    // new one. In the first row the second Note-On and the second Note-Off are each dropped, so
    // one note is stored, none is held and two alerts are raised.
    const std::vector<DuplicateCase> cases = {
        {"a Note-On and its Note-Off delivered twice",
         {at(10, kNoteOn, 60, 100, 1), at(10, kNoteOn, 60, 100, 1), at(20, kNoteOff, 60, 0, 1),
          at(20, kNoteOff, 60, 0, 1)},
         1,
         0,
         2},
        {"a copy behind another event of its moment",
         {at(10, kNoteOn, 60, 100, 1), at(10, kNoteOn, 64, 80, 2), at(10, kNoteOn, 60, 100, 1)},
         2,
         2,
         1},
        {"the same pitch and velocity again with its own note id",
         {at(10, kNoteOn, 60, 100, 1), at(20, kNoteOff, 60, 0, 1), at(30, kNoteOn, 60, 100, 2),
          at(40, kNoteOff, 60, 0, 2)},
         2,
         0,
         0},
        {"the same note id at another time",
         {at(10, kNoteOn, 60, 100, 1), at(30, kNoteOn, 60, 100, 1)},
         2,
         2,
         0},
        {"Note-On of velocity 0", {at(10, kNoteOn, 60, 0, 1)}, 0, 0, 1},
        {"negative velocity", {at(10, kNoteOn, 60, -5, 1)}, 0, 0, 1},
    };
    for (const DuplicateCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRig rig;
        rig.listener.chordDelta = 0;
        for (const MidiChannelMessage& e : c.events) rig.Play(e);
        EXPECT_EQ(rig.memory().WriteIndex, c.writeIndex);
        EXPECT_EQ(rig.memory().HeldNotes, c.held);
        EXPECT_EQ(rig.listener.Alerted(ListenerAlert::DuplicateDropped), c.dropped);
    }
}

TEST(Memory, The201stHeldNoteIsStoredWithoutAPendingEntry) {
    MemoryRig rig;
    // The notes come one tick apart, which is within the default chord time; zero keeps chord
    // building out of this test.
    rig.listener.chordDelta = 0;
    // Pitches run out at 128, so the velocity goes up by one for the second round: k = 130 plays
    // pitch 2 with velocity 2. The ids run from 1 to 201 and stay unique.
    for (int32_t k = 0; k < 201; ++k)
        rig.Play(ListenerEvent(kRigStart + k, kNoteOn, k % 128, 1 + k / 128, k + 1));
    EXPECT_EQ(rig.memory().WriteIndex, 201);
    EXPECT_EQ(rig.memory().HeldNotes, 201);
    EXPECT_EQ(rig.Slot(201).Length, 0);
    EXPECT_EQ(rig.listener.Alerted(ListenerAlert::PendingNotesFull), 1);
    // HighestPending is an index, so the last entry of the table is in use when it reads one less
    // than the table's size.
    EXPECT_EQ(rig.memory().HighestPending, kPendingEntries - 1);

    // The held notes still end; the 201st has no entry and stays counted.
    for (int32_t k = 0; k < 200; ++k) rig.Play(ListenerEvent(kRigStart + 300, kNoteOff, k % 128, 0, k + 1));
    EXPECT_EQ(rig.memory().HeldNotes, 1);
    // Slot 1 began at kRigStart, hence 300 ticks. The 200 Note-Offs share one tick and some share
    // a pitch as well, so each has to find its note by id.
    EXPECT_EQ(rig.Slot(1).Length, 300);
}

// An unmatched Note-Off must leave the held note alone, yet the bends gathered so far go, so that
// they cannot turn up in the marks of a note that ends later.
TEST(Memory, NoteOffMatchingNothingOnlyEmptiesTheMarkBuffers) {
    MemoryRig rig;
    MidiChannelMessage on = ListenerEvent(kRigStart, kNoteOn, 60, 100, 7);
    on.fromAudioToMidi = 1;
    rig.Play(on);
    for (int32_t k = 1; k <= 3; ++k) {
        MidiChannelMessage bend = ListenerEvent(kRigStart + k, kPitchBend, 0, 64 + k);
        bend.fromAudioToMidi = 1;
        rig.Play(bend);
    }
    rig.Play(ListenerEvent(kRigStart + 4, kPitchBend, 0, 90));  // not from the tracker: not kept
    EXPECT_EQ(rig.memory().PitchBendCount, 3);

    MidiChannelMessage off = ListenerEvent(kRigStart + 10, kNoteOff, 60, 0, 99);
    off.fromAudioToMidi = 1;
    rig.Play(off);
    EXPECT_EQ(rig.memory().PitchBendCount, 0);
    EXPECT_EQ(rig.memory().HeldNotes, 1);
    EXPECT_EQ(rig.Slot(1).Length, 0);
    EXPECT_TRUE(rig.Slot(1).Marks.pitchBends.empty());

    // The real Note-Off ends the note and carries the marks recorded since.
    MidiChannelMessage bend = ListenerEvent(kRigStart + 12, kPitchBend, 0, 70);
    bend.fromAudioToMidi = 1;
    rig.Play(bend);
    // The same message now carries the id of the held note and a later tick, so it matches and
    // gives a length of 20.
    off.noteId = 7;
    off.dueTick = kRigStart + 20;
    rig.Play(off);
    EXPECT_EQ(rig.Slot(1).Length, 20);
    // Just the bend of 70 is left: 65, 66 and 67 went with the unmatched Note-Off, and 90 was
    // never kept.
    ASSERT_EQ(rig.Slot(1).Marks.pitchBends.size(), 1u);
    EXPECT_EQ(rig.Slot(1).Marks.pitchBends[0].time, -1);
    EXPECT_EQ(rig.Slot(1).Marks.pitchBends[0].value, 70);
}

TEST(Memory, AudioNoteRequestWhileAKeyIsHeldIsDropped) {
    MemoryRig rig;
    AudioNoteRequest request;
    request.dueTick = kRigStart + 5;
    request.pitch = 64;
    request.velocity = 80;
    request.length = 40;
    // The test uses this variable for its address alone, to see the same pointer come out in the
    // slot and in LastAudioRef.
    int reference = 0;
    request.sourceReference = &reference;

    rig.Play(ListenerEvent(kRigStart, kNoteOn, 60, 100, 1));
    rig.memory().QueueAudioNoteRequest(request);
    rig.clock.Set(kRigStart + 5);
    rig.memory().ProcessDueBufferNotes();
    // The request was due but a key was down, so it is discarded, not postponed: after the release
    // and a second request WriteIndex reads 2, where a postponed one would have made it 3.
    EXPECT_EQ(rig.memory().WriteIndex, 1);

    rig.Play(ListenerEvent(kRigStart + 10, kNoteOff, 60, 0, 1));
    request.dueTick = kRigStart + 20;
    rig.memory().QueueAudioNoteRequest(request);
    rig.clock.Set(kRigStart + 20);
    rig.memory().ProcessDueBufferNotes();
    EXPECT_EQ(rig.memory().WriteIndex, 2);
    // A request brings its own length, so the note is complete at once without a Note-Off, and
    // LatestEnd is 20 + 40 = 60 ticks after the start.
    EXPECT_EQ(rig.Slot(2).Length, 40);
    EXPECT_EQ(rig.Slot(2).AudioRef, &reference);
    EXPECT_EQ(rig.memory().LastAudioRef, &reference);  // no input segment kept yet
    EXPECT_EQ(rig.memory().LatestEnd, kRigStart + 60);
}

TEST(Memory, NotListeningQueuesOnlyNoteOffs) {
    MemoryRig rig;
    rig.Play(ListenerEvent(kRigStart, kNoteOn, 60, 100, 1));
    rig.listener.listening = false;
    rig.memory().QueueMidiEvent(ListenerEvent(kRigStart + 5, kNoteOn, 62, 100, 2));
    rig.memory().QueueMidiEvent(ListenerEvent(kRigStart + 6, kNoteOff, 60, 0, 1));
    // Listening is back on before anything is taken in, so the missing Note-On for 62 shows that
    // the filter works at queueing time. Note-Offs pass it so that a note begun earlier can still
    // end; its length of 6 comes from the event's tick, not from the intake at 10.
    rig.listener.listening = true;
    rig.clock.Set(kRigStart + 10);
    rig.memory().ProcessDueBufferNotes();
    EXPECT_EQ(rig.memory().WriteIndex, 1);
    EXPECT_EQ(rig.Slot(1).Length, 6);
}

TEST(Memory, ABacklogOf401EntriesForgetsOnce) {
    MemoryRig rig;
    rig.listener.chordDelta = 0;
    for (int32_t k = 0; k < 400; ++k)
        rig.memory().QueueMidiEvent(ListenerEvent(kRigStart + k, kNoteOn, k % 128, 1 + k / 128, k));
    EXPECT_EQ(rig.listener.Posted(kListenerForget), 0);
    // Nothing has been taken in, so all 400 entries still wait, which is allowed; this one is the
    // first beyond the limit.
    rig.memory().QueueMidiEvent(ListenerEvent(kRigStart + 400, kNoteOn, 1, 100, 400));
    EXPECT_EQ(rig.memory().MaxBacklog.load(), 401);
    // The backlog grows to 501 without an intake, and each of these pushes is over the limit too.
    // The forget and the alert must still come once, not once per push.
    for (int32_t k = 0; k < 100; ++k)
        rig.memory().QueueMidiEvent(ListenerEvent(kRigStart + 401 + k, kNoteOn, k % 128, 50, 401 + k));
    EXPECT_EQ(rig.listener.Posted(kListenerForget), 1);
    EXPECT_EQ(rig.listener.Alerted(ListenerAlert::TooMuchInput), 1);
}

TEST(Memory, EntriesNotTakenInAreOverwrittenAfter1000Pushes) {
    // The note ring is larger than the number of pushes, so it does not wrap and the slots show
    // exactly which queue entries survived.
    MemoryRig rig(2000);
    rig.listener.chordDelta = 0;
    for (int32_t k = 0; k < 1001; ++k)
        rig.memory().QueueMidiEvent(ListenerEvent(kRigStart + k, kNoteOn, k % 128, 1 + k / 128, k));
    EXPECT_EQ(rig.memory().QueueWrite(), 1);  // the 1001st push went to slot 1
    rig.clock.Set(kRigStart + 2000);
    rig.memory().ProcessDueBufferNotes();
    EXPECT_EQ(rig.memory().WriteIndex, 1000);
    EXPECT_EQ(rig.Slot(1).Pitch, 1);  // the first push was lost
    // The last push sits in queue slot 1, ahead of older entries, yet it is taken in last: its
    // pitch is 1000 % 128 = 104, found in the last note slot.
    EXPECT_EQ(rig.Slot(1000).Pitch, 1000 % 128);
}

TEST(Memory, EntriesNotYetDueWaitWhileLaterDueOnesAreTakenIn) {
    MemoryRig rig;
    rig.listener.chordDelta = 0;
    rig.memory().QueueMidiEvent(ListenerEvent(kRigStart + 50, kNoteOn, 60, 100, 1, 10));
    // Queued second but due first. An intake that stopped at the first entry not yet due would
    // miss it at tick 20; slots therefore follow the order of intake, not of queueing.
    rig.memory().QueueMidiEvent(ListenerEvent(kRigStart + 10, kNoteOn, 62, 100, 2));
    rig.clock.Set(kRigStart + 20);
    rig.memory().ProcessDueBufferNotes();
    EXPECT_EQ(rig.memory().WriteIndex, 1);
    EXPECT_EQ(rig.Slot(1).Pitch, 62);
    rig.clock.Set(kRigStart + 60);
    rig.memory().ProcessDueBufferNotes();
    EXPECT_EQ(rig.memory().WriteIndex, 2);
    EXPECT_EQ(rig.Slot(2).Pitch, 60);
}

TEST(Memory, NotesCloserThanTheChordDeltaTimeFormAChord) {
    MemoryRig rig;
    rig.Play(ListenerEvent(kRigStart, kNoteOn, 64, 100, 1));
    rig.Play(ListenerEvent(kRigStart + 2, kNoteOn, 60, 100, 2));
    rig.Play(ListenerEvent(kRigStart + 4, kNoteOn, 67, 100, 3));
    EXPECT_EQ(rig.memory().ChordCount, 3);
    EXPECT_EQ(rig.Slot(1).ChordPosition, 1);
    EXPECT_EQ(rig.Slot(2).ChordPosition, 2);
    EXPECT_EQ(rig.Slot(3).ChordPosition, 3);
    // The order entries name the chord's notes from the highest down.
    EXPECT_EQ(rig.Slot(1).ChordOrder, 3);
    EXPECT_EQ(rig.Slot(2).ChordOrder, 1);
    EXPECT_EQ(rig.Slot(3).ChordOrder, 2);

    // A note well after it closes the chord and marks its top as melody.
    rig.Play(ListenerEvent(kRigStart + 100, kNoteOn, 72, 100, 4));
    for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(rig.Slot(i).ChordSize, 3);
    EXPECT_EQ(rig.Slot(3).IsMelody, 1);
    EXPECT_EQ(rig.Slot(1).IsMelody, 0);
    EXPECT_EQ(rig.Slot(4).ChordPosition, 0);
    EXPECT_EQ(rig.memory().ChordCount, 0);
}

TEST(Memory, TheFirstNoteNeverJoinsAChordWithTheStartingPoint) {
    MemoryRig rig;
    rig.listener.chordDelta = 1000;  // wider than the starting point's 185 ms
    rig.Play(ListenerEvent(kRigStart, kNoteOn, 64, 100, 1));
    EXPECT_EQ(rig.memory().ChordCount, 0);
    EXPECT_EQ(rig.Slot(0).ChordPosition, 0);
    EXPECT_EQ(rig.Slot(1).ChordPosition, 0);
    // This onset is 100 ticks, or 500 ms, after the first note and so within the 1000 ms. The two
    // form a chord, and the first note gets its position 1 only now, which shows that the starting
    // point alone is barred from chords.
    rig.Play(ListenerEvent(kRigStart + 100, kNoteOn, 67, 100, 2));
    EXPECT_EQ(rig.memory().ChordCount, 2);
    EXPECT_EQ(rig.Slot(1).ChordPosition, 1);
    EXPECT_EQ(rig.Slot(2).ChordPosition, 2);
}

TEST(Memory, WrappingTheRingClearsTheNotYetWrappedFlag) {
    MemoryRig rig(10);
    rig.listener.chordDelta = 0;
    for (int32_t k = 0; k < 10; ++k) {
        rig.Play(ListenerEvent(kRigStart + 20 * k, kNoteOn, 60 + k, 100, k));
        rig.Play(ListenerEvent(kRigStart + 20 * k + 10, kNoteOff, 60 + k, 0, k));
    }
    // The first note goes to slot 1, the ninth to slot 9, and the tenth wraps to slot 0, where its
    // pitch 69 replaces the starting point.
    EXPECT_EQ(rig.memory().WriteIndex, 0);
    EXPECT_EQ(rig.listener.evaluation->NotYetWrapped, 0);
    EXPECT_EQ(rig.Slot(0).Pitch, 69);
}

}  // namespace
}  // namespace zelvo::test

#include "T2Fahrplan.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "FixedNoteSource.h"
#include "MidiMessages.h"

namespace zelvo::test {
namespace {

using Timed = std::pair<int32_t, uint32_t>;  // tick it left at, packed message

constexpr int32_t t0 = kTickOffset;

MidiChannelMessage NoteOnEvent(int32_t tick, int ch, int pitch, int vel, int32_t length, int32_t id) {
    MidiChannelMessage e(tick, kNoteOn, ch, pitch, vel, length);
    e.noteId = id;
    return e;
}

MidiChannelMessage NoteOffEvent(int32_t tick, int ch, int pitch, int32_t id) {
    MidiChannelMessage e(tick, kNoteOff, ch, pitch, 0, 0);
    e.noteId = id;
    return e;
}

class T2FahrplanTest : public ::testing::Test {
protected:
    T2FahrplanTest() { schedule.SetOutput(&out); }

    // Steps the clock one tick at a time up to `last`, running the timer pass at each.
    std::vector<Timed> RunTo(int32_t last) {
        std::vector<Timed> sent;
        size_t seen = out.sent.size();
        while (clock.EngineTick() < last) {
            clock.Advance();
            schedule.ProcessDue();
            for (; seen < out.sent.size(); ++seen) sent.emplace_back(clock.EngineTick(), out.sent[seen]);
        }
        return sent;
    }

    std::vector<Notification> Alerts() {
        std::vector<Notification> all;
        notifier.Drain([&](const Notification& n) { all.push_back(n); });
        return all;
    }

    ManualClock clock{t0};
    EngineSettings settings;
    QueueNotifier notifier;
    RecordingMidiOutput out;
    T2Fahrplan schedule{clock, settings, &notifier};
};

TEST_F(T2FahrplanTest, OpenNoteOnSentAtOnceLeavesNoteOffAnHourLater) {
    schedule.Add(NoteOnEvent(t0, 2, 60, 100, kOpenLength, 5));
    EXPECT_EQ(out.sent, std::vector<uint32_t>{NoteOn(2, 60, 100)});

    const MidiChannelMessage& off = schedule.Slot(schedule.WriteIndex());
    EXPECT_EQ(off.dueTick, t0 + T2Fahrplan::kOpenNoteTicks);
    EXPECT_EQ(off.data2, 0);
    EXPECT_EQ(off.length, 0);
    EXPECT_EQ(off.noteId, 5);

    clock.Set(t0 + T2Fahrplan::kOpenNoteTicks - 1);
    schedule.ProcessDue();
    EXPECT_EQ(out.sent.size(), 1u);
    clock.Set(t0 + T2Fahrplan::kOpenNoteTicks);
    schedule.ProcessDue();
    EXPECT_EQ(out.sent, (std::vector<uint32_t>{NoteOn(2, 60, 100), NoteEnd(2, 60)}));
}

TEST_F(T2FahrplanTest, NoteOffOfSoundingNoteMovesItsNoteOffOnlyWhenMoreThanNineTicksAhead) {
    struct Case {
        int32_t offAhead;
        bool sentAtOnce;
    };
    for (const Case c : {Case{10, false}, Case{50, false}, Case{9, true}, Case{0, true}, Case{-3, true}}) {
        SCOPED_TRACE(c.offAhead);
        ManualClock localClock{t0};
        RecordingMidiOutput localOut;
        T2Fahrplan s(localClock, settings, nullptr);
        s.SetOutput(&localOut);
        s.Add(NoteOnEvent(t0, 1, 64, 90, kOpenLength, 3));
        const int slot = s.WriteIndex();
        s.Add(NoteOffEvent(t0 + c.offAhead, 1, 64, 3));
        if (c.sentAtOnce) {
            EXPECT_EQ(localOut.sent, (std::vector<uint32_t>{NoteOn(1, 64, 90), NoteEnd(1, 64)}));
            EXPECT_EQ(s.Slot(slot).dueTick, 0);
        } else {
            EXPECT_EQ(localOut.sent.size(), 1u);
            EXPECT_EQ(s.Slot(slot).dueTick, t0 + c.offAhead);
            EXPECT_EQ(s.Slot(slot).noteId, -1);
            localClock.Set(t0 + c.offAhead - 1);
            s.ProcessDue();
            EXPECT_EQ(localOut.sent.size(), 1u);
            localClock.Set(t0 + c.offAhead);
            s.ProcessDue();
            EXPECT_EQ(localOut.sent, (std::vector<uint32_t>{NoteOn(1, 64, 90), NoteEnd(1, 64)}));
        }
        EXPECT_EQ(s.WriteIndex(), slot);  // the Note-Off never takes a slot of its own
    }
}

TEST_F(T2FahrplanTest, NoteOffForWaitingNoteOnShortensItToAtLeastOneTick) {
    struct Case {
        int32_t offAt;
        int32_t length;
    };
    for (const Case c : {Case{t0 + 8, 3}, Case{t0 + 6, 1}, Case{t0 + 5, 1}, Case{t0 + 1, 1}}) {
        SCOPED_TRACE(c.offAt - t0);
        ManualClock localClock{t0};
        RecordingMidiOutput localOut;
        T2Fahrplan s(localClock, settings, nullptr);
        s.SetOutput(&localOut);
        s.Add(NoteOnEvent(t0 + 5, 4, 50, 70, kOpenLength, 9));
        s.Add(NoteOffEvent(c.offAt, 4, 50, 9));
        EXPECT_EQ(s.Slot(s.WriteIndex()).length, c.length);
        EXPECT_EQ(s.Slot(s.WriteIndex()).noteId, -1);

        std::vector<Timed> sent;
        for (int32_t t = t0 + 1; t <= t0 + 20; ++t) {
            localClock.Set(t);
            const size_t before = localOut.sent.size();
            s.ProcessDue();
            for (size_t i = before; i < localOut.sent.size(); ++i) sent.emplace_back(t, localOut.sent[i]);
        }
        EXPECT_EQ(sent,
                  (std::vector<Timed>{{t0 + 5, NoteOn(4, 50, 70)}, {t0 + 5 + c.length, NoteEnd(4, 50)}}));
    }
}

TEST_F(T2FahrplanTest, UnmatchedNoteOffLeavesAsVelocityZeroAtNextPass) {
    schedule.Add(NoteOffEvent(t0, 7, 40, 42));
    EXPECT_TRUE(out.sent.empty());
    EXPECT_EQ(RunTo(t0 + 1), (std::vector<Timed>{{t0 + 1, NoteEnd(7, 40)}}));
    EXPECT_TRUE(RunTo(t0 + 10).empty());
}

TEST_F(T2FahrplanTest, NoteOffEmptiesThePointsOfItsNoteOnly) {
    schedule.AddRaw(t0 + 3, kController, 1, 11, 90, 8);
    schedule.AddRaw(t0 + 3, kController, 1, 12, 91, 6);
    schedule.AddRaw(t0 + 4, kPitchBend, 1, 0, 70, 8);
    schedule.Add(NoteOnEvent(t0, 1, 60, 100, kOpenLength, 8));
    schedule.Add(NoteOffEvent(t0 + 20, 1, 60, 8));
    EXPECT_EQ(RunTo(t0 + 30),
              (std::vector<Timed>{{t0 + 3, Controller(1, 12, 91)}, {t0 + 20, NoteEnd(1, 60)}}));
}

// A Note-Off without id (its Note-On found the table of sounding notes full, or was never
// seen) ends the id-less note of its own channel and key, never another id-less event.
TEST_F(T2FahrplanTest, NoteOffWithoutIdEndsOnlyTheIdLessNoteOfItsChannelAndKey) {
    struct Case {
        const char* what;
        int channel;
        int pitch;
        bool ends;  // else the release leaves by itself
    };
    for (const Case c : {Case{"same channel and key", 3, 72, true}, Case{"another key", 3, 76, false},
                         Case{"another channel", 4, 72, false}}) {
        SCOPED_TRACE(c.what);
        ManualClock localClock{t0};
        RecordingMidiOutput localOut;
        T2Fahrplan s(localClock, settings, nullptr);
        s.SetOutput(&localOut);
        s.AddRaw(t0 + 30, kController, 3, 1, 64, -1);            // an id-less point
        s.Add(NoteOnEvent(t0 + 5, 3, 72, 80, 100, -1));          // waits
        s.Add(NoteOnEvent(t0, 3, 72, 81, kOpenLength, 7));       // same key, with id
        s.Add(NoteOnEvent(t0 + 20, 3, 76, 82, kOpenLength, 8));  // waits, with id
        s.Add(NoteOffEvent(t0 + 40, c.channel, c.pitch, -1));

        std::vector<Timed> sent;
        for (int32_t t = t0 + 1; t <= t0 + 200; ++t) {
            localClock.Set(t);
            const size_t before = localOut.sent.size();
            s.ProcessDue();
            for (size_t i = before; i < localOut.sent.size(); ++i) sent.emplace_back(t, localOut.sent[i]);
        }
        // Unmatched, the release leaves by itself at its time and the waiting note keeps its length.
        std::vector<Timed> want = {
            {t0 + 5, NoteOn(3, 72, 80)}, {t0 + 20, NoteOn(3, 76, 82)}, {t0 + 30, Controller(3, 1, 64)}};
        if (c.ends) {
            want.push_back({t0 + 40, NoteEnd(3, 72)});
        } else {
            want.push_back({t0 + 40, NoteEnd(c.channel, c.pitch)});
            want.push_back({t0 + 105, NoteEnd(3, 72)});
        }
        EXPECT_EQ(sent, want);
    }
}

// With the table full, C4 and E4 both sound without id; releasing E4 ends E4.
TEST_F(T2FahrplanTest, ReleasesOfNotesWithoutIdEndTheirOwnNotes) {
    schedule.Add(NoteOnEvent(t0, 1, 60, 100, kOpenLength, -1));
    schedule.Add(NoteOnEvent(t0, 1, 64, 100, kOpenLength, -1));
    schedule.Add(NoteOffEvent(t0, 1, 64, -1));
    EXPECT_EQ(out.sent, (std::vector<uint32_t>{NoteOn(1, 60, 100), NoteOn(1, 64, 100), NoteEnd(1, 64)}));
    schedule.Add(NoteOffEvent(t0, 1, 60, -1));
    EXPECT_EQ(out.sent.back(), NoteEnd(1, 60));
    EXPECT_TRUE(RunTo(t0 + 100).empty());
}

TEST_F(T2FahrplanTest, SamePerNotePitchBendOnOneChannelSendsOneMessage) {
    for (int i = 0; i < 3; ++i) {
        MidiChannelMessage e = NoteOnEvent(t0 + 10 + 10 * i, 5, 60 + i, 100, 5, 20 + i);
        e.perNotePitchBend = i < 2 ? 64 : -64;
        schedule.Add(e);
    }
    const auto sent = RunTo(t0 + 40);
    std::vector<Timed> bends;
    for (const auto& m : sent)
        if ((m.second & 0xF0) == kPitchBend) bends.push_back(m);
    EXPECT_EQ(bends, (std::vector<Timed>{{t0 + 9, PitchBend(5, 0, 96)}, {t0 + 29, PitchBend(5, 0, 32)}}));
    EXPECT_EQ(schedule.LastPitchBend(5), -32);
}

TEST_F(T2FahrplanTest, PitchBendOfNoteSentAtOnceFollowsOnNextPass) {
    MidiChannelMessage e = NoteOnEvent(t0, 2, 60, 100, 50, 1);
    e.perNotePitchBend = -128;
    schedule.Add(e);
    EXPECT_EQ(out.sent, std::vector<uint32_t>{NoteOn(2, 60, 100)});
    EXPECT_EQ(RunTo(t0 + 1), (std::vector<Timed>{{t0 + 1, PitchBend(2, 0, 0)}}));
}

TEST_F(T2FahrplanTest, PitchBendRangeOfZeroOrLessCountsAsOneSemitone) {
    for (const int32_t range : {0, -4}) {
        SCOPED_TRACE(range);
        settings.PitchbendRange = range;
        MidiChannelMessage e = NoteOnEvent(t0 + 5, 9, 60, 100, 5, 1);
        e.perNotePitchBend = 10 + range;  // differs per case so each sends
        schedule.Add(e);
        EXPECT_EQ(schedule.Slot(schedule.WriteIndex() - 1).data2, 64 + 10 + range);
    }
}

TEST_F(T2FahrplanTest, NoteOnScheduledLaterWithLengthZeroGetsNoNoteOff) {
    schedule.Add(NoteOnEvent(t0 + 3, 1, 60, 100, 0, 1));
    EXPECT_EQ(RunTo(t0 + 50), (std::vector<Timed>{{t0 + 3, NoteOn(1, 60, 100)}}));
}

TEST_F(T2FahrplanTest, FlushAllEndsSoundingNotesAndDropsWaitingNoteOns) {
    schedule.Add(NoteOnEvent(t0, 1, 60, 100, kOpenLength, 1));
    schedule.Add(NoteOnEvent(t0, 1, 62, 100, 400, 2));
    schedule.Add(NoteOnEvent(t0 + 50, 1, 64, 100, kOpenLength, 3));
    schedule.AddRaw(t0 + 60, kController, 1, 7, 0, 4);
    schedule.AddRaw(t0 + 60, kController, 1, 8, 99, 4);
    out.sent.clear();

    schedule.FlushAll();
    // The notes' ends, then on every channel the pedal up, All Sound Off and All Notes Off.
    std::vector<uint32_t> want = {NoteEnd(1, 60), NoteEnd(1, 62), Controller(1, 7, 0)};
    for (int ch = 1; ch <= 16; ++ch)
        want.insert(want.end(), {Controller(ch, 64, 0), Controller(ch, 120, 0), Controller(ch, 123, 0)});
    EXPECT_EQ(out.sent, want);
    for (int i = 0; i < T2Fahrplan::kSize; ++i) EXPECT_EQ(schedule.Slot(i).dueTick, 0) << i;
    clock.Set(t0 + T2Fahrplan::kOpenNoteTicks + 100);
    schedule.ProcessDue();
    EXPECT_EQ(out.sent.size(), want.size());
}

TEST_F(T2FahrplanTest, NoteOffSearchWithWriteIndexAtLastSlotEndsThere) {
    for (int i = 0; i < T2Fahrplan::kSize - 2; ++i) schedule.AddRaw(t0 + 100, kController, 1, 1, 1, 7);
    schedule.Add(NoteOnEvent(t0 + 100, 2, 50, 90, kOpenLength, 98));
    schedule.ProcessDue();  // the read index moves to slot 1
    ASSERT_EQ(schedule.WriteIndex(), T2Fahrplan::kSize - 1);

    // Found in the last slot: nothing appended.
    schedule.Add(NoteOffEvent(t0 + 120, 2, 50, 98));
    EXPECT_EQ(schedule.Slot(T2Fahrplan::kSize - 1).length, 20);
    EXPECT_EQ(schedule.WriteIndex(), T2Fahrplan::kSize - 1);

    // No match: the search stops after the last slot and the Note-Off lands in slot 0.
    schedule.Add(NoteOffEvent(t0, 2, 33, 99));
    EXPECT_EQ(schedule.WriteIndex(), 0);
    EXPECT_EQ(schedule.Slot(0).status, kNoteOn);
    EXPECT_EQ(schedule.Slot(0).data2, 0);
    EXPECT_TRUE(out.sent.empty());
    EXPECT_EQ(RunTo(t0 + 1), (std::vector<Timed>{{t0 + 1, NoteEnd(2, 33)}}));

    const auto later = RunTo(t0 + 200);
    EXPECT_EQ(later.size(), T2Fahrplan::kSize - 2 + 2u);  // every controller, the note and its end
    EXPECT_EQ(later.back(), (Timed{t0 + 120, NoteEnd(2, 50)}));
}

TEST_F(T2FahrplanTest, FullRingSendsNoteOffForOverwrittenSlotEvenForController) {
    for (const bool alerts : {false, true}) {
        SCOPED_TRACE(alerts);
        settings.DebugAlerts = alerts;
        ManualClock localClock{t0};
        RecordingMidiOutput localOut;
        T2Fahrplan s(localClock, settings, &notifier);
        s.SetOutput(&localOut);
        for (int i = 1; i <= T2Fahrplan::kSize; ++i) s.AddRaw(t0 + 100, kController, 3, i % 128, 5, 1);
        EXPECT_TRUE(localOut.sent.empty());

        s.Add(NoteOnEvent(t0 + 10, 4, 70, 100, 5, 2));
        EXPECT_EQ(localOut.sent, std::vector<uint32_t>{NoteEnd(3, 1)});  // slot 1 held controller 1
        EXPECT_EQ(s.WriteIndex(), 1);
        EXPECT_EQ(s.Slot(1).data1, 70);

        const auto alerted = Alerts();
        if (alerts) {
            ASSERT_EQ(alerted.size(), 1u);
            EXPECT_EQ(alerted[0].code, kAlertScheduleFull);
            EXPECT_EQ(alerted[0].module, 0u);
        } else {
            EXPECT_TRUE(alerted.empty());
        }
    }
}

// A held note's note-off waits at the read index while the write index comes round to it:
// it is stepped over, however many events pass, as long as any slot is free.
TEST_F(T2FahrplanTest, WriteIndexComingRoundStepsOverAWaitingEvent) {
    settings.DebugAlerts = true;  // a dropped event would say so
    struct Case {
        const char* what;
        int waiting;  // events kept waiting behind the held note
    };
    for (const Case c : {Case{"nothing else waits", 0}, Case{"half the ring waits", 1000},
                         Case{"one slot free", T2Fahrplan::kSize - 2}}) {
        SCOPED_TRACE(c.what);
        ManualClock localClock{t0};
        RecordingMidiOutput localOut;
        T2Fahrplan s(localClock, settings, &notifier);
        s.SetOutput(&localOut);
        s.Add(NoteOnEvent(t0, 2, 40, 100, kOpenLength, 1));  // held
        for (int i = 0; i < c.waiting; ++i) s.AddRaw(t0 + 500, kController, 3, i % 128, 1, -1);
        localOut.sent.clear();
        // Short notes, each ended at once: 5000 pass the held note's slot twice over.
        for (int k = 0; k < 5000; ++k) {
            s.Add(NoteOnEvent(localClock.EngineTick(), 1, 60 + k % 12, 90, kOpenLength, 2 + k));
            s.Add(NoteOffEvent(localClock.EngineTick(), 1, 60 + k % 12, 2 + k));
            if (k % 50 == 0) {
                localClock.Advance();
                s.ProcessDue();
            }
        }
        ASSERT_EQ(localOut.sent.size(), 10000u);
        for (uint32_t m : localOut.sent) ASSERT_NE(m, NoteEnd(2, 40));
        // Everything that waits is still walked: the points leave at their time, the held
        // note ends at its release.
        localClock.Set(t0 + 500);
        s.ProcessDue();
        EXPECT_EQ(localOut.sent.size(), 10000u + static_cast<size_t>(c.waiting));
        s.Add(NoteOffEvent(t0 + 500, 2, 40, 1));
        EXPECT_EQ(localOut.sent.back(), NoteEnd(2, 40));
        for (int i = 0; i < T2Fahrplan::kSize; ++i) EXPECT_EQ(s.Slot(i).dueTick, 0) << i;
    }
    EXPECT_TRUE(Alerts().empty());
}

// 2000 events fill every slot; the walk must still reach all of them.
TEST_F(T2FahrplanTest, RingFilledToItsLastSlotSendsEveryEvent) {
    for (int i = 0; i < T2Fahrplan::kSize; ++i)
        schedule.AddRaw(t0 + 5, kController, 1 + i % 16, i % 128, 2, -1);
    const auto sent = RunTo(t0 + 5);
    EXPECT_EQ(sent.size(), static_cast<size_t>(T2Fahrplan::kSize));
    for (int i = 0; i < T2Fahrplan::kSize; ++i) EXPECT_EQ(schedule.Slot(i).dueTick, 0) << i;
}

// Every overwritten slot still ends its note, but a burst raises one notice a second, not
// one message box per slot.
TEST_F(T2FahrplanTest, OverrunBurstAlertsOnceASecond) {
    settings.DebugAlerts = true;
    const auto overrun = [&](int slots) {
        for (int i = 0; i < slots; ++i) schedule.AddRaw(t0 + 100000, kController, 3, 7, 5, 1);
        int alerts = 0;
        for (const Notification& n : Alerts()) alerts += n.code == kAlertScheduleFull;
        return alerts;
    };
    EXPECT_EQ(overrun(T2Fahrplan::kSize), 0);  // full, nothing dropped yet
    EXPECT_EQ(overrun(500), 1);
    EXPECT_EQ(out.sent.size(), 500u);
    clock.Advance(199);  // a second is 200 ticks
    EXPECT_EQ(overrun(500), 0);
    EXPECT_EQ(out.sent.size(), 1000u);
    clock.Advance(1);
    EXPECT_EQ(overrun(1), 1);
}

TEST_F(T2FahrplanTest, InvalidEventsAreDroppedSilently) {
    const MidiChannelMessage valid(t0, kController, 1, 10, 20, 0);
    auto with = [&](auto change) {
        MidiChannelMessage e = valid;
        change(e);
        return e;
    };
    const std::vector<MidiChannelMessage> invalid = {
        with([](MidiChannelMessage& e) { e.data1 = 128; }),
        with([](MidiChannelMessage& e) { e.data1 = -1; }),
        with([](MidiChannelMessage& e) { e.data2 = 128; }),
        with([](MidiChannelMessage& e) { e.data2 = -1; }),
        with([](MidiChannelMessage& e) { e.channel = 0; }),
        with([](MidiChannelMessage& e) { e.channel = 17; }),
        with([](MidiChannelMessage& e) { e.status = 0x85; }),
        with([](MidiChannelMessage& e) { e.status = 0x100; }),
        // An unmatched Note-Off that cannot be packed for its channel.
        with([](MidiChannelMessage& e) {
            e.status = kNoteOff;
            e.channel = 0;
        }),
        with([](MidiChannelMessage& e) {
            e.status = kNoteOff;
            e.data1 = 200;
        }),
    };
    for (MidiChannelMessage e : invalid) {
        schedule.Add(e);
        e.dueTick = t0 + 5;
        schedule.Add(e);
    }
    EXPECT_EQ(schedule.WriteIndex(), 0);
    EXPECT_TRUE(RunTo(t0 + 10).empty());
    EXPECT_TRUE(Alerts().empty());

    schedule.Add(valid);
    EXPECT_EQ(out.sent, std::vector<uint32_t>{Controller(1, 10, 20)});
}

// Two notes on one key, the first ending at the tick the second starts: the port hears the
// first end before the second start, however the schedule got them and however late the
// timer comes. A note on another key at that tick keeps its place after the end.
TEST_F(T2FahrplanTest, AKeysEndLeavesBeforeItsNextStartWithinATick) {
    constexpr int32_t at = t0 + 20;  // where the first note ends and the second starts
    const MidiChannelMessage first = NoteOnEvent(at - 6, 1, 60, 100, 6, 1);
    const MidiChannelMessage second = NoteOnEvent(at, 1, 60, 90, 10, 2);
    const MidiChannelMessage other = NoteOnEvent(at, 1, 64, 80, 12, 3);
    struct Case {
        const char* what;
        bool secondFirst;    // the later note is handed to the schedule first
        int32_t timerLate;   // the timer's pass after at - 7 comes at at + timerLate
        bool secondWhenDue;  // the second note arrives only at its own tick (sent at once)
    };
    const Case cases[] = {
        {"in order, the timer on time", false, 0, false},
        {"the later note handed first", true, 0, false},
        {"in order, the timer 3 ticks late", false, 3, false},
        {"the later note handed first, the timer 3 ticks late", true, 3, false},
        {"a late timer serves both ticks of the first note", false, 7, false},
        {"the second note arrives when due, before the timer's pass", false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManualClock localClock{t0};
        RecordingMidiOutput port;
        T2Fahrplan s(localClock, settings, nullptr);
        s.SetOutput(&port);
        if (c.secondFirst) s.Add(second);
        s.Add(first);
        if (!c.secondFirst && !c.secondWhenDue) s.Add(second);
        s.Add(other);
        localClock.Set(at - 7);
        s.ProcessDue();
        if (c.timerLate == 0) {
            for (int32_t t = at - 6; t < at; ++t) {
                localClock.Set(t);
                s.ProcessDue();
            }
            localClock.Set(at);
            if (c.secondWhenDue) s.Add(second);
            s.ProcessDue();
        } else {
            localClock.Set(at + c.timerLate);
            s.ProcessDue();
        }
        localClock.Set(at + 20);
        s.ProcessDue();
        EXPECT_EQ(port.sent, (std::vector<uint32_t>{NoteOn(1, 60, 100), NoteEnd(1, 60), NoteOn(1, 60, 90),
                                                    NoteOn(1, 64, 80), NoteEnd(1, 60), NoteEnd(1, 64)}));
    }
}

// --- replayed marks ---

class NoteCurvesTest : public T2FahrplanTest {
protected:
    MidiChannelMessage NoteWithCurve(int32_t length) {
        MidiChannelMessage e = NoteOnEvent(t0 + 10, 6, 60, 100, length, 77);
        e.rememberedNote = FixedNoteSource::Note();
        e.replayPitchBendMarks = 1;
        e.replayControllerMarks = 1;
        e.markController = 74;
        return e;
    }
    void SetUp() override { schedule.SetRememberedNoteSources(&sources); }
    RememberedNoteSources sources;
    FixedNoteSource memory{sources};
    CopiedNoteCurve& curve = memory.curve;
};

TEST_F(NoteCurvesTest, InitialCallSendsEarlyPointsAndLaterCallSchedulesTheRest) {
    curve.referenceLength = 100;  // note of 200 ticks: scale 2
    curve.pitchBends = {{0, 0, 64}, {1, 5, 74}, {3, 0, 84}, {-2, 0, 54}, {150, 0, 44}};
    curve.controllers = {{0, 0, 100}, {1, 0, 100}, {3, 0, 100}, {50, 0, 100}};
    MidiChannelMessage e = NoteWithCurve(200);
    e.markDepthPercent = 50;

    schedule.ScheduleNoteCurves(e, &curve, true);
    // Initial: t = time x 2 <= 2; the walk stops at the first later point.
    // Controller times below 2 are not scaled.
    EXPECT_EQ(RunTo(t0 + 12), (std::vector<Timed>{{t0 + 10, PitchBend(6, 0, 64)},
                                                  {t0 + 10, Controller(6, 74, 25)},
                                                  {t0 + 11, Controller(6, 74, 50)},
                                                  {t0 + 12, PitchBend(6, 5, 69)}}));

    // Not initial: 2 < t <= 200; from the third controller point on the value is not capped.
    schedule.ScheduleNoteCurves(e, &curve, false);
    EXPECT_EQ(RunTo(t0 + 200), (std::vector<Timed>{{t0 + 16, PitchBend(6, 0, 74)},
                                                   {t0 + 16, Controller(6, 74, 100)},
                                                   {t0 + 110, Controller(6, 74, 100)}}));
    EXPECT_EQ(schedule.CurveReadIndex(), schedule.CurveWriteIndex());
}

TEST_F(NoteCurvesTest, ReferenceLengthOfZeroOrLessKeepsRecordedTimes) {
    for (const int32_t reference : {0, -5}) {
        SCOPED_TRACE(reference);
        ManualClock localClock{t0};
        RecordingMidiOutput localOut;
        T2Fahrplan s(localClock, settings, nullptr);
        s.SetOutput(&localOut);
        curve.referenceLength = reference;
        curve.pitchBends = {{1, 0, 64}, {3, 0, 64}, {2000000000, 0, 64}};
        MidiChannelMessage e = NoteWithCurve(5000);
        e.replayControllerMarks = 0;

        s.ScheduleNoteCurves(e, &curve, true);
        s.ScheduleNoteCurves(e, &curve, false);
        EXPECT_EQ(s.Slot(s.WriteIndex()).dueTick, t0 + 11);
        EXPECT_EQ(s.CurveWriteIndex(), 1);
        EXPECT_EQ(s.CurveSlot(1).dueTick, t0 + 13);
    }
}

TEST_F(NoteCurvesTest, HugeScaleSaturatesInsteadOfOverflowing) {
    curve.referenceLength = 1;
    curve.pitchBends = {{1, 0, 64}};
    MidiChannelMessage e = NoteWithCurve(std::numeric_limits<int32_t>::max());
    schedule.ScheduleNoteCurves(e, &curve, false);
    EXPECT_EQ(schedule.CurveSlot(1).dueTick, std::numeric_limits<int32_t>::max());
}

TEST_F(NoteCurvesTest, HeldLengthReplaysFourCappedControllersUnscaledAndCentredBends) {
    curve.referenceLength = 10;
    curve.pitchBends = {{1, 0, 100}, {500, 0, 20}};
    curve.controllers = {{0, 0, 127}, {5, 0, 127}, {10, 0, 60}, {20, 0, 127}, {30, 0, 127}};
    MidiChannelMessage e = NoteWithCurve(T2Fahrplan::kHeldNoteTicks);
    e.perNotePitchBend = 256;

    schedule.ScheduleNoteCurves(e, &curve, true);
    EXPECT_EQ(e.markDepthPercent, 0);
    EXPECT_EQ(e.perNotePitchBend, 0);
    EXPECT_EQ(RunTo(t0 + 40), (std::vector<Timed>{{t0 + 10, Controller(6, 74, 25)},
                                                  {t0 + 11, PitchBend(6, 0, 64)},
                                                  {t0 + 15, Controller(6, 74, 50)},
                                                  {t0 + 20, Controller(6, 74, 60)},
                                                  {t0 + 30, Controller(6, 74, 100)}}));
}

TEST_F(NoteCurvesTest, PerNoteBendShiftsReplayedBendsOnceAcrossBothCalls) {
    settings.PitchbendRange = 2;
    curve.referenceLength = 100;
    curve.pitchBends = {{0, 0, 64}, {10, 0, 64}};
    MidiChannelMessage e = NoteWithCurve(100);
    e.perNotePitchBend = 20;  // 10 steps at a range of 2 semitones

    schedule.ScheduleNoteCurves(e, &curve, true);
    schedule.ScheduleNoteCurves(e, &curve, false);
    EXPECT_EQ(RunTo(t0 + 30),
              (std::vector<Timed>{{t0 + 10, PitchBend(6, 0, 74)}, {t0 + 20, PitchBend(6, 0, 74)}}));
}

TEST_F(NoteCurvesTest, NoteOnWithRememberedNoteSchedulesItsMarksWhenSent) {
    curve.referenceLength = 40;  // note of 40 ticks: scale 1
    curve.controllers = {{1, 0, 10}, {5, 0, 10}, {30, 0, 90}};
    MidiChannelMessage e = NoteWithCurve(40);
    e.replayPitchBendMarks = 0;
    schedule.ScheduleNoteCurves(e, &curve, true);
    schedule.Add(e);  // waits until t0 + 10

    EXPECT_EQ(RunTo(t0 + 60), (std::vector<Timed>{{t0 + 10, NoteOn(6, 60, 100)},
                                                  {t0 + 11, Controller(6, 74, 10)},
                                                  {t0 + 15, Controller(6, 74, 10)},
                                                  {t0 + 40, Controller(6, 74, 90)},
                                                  {t0 + 50, NoteEnd(6, 60)}}));
}

// A waiting note whose memory is forgotten, or whose Listener is gone, before it is sent:
// the note plays, its marks do not.
TEST_F(NoteCurvesTest, WaitingNoteOfAGoneMemoryGoesOutWithoutMarks) {
    curve.referenceLength = 40;
    curve.controllers = {{5, 0, 10}, {30, 0, 90}};
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "Listener deleted" : "memory forgotten");
        const int32_t base = deleted ? t0 + 100 : t0;
        MidiChannelMessage e = NoteWithCurve(40);
        e.dueTick = base + 10;
        e.timeMs = e.dueTick * 5;
        e.replayPitchBendMarks = 0;
        if (deleted)
            e.rememberedNote.listener = 12345;  // no source under that id any more
        else
            memory.current = false;
        schedule.Add(e);
        EXPECT_EQ(RunTo(base + 60),
                  (std::vector<Timed>{{base + 10, NoteOn(6, 60, 100)}, {base + 50, NoteEnd(6, 60)}}));
        memory.current = true;
    }
}

TEST_F(NoteCurvesTest, FullPointRingIsClearedAndAlerts) {
    settings.DebugAlerts = true;
    curve.referenceLength = 1000000;
    for (int i = 0; i < ControlPBFahrplan::kSize + 1; ++i) curve.pitchBends.push_back({3 + i, 0, 64});
    MidiChannelMessage e = NoteWithCurve(1000000);
    e.replayControllerMarks = 0;

    schedule.ScheduleNoteCurves(e, &curve, false);
    const auto alerted = Alerts();
    ASSERT_EQ(alerted.size(), 1u);
    EXPECT_EQ(alerted[0].code, kAlertControlScheduleFull);
    int occupied = 0;
    for (int i = 0; i < ControlPBFahrplan::kSize; ++i) occupied += schedule.CurveSlot(i).dueTick != 0;
    EXPECT_EQ(occupied, 1);
}

TEST(ControlPBFahrplanTest, EmptiedStretchAfterWaitingPointLinksToNextOccupiedSlot) {
    ControlPBFahrplan ring;
    RecordingMidiOutput out;
    ring.Add(100, kController, 1, 1, 1, -1);  // slot 1: waits
    ring.Add(10, kController, 1, 2, 2, -1);   // slot 2
    ring.Add(10, kController, 1, 3, 3, -1);   // slot 3
    ring.Add(200, kController, 1, 4, 4, -1);  // slot 4: waits

    ring.ProcessDue(int64_t{50} * kMicrosPerTick, &out);
    EXPECT_EQ(out.sent, (std::vector<uint32_t>{Controller(1, 2, 2), Controller(1, 3, 3)}));
    ring.ProcessDue(int64_t{60} * kMicrosPerTick, &out);  // finds the emptied stretch
    EXPECT_EQ(ring.Slot(2).length, 4);
    EXPECT_EQ(ring.Slot(3).length, -1);
    ring.ProcessDue(int64_t{70} * kMicrosPerTick, &out);  // follows the link and keeps it
    EXPECT_EQ(ring.Slot(2).length, 4);

    ring.ProcessDue(int64_t{150} * kMicrosPerTick, &out);  // nothing waits before it any more: the link goes
    EXPECT_EQ(ring.Slot(2).length, -1);
    ring.ProcessDue(int64_t{250} * kMicrosPerTick, &out);
    EXPECT_EQ(out.sent, (std::vector<uint32_t>{Controller(1, 2, 2), Controller(1, 3, 3), Controller(1, 1, 1),
                                               Controller(1, 4, 4)}));
}

// --- table of sounding notes ---

TEST(SoundingNotesTest, FullTableGivesNoIdAndNeverWritesOutside) {
    ManualClock clock;
    EngineSettings settings;
    T2Fahrplan s(clock, settings, nullptr);
    for (int i = 0; i < T2Fahrplan::kNoteTableSize; ++i) ASSERT_EQ(s.NoteOn(1 + i % 16, 1 + i % 127), i);
    EXPECT_EQ(s.NoteOn(1, 5), -1);
    EXPECT_EQ(s.NextNoteId(), T2Fahrplan::kNoteTableSize);
    EXPECT_EQ(s.NoteOff(16, 127), -1);  // no such note: the search ends at the table's end

    // Freeing one entry lets the next note take exactly that one.
    EXPECT_EQ(s.NoteOff(1 + 500 % 16, 1 + 500 % 127), 500);
    EXPECT_EQ(s.NoteOn(3, 44), 1000);
    EXPECT_EQ(s.NoteEntry(500).pitch, 44);
}

TEST(SoundingNotesTest, SamePitchTwiceTakesTwoIdsAndSourcesNeverPair) {
    ManualClock clock;
    EngineSettings settings;
    T2Fahrplan s(clock, settings, nullptr);
    EXPECT_EQ(s.NoteOn(2, 60), 0);
    EXPECT_EQ(s.NoteOn(2, 60), 1);
    EXPECT_EQ(s.NoteOn(-2, 60), 2);  // a tracker note on the same channel
    EXPECT_EQ(s.NoteOff(2, 60), 0);
    EXPECT_EQ(s.NoteOff(2, 60), 1);
    EXPECT_EQ(s.NoteOff(2, 60), -1);
    // Key 0 takes an entry of its own and finds it again, never a freed entry's old id.
    EXPECT_EQ(s.NoteOn(2, 0), 3);
    EXPECT_EQ(s.NoteOn(2, 61), 4);
    EXPECT_EQ(s.NoteOff(2, 0), 3);
    EXPECT_EQ(s.NoteOff(2, 0), -1);
    EXPECT_EQ(s.NoteOff(-2, 60), 2);
}

TEST(SoundingNotesTest, ForgettingInputNotesFreesTheirEntriesAndEndsThemButKeepsTrackerNotes) {
    ManualClock clock{t0};
    EngineSettings settings;
    RecordingMidiOutput out;
    T2Fahrplan s(clock, settings, nullptr);
    s.SetOutput(&out);
    const int32_t input = s.NoteOn(1, 60);
    const int32_t tracker = s.NoteOn(-1, 62);
    s.Add(NoteOnEvent(t0, 1, 60, 100, kOpenLength, input));
    s.Add(NoteOnEvent(t0, 1, 62, 100, kOpenLength, tracker));
    out.sent.clear();

    EXPECT_EQ(s.ForgetInputNotes(), 1);
    EXPECT_EQ(out.sent, std::vector<uint32_t>{NoteEnd(1, 60)});
    EXPECT_EQ(s.NoteOff(1, 60), -1);
    EXPECT_EQ(s.NoteOff(-1, 62), tracker);
    EXPECT_EQ(s.ForgetInputNotes(), 0);
}

// The port learns how long ago each message of the schedule fell due, to the microsecond,
// whether the pass found it late, a curve point was due, or the event came after its time;
// a device reset is no scheduled message.
TEST_F(T2FahrplanTest, EveryScheduledMessageTellsThePortHowLongAgoItFellDue) {
    struct Case {
        const char* what;
        int64_t passAfterDueMicros;
    };
    for (const Case& c : {Case{"on time", 0}, Case{"found late", 3999}, Case{"a tick late", 5000 + 123}}) {
        SCOPED_TRACE(c.what);
        out.sent.clear();
        out.late.clear();
        const int32_t due = clock.EngineTick() + 3;
        schedule.AddRaw(due, kController, 1, 7, 100, -1);
        clock.SetMicros(int64_t{due} * kMicrosPerTick + c.passAfterDueMicros);
        schedule.ProcessDue();
        ASSERT_EQ(out.late.size(), 1u);
        EXPECT_EQ(out.late[0], c.passAfterDueMicros);
    }
    // An event that arrives after its own tick leaves at once, saying how late it is.
    out.late.clear();
    clock.AdvanceMicros(2100);
    MidiChannelMessage e(clock.EngineTick() - 1, kController, 2, 7, 90, 0);
    schedule.Add(e);
    ASSERT_EQ(out.late.size(), 1u);
    EXPECT_EQ(out.late[0], clock.EngineMicros() - int64_t{e.dueTick} * kMicrosPerTick);

    out.late.clear();
    schedule.SendDirect(PackShortMessage(kController, 1, 123, 0));
    ASSERT_EQ(out.late.size(), 1u);
    EXPECT_EQ(out.late[0], RecordingMidiOutput::kUnscheduled);
}

}  // namespace
}  // namespace zelvo::test

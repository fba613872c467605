#include <gtest/gtest.h>

#include "ModifierFixture.h"

namespace zelvo::test {
namespace {

// The filter stage of a Modifier between a source and a sink.
class ModifierFilterTest : public ::testing::Test, public ModifierFixture {};

// One filter, one event: does it pass (slot 0 "plus" 1 marks what passed in its status)?
struct FilterCase {
    const char* what;
    int filter;
    int cmp;
    int32_t left;
    int32_t right;
    int status;
    int data1;
    int32_t length;
    bool passes;
};

TEST_F(ModifierFilterTest, ComparisonsAndSourcesDecideWhatIsModified) {
    const FilterCase cases[] = {
        {"equal Note-Off passes a Note-Off", 1, kCmpEqual, 128, 0, kNoteOff, 60, 0, true},
        {"equal Note passes a Note-On", 1, kCmpEqual, 144, 0, kNoteOn, 60, -1, true},
        {"equal Note refuses a Note-Off", 1, kCmpEqual, 144, 0, kNoteOff, 60, 0, false},
        {"unequal Note refuses a Note-On", 1, kCmpUnequal, 144, 0, kNoteOn, 60, -1, false},
        {"unequal Note refuses a Note-Off (128 as 144)", 1, kCmpUnequal, 144, 0, kNoteOff, 60, 0, false},
        {"unequal Note-Off passes a Note-On", 1, kCmpUnequal, 128, 0, kNoteOn, 60, -1, true},
        {"unequal Note-Off passes a Note-Off", 1, kCmpUnequal, 128, 0, kNoteOff, 60, 0, true},
        {"inside 60..72 takes 60", 3, kCmpInside, 60, 72, kNoteOn, 60, -1, true},
        {"inside 60..72 takes 72", 3, kCmpInside, 60, 72, kNoteOn, 72, -1, true},
        {"inside reversed excludes 72", 3, kCmpInside, 72, 60, kNoteOn, 72, -1, false},
        {"inside reversed excludes 60", 3, kCmpInside, 72, 60, kNoteOn, 60, -1, false},
        {"inside reversed takes 61", 3, kCmpInside, 72, 60, kNoteOn, 61, -1, true},
        {"inside reversed takes 71", 3, kCmpInside, 72, 60, kNoteOn, 71, -1, true},
        {"outside reversed takes 59", 3, kCmpOutside, 72, 60, kNoteOn, 59, -1, true},
        {"outside reversed takes 73", 3, kCmpOutside, 72, 60, kNoteOn, 73, -1, true},
        {"outside reversed refuses 60", 3, kCmpOutside, 72, 60, kNoteOn, 60, -1, false},
        {"outside reversed refuses 66", 3, kCmpOutside, 72, 60, kNoteOn, 66, -1, false},
        {"outside reversed refuses 72", 3, kCmpOutside, 72, 60, kNoteOn, 72, -1, false},
        {"greater 100 ms refuses 20 ticks", 7, kCmpGreater, 100, 0, kNoteOn, 60, 20, false},
        {"greater 100 ms takes 21 ticks", 7, kCmpGreater, 100, 0, kNoteOn, 60, 21, true},
        {"no clock: distance -1 is smaller than 10", 9, kCmpSmaller, 10, 0, kNoteOn, 60, -1, true},
        {"no clock: distance -1 is not greater than 0", 9, kCmpGreater, 0, 0, kNoteOn, 60, -1, false},
        {"a set channel filter refuses a Note-Off", 2, kCmpEqual, 1, 0, kNoteOff, 60, 0, false},
        {"a set pitch filter takes a controller", 3, kCmpEqual, 7, 0, kController, 7, 0, true},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.what);
        mod->Filters = {};
        SetFilter(c.filter, c.cmp, c.left, c.right);
        SetSlot(0, kOpPlus);
        mod->Slots[0].PlusValue = 1;
        sink->signal.clear();
        clock.Advance(500);  // every event after a rest
        Play(c.status, c.data1, 90, c.length, 1, 7);
        ASSERT_EQ(sink->signal.size(), 1u);
        EXPECT_EQ(sink->signal[0].status == c.status + 1, c.passes);
    }
}

TEST_F(ModifierFilterTest, AnAudioNoteIsComparedAsANote) {
    SetFilter(1, kCmpEqual, 144);
    SetSlot(6, kOpSet, 1);
    AudioNoteRequest r;
    r.dueTick = clock.EngineTick();
    r.pitch = 60;
    r.velocity = 90;
    r.length = 40;
    mod->ReceiveAudioNoteRequest(&r);
    ASSERT_EQ(sink->requests.size(), 1u);
    EXPECT_EQ(sink->requests[0].velocity, 1);
    EXPECT_TRUE(sink->signal.empty());  // the audio note itself is no MIDI event

    SetFilter(1, kCmpUnequal, 144);
    r.velocity = 90;
    mod->ReceiveAudioNoteRequest(&r);
    ASSERT_EQ(sink->requests.size(), 2u);
    EXPECT_EQ(sink->requests[1].velocity, 90);
}

// The input meter: a played note holds until its end is known, a player track's note for
// its length; a player's audio request comes in as an event of its own, an audio note
// (above a Note-On), which the meter shows for 50 ticks, at least at 10.
TEST_F(ModifierFilterTest, TheInputMeterShowsEachKindOfEventForItsTime) {
    struct Case {
        const char* what;
        bool request;
        int32_t fromPlayerTrack;
        int32_t velocity;
        int32_t target;
        int32_t hold;  // ticks after the event's due tick
    };
    const Case cases[] = {
        {"played Note-On", false, 0, 90, 90, 72000},
        {"player track's Note-On", false, 1, 90, 90, 40},
        {"player's audio request", true, 0, 90, 90, 50},
        {"quiet audio request", true, 0, 5, 10, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock.Advance(500);
        const int32_t due = clock.EngineTick();
        if (c.request) {
            AudioNoteRequest r;
            r.dueTick = due;
            r.pitch = 60;
            r.velocity = c.velocity;
            r.length = 40;
            r.sourceTrack = 2;
            mod->ReceiveAudioNoteRequest(&r);
        } else {
            MidiChannelMessage e(due, kNoteOn, 1, 60, c.velocity, c.fromPlayerTrack != 0 ? 40 : -1);
            e.fromPlayerTrack = c.fromPlayerTrack;
            source->SendToOutput(&e);
        }
        EXPECT_EQ(mod->Meter(kMeterSignalInput).target.load(), c.target);
        EXPECT_EQ(mod->Meter(kMeterSignalInput).deadline.load(), due + c.hold);
    }
}

TEST_F(ModifierFilterTest, IntervalReferencesMoveOnlyForEventsThatReachThem) {
    SetFilter(3, kCmpSmaller, 70);  // pitches below 70 go on to filter 4
    SetSlot(6, kOpSet, 1);          // what passes both leaves with velocity 1
    // Whether a note passes filter 4 set to the interval `step` from the reference pitch.
    const auto passesStep = [this](int pitch, int id, int32_t step) {
        SetFilter(4, kCmpEqual, step);
        Play(kNoteOn, pitch, 100, -1, 1, id);
        return sink->signal.back().data2 == 1;
    };
    EXPECT_TRUE(passesStep(60, 1, 0));    // the first note: interval 0, the reference 60
    EXPECT_FALSE(passesStep(80, 2, 20));  // stops at filter 3
    EXPECT_TRUE(passesStep(64, 3, 4));    // 4 from 60: the reference stayed
    EXPECT_TRUE(passesStep(66, 4, 2));    // 2 from 64
}

TEST_F(ModifierFilterTest, FirstNoteAfterARestHasIntervalZero) {
    SetFilter(4, kCmpEqual, 0);
    SetSlot(6, kOpSet, 1);
    const auto key = [this](int pitch, int id) {
        Play(kNoteOn, pitch, 100, -1, 1, id);
        clock.Advance(5);
        Play(kNoteOff, pitch, 0, 0, 1, id);
    };
    key(60, 1);
    key(67, 2);  // interval 7 within the rest threshold
    clock.Advance(300);
    key(72, 3);  // after a long rest: interval 0 again
    ASSERT_EQ(sink->signal.size(), 6u);
    EXPECT_EQ(sink->signal[0].data2, 1);
    EXPECT_EQ(sink->signal[2].data2, 100);
    EXPECT_EQ(sink->signal[4].data2, 1);
}

TEST_F(ModifierFilterTest, RandomFilterLetsAboutHalfThrough) {
    SetFilter(10, kCmpSmaller, 64);
    SetSlot(6, kOpSet, 1);
    int passed = 0;
    for (int i = 0; i < 400; ++i) {
        clock.Advance(1);
        Play(kController, 7, 100, 0);
        passed += sink->signal.back().data2 == 1 ? 1 : 0;
    }
    EXPECT_GT(passed, 150);
    EXPECT_LT(passed, 250);
}

// The distance to the middle between two grid lines, from 0 there to 127 on a line.
struct DistanceCase {
    const char* what;
    bool withClock;
    bool running;
    int32_t previous;
    int32_t next;
    int32_t due;
    int32_t distance;
};

TEST(ModifierQuantizeDistance, FromTheMiddleToTheLine) {
    const DistanceCase cases[] = {
        {"midway", true, true, 1000, 1100, 1050, 0},
        {"on the previous line", true, true, 1000, 1100, 1000, 127},
        {"on the next line", true, true, 1000, 1100, 1100, 127},
        {"a quarter in", true, true, 1000, 1100, 1025, 63},
        {"next equals previous", true, true, 1000, 1000, 1000, 0},
        {"a torn pair (next before previous)", true, true, 1100, 1000, 1000, 0},
        {"due beyond the interval", true, true, 1000, 1100, 5000, 127},
        {"no clock", false, true, 1000, 1100, 1050, -1},
        {"a stopped clock", true, false, 1000, 1100, 1050, -1},
    };
    EngineFixture f;
    TestClock c(*f.engine);
    for (const DistanceCase& d : cases) {
        SCOPED_TRACE(d.what);
        c.running = d.running;
        c.SetAll(d.previous, d.next);
        EXPECT_EQ(Modifier::QuantizeDistanceOf(d.withClock ? &c : nullptr, 2, d.due), d.distance);
    }
    EXPECT_EQ(Modifier::QuantizeDistanceOf(&c, 20, 1050), -1);  // no such grid
}

// Slot 14 takes the quantize distance through "use instead:" into what leaves: the note's
// per-note pitch bend.
TEST_F(ModifierFilterTest, QuantizeFilterReadsTheClockWiredNow) {
    SetSlot(14, kOpUseInstead);
    mod->Slots[14].UseSource = 11;
    TestClock* c = AddClock();
    const int32_t now = clock.EngineTick();
    c->SetAll(now - 50, now + 50);
    Play(kNoteOn, 60, 100, -1, 1, 1);
    EXPECT_EQ(sink->signal.back().perNotePitchBend, 0);
    Unwire(c, mod, kKindMetronomeSync, kInputControl);
    Play(kNoteOn, 60, 100, -1, 1, 2);
    EXPECT_EQ(sink->signal.back().perNotePitchBend, -1);
    // A clock deleted while wired is never read again.
    c = AddClock();
    c->SetAll(now - 50, now + 50);
    engine->DeleteModule(engine->NumberOf(c));
    engine->Reclaim();
    Play(kNoteOn, 60, 100, -1, 1, 3);
    EXPECT_EQ(sink->signal.back().perNotePitchBend, -1);
}

// Slot 2 takes the interval from the pitch before ("use instead:" 3, 0 when the references
// restart) and slot 14 the rest before the note (9), so what leaves shows both.
TEST_F(ModifierFilterTest, RestBookkeeping) {
    SetSlot(2, kOpUseInstead);
    mod->Slots[2].UseSource = 3;
    SetSlot(14, kOpUseInstead);
    mod->Slots[14].UseSource = 9;
    // A note of 10 ticks, released; the next one 100 ticks after its end keeps the
    // references, 101 ticks after restarts them.
    for (const int gap : {100, 101}) {
        SCOPED_TRACE(gap);
        clock.Advance(1000);
        Play(kNoteOn, 60, 100, -1, 1, 1);
        clock.Advance(10);
        Play(kNoteOff, 60, 0, 0, 1, 1);
        clock.Advance(gap);
        Play(kNoteOn, 62, 100, -1, 1, 2);
        EXPECT_EQ(sink->signal.back().data1 == 0, gap > 100);  // restarted: interval 0, else 2
        EXPECT_EQ(sink->signal.back().perNotePitchBend, gap);
        clock.Advance(1);
        Play(kNoteOff, 62, 0, 0, 1, 2);
    }
    // No note is held: the next one sees its rest (0 while one is held).
    clock.Advance(5);
    Play(kNoteOn, 64, 100, -1, 1, 3);
    EXPECT_EQ(sink->signal.back().perNotePitchBend, 5);
}

// A player note with attached curves meeting filter 1 and slot 0 together.
struct CurveCase {
    const char* what;
    int cmp;
    int32_t left;
    int32_t slot0Set;
    bool sent;
    int32_t sendAsMidi, controllerCurve, pitchBendCurve;
};

TEST_F(ModifierFilterTest, AttachedCurvesArePartlyMutedOrHeldBack) {
    const CurveCase cases[] = {
        {"equal 176, Mute: the controller curve goes", kCmpEqual, 176, -1, true, 1, 0, 1},
        {"equal 224, Mute: the pitch-bend curve goes", kCmpEqual, 224, -1, true, 1, 1, 0},
        // The filters then pass the note itself, and slot 0 mutes what is left.
        {"equal 144, Mute: the note passes the filter and is muted", kCmpEqual, 144, -1, false, 0, 1, 1},
        {"unequal 176, Mute: the rest passes the filter and is muted", kCmpUnequal, 176, -1, false, 0, 1, 0},
        {"unequal 144, Mute: only the note stays", kCmpUnequal, 144, -1, true, 1, 0, 0},
        {"equal 144, set 176: not sent at all", kCmpEqual, 144, 176, false, 1, 1, 1},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.what);
        sink->signal.clear();
        SetFilter(1, c.cmp, c.left);
        SetSlot(0, kOpSet, c.slot0Set);
        MidiChannelMessage e(clock.EngineTick(), kNoteOn, 1, 60, 100, 40);
        e.fromPlayerTrack = 1;
        e.sourceTrack = 77;  // a player track
        e.sendAsMidi = 1;
        e.replayControllerMarks = 1;
        e.replayPitchBendMarks = 1;
        source->SendToOutput(&e);
        ASSERT_EQ(sink->signal.size(), c.sent ? 1u : 0u);
        if (!c.sent) continue;
        EXPECT_EQ(sink->signal[0].sendAsMidi, c.sendAsMidi);
        EXPECT_EQ(sink->signal[0].replayControllerMarks, c.controllerCurve);
        EXPECT_EQ(sink->signal[0].replayPitchBendMarks, c.pitchBendCurve);
    }
}

}  // namespace
}  // namespace zelvo::test

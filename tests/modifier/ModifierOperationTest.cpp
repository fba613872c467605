#include <gtest/gtest.h>

#include <set>

#include "ModifierFixture.h"
#include "ModifierProbe.h"
#include "Table.h"

namespace zelvo::test {
namespace {

// The modification stage of a Modifier between a source and a sink.
class ModifierOperationTest : public ::testing::Test, public ModifierFixture {};

// One operation on the pitch of a Note-On of pitch 60 (slot 2), or on its velocity 90 (slot 6).
struct OperationCase {
    const char* what;
    int slot;
    int op;
    int32_t value;  // set, plus, minus, reverse centre or both random bounds
    double factor;  // multiply factor or divisor
    int expected;
};

TEST_F(ModifierOperationTest, OperationsChangeTheirQuantity) {
    const OperationCase cases[] = {
        {"set", 2, kOpSet, 70, 1.0, 70},
        {"plus", 2, kOpPlus, 12, 1.0, 72},
        {"minus", 2, kOpMinus, 5, 1.0, 55},
        {"multiply", 2, kOpMultiply, 0, 1.5, 90},
        {"multiply truncates toward zero", 2, kOpMultiply, 0, 1.01, 60},
        {"divide", 2, kOpDivide, 0, 2.0, 30},
        {"divide by 0.0 leaves the value", 2, kOpDivide, 0, 0.0, 60},
        {"reverse", 2, kOpReverse, 64, 1.0, 68},
        {"random set with equal bounds", 2, kOpRandomSet, 33, 1.0, 33},
        {"use instead: velocity", 2, kOpUseInstead, 5, 1.0, 90},
        {"velocity set", 6, kOpSet, 20, 1.0, 20},
        {"velocity plus clamps at 127 when sent", 6, kOpPlus, 100, 1.0, 127},
        {"velocity multiply far beyond int32 saturates, then clamps", 6, kOpMultiply, 0, 1e300, 127},
    };
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& s : mod->Slots) s.Operation = kOpKeep;
        auto& slot = mod->Slots[static_cast<size_t>(c.slot)];
        slot.Operation = c.op;
        slot.SetValue = slot.PlusValue = slot.MinusValue = slot.ReverseCenter = c.value;
        slot.RandomMin = slot.RandomMax = c.value;
        slot.UseSource = c.value;
        mod->SlotDoubles[static_cast<size_t>(c.slot)].doubles[0] = c.factor;
        mod->SlotDoubles[static_cast<size_t>(c.slot)].doubles[1] = c.factor;
        sink->signal.clear();
        Play(kNoteOn, 60, 90, -1, 1, 1);
        ASSERT_EQ(sink->signal.size(), 1u);
        EXPECT_EQ(c.slot == 2 ? sink->signal[0].data1 : sink->signal[0].data2, c.expected);
    }
}

TEST_F(ModifierOperationTest, RandomBoundsWorkEitherWay) {
    for (const auto& [lo, hi] : {std::pair{20, 10}, std::pair{10, 20}}) {
        SetSlot(2, kOpRandomSet);
        mod->Slots[2].RandomMin = lo;
        mod->Slots[2].RandomMax = hi;
        std::set<int> seen;
        for (int i = 0; i < 300; ++i) {
            clock.Advance(1);
            Play(kNoteOn, 60, 90);
            seen.insert(sink->signal.back().data1);
        }
        EXPECT_EQ(*seen.begin(), 10);
        EXPECT_EQ(*seen.rbegin(), 20);
        EXPECT_EQ(seen.size(), 11u);
    }
    SetSlot(2, kOpRandomOffset);
    mod->Slots[2].OffsetMin = 3;
    mod->Slots[2].OffsetMax = -3;
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        clock.Advance(1);
        Play(kNoteOn, 60, 90);
        seen.insert(sink->signal.back().data1);
    }
    EXPECT_EQ(seen, (std::set<int>{57, 58, 59, 60, 61, 62, 63}));
}

TEST_F(ModifierOperationTest, TableTransformWorksBothWays) {
    mod->BindTables();  // no store here: identity tables
    Table& t = *mod->tables1[2];
    for (int i = 0; i < kTableSize; ++i) t.SetScaled(i, i * 2);
    SetSlot(2, kOpTableTransform);
    mod->SlotVars[2].ints[0] = 1;  // index to value
    Play(kNoteOn, 30, 90);
    EXPECT_EQ(sink->signal.back().data1, 60);
    mod->SlotVars[2].ints[0] = 0;  // value to nearest index
    Play(kNoteOn, 60, 90);
    EXPECT_EQ(sink->signal.back().data1, 30);
}

TEST_F(ModifierOperationTest, ToControllerOutSendsController6BeforeTheNote) {
    SetSlot(6, kOpToControllerOut);
    mod->Slots[6].ControllerChannel = 3;
    Play(kNoteOn, 60, 90);
    ASSERT_EQ(sink->signal.size(), 2u);
    EXPECT_EQ(sink->signal[0].status, kController);
    EXPECT_EQ(sink->signal[0].channel, 3);
    EXPECT_EQ(sink->signal[0].data1, 6);
    EXPECT_EQ(sink->signal[0].data2, 90);
    EXPECT_EQ(sink->signal[1].status, kNoteOn);
    EXPECT_EQ(sink->signal[1].data2, 90);  // unchanged
}

TEST_F(ModifierOperationTest, Controller6IsKeptEvenWhenTheFiltersRejectIt) {
    SetFilter(1, kCmpEqual, kNoteOn);
    Play(kController, 6, 42, 0);
    EXPECT_EQ(mod->lastController6.load(), 42);
    // On the control input too, with the meter and the editor's refresh.
    auto* controller = Add<ProbeModule>();
    Wire(controller, mod, kKindNotes, kInputControl);
    MidiChannelMessage e(clock.EngineTick(), kController, 1, 6, 43, 0);
    controller->SendToOutput(&e);
    EXPECT_EQ(mod->lastController6.load(), 43);
    EXPECT_EQ(mod->Meter(kMeterControlInput).target.load(), 43);
    std::vector<int> codes;
    notifier.Drain([&](const Notification& n) {
        if (n.module == mod->Id()) codes.push_back(n.code);
    });
    EXPECT_EQ(codes, (std::vector<int>{3, 1, 1}));  // tables to bind, then two refreshes
    // "use instead:" source 12 reads it.
    SetFilter(1, kCmpIgnore, 0);
    SetSlot(2, kOpUseInstead);
    mod->Slots[2].UseSource = 12;
    Play(kNoteOn, 60, 90);
    EXPECT_EQ(sink->signal.back().data1, 43);
}

// Slot 4, interval: the melody the played one shapes.
struct IntervalCase {
    const char* what;
    int op;
    int32_t setValue;
    double factor;
    std::vector<int> played;
    std::vector<int> sent;
};

TEST_F(ModifierOperationTest, IntervalSlotFollowsTheLine) {
    const IntervalCase cases[] = {
        {"multiply 2.0 doubles each step", kOpMultiply, 0, 2.0, {60, 62, 64}, {60, 64, 68}},
        {"a line past 107 folds back", kOpMultiply, 0, 2.0, {60, 70, 80, 90, 100}, {60, 80, 100, 120, 100}},
        {"a repeated pitch alternates", kOpSet, 5, 1.0, {60, 60, 60, 60}, {60, 55, 60, 55}},
    };
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(c.what);
        clock.Advance(1000);  // a rest first: the first note is unchanged
        sink->signal.clear();
        SetSlot(4, c.op, c.setValue);
        mod->SlotDoubles[4].doubles[0] = c.factor;
        for (const int p : c.played) Play(kNoteOn, p, 90, 1);
        std::vector<int> sent = Data1Sent();
        for (const int p : c.played) Play(kNoteOff, p, 0, 0);  // none held: the next case rests
        // What leaves is clamped to 0..127; the line itself runs on unclamped.
        std::vector<int> expected = c.sent;
        for (int& v : expected) v = std::clamp(v, 0, 127);
        EXPECT_EQ(sent, expected);
    }
}

TEST_F(ModifierOperationTest, OutOfRangeResultsAreClampedBeforeSending) {
    SetSlot(1, kOpPlus);
    mod->Slots[1].PlusValue = 20;
    SetSlot(2, kOpMinus);
    mod->Slots[2].MinusValue = 100;
    Play(kNoteOn, 60, 90, -1, 5);
    ASSERT_EQ(sink->signal.size(), 1u);
    EXPECT_EQ(sink->signal[0].channel, 16);
    EXPECT_EQ(sink->signal[0].data1, 0);
}

TEST_F(ModifierOperationTest, LengthSlotFloorsAtTwoTicks) {
    SetSlot(8, kOpSet, 0);
    Play(kNoteOn, 60, 90, 40);
    EXPECT_EQ(sink->signal.back().length, 2);
    SetSlot(8, kOpMultiply);
    mod->SlotDoubles[8].doubles[0] = 1000.0;
    Play(kNoteOn, 60, 90, 2000000000);  // far beyond int32 once multiplied: saturates
    EXPECT_EQ(sink->signal.back().length, 2147483647 / 5);
}

TEST_F(ModifierOperationTest, DetuneAndPitchRangeShapeTheNote) {
    SetSlot(14, kOpSet, 32);
    SetSlot(15, kOpSet, 50);
    Play(kNoteOn, 60, 90);
    EXPECT_EQ(sink->signal.back().perNotePitchBend, 32);
    EXPECT_EQ(sink->signal.back().markDepthPercent, 50);
    // Without an incoming quantity, plus starts from 0 and 100 %.
    SetSlot(14, kOpPlus);
    mod->Slots[14].PlusValue = 3;
    SetSlot(15, kOpPlus);
    mod->Slots[15].PlusValue = 10;
    Play(kNoteOn, 60, 90);
    EXPECT_EQ(sink->signal.back().perNotePitchBend, 3);
    EXPECT_EQ(sink->signal.back().markDepthPercent, 110);
}

TEST_F(ModifierOperationTest, StatusSlotMutes) {
    SetSlot(0, kOpSet, -1);
    Play(kNoteOn, 60, 90, -1, 1, 1);
    Play(kNoteOff, 60, 0, 0, 1, 1);
    EXPECT_TRUE(sink->signal.empty());
}

// "plus" -127 on the velocity: what leaves the Modifier of an event and of its end.
struct SilencedEventCase {
    const char* what;
    int status;
    bool fromPlayer;  // a player's note carries its length and has no end on the wire
    int32_t length;
    int noteId;   // -1: the end is found by channel and key
    size_t sent;  // messages that leave
};

TEST_F(ModifierOperationTest, AVelocityPushedToZeroDropsTheNoteButNotAController) {
    const SilencedEventCase cases[] = {
        {"a player's note", kNoteOn, true, 40, 7, 0},
        {"a played note without a note id", kNoteOn, false, -1, -1, 0},
        {"a controller keeps its value 0", kController, false, 0, -1, 2},
    };
    for (const SilencedEventCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The event and, ten ticks on, its end (for a controller, a second controller).
        const auto playAndEnd = [&] {
            MidiChannelMessage on(clock.EngineTick(), c.status, 2, 60, 100, c.length);
            on.noteId = c.noteId;
            on.fromPlayerTrack = c.fromPlayer ? 1 : 0;
            source->SendToOutput(&on);
            clock.Advance(10);
            MidiChannelMessage off(clock.EngineTick(), c.status == kNoteOn ? kNoteOff : c.status, 2, 60, 0,
                                   0);
            off.noteId = c.noteId;
            off.fromPlayerTrack = on.fromPlayerTrack;
            source->SendToOutput(&off);
        };
        sink->signal.clear();
        SetSlot(6, kOpPlus);
        mod->Slots[6].PlusValue = -127;
        playAndEnd();
        ASSERT_EQ(sink->signal.size(), c.sent);
        for (const MidiChannelMessage& e : sink->signal) EXPECT_EQ(e.data2, 0);
        // The same key played afterwards at full velocity sounds and ends.
        sink->signal.clear();
        mod->Slots[6].PlusValue = 0;
        playAndEnd();
        EXPECT_EQ(sink->signal.size(), c.fromPlayer ? 1u : 2u);
    }
}

// Many events in one tick are dense playing, or a chain answering one note with many, as
// often as a loop (which the wiring stops where its event comes back): bursts of 22 events
// in three ticks in a row, then notes in the same tick, all pass, and nothing is reported,
// with debug alerts on or off.
TEST_F(ModifierOperationTest, BurstsPassWholeAndReportNothing) {
    for (const bool debugAlerts : {true, false}) {
        SCOPED_TRACE(debugAlerts ? "debug alerts on" : "debug alerts off");
        engine->Settings.DebugAlerts.store(debugAlerts);
        notifier.Drain([](const Notification&) {});
        sink->signal.clear();
        for (int burst = 0; burst < 3; ++burst) {
            clock.Advance(1);
            for (int i = 0; i < 22; ++i) Play(kController, 7, i, 0);
        }
        EXPECT_EQ(sink->signal.size(), 66u);
        clock.Advance(1);
        sink->signal.clear();
        Play(kNoteOn, 60, 90, -1, 1, 1);
        Play(kNoteOn, 61, 90, -1, 1, 2);
        Play(kNoteOff, 60, 0, 0, 1, 1);
        ASSERT_EQ(sink->signal.size(), 3u);
        EXPECT_EQ(sink->signal[0].data1, 60);
        EXPECT_EQ(sink->signal[1].data1, 61);
        EXPECT_EQ(sink->signal[2].status, kNoteOff);
        int notices = 0;
        notifier.Drain([&](const Notification& n) { notices += n.module == mod->Id() ? 1 : 0; });
        EXPECT_EQ(notices, 0);
    }
}

TEST_F(ModifierOperationTest, DelayMovesANoteAndItsNoteOffTogether) {
    SetSlot(10, kOpSet, 100);
    const int32_t t = clock.EngineTick();
    Play(kNoteOn, 60, 90, -1, 1, 1);
    clock.Advance(30);
    Play(kNoteOff, 60, 0, 0, 1, 1);
    ASSERT_EQ(sink->signal.size(), 2u);
    EXPECT_EQ(sink->signal[0].dueTick, t + 20);
    EXPECT_EQ(sink->signal[0].timeMs, t * 5 + 100);
    EXPECT_EQ(sink->signal[1].dueTick, t + 50);
    EXPECT_EQ(ModifierProbe(*engine, *mod).FreeNotePairs(10, clock.EngineTick()), kModifierMapPairs);
    // Both delay slots add up, each with a pair of its own; the Note-Off follows both.
    mod->BindTables();
    for (int i = 0; i < kTableSize; ++i) mod->tables1[11]->SetScaled(i, i * 10);
    SetSlot(11, kOpSet, 5);  // 50 ms = 10 ticks
    const int32_t t2 = clock.EngineTick();
    Play(kNoteOn, 60, 90, -1, 1, 2);
    const MidiChannelMessage on = sink->signal.back();
    EXPECT_EQ(ModifierProbe(*engine, *mod).FreeNotePairs(10, t2), kModifierMapPairs - 2);
    Play(kNoteOff, 60, 0, 0, 1, 2);
    EXPECT_EQ(on.dueTick, t2 + 30);
    EXPECT_EQ(sink->signal.back().status, kNoteOff);
    EXPECT_EQ(sink->signal.back().dueTick, t2 + 30);
}

TEST_F(ModifierOperationTest, SoftQuantizeLandsAfterTheNextGridLine) {
    TestClock* c = AddClock();
    const int32_t t = clock.EngineTick();
    c->SetAll(t - 5, t + 95);
    SetSlot(12, kOpSet, 127);
    Play(kNoteOn, 60, 90, -1, 1, 1);
    EXPECT_EQ(sink->signal.back().dueTick, t + 95 + 10);
    clock.Advance(40);
    Play(kNoteOff, 60, 0, 0, 1, 1);
    EXPECT_EQ(sink->signal.back().dueTick, t + 40 + 105);  // sounds as long as it was held
    // Strength 0: early in the interval it stays, late it moves by about the lead.
    SetSlot(12, kOpSet, 0);
    c->SetAll(clock.EngineTick() - 10, clock.EngineTick() + 90);
    Play(kNoteOn, 62, 90, -1, 1, 2);
    EXPECT_EQ(sink->signal.back().dueTick, clock.EngineTick());
    c->SetAll(clock.EngineTick() - 90, clock.EngineTick() + 10);
    Play(kNoteOn, 64, 90, -1, 1, 3);
    EXPECT_NEAR(sink->signal.back().dueTick - clock.EngineTick(), 10, 1);
    // Without a running clock nothing moves.
    c->running = false;
    Play(kNoteOn, 65, 90, -1, 1, 4);
    EXPECT_EQ(sink->signal.back().dueTick, clock.EngineTick());
}

TEST_F(ModifierOperationTest, DelayThenSoftQuantize) {
    // Delayed by 20 ticks, then placed 10 ticks after the next grid line.
    TestClock* c = AddClock();
    SetSlot(10, kOpSet, 100);
    SetSlot(12, kOpSet, 127);
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const int32_t t = clock.EngineTick();
        c->SetAll(t - 2, t + 48);  // played shortly after a line
        Play(kNoteOn, 60 + n, 90, -1, 1, n + 1);
        EXPECT_EQ(sink->signal.back().dueTick, t + 58);
        clock.Advance(30);
        Play(kNoteOff, 60 + n, 0, 0, 1, n + 1);
        EXPECT_EQ(sink->signal.back().dueTick - (t + 58), 30);
        clock.Advance(40);
    }
}

}  // namespace
}  // namespace zelvo::test

/*
 * Checks how modules are joined by wires and how an event travels along them. The tests build
 * small graphs of probe modules, send events from a source, and then read what each probe recorded
 * and what the wire lists hold. Wiring rules are checked through the result of the wiring call
 * together with the state left on both ends, so a refusal must also leave no entry behind. The
 * last part runs one parameterised test over several graphs with loops and branches, comparing
 * deliveries per module and the number of loop notices.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "EngineFixture.h"

namespace zelvo::test {
namespace {

// GoogleTest makes a new fixture object for each test, so modules, wires, clock and pending
// notices do not carry over from one test to the next.
class WiringTest : public ::testing::Test, public EngineFixture {};

TEST_F(WiringTest, FanOutVisitsWiresInOrderAndOnlyTheLastGetsTheRecordItself) {
    auto* src = Add<ProbeModule>();
    auto* a = Add<ProbeModule>();
    auto* b = Add<ProbeModule>();
    auto* c = Add<ProbeModule>();
    Wire(src, a);
    Wire(src, b);
    Wire(src, c);
    std::vector<MidiModul*> order;
    MidiChannelMessage e(clock.EngineTick(), kNoteOn, 1, 60, 100, -1);
    src->SendToOutput(&e);
    ASSERT_EQ(a->pointers.size(), 1u);
    ASSERT_EQ(b->pointers.size(), 1u);
    ASSERT_EQ(c->pointers.size(), 1u);
    // The probes keep the address they were handed, so comparing it with &e tells a separate
    // record from the sender's own. These addresses are only compared, since e is a local of this
    // test.
    EXPECT_NE(a->pointers[0], &e);
    EXPECT_NE(b->pointers[0], &e);
    EXPECT_EQ(c->pointers[0], &e);
    EXPECT_EQ(a->signal[0].data1, 60);
    ASSERT_EQ(src->Wires().main.size(), 3u);
    EXPECT_EQ(src->Wires().main[0].target, a);
    EXPECT_EQ(src->Wires().main[2].target, c);
}

TEST_F(WiringTest, InputNumberChoosesReceiveOrReceiveControl) {
    auto* src = Add<ProbeModule>();
    auto* t = Add<ProbeModule>();
    // The two wires differ only in their input number, so one event must arrive once in signal and
    // once in control, not twice in either.
    Wire(src, t, kKindNotes, kInputSignal);
    Wire(src, t, kKindNotes, kInputControl);
    MidiChannelMessage e(clock.EngineTick(), kController, 2, 7, 99, 0);
    src->SendToOutput(&e);
    EXPECT_EQ(t->signal.size(), 1u);
    EXPECT_EQ(t->control.size(), 1u);
    EXPECT_EQ(t->lastControlInput.data2.load(), 99);
}

TEST_F(WiringTest, MutedModulePassesOnlyNoteOffs) {
    auto* src = Add<ProbeModule>();
    auto* t = Add<ProbeModule>();
    Wire(src, t);
    Wire(src, t, kKindControl);
    src->SetMute(true);
    // Data byte 2 is 0 throughout, so the first message is a Note-On with velocity 0. MIDI treats
    // that as a note end, but here the mute goes by status and holds it back too. Of the eight
    // sends, only the kNoteOff through SendToOutput may land in signal.
    for (int status : {kNoteOn, kNoteOff, kController, kPitchBend}) {
        MidiChannelMessage e(clock.EngineTick(), status, 1, 60, 0, 0);
        src->SendToOutput(&e);
        src->SendToDataOutput(&e);
    }
    ASSERT_EQ(t->signal.size(), 1u);
    EXPECT_EQ(t->signal[0].status, kNoteOff);
}

TEST_F(WiringTest, SecondMetronomeOnOneSyncInputIsRefusedUntilTheFirstIsRemoved) {
    auto* m1 = Add<ProbeModule>(kTypeTempo);
    auto* m2 = Add<ProbeModule>(kTypeTempo);
    auto* target = Add<ProbeModule>(kTypeModifier);
    EXPECT_EQ(Wire(m1, target, kKindMetronomeSync, kInputControl), WireResult::Done);
    EXPECT_EQ(Wire(m2, target, kKindMetronomeSync, kInputControl), WireResult::MetronomeTaken);
    // The refused wire must not stay in the source's list either, or the two ends would disagree
    // about who drives the target.
    EXPECT_TRUE(m2->Wires().sync.empty());
    EXPECT_EQ(target->linkedMetronome.load(), m1);
    EXPECT_EQ(Unwire(m1, target, kKindMetronomeSync, kInputControl), WireResult::Done);
    EXPECT_EQ(target->linkedMetronome.load(), nullptr);
    EXPECT_EQ(Wire(m2, target, kKindMetronomeSync, kInputControl), WireResult::Done);
    EXPECT_EQ(target->linkedMetronome.load(), m2);
    EXPECT_TRUE(dialogs.shown.empty());  // the desktop says why, not the engine
}

TEST_F(WiringTest, ListenerRefusalsNameTheirInput) {
    auto* l1 = Add<ProbeModule>(kTypeListener);
    auto* l2 = Add<ProbeModule>(kTypeListener);
    auto* player = Add<ProbeModule>(kTypePlayer);
    auto* metronome = Add<ProbeModule>(kTypeTempo);
    Wire(l1, player, kKindListenerToPlayer, kInputListener);
    EXPECT_EQ(Wire(l2, player, kKindListenerToPlayer, kInputListener), WireResult::PlayerListenerTaken);
    Wire(l1, metronome, kKindListenerSync, kInputListenerSync);
    // The first listener was wired with kInputListenerSync and this one asks with kInputControl,
    // yet it is refused: both numbers lead to the same single place.
    EXPECT_EQ(Wire(l2, metronome, kKindListenerSync, kInputControl), WireResult::SyncListenerTaken);
    EXPECT_TRUE(l2->Wires().sync.empty() && l2->Wires().listenerToPlayer.empty());
    // A listener sync wire dragged onto input 3 is stored with input 1.
    ASSERT_EQ(l1->Wires().sync.size(), 1u);
    EXPECT_EQ(l1->Wires().sync[0].input, kInputControl);
}

TEST_F(WiringTest, CombinationsWithoutAListMakeNoWireAndShowNothing) {
    auto* a = Add<ProbeModule>();
    auto* b = Add<ProbeModule>();
    struct Case {
        int32_t kind, input, index;
    };
    // Each case is a kind, input or index that has no list to go to between two plain probes. The
    // index is tried beyond both ends, with 300 and -1.
    for (Case c : {Case{kKindHarmony, 0, 0}, Case{kKindListenerToPlayer, 0, 0},
                   Case{kKindMetronomeSync, 0, 0}, Case{kKindAudio, 1, 0}, Case{kKindIndexedBase + 300, 0, 0},
                   Case{kKindTrackFirst, 0, 300}, Case{kKindTrackFirst, 0, -1}, Case{99, 0, 0}}) {
        EXPECT_EQ(Wire(a, b, c.kind, c.input, c.index), WireResult::NoWire) << c.kind;
    }
    const OutputLists& w = a->Wires();
    EXPECT_TRUE(w.main.empty() && w.sync.empty() && w.audio.empty() && w.listenerToPlayer.empty());
    EXPECT_TRUE(w.indexed.empty() && w.individual.empty());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(WiringTest, DeleteModeRemovesTheFirstWireToTheTargetWhateverItsInput) {
    auto* a = Add<ProbeModule>();
    auto* b = Add<ProbeModule>();
    Wire(a, b, kKindNotes, kInputSignal);
    Wire(a, b, kKindNotes, kInputControl);
    // The call names the control input, but the signal wire was added first and is the one
    // removed, so the wire left over is the control one.
    Unwire(a, b, kKindNotes, kInputControl);
    ASSERT_EQ(a->Wires().main.size(), 1u);
    EXPECT_EQ(a->Wires().main[0].input, kInputControl);
}

TEST_F(WiringTest, AudioSourceCountFollowsKindAndInput) {
    auto* a = Add<ProbeModule>();
    auto* b = Add<ProbeModule>();
    Wire(a, b, kKindAudio, kInputSignal);  // never counted
    EXPECT_EQ(b->audioSourceCount.load(), 0);
    Wire(a, b, kKindAudioFromIn, kInputAudio);
    Wire(a, b, kKindAudioFromPlayer, kInputSignal);
    EXPECT_EQ(b->audioSourceCount.load(), 2);
    EXPECT_EQ(a->Wires().audio.back().input, kInputSignal);
    // The count follows the kind given. It has gone 0, 1, 2 and stays at 2 here because a plain
    // kKindAudio wire was never added to it; the next call takes it to 1, although it names
    // another input than the one the wire was made with.
    Unwire(a, b, kKindAudio, kInputSignal);
    EXPECT_EQ(b->audioSourceCount.load(), 2);
    Unwire(a, b, kKindAudioFromIn, kInputSignal);
    EXPECT_EQ(b->audioSourceCount.load(), 1);
    // A red wire from a plain audio output that ends at the control input removes the
    // uncounted wire and leaves the count alone.
    auto* c = Add<ProbeModule>();
    Wire(c, b, kKindAudio, kInputSignal);
    EXPECT_EQ(Unwire(c, b, kKindAudio, kInputControl), WireResult::Done);
    EXPECT_TRUE(c->Wires().audio.empty());
    EXPECT_EQ(b->audioSourceCount.load(), 1);
}

TEST_F(WiringTest, TargetLearnsOfTheSourcesWiredToItsSignalInput) {
    auto* in = Add<ProbeModule>(kTypeIn);
    auto* tracker = Add<ProbeModule>(kTypePitchToMidi);
    auto* listener = Add<ProbeModule>(kTypeListener);
    Wire(in, listener, kKindNotes, kInputSignal);
    Wire(tracker, listener, kKindNotes, kInputControl);
    // The tracker is wired to the control input, so it must be missing from this list.
    EXPECT_EQ(listener->sourcesWired, (std::vector<const MidiModul*>{in}));
}

TEST_F(WiringTest, ParameterOutputsByOutputNumberFanIntoTheirIndexedLists) {
    auto* listener = Add<ProbeModule>(kTypeListener);
    auto* t = Add<ProbeModule>();
    // Number 5 stands at positions 0 and 2, so the single Wire call below has to make two wires,
    // one in each of those lists, and leave list 1 empty.
    listener->outputNumbers = {5, 7, 5};
    Wire(listener, t, kKindByOutputNumberBase + 5, kInputControl);
    EXPECT_EQ(listener->Wires().Indexed(0).size(), 1u);
    EXPECT_EQ(listener->Wires().Indexed(1).size(), 0u);
    EXPECT_EQ(listener->Wires().Indexed(2).size(), 1u);
    MidiChannelMessage e(clock.EngineTick(), kController, 1, 20, 30, 0);
    // Both list 0 and list 2 lead to t, so exactly one delivery shows that only the list asked for
    // is used.
    listener->SendToIndexedOutput(&e, 2);
    EXPECT_EQ(t->control.size(), 1u);
}

TEST_F(WiringTest, WiringLoopDropsTheEventInsteadOfOverflowingTheStack) {
    auto* a = Add<ProbeModule>();
    auto* b = Add<ProbeModule>();
    a->passOn = b->passOn = true;
    Wire(a, b);
    Wire(b, a);
    Wire(b, a);  // branching: without a budget this would never finish
    engine->Settings.DebugAlerts = true;
    MidiChannelMessage e(clock.EngineTick(), kNoteOn, 1, 60, 100, -1);
    a->SendToOutput(&e);
    EXPECT_GT(b->signal.size(), 0u);
    // Draining takes the notices out, so each call counts only those raised since the call before.
    const auto loopAlerts = [&] {
        int alerts = 0;
        notifier.Drain([&](const Notification& n) { alerts += n.code == kAlertWiringLoop; });
        return alerts;
    };
    // Both wires from b lead back to a, but the event yields a single notice.
    EXPECT_EQ(loopAlerts(), 1);
    // The guard resets for the next event; the notice waits a second.
    const size_t before = b->signal.size();
    MidiChannelMessage e2(clock.EngineTick(), kNoteOn, 1, 61, 100, -1);
    a->SendToOutput(&e2);
    EXPECT_GT(b->signal.size(), before);
    EXPECT_EQ(loopAlerts(), 0);
    clock.Advance(200);
    MidiChannelMessage e3(clock.EngineTick(), kNoteOn, 1, 62, 100, -1);
    a->SendToOutput(&e3);
    EXPECT_EQ(loopAlerts(), 1);
}

// The received list needs an entry for each of the four modules, because the test reads it by
// module number.
struct GuardCase {
    const char* name;
    std::vector<std::pair<int, int>> wires;  // between modules 0..3; module 0 sends the event
    std::vector<size_t> received;            // per module
    int alerts;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter, so it must
// stay in the namespace of GuardCase.
void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.name;
}

class DeliveryGuardTest : public ::testing::TestWithParam<GuardCase>, public EngineFixture {};

// An event that comes back into a module already handling it (the sender, or a module on
// the current delivery) goes no further; one that reaches a module twice by two ways does.
TEST_P(DeliveryGuardTest, AnEventComingBackIntoAModuleHandlingItGoesNoFurther) {
    const GuardCase& c = GetParam();
    std::vector<ProbeModule*> m;
    for (int i = 0; i < 4; ++i) {
        m.push_back(Add<ProbeModule>());
        // With passOn set a probe sends on what it receives, which is what lets one event run
        // through the whole graph.
        m.back()->passOn = true;
    }
    for (const auto& [from, to] : c.wires) Wire(m[static_cast<size_t>(from)], m[static_cast<size_t>(to)]);
    engine->Settings.DebugAlerts = true;
    MidiChannelMessage e(clock.EngineTick(), kNoteOn, 1, 60, 100, -1);
    m[0]->SendToOutput(&e);
    for (size_t i = 0; i < m.size(); ++i) EXPECT_EQ(m[i]->signal.size(), c.received[i]) << "module " << i;
    int alerts = 0;
    notifier.Drain([&](const Notification& n) { alerts += n.code == kAlertWiringLoop; });
    EXPECT_EQ(alerts, c.alerts);
}

// In BranchingLoop, module 1 receives the event once and sends it to 2 over two wires. Each time 2
// is stopped from going back into 1 but still reaches 3, which gives 0, 1, 2, 2 and one notice for
// two stopped deliveries. In TwoWaysWithoutALoop, 3 is reached through 1 and through 2, so it
// counts two and no notice comes. The names become part of the test names, so they must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Graphs, DeliveryGuardTest,
    ::testing::Values(GuardCase{"IntoItself", {{0, 1}, {1, 1}, {1, 2}}, {0, 1, 1, 0}, 1},
                      GuardCase{"BackToTheSender", {{0, 1}, {1, 0}, {1, 2}}, {0, 1, 1, 0}, 1},
                      GuardCase{"BranchingLoop", {{0, 1}, {1, 2}, {1, 2}, {2, 1}, {2, 3}}, {0, 1, 2, 2}, 1},
                      GuardCase{"TwoWaysWithoutALoop", {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, {0, 1, 1, 2}, 0}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace zelvo::test

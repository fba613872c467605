/*
 * Drives an engine step by step, calling TimerCallback and SlowTick directly and moving the clock
 * by hand, so tick counts and deadlines come out exact. Modules join the room that is active when
 * they are added and are numbered from 1 in that order. Messages enter through MidiInCallback or a
 * probe's SendToOutput, follow the wires, and end in the probes' recorded inputs or in the sent
 * output. Most cases are about deletion: wires, links held by targets, tick list entries, queued
 * notifications and module numbers must all still agree after a module goes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineFixture.h"
#include "MidiInOut.h"
#include "MidiMessages.h"

namespace zelvo::test {
namespace {

// GoogleTest builds a new object for each test, so every case begins with its own engine and
// module numbers start again at 1.
class EngineTest : public ::testing::Test, public EngineFixture {};

TEST_F(EngineTest, OnlyModulesOfTheActiveRoomAreTicked) {
    // The room is switched before each Add, because a module belongs to the room active at that
    // moment.
    engine->SetActiveRoom(1);
    auto* inRoom1 = Add<ProbeModule>();
    engine->SetActiveRoom(2);
    auto* inRoom2 = Add<ProbeModule>();
    // Both modules enter both tick lists, so the room is all that can decide which one is ticked.
    for (auto* m : {inRoom1, inRoom2}) {
        engine->AddFastModule(m);
        engine->AddSlowModule(m);
    }
    engine->TimerCallback();
    engine->SlowTick();
    EXPECT_TRUE(inRoom1->fastTicks.empty());
    EXPECT_EQ(inRoom2->fastTicks.size(), 1u);
    EXPECT_EQ(inRoom2->slowTicks.size(), 1u);
    engine->SetActiveRoom(1);
    engine->TimerCallback();
    engine->SlowTick();
    EXPECT_EQ(inRoom1->fastTicks.size(), 1u);
    EXPECT_EQ(inRoom1->slowTicks.size(), 1u);
    // Still 1 from the first round: the switch back to room 1 silenced this module without taking
    // it off the list.
    EXPECT_EQ(inRoom2->fastTicks.size(), 1u);
}

// The slow thread asks the GUI for a meter refresh at most every 11 ticks, and only while
// a meter waits, a meter still moves or something retired waits to be freed.
TEST_F(EngineTest, MeterRefreshIsRequestedOnlyWhileThereIsSomethingToShowOrFree) {
    auto* probe = Add<ProbeModule>();
    // Anything still retired counts as something to free and would spoil the 0 expected from the
    // first idle run.
    GracePeriod::Instance().Synchronize();  // adding the module retired the old lists
    // Thirty ticks hold exactly three requests 11 apart when the first falls on ticks 0 to 7 (7,
    // 18, 29). A run that follows a request made at tick 22 of the previous one therefore also
    // gives three: 3, 14 and 25.
    const auto refreshesIn30Ticks = [&] {
        int refreshes = 0;
        for (int i = 0; i < 30; ++i) {
            engine->SlowTick();
            clock.Advance(1);
        }
        // Draining at the end of each run empties the queue, so the next run counts its own
        // requests alone. Module 0 marks a request that comes from no module.
        notifier.Drain(
            [&](const Notification& n) { refreshes += n.code == kRefreshMeters && n.module == 0; });
        return refreshes;
    };
    // The GUI's refresh pass: each meter taken from the queue still moves or has finished.
    const auto refreshPass = [&](bool stillMoving) {
        // The first function answers whether a meter has finished, hence the negation; the second
        // clears the mark that the meter is queued.
        engine->MeterQueue.UpdateMeters(
            [&](MeterId) { return !stillMoving; },
            [&](MeterId) { probe->Meter(kMeterSignalInput).queued.store(false); });
    };

    EXPECT_EQ(refreshesIn30Ticks(), 0);  // idle: the GUI thread sleeps
    probe->QueueMeter(kMeterSignalInput, 90, clock.EngineTick() + 100, 3);
    EXPECT_EQ(refreshesIn30Ticks(), 3);  // waiting in the queue: at 0, 11 and 22 ticks
    refreshPass(true);
    EXPECT_EQ(refreshesIn30Ticks(), 3);  // taken and still falling back on the GUI
    refreshPass(false);
    EXPECT_EQ(refreshesIn30Ticks(), 0);  // finished
    // The retired action does nothing; that it waits is enough to bring the requests back until
    // Reclaim runs.
    GracePeriod::Instance().Retire([] {});
    EXPECT_EQ(refreshesIn30Ticks(), 3);  // the refresh pass reclaims it
    engine->Reclaim();
    EXPECT_EQ(refreshesIn30Ticks(), 0);
}

TEST_F(EngineTest, DeletingAModuleRemovesItsWiresAndRenumbersTheLaterOnes) {
    auto* in = Add<MidiInModul>();
    auto* thru = Add<MidiThruModul>();
    auto* probe = Add<ProbeModule>();
    Wire(in, thru);
    Wire(thru, probe);
    // This direct wire bypasses the thru and must survive its deletion, while the path in, thru,
    // probe must go.
    Wire(in, probe, kKindNotes, kInputControl);
    engine->SetActiveInModule(1);
    ASSERT_EQ(engine->NumberOf(probe), 3);
    engine->DeleteModule(2);
    EXPECT_EQ(engine->NumberOf(probe), 2);
    EXPECT_EQ(engine->ModuleCount(), 2);
    // Two wires left the In module, to the thru and to the probe. Asserting the size first keeps
    // the index below within the list.
    ASSERT_EQ(in->Wires().main.size(), 1u);
    EXPECT_EQ(in->Wires().main[0].target, probe);
    engine->MidiInCallback(Controller(1, 7, 1));
    // The surviving wire ends at the control input. A message at the signal input would mean the
    // path through the deleted thru still works.
    EXPECT_EQ(probe->control.size(), 1u);
    EXPECT_TRUE(probe->signal.empty());
}

TEST_F(EngineTest, DeletingTheInModuleStopsInputAndClosesDevices) {
    int closes = 0;
    engine->CloseMidiDevicesHook = [&] { ++closes; };
    auto* in = Add<MidiInModul>();
    engine->SetActiveInModule(engine->NumberOf(in));
    engine->DeleteModule(1);
    EXPECT_EQ(closes, 1);
    // 0 stands for no active In module, since numbers start at 1.
    EXPECT_EQ(engine->ActiveInModule(), 0);
    engine->MidiInCallback(NoteOn(1, 60, 100));  // dropped, no crash
    EXPECT_EQ(engine->HeldInputNotes.load(), 0);
}

TEST_F(EngineTest, NotificationForADeletedModuleReachesNobody) {
    auto* a = Add<ProbeModule>();
    auto* b = Add<ProbeModule>();
    a->PostNotification(7);
    b->PostNotification(8);
    // Both notifications are already queued here. Deleting a moves b from number 2 to 1, so a
    // lookup by number alone would hand a's 7 to b; b must end up with just its own 8.
    engine->DeleteModule(engine->NumberOf(a));
    int delivered = 0;
    notifier.Drain([&](const Notification& n) { delivered += engine->DeliverNotification(n); });
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(b->notifications, std::vector<int>{8});
}

TEST_F(EngineTest, TypeCountsAndTheOutModulesOwnModifier) {
    // Set before the Out module is added, since that module gets its own Modifier from this
    // function.
    engine->MakeOutModifier = [](ZelvoEngine& e) -> std::unique_ptr<MidiModul> {
        return std::make_unique<ProbeModule>(e, kTypeModifier);
    };
    Add<MidiInModul>();
    auto* outModule = Add<MidiOutModul>();
    Add<MidiThruModul>();
    EXPECT_EQ(engine->ModuleTypeCount(kTypeIn), 1);
    EXPECT_EQ(engine->ModuleTypeCount(kTypeOut), 1);
    EXPECT_EQ(engine->ModuleTypeCount(kTypeThru), 1);
    // The Out module's own Modifier has this type, yet the count covers the room's modules and
    // stays 0.
    EXPECT_EQ(engine->ModuleTypeCount(kTypeModifier), 0);
    ASSERT_NE(outModule->OwnModifier(), nullptr);
    EXPECT_EQ(outModule->auxiliary, outModule->OwnModifier());
    EXPECT_EQ(outModule->OwnModules(), std::vector<MidiModul*>{outModule->OwnModifier()});
    EXPECT_EQ(engine->NumberOf(outModule->auxiliary), 0);  // not one of the room's modules
}

TEST_F(EngineTest, ThruAndOutPassControlInputToTheirDataOutput) {
    auto* src = Add<ProbeModule>();
    auto* thru = Add<MidiThruModul>();
    auto* outModule = Add<MidiOutModul>();
    auto* sink = Add<ProbeModule>();
    Wire(src, thru, kKindNotes, kInputControl);
    Wire(thru, outModule, kKindControl, kInputControl);
    Wire(outModule, sink, kKindControl, kInputSignal);
    // The controller travels from src to the thru's control input, on to the Out module's control
    // input, and from there to the sink's signal input.
    MidiChannelMessage e(clock.EngineTick(), kController, 1, 10, 20, 0);
    src->SendToOutput(&e);
    ASSERT_EQ(sink->signal.size(), 1u);
    EXPECT_EQ(sink->signal[0].data1, 10);
    // Control input is passed along but not played: nothing reaches the MIDI output.
    EXPECT_TRUE(out.sent.empty());
}

// While another input key is held, what ends a note or only shapes it (Note-Off,
// controller) leaves the Out module's input meter alone; the last release sets it.
TEST_F(EngineTest, AnOutModulesMeterIgnoresReleasesAndControllersWhileAKeyIsHeld) {
    auto* in = Add<MidiInModul>();
    auto* outModule = Add<MidiOutModul>();
    Wire(in, outModule);
    engine->SetActiveInModule(engine->NumberOf(in));
    // A reference, so each check below reads the meter's present values.
    const MeterRequest& meter = outModule->Meter(kMeterSignalInput);

    engine->MidiInCallback(NoteOn(1, 60, 100));
    EXPECT_EQ(meter.target.load(), 100);
    clock.Advance(5);
    engine->MidiInCallback(NoteOn(1, 62, 80));  // a Note-On always shows
    ASSERT_EQ(meter.target.load(), 80);
    const int32_t shownUntil = meter.deadline.load();
    // The release of 60 comes first and leaves 62 as the one held key for the other two messages.
    // The clock moves before each message, so a rewritten deadline would differ from the saved
    // one.
    for (uint32_t quiet : {NoteOff(1, 60), Controller(1, 7, 5), PitchBend(1, 0, 90)}) {
        SCOPED_TRACE(quiet);
        clock.Advance(5);
        engine->MidiInCallback(quiet);
        EXPECT_EQ(meter.target.load(), 80);
        EXPECT_EQ(meter.deadline.load(), shownUntil);
    }
    ASSERT_EQ(engine->HeldInputNotes.load(), 1);
    clock.Advance(5);
    engine->MidiInCallback(NoteOff(1, 62));
    EXPECT_EQ(meter.target.load(), 0);
    EXPECT_EQ(meter.deadline.load(), clock.EngineTick());  // a Note-Off has length 0
    // Two Note-Ons, the three quiet messages and the last Note-Off make six.
    EXPECT_EQ(out.sent.size(), 6u);                        // everything was sent all the same
}

TEST_F(EngineTest, DeletingAModuleReleasesWhatItsWiresHeldOnTheirTargets) {
    auto* in = Add<MidiInModul>();
    auto* tracker = Add<ProbeModule>(kTypePitchToMidi);
    auto* thru = Add<MidiThruModul>();
    auto* metronome = Add<ProbeModule>(kTypeTempo);
    auto* listener = Add<ProbeModule>(kTypeListener);
    auto* player = Add<ProbeModule>(kTypePlayer);
    auto* synced = Add<ProbeModule>(kTypeTempo);
    Wire(in, thru, kKindAudioFromIn, kInputSignal);
    Wire(tracker, thru, kKindAudioFromIn, kInputSignal);
    Wire(metronome, synced, kKindMetronomeSync, kInputControl);
    Wire(listener, synced, kKindListenerSync, kInputControl);
    Wire(listener, player, kKindListenerToPlayer, kInputListener);
    ASSERT_EQ(thru->audioSourceCount.load(), 2);

    // A counted audio source that goes leaves its target waiting for one block less.
    engine->DeleteModule(engine->NumberOf(in));
    EXPECT_EQ(thru->audioSourceCount.load(), 1);
    engine->DeleteModule(engine->NumberOf(metronome));
    EXPECT_EQ(synced->linkedMetronome.load(), nullptr);
    // One deletion has to clear two links, the one in the synced module and the one in the player.
    engine->DeleteModule(engine->NumberOf(listener));
    EXPECT_EQ(synced->linkedListener.load(), nullptr);
    EXPECT_EQ(player->linkedListener.load(), nullptr);
    // So the inputs take a new source without a refusal.
    auto* other = Add<ProbeModule>(kTypeTempo);
    Wire(other, synced, kKindMetronomeSync, kInputControl);
    EXPECT_EQ(synced->linkedMetronome.load(), other);
    // A refused connection would have shown a dialog.
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(engine->ModuleTypeCount(kTypeIn), 0);
}

// The wires of `m` that end at `to` (all of them when `to` is null), read list by list.
size_t WiresTo(const MidiModul& m, const MidiModul* to) {
    const OutputLists& l = m.Wires();
    std::vector<const WireList*> lists = {&l.main, &l.data, &l.sync, &l.audio, &l.listenerToPlayer};
    for (const WireList& w : l.indexed) lists.push_back(&w);
    for (const WireList& w : l.individual) lists.push_back(&w);
    size_t n = 0;
    for (const WireList* list : lists)
        n += static_cast<size_t>(std::count_if(list->begin(), list->end(), [to](const AusgangSystem& w) {
            return to == nullptr || w.target == to;
        }));
    return n;
}

// The Delete button's sweep reaches every list, whichever kind made the wire and whichever
// end the module is.
TEST_F(EngineTest, RemovingAModulesWiresEmptiesEveryListAndReleasesEveryTarget) {
    auto* hub = Add<ProbeModule>(kTypeListener);
    hub->audioKind = kKindAudioFromIn;
    // Output number 4 is the one the by-number wire below is made for.
    hub->outputNumbers = {4};
    auto* metronome = Add<ProbeModule>(kTypeTempo);
    auto* listener = Add<ProbeModule>(kTypeListener);
    auto* player = Add<ProbeModule>(kTypePlayer);
    auto* synced = Add<ProbeModule>(kTypeTempo);
    auto* other = Add<ProbeModule>(kTypePlayer);
    // Out of the hub, into every list.
    Wire(hub, other, kKindNotes, kInputSignal);
    Wire(hub, other, kKindControl, kInputControl);
    Wire(hub, synced, kKindListenerSync, kInputListenerSync);
    Wire(hub, player, kKindListenerToPlayer, kInputListener);
    Wire(hub, other, kKindAudioFromIn, kInputSignal);
    Wire(hub, other, kKindIndexedBase + 3, kInputControl);
    Wire(hub, other, kKindByOutputNumberBase + 4, kInputSignal);
    Wire(hub, other, kKindTrackFirst + 1, kInputSignal, 7);
    // Into the hub, from every list of others.
    Wire(metronome, hub, kKindMetronomeSync, kInputControl);
    Wire(other, hub, kKindAudioFromPlayer, kInputSignal);
    Wire(other, hub, kKindNotes, kInputControl);
    Wire(other, hub, kKindTrackLast, kInputSignal, 2);
    Wire(listener, hub, kKindListenerToPlayer, kInputListener);
    // Wires the hub has no part in stay.
    Wire(metronome, other, kKindMetronomeSync, kInputControl);
    Wire(listener, other, kKindIndexedBase + 9, kInputSignal);
    // Checked before the sweep, because the zeros afterwards prove nothing unless the wires and
    // links were really made.
    ASSERT_EQ(WiresTo(*hub, nullptr), 8u);
    ASSERT_EQ(other->audioSourceCount.load(), 1);
    ASSERT_EQ(hub->audioSourceCount.load(), 1);
    ASSERT_EQ(hub->linkedListener.load(), listener);

    // Removes the wires but keeps the module, so the hub's own lists and links can still be read
    // afterwards.
    engine->RemoveWiresOf(hub);
    EXPECT_EQ(WiresTo(*hub, nullptr), 0u);
    // The module list can hold null entries, so each is tested before use.
    for (const MidiModul* m : engine->Modules) {
        if (m != nullptr) {
            EXPECT_EQ(WiresTo(*m, hub), 0u) << engine->NumberOf(m);
        }
    }
    EXPECT_EQ(other->audioSourceCount.load(), 0);
    EXPECT_EQ(hub->audioSourceCount.load(), 0);
    EXPECT_EQ(hub->linkedMetronome.load(), nullptr);
    EXPECT_EQ(hub->linkedListener.load(), nullptr);
    EXPECT_EQ(synced->linkedListener.load(), nullptr);
    EXPECT_EQ(player->linkedListener.load(), nullptr);
    EXPECT_EQ(other->linkedMetronome.load(), metronome);
    // Metronome and listener each had one wire to the hub and one to other; the two to other
    // remain.
    EXPECT_EQ(WiresTo(*metronome, nullptr) + WiresTo(*listener, nullptr), 2u);
}

TEST_F(EngineTest, ADeletedModuleLeavesBothTickListsWithTheModuleTickedForIt) {
    auto* a = Add<ProbeModule>();
    auto* b = Add<ProbeModule>();
    auto* c = Add<ProbeModule>();
    // A local object, destroyed when the test body ends and before the fixture is. The engine must
    // have dropped it from its lists by then, or they would point to a dead module.
    ProbeModule own(*engine);  // ticked for b, not one of the room's modules
    b->own = {&own};
    // The lists become a, b, own, c, with c at index 3. Deleting b takes out two neighbours, so
    // c's stored indexes must fall to 1 to match its new place.
    for (MidiModul* m : {static_cast<MidiModul*>(a), static_cast<MidiModul*>(b),
                         static_cast<MidiModul*>(&own), static_cast<MidiModul*>(c)}) {
        engine->AddFastModule(m);
        engine->AddSlowModule(m);
    }
    engine->DeleteModule(engine->NumberOf(b));
    EXPECT_EQ(engine->FastModules, (std::vector<MidiModul*>{a, c}));
    EXPECT_EQ(engine->SlowModules, (std::vector<MidiModul*>{a, c}));
    EXPECT_EQ(c->fastIndex, 1);
    EXPECT_EQ(c->slowIndex, 1);
    engine->TimerCallback();
    engine->SlowTick();
    EXPECT_TRUE(own.fastTicks.empty());
    EXPECT_TRUE(own.slowTicks.empty());
    EXPECT_EQ(c->fastTicks.size(), 1u);
}

TEST_F(EngineTest, DeletingAModuleBelowTheInModuleMovesTheInNumberWithIt) {
    auto* first = Add<ProbeModule>();
    auto* in = Add<MidiInModul>();
    auto* probe = Add<ProbeModule>();
    Wire(in, probe);
    engine->SetActiveInModule(engine->NumberOf(in));
    engine->DeleteModule(engine->NumberOf(first));
    // The In module moves from number 2 to 1. A stale 2 would now name the probe, and the note
    // played in below would not arrive through the wire.
    EXPECT_EQ(engine->ActiveInModule(), 1);
    EXPECT_EQ(engine->Module(1), in);
    engine->MidiInCallback(NoteOn(1, 60, 100));
    EXPECT_EQ(probe->signal.size(), 1u);
}

}  // namespace
}  // namespace zelvo::test

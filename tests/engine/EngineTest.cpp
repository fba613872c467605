#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "MidiInOut.h"
#include "Modifier.h"

namespace zelvo::test {
namespace {

class EngineTest : public ::testing::Test, public EngineFixture {};

TEST_F(EngineTest, OnlyModulesOfTheActiveRoomAreTicked) {
    engine->SetActiveRoom(1);
    auto* inRoom1 = Add<ProbeModule>();
    engine->SetActiveRoom(2);
    auto* inRoom2 = Add<ProbeModule>();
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
    EXPECT_EQ(inRoom2->fastTicks.size(), 1u);
}

TEST_F(EngineTest, MeterRefreshIsRequestedAtMost11TicksApart) {
    int refreshes = 0;
    const auto count = [&] { notifier.Drain([&](const Notification& n) { refreshes += n.code == kRefreshMeters && n.module == 0; }); };
    for (int i = 0; i < 30; ++i) {
        engine->SlowTick();
        clock.Advance(1);
    }
    count();
    EXPECT_EQ(refreshes, 3);  // at 0, 11 and 22 ticks
}

TEST_F(EngineTest, DeletingAModuleRemovesItsWiresAndRenumbersTheLaterOnes) {
    auto* in = Add<MidiInModul>();
    auto* thru = Add<MidiThruModul>();
    auto* probe = Add<ProbeModule>();
    Wire(in, thru);
    Wire(thru, probe);
    Wire(in, probe, kKindNotes, kInputControl);
    engine->SetActiveInModule(1);
    ASSERT_EQ(engine->NumberOf(probe), 3);
    engine->DeleteModule(2);
    EXPECT_EQ(engine->NumberOf(probe), 2);
    EXPECT_EQ(engine->ModuleCount(), 2);
    ASSERT_EQ(in->Wires().main.size(), 1u);
    EXPECT_EQ(in->Wires().main[0].target, probe);
    engine->MidiInCallback(Msg(0xB0, 1, 7, 1));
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
    EXPECT_EQ(engine->ActiveInModule(), 0);
    engine->MidiInCallback(Msg(0x90, 1, 60, 100));  // dropped, no crash
    EXPECT_EQ(engine->HeldInputNotes.load(), 0);
}

TEST_F(EngineTest, NotificationForADeletedModuleReachesNobody) {
    auto* a = Add<ProbeModule>();
    auto* b = Add<ProbeModule>();
    a->PostNotification(7);
    b->PostNotification(8);
    engine->DeleteModule(engine->NumberOf(a));
    int delivered = 0;
    notifier.Drain([&](const Notification& n) { delivered += engine->DeliverNotification(n); });
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(b->notifications, std::vector<int>{8});
}

TEST_F(EngineTest, TypeCountsAndTheOutModulesOwnModifier) {
    Add<MidiInModul>();
    auto* outModule = Add<MidiOutModul>();
    Add<MidiThruModul>();
    EXPECT_EQ(engine->ModuleTypeCount[kTypeIn], 1);
    EXPECT_EQ(engine->ModuleTypeCount[kTypeOut], 1);
    EXPECT_EQ(engine->ModuleTypeCount[kTypeThru], 1);
    EXPECT_EQ(engine->ModuleTypeCount[kTypeModifier], 0);
    EXPECT_EQ(outModule->auxiliary, static_cast<MidiModul*>(&outModule->OwnModifier()));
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
    MidiChannelMessage e(clock.EngineTick(), kController, 1, 10, 20, 0);
    src->SendToOutput(&e);
    ASSERT_EQ(sink->signal.size(), 1u);
    EXPECT_EQ(sink->signal[0].data1, 10);
    EXPECT_TRUE(out.sent.empty());
}

}  // namespace
}  // namespace zelvo::test

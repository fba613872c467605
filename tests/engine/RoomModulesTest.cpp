// Live modules to room image and back: wires among the saved modules with their stored
// kinds, real-time assignments, and a room built while no engine thread can reach it.
#include <gtest/gtest.h>

#include <unordered_map>

#include "EngineFixture.h"
#include "ReceiveParameter.h"
#include "RoomModules.h"

namespace zelvo::test {
namespace {

class RoomModulesTest : public ::testing::Test, public EngineFixture {
protected:
    FileIndexOf IndexOf(const std::vector<MidiModul*>& saved) {
        return [saved](const MidiModul* m) {
            for (size_t i = 0; i < saved.size(); ++i)
                if (saved[i] == m) return static_cast<int32_t>(i) + 1;
            return 0;
        };
    }
    static AReceiveParameter* Param(MidiModul* m, int channel, int controller, int on) {
        auto p = std::make_unique<AReceiveParameter>();
        p->owner = m;
        p->ownIndex = static_cast<int32_t>(m->Parameters().size());
        p->channel = channel;
        p->controller = controller;
        p->on = on;
        m->Parameters().push_back(std::move(p));
        return m->Parameters().back().get();
    }
};

TEST_F(RoomModulesTest, WiresAreStoredByKindAmongTheSavedModulesOnly) {
    auto* metronome = Add<ProbeModule>(kTypeTempo);
    auto* a = Add<ProbeModule>();
    auto* b = Add<ProbeModule>();
    auto* outside = Add<ProbeModule>();
    Wire(a, b);
    Wire(a, outside);
    Wire(a, b, kKindNotes, kInputControl);
    Wire(a, b, kKindControl, kInputControl);
    Wire(a, b, kKindAudioFromIn, kInputAudio);  // the audio list keeps input 0
    Wire(metronome, a, kKindMetronomeSync, kInputControl);
    Wire(b, outside);  // only wires to modules that are not saved: a block with count 0
    const FileIndexOf indexOf = IndexOf({metronome, a, b});

    const std::vector<RoomWireBlock> fromA = CollectWireBlocks(*a, 2, indexOf);
    ASSERT_EQ(fromA.size(), 3u);
    EXPECT_EQ(fromA[0], (RoomWireBlock{false, 2, {{3, 0, 0, -1}, {3, 0, 1, -1}}}));
    EXPECT_EQ(fromA[1], (RoomWireBlock{false, 2, {{3, 1, 1, -1}}}));
    EXPECT_EQ(fromA[2], (RoomWireBlock{false, 2, {{3, 10, 0, -1}}}));
    EXPECT_EQ(CollectWireBlocks(*metronome, 1, indexOf),
              (std::vector<RoomWireBlock>{{false, 1, {{2, kKindMetronomeSync, kInputControl, -1}}}}));
    EXPECT_EQ(CollectWireBlocks(*b, 3, indexOf), (std::vector<RoomWireBlock>{{false, 3, {}}}));

    // Made again among three new modules: the same wires, except that the audio wire
    // read back as kind 10 into input 0 is no counted audio source.
    std::vector<MidiModul*> built = {Add<ProbeModule>(kTypeTempo), Add<ProbeModule>(), Add<ProbeModule>()};
    ConnectWireBlocks(fromA, built);
    ConnectWireBlocks(CollectWireBlocks(*metronome, 1, indexOf), built);
    EXPECT_EQ(CollectWireBlocks(*built[1], 2, IndexOf(built)), fromA);
    EXPECT_EQ(built[1]->linkedMetronome.load(), built[0]);
    EXPECT_EQ(b->audioSourceCount.load(), 1);
    EXPECT_EQ(built[2]->audioSourceCount.load(), 0);
}

TEST_F(RoomModulesTest, AssignmentsAreTakenIntoTheOwnParametersAndRegistered) {
    auto* source = Add<ProbeModule>();
    Param(source, 3, 7, 1);
    Param(source, 0, 0, 0);
    source->AddReceiverAt(0);
    const RoomParameterBlock block = CollectParameters(*source, 1);
    EXPECT_EQ(block.tag, RoomParameterTag::Current);
    EXPECT_EQ(block.count, 2);
    EXPECT_EQ(block.records.size(), 2 * kReceiverRecordBytes);
    EXPECT_EQ(CollectParameters(*Add<ProbeModule>(), 1).tag, RoomParameterTag::None);

    // The new module's constructor registered its first parameter on channel 9.
    auto* built = Add<ProbeModule>();
    AReceiveParameter* first = Param(built, 9, 1, 1);
    AReceiveParameter* second = Param(built, 0, 5, 0);
    built->AddReceiverAt(0);
    std::vector<MidiModul*> modules = {built};
    ApplyParameters(block, modules);
    EXPECT_EQ(first->channel.load(), 3);
    EXPECT_EQ(first->controller.load(), 7);
    EXPECT_EQ(first->on.load(), 1);
    EXPECT_EQ(second->on.load(), 0);
    EXPECT_EQ(second->controller.load(), 0);
    EXPECT_EQ(built->Receivers().ListOf(3), (RemoteReceiverTable::List{first}));
    EXPECT_TRUE(built->Receivers().ListOf(9).empty());

    // Records beyond the module's parameters address nothing.
    auto* small = Add<ProbeModule>();
    AReceiveParameter* only = Param(small, 0, 0, 0);
    modules = {small};
    ApplyParameters(block, modules);
    EXPECT_EQ(only->channel.load(), 3);
    EXPECT_EQ(small->Parameters().size(), 1u);
}

TEST_F(RoomModulesTest, HeldPublishingKeepsNewModulesFromTheEngineThreads) {
    auto* in = Add<ProbeModule>(kTypeIn);
    engine->SetActiveInModule(engine->NumberOf(in));
    engine->HoldPublishing();
    auto* newIn = Add<ProbeModule>(kTypeIn);
    auto* ticked = Add<ProbeModule>();
    engine->AddFastModule(ticked);
    engine->SetActiveInModule(engine->NumberOf(newIn));
    EXPECT_EQ(engine->ActiveInModule(), engine->NumberOf(newIn));
    EXPECT_EQ(engine->ActiveInForEngine(), in);
    engine->TimerCallback();
    EXPECT_TRUE(ticked->fastTicks.empty());
    engine->ReleasePublishing();
    EXPECT_EQ(engine->ActiveInForEngine(), newIn);
    engine->TimerCallback();
    EXPECT_EQ(ticked->fastTicks.size(), 1u);
}

}  // namespace
}  // namespace zelvo::test

// Live modules to room image and back: wires among the saved modules with their stored
// kinds, real-time assignments, and a room built while no engine thread can reach it.
#include <gtest/gtest.h>

#include <tuple>
#include <unordered_map>

#include "EngineFixture.h"
#include "MidiInOut.h"
#include "ReceiveParameter.h"
#include "RoomModules.h"

namespace zelvo::test {
namespace {

// Records the audio blocks that reach it.
class AudioProbe : public ProbeModule {
public:
    using ProbeModule::ProbeModule;
    void ReceiveAudio(float* block, int count) override { blocks.emplace_back(block, block + count); }
    std::vector<std::vector<float>> blocks;
};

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

// The inputs of every wire, list by list, read field by field.
std::vector<std::tuple<int, size_t, int32_t>> InputsByList(const OutputLists& l) {
    std::vector<std::tuple<int, size_t, int32_t>> out;
    const auto add = [&out](int list, size_t slot, const WireList& wires) {
        for (const AusgangSystem& w : wires) out.emplace_back(list, slot, w.input);
    };
    add(0, 0, l.main);
    add(1, 0, l.data);
    add(2, 0, l.sync);
    add(3, 0, l.audio);
    add(4, 0, l.listenerToPlayer);
    for (size_t i = 0; i < l.indexed.size(); ++i) add(5, i, l.indexed[i]);
    for (size_t i = 0; i < l.individual.size(); ++i) add(6, i, l.individual[i]);
    return out;
}

// Each kind of the table that makes a wire is stored under a kind the reader takes, and
// is made again into the same list with the same input and the same link.
TEST_F(RoomModulesTest, EveryKindOfWireComesBackFromTheRoomFile) {
    RoomImageRules rules;
    rules.canBuild = [](int32_t) { return true; };
    for (const WireKind& row : kWireKinds) {
        for (const int32_t kind : {row.first, row.last}) {
            SCOPED_TRACE(kind);
            // A source whose connectors carry the kind; parameter output n shows 299 - n,
            // so a wire stored by list and not by number would come back elsewhere.
            const auto source = [&] {
                auto* m = Add<ProbeModule>();
                if (row.list == WireListId::Sync) m->syncKind = kind;
                if (row.list == WireListId::Audio) m->audioKind = kind;
                for (int n = 0; n < kIndexedLists; ++n) m->outputNumbers.push_back(kIndexedLists - 1 - n);
                return m;
            };
            const int32_t input = row.inputs[0] == kAnyInput ? kInputControl : row.inputs[0];
            ProbeModule* from = source();
            ProbeModule* to = Add<ProbeModule>();
            if (row.list == WireListId::None) {
                EXPECT_EQ(Wire(from, to, kind, input, 5), WireResult::NoWire);
                EXPECT_FALSE(KnownWireKind(kind));
                continue;
            }
            ASSERT_EQ(Wire(from, to, kind, input, 5), WireResult::Done);
            const TrackOutputKind trackKind = [kind](int) { return kind; };
            RoomImage room;
            room.modules.resize(2);
            room.modules[0].wires = CollectWireBlocks(*from, 1, IndexOf({from, to}), trackKind);
            const RoomImageResult read = ParseRoomImage(RoomImageBytes(room), rules);
            ASSERT_TRUE(read.image) << read.problem;
            ASSERT_EQ(read.image->modules[0].wires, room.modules[0].wires);

            const std::vector<MidiModul*> built = {source(), Add<ProbeModule>()};
            std::vector<WireResult> notMade;
            ConnectWireBlocks(read.image->modules[0].wires, built,
                              [&](WireResult r) { notMade.push_back(r); });
            EXPECT_TRUE(notMade.empty());
            EXPECT_EQ(InputsByList(built[0]->Wires()), InputsByList(from->Wires()));
            EXPECT_EQ(CollectWireBlocks(*built[0], 1, IndexOf(built), trackKind), room.modules[0].wires);
            const auto linked = [&](const std::atomic<MidiModul*>& link, WireLink which) {
                return link.load() == (row.link == which ? built[0] : nullptr);
            };
            EXPECT_TRUE(linked(built[1]->linkedMetronome, WireLink::Metronome));
            EXPECT_TRUE(linked(built[1]->linkedListener, WireLink::Listener));
        }
    }
}

// An audio wire read from a room counts on its target like one pulled with the mouse, so
// deleting its source leaves the count at 0 and two new sources are summed again.
TEST_F(RoomModulesTest, AnAudioWireReadFromARoomCountsLikeOnePulledWithTheMouse) {
    auto* in = Add<ProbeModule>(kTypeIn);
    auto* thru = Add<MidiThruModul>();
    ASSERT_EQ(Wire(in, thru, in->AudioOutputKind(), kInputSignal), WireResult::Done);
    ASSERT_EQ(thru->audioSourceCount.load(), 1);
    RoomImage room;
    room.modules.resize(2);
    room.modules[0].wires = CollectWireBlocks(*in, 1, IndexOf({in, thru}), {});

    auto* readIn = Add<ProbeModule>(kTypeIn);
    auto* readThru = Add<MidiThruModul>();
    ConnectWireBlocks(room.modules[0].wires, std::vector<MidiModul*>{readIn, readThru}, {});
    EXPECT_EQ(readThru->audioSourceCount.load(), 1);
    engine->DeleteModule(engine->NumberOf(readIn));
    EXPECT_EQ(readThru->audioSourceCount.load(), 0);

    auto* a = Add<ProbeModule>(kTypeIn);
    auto* b = Add<ProbeModule>(kTypeIn);
    auto* heard = Add<AudioProbe>();
    Wire(a, readThru, a->AudioOutputKind(), kInputSignal);
    Wire(b, readThru, b->AudioOutputKind(), kInputSignal);
    Wire(readThru, heard, kKindAudio, kInputSignal);
    ASSERT_EQ(readThru->audioSourceCount.load(), 2);
    engine->PrepareAudioStream(AudioStreamFormat::FromDriver(2, 48000.0));
    std::vector<float> blockA = {1.0f, 2.0f, 3.0f, 4.0f}, blockB = {10.0f, 20.0f, 30.0f, 40.0f};
    engine->AudioCallCounter.fetch_add(1);
    readThru->ReceiveAudio(blockA.data(), 4);
    readThru->ReceiveAudio(blockB.data(), 4);
    EXPECT_EQ(heard->blocks, (std::vector<std::vector<float>>{{11.0f, 22.0f, 33.0f, 44.0f}}));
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

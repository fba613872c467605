// A Player kept in a room: its individual outputs remade in the order of their saved
// numbers, with the wires a room image stores under the old numbers following them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "AkkordProduktionsRegeln.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EngineFixture.h"
#include "PlayerView.h"
#include "RoomModules.h"
#include "WireKinds.h"

namespace zelvo::test {
namespace {

// The panel side of a Player: the outputs it was told of.
class RoomOutputsView : public PlayerView {
public:
    void OutputAdded(int32_t number, const std::string& caption, int32_t kind) override {
        added.push_back({number, caption, kind});
    }
    void OutputHintChanged(int32_t /*number*/, const std::string& /*first*/,
                           const std::string& /*second*/) override {}
    void RemoteStateChanged() override {}
    struct Added {
        int32_t number;
        std::string caption;
        int32_t kind;
        bool operator==(const Added&) const = default;
    };
    std::vector<Added> added;
};

// A Player of three tracks as a room image leaves it before its outputs are remade: track 1
// sends its MIDI notes to output 1, voice A of track 3 to output 3, track 2 its audio to
// output 4 (output 2 was switched off before the save).
struct RenumberStage : ::testing::Test, EngineFixture {
    RenumberStage() {
        player = Add<DatPlayer>();
        player->View = &view;
        player->AddTrack()->Name = "Bass";
        DatOnePlayerTrack* chords = player->AddTrack();
        chords->ChordsOn = 1;
        DatOnePlayerTrack* first = player->Tracks[0];
        first->IndivMidi.on = 1;
        first->IndivMidi.number = 1;
        first->IndivPb.number = 2;  // off: not remade, whatever its number
        player->Tracks[1]->IndivAudio.on = 1;
        player->Tracks[1]->IndivAudio.number = 4;
        chords->Rules->Edit([](AkkordProduktionsRegeln& r) {
            r.Voices[0].IndividualMidiOutput = 1;
            r.Voices[0].IndividualMidiConnector = 3;
        });
        for (auto*& p : probes) p = Add<ProbeModule>();
    }
    ~RenumberStage() override { player->View = nullptr; }
    int32_t VoiceMidiNumber() {
        int32_t n = 0;
        player->Tracks[2]->Rules->Inspect(
            [&](const AkkordProduktionsRegeln& r) { n = r.Voices[0].IndividualMidiConnector; });
        return n;
    }

    DatPlayer* player = nullptr;
    std::array<ProbeModule*, 5> probes{};  // wire targets, one per stored slot
    RoomOutputsView view;
};

using PlayerRoomOutputsTest = RenumberStage;

TEST_F(PlayerRoomOutputsTest, SavedOutputsOneThreeFourAreRemadeAsOneTwoThreeAndTheirWiresFollow) {
    player->RemakeIndividualOutputs(4, 0);
    const std::vector<RoomOutputsView::Added> expected = {
        {1, "Track 1 Mid.   ", kKindTrackFirst},
        {2, "Track 3-A Mid.   ", kKindTrackFirst},
        {3, "Bass Aud.   ", kKindTrackLast},
    };
    EXPECT_EQ(view.added, expected);
    EXPECT_EQ(player->IndividualOutputCount, 3);
    EXPECT_EQ(player->Tracks[0]->IndivMidi.number.Load(), 1);
    EXPECT_EQ(player->Tracks[0]->IndivPb.number.Load(), 2);  // off, left alone
    EXPECT_EQ(player->Tracks[1]->IndivAudio.number.Load(), 3);
    EXPECT_EQ(VoiceMidiNumber(), 2);

    struct Case {
        int32_t saved;
        int32_t now;  // 0: not remade
    };
    for (const Case c :
         {Case{1, 1}, Case{2, 0}, Case{3, 2}, Case{4, 3}, Case{5, 0}, Case{0, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.saved);
        EXPECT_EQ(player->RenumberedOutput(c.saved), c.now);
        EXPECT_EQ(player->RoomSlotOf(WireListId::Individual, c.saved - 1), c.now - 1);
    }
    EXPECT_EQ(player->RoomSlotOf(WireListId::Main, 6), 6);  // the other lists keep their slots
    EXPECT_EQ(probes[0]->RoomSlotOf(WireListId::Individual, 6), 6);

    // The wires a room image keeps under slots 0..4: those of outputs 1, 3 and 4 end on
    // outputs 1, 2 and 3; the switched-off output's and the unknown slot's go, quietly.
    RoomWireBlock block;
    block.individual = true;
    block.source = 1;
    std::vector<MidiModul*> built{player};
    for (int32_t slot = 0; slot < 5; ++slot) {
        block.records.push_back({slot + 2, slot == 3 ? kKindTrackLast : kKindTrackFirst, kInputSignal, slot});
        built.push_back(probes[static_cast<size_t>(slot)]);
    }
    std::vector<WireResult> refused;
    ConnectWireBlocks({block}, built, [&](WireResult r) { refused.push_back(r); });
    EXPECT_TRUE(refused.empty());
    const auto targetOf = [this](int slot) -> const MidiModul* {
        const WireList& l = player->Wires().Individual(slot);
        return l.size() == 1 ? l[0].target : nullptr;
    };
    EXPECT_EQ(targetOf(0), probes[0]);
    EXPECT_EQ(targetOf(1), probes[2]);
    EXPECT_EQ(targetOf(2), probes[3]);
    EXPECT_TRUE(player->Wires().Individual(3).empty());
    EXPECT_TRUE(player->Wires().Individual(4).empty());
}

// Opening a track adds outputs after the panel's: only first + 1 .. last are made, and the
// numbers of the call before are forgotten.
TEST_F(PlayerRoomOutputsTest, AFurtherCallMakesOnlyTheNumbersAfterFirstAndForgetsTheLastCall) {
    player->RemakeIndividualOutputs(4, 0);
    DatOnePlayerTrack* opened = player->AddTrack();
    opened->IndivPb.on = 1;
    opened->IndivPb.number = 5;  // as read from its file
    player->RemakeIndividualOutputs(5, 3);
    ASSERT_EQ(view.added.size(), 4u);
    EXPECT_EQ(view.added.back(), (RoomOutputsView::Added{4, "Track 4 Pb/Ct.   ", kKindTrackFirst + 1}));
    EXPECT_EQ(opened->IndivPb.number.Load(), 4);
    EXPECT_EQ(player->RenumberedOutput(5), 4);
    EXPECT_EQ(player->RenumberedOutput(1), 0);
}

}  // namespace
}  // namespace zelvo::test

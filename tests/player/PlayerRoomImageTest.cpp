// A Player kept in a room: the Player read back from its image plays a performance as the
// Player itself does; its individual outputs are remade in the order of their saved
// numbers, with the wires a room image stores under the old numbers following them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "AkkordProduktionsRegeln.h"
#include "DatListener.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EngineFixture.h"
#include "ListenerRig.h"
#include "MidiInOut.h"
#include "Performance.h"
#include "PlayerReceiveParameter.h"
#include "PlayerSaveImage.h"
#include "PlayerView.h"
#include "Random.h"
#include "RoomModules.h"
#include "Table.h"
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

// In -> Listener -> Player -> Out on a hand-stepped clock, the In module also wired to the
// Player's control input; what the Out module sends is recorded with its tick.
struct ImagePlayStage : EngineFixture {
    static constexpr int32_t kStart = 1'000'000;
    static constexpr int32_t kSpeedChannel = 3;
    static constexpr int32_t kSpeedController = 21;
    using Sent = std::vector<std::pair<int32_t, uint32_t>>;

    ImagePlayStage() {
        clock.Set(kStart);
        in = Add<MidiInModul>();
        listener = Add<DatListener>(kDefaultMemoryNotes, 20000);
        player = Add<DatPlayer>();
        outModule = Add<MidiOutModul>();
        for (MidiModul* m : std::vector<MidiModul*>{in, listener, player, outModule})
            m->roomNumber = engine->ActiveRoom();
        Wire(in, listener);
        Wire(in, player, kKindNotes, kInputControl);
        Wire(listener, player, kKindListenerToPlayer, kInputListener);
        Wire(player, outModule);
    }

    // Three tracks: a fast transposed one, a backward one whose "Play Speed" a controller
    // drives through a table of its own, and one with five chord voices; Mode 2 stored.
    void Configure() {
        DatOnePlayerTrack* fast = player->Tracks[0];
        fast->PlaySpeed = 200;
        fast->Transpose = 3;
        fast->MidiChannel = 2;
        DatOnePlayerTrack* back = player->AddTrack();
        back->PlaySpeed = -100;
        back->Legato = 70;
        back->MidiChannel = 3;
        PlayerReceiveParameter* speed = back->Parameters[9].get();
        speed->channel = kSpeedChannel;
        speed->controller = kSpeedController;
        player->SetRemoteRegistration(speed, true);
        for (int i = 0; i < kTableSize; ++i) speed->table.load()->SetScaled(i, i < 64 ? -100 : -150);
        back->StoreMode(1);
        DatOnePlayerTrack* chords = player->AddTrack();
        chords->ChordsOn = 1;
        chords->MidiChannel = 4;
        chords->SetVoiceCount(5);
        chords->Rules->Edit([](AkkordProduktionsRegeln& r) {
            for (size_t v = 0; v < r.Voices.size(); ++v)
                r.Voices[v].MidiChannel = 11 + static_cast<int32_t>(v);
        });
        player->NoteText = "Three answers";
        chords->InfoText = "Five voices";
    }

    // Plays the notes into the In module, a controller for "Play Speed" in the middle, and
    // runs on until every answer is out.
    Sent Play(const std::vector<PlayedNote>& notes) {
        std::vector<MidiChannelMessage> events;
        int32_t id = 1;
        for (const PlayedNote& n : notes) {
            events.push_back(ListenerEvent(n.onset, kNoteOn, n.pitch, n.velocity, id));
            events.push_back(ListenerEvent(n.onset + std::max(1, n.length), kNoteOff, n.pitch, 0, id++));
        }
        const int32_t middle = notes[notes.size() / 2].onset;
        events.emplace_back(middle, kController, kSpeedChannel, kSpeedController, 100, 0);
        std::stable_sort(
            events.begin(), events.end(),
            [](const MidiChannelMessage& a, const MidiChannelMessage& b) { return a.dueTick < b.dueTick; });
        Random::Seed(41);
        Sent sent;
        size_t next = 0;
        for (int32_t t = kStart + 1; t <= notes.back().onset + 3000; ++t) {
            clock.Set(t);
            while (next < events.size() && events[next].dueTick <= t) {
                MidiChannelMessage e = events[next++];
                in->Receive(&e);
            }
            engine->TimerCallback();
            if (t % 4 == 0) {
                listener->SlowTick(t);
                player->SlowTick(t);
            }
            for (size_t i = sent.size(); i < out.sent.size(); ++i) sent.emplace_back(t, out.sent[i]);
        }
        return sent;
    }

    MidiInModul* in = nullptr;
    DatListener* listener = nullptr;
    DatPlayer* player = nullptr;
    MidiOutModul* outModule = nullptr;
};

TEST(PlayerRoomImageTest, ThePlayerReadBackFromItsImagePlaysAPerformanceAsThePlayerDoes) {
    PerformanceShape shape;
    shape.bars = 16;
    shape.chords = true;
    shape.rests = true;
    shape.seed = 9;
    const std::vector<PlayedNote> notes = GeneratePerformance(shape, ImagePlayStage::kStart + 100);
    PlayerPanelImage panel;
    panel.name = "Player 1";
    std::vector<uint8_t> image;
    ImagePlayStage::Sent played;
    {
        ImagePlayStage stage;
        stage.Configure();
        image = WritePlayerImage(*stage.player, panel);
        played = stage.Play(notes);
    }
    ImagePlayStage stage;
    const PlayerPanelImage read = ReadPlayerImage(image, *stage.player);
    EXPECT_EQ(read.name, "Player 1");
    ASSERT_EQ(stage.player->TrackCount.Load(), 3);
    EXPECT_EQ(WritePlayerImage(*stage.player, read), image);
    const ImagePlayStage::Sent again = stage.Play(notes);

    // The controller moved the backward track to its table's speed; every voice but the melody's played.
    EXPECT_EQ(stage.player->Tracks[1]->PlaySpeed.Load(), -150);
    std::array<int, 16> noteOns{};
    for (const auto& [tick, m] : again)
        if ((m & 0xF0) == 0x90 && ((m >> 16) & 0x7F) != 0) ++noteOns[m & 0x0F];
    for (const int channel : {2, 3, 4, 12, 13, 14, 15}) EXPECT_GT(noteOns[channel - 1], 0) << channel;
    EXPECT_GT(played.size(), 100u);
    EXPECT_TRUE(again == played) << "the copy sent " << again.size() << " messages, the Player "
                                 << played.size();
}

}  // namespace
}  // namespace zelvo::test

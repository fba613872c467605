// Rooms holding a Player, built with the menu and the mouse: saved, opened and saved again
// unchanged, and the Player copied and pasted with its Listener and every wire, its
// individual outputs numbered again without gaps.
#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <cstring>

#include "AkkordProduktionsRegeln.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "GUIListener.h"
#include "GUIPlayer.h"
#include "GracePeriod.h"
#include "ListenerTables.h"
#include "PlayerReceiveParameter.h"
#include "PlayerSaveImage.h"
#include "RoomFixture.h"
#include "Table.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

constexpr int kSpeedParameter = 9;  // "Play Speed" among a track's parameters

// The program's own types, the Listener's tables and a "Play Speed" table in the store.
class PlayerRoomTest : public RoomFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(SeedListenerTables(base));
        Table speed;
        speed.name = "PT_P-Tr Play Speed";
        for (int i = 0; i < kTableSize; ++i) speed.SetScaled(i, 2 * i);
        std::filesystem::create_directories(base / "Tables");
        ASSERT_TRUE(WriteTblFile(base / "Tables" / "PT_P-Tr Play Speed.tbl", speed, speed.name));
        RoomFixture::SetUp();
    }
    void TearDown() override {
        RoomFixture::TearDown();
        GracePeriod::Instance().Synchronize();
    }
    void RegisterTypes(ModuleTypeRegistry& /*types*/) override {}

    template <class P>
    P* Add(const QString& item, int x, int y) {
        Choose(item);
        auto* g = dynamic_cast<P*>(desk->PanelOf(ModuleCount()));
        if (g != nullptr) g->move(x, y);
        return g;
    }
    // The panels of the active room of type P, in module order.
    template <class P>
    std::vector<P*> PanelsHere() const {
        std::vector<P*> found;
        for (GUIModul* g : desk->PanelsOfRoom(desk->ActiveRoom))
            if (auto* p = dynamic_cast<P*>(g)) found.push_back(p);
        return found;
    }
    static int32_t VoiceWord(DatOnePlayerTrack& t, int32_t DatenProStimme::*field, size_t v) {
        int32_t n = 0;
        t.Rules->Inspect([&](const AkkordProduktionsRegeln& r) { n = r.Voices[v].*field; });
        return n;
    }

    // In -> Listener -> Player -> Out; the Player's individual outputs go to a second Out.
    // Its three tracks: "Track 1" sends its MIDI notes and its pitch bend on outputs 1 and 2,
    // "Track 3" has five chord voices, voice A sending MIDI notes on output 3 and voice B
    // audio on output 4.
    void BuildRoom() {
        GUIModul* in = Add<GUIModul>("Audio/Midi In", 2, 20);
        auto* listener = Add<GUIListener>("Listener", 130, 20);
        player = Add<GUIPlayer>("Player", 280, 20);
        out = Add<GUIModul>("Audio/Midi Out", 460, 20);
        outputs = Add<GUIModul>("Audio/Midi Out", 460, 260);
        ASSERT_NE(listener, nullptr);
        ASSERT_NE(player, nullptr);
        DragWire(in->MainOutput, listener->SignalInput);
        DragWire(listener->PlayerOutput, player->ListenerInput);
        DragWire(player->MainOutput, out->SignalInput);
        DragWire(player->AudioOutput, out->SignalInput);

        DatPlayer* p = player->Engine();
        p->AddTrack()->Name = "Bass";
        DatOnePlayerTrack* chords = p->AddTrack();
        DatOnePlayerTrack* first = p->Tracks[0];
        chords->ChordsOn = 1;
        chords->SetVoiceCount(5);
        chords->Rules->Edit([](AkkordProduktionsRegeln& r) {
            r.MaxDissonance = 40;
            r.Voices[0].IndividualMidiOutput = 1;
            r.Voices[0].IndividualMidiConnector = 3;
            r.Voices[1].IndividualAudioOutput = 1;
            r.Voices[1].IndividualAudioConnector = 4;
            r.Voices[4].MidiChannel = 9;
        });
        first->IndivMidi.on = 1;
        first->IndivMidi.number = 1;
        first->IndivPb.on = 1;
        first->IndivPb.number = 2;
        player->EinzelAusgaengeHerstellen(4, 0);
        ASSERT_EQ(player->IndivOutputCount, 4);
        for (int i = 0; i < 4; ++i)
            DragWire(player->IndivOutputs[static_cast<size_t>(i)], outputs->SignalInput);

        // "Play Speed" of "Bass" under real-time control, its table changed from the store's.
        DatOnePlayerTrack* bass = p->Tracks[1];
        PlayerReceiveParameter* speed = bass->Parameters[kSpeedParameter].get();
        speed->channel = 3;
        speed->controller = 21;
        p->SetRemoteRegistration(speed, true);
        speed->table.load()->SetScaled(5, 77);
        player->UpdateHintInRoomAnsicht(p);
        // Mode 2 of "Bass" stored at another speed and legato.
        bass->PlaySpeed = 150;
        bass->Legato = 80;
        bass->StoreMode(1);
        bass->PlaySpeed = 100;
        p->NoteText = "Answer in thirds";
        bass->InfoText = "Low and slow";
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
    }

    GUIPlayer* player = nullptr;
    GUIModul* out = nullptr;
    GUIModul* outputs = nullptr;
};

TEST_F(PlayerRoomTest, ARoomWithAPlayerOpensInANewRoomWithEverythingAndSavesTheSameBytes) {
    BuildRoom();
    // The image is a separate buffer (8, the first running offset), the layout its readers
    // expect in the descriptor's other words.
    const SpiegelDescriptor d = player->SaveToSpiegel();
    const SubRecordSizeTable sizes;
    EXPECT_TRUE(d.Separate());
    EXPECT_EQ(d.sections[0], 8);
    EXPECT_EQ(d.sections[1], sizes.global[1]);
    EXPECT_EQ(d.sections[11], sizes.track[0]);
    EXPECT_EQ(d.moreSections[21], sizes.track[30]);
    ASSERT_GT(d.image.size(), player_image::kGlobalPartBytes);
    const auto word = [&d](size_t at) {
        int32_t v = 0;
        std::memcpy(&v, d.image.data() + at, 4);  // little-endian, as the machine
        return v;
    };
    EXPECT_EQ(word(player_image::kTop), player->y());
    EXPECT_EQ(word(player_image::kLeft), player->x());
    EXPECT_EQ(word(player_image::kOutputCount), 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(d.image.data() + player_image::kName), "Player 1");
    const std::string first = RoomPath("Player.room");
    SaveAs(first);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
    ExpectCorpusRoom(first, std::filesystem::path(ZELVO_SOURCE_DIR) / "fuzz" / "corpus" / "room" /
                                "in_listener_player_out.room");

    Choose("New Room (Ctr+N)");
    Open(first);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
    const std::vector<GUIPlayer*> players = PanelsHere<GUIPlayer>();
    ASSERT_EQ(players.size(), 1u);
    GUIPlayer* again = players[0];
    DatPlayer* p = again->Engine();
    EXPECT_EQ(again->ModuleName, QStringLiteral("Player 1"));
    EXPECT_EQ(again->pos(), player->pos());
    ASSERT_EQ(p->TrackCount.Load(), 3);
    DatOnePlayerTrack& bass = *p->Tracks[1];
    DatOnePlayerTrack& chords = *p->Tracks[2];
    EXPECT_EQ(bass.Name, "Bass");
    EXPECT_EQ(p->NoteText, "Answer in thirds");
    EXPECT_EQ(bass.InfoText, "Low and slow");
    EXPECT_EQ(bass.ModePresets[1], player->Engine()->Tracks[1]->ModePresets[1]);
    const PlayerReceiveParameter& speed = *bass.Parameters[kSpeedParameter];
    EXPECT_EQ(speed.on.load(), 1);
    EXPECT_EQ(speed.channel.load(), 3);
    EXPECT_EQ(speed.controller.load(), 21);
    EXPECT_EQ(speed.table.load()->Scaled(5), 77);
    EXPECT_EQ(again->ControlInput->toolTip(), player->ControlInput->toolTip());
    EXPECT_EQ(chords.Rules->VoiceCount, 5);
    EXPECT_EQ(chords.Rules->MaxDissonance.Load(), 40);
    EXPECT_EQ(VoiceWord(chords, &DatenProStimme::MidiChannel, 4), 9);
    // Registered on its channel, as switched on.
    const RemoteReceiverTable::List& onThree = p->Receivers().ListOf(3);
    EXPECT_NE(std::find(onThree.begin(), onThree.end(), &speed), onThree.end());

    // The individual outputs, each with its wire to the second Out.
    ASSERT_EQ(again->IndivOutputCount, 4);
    const std::vector<GUIModul*> outs = {desk->PanelOf(again->Tag() + 1), desk->PanelOf(again->Tag() + 2)};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(again->IndivOutputs[static_cast<size_t>(i)]->text(),
                  player->IndivOutputs[static_cast<size_t>(i)]->text());
        const WireList& wires = p->Wires().Individual(i);
        ASSERT_EQ(wires.size(), 1u);
        EXPECT_EQ(wires[0].target, outs[1]->Module());
    }

    const std::string second = RoomPath("Again.room");
    SaveAs(second);
    EXPECT_EQ(FileBytes(second), FileBytes(first));
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
}

// A room whose Player image counts more tracks than it holds (one damaged word) opens, and
// the Player says which tracks it filled with default settings.
TEST_F(PlayerRoomTest, APlayerWhoseCountExceedsItsTracksOpensWithAWordNamingTheFilledOnes) {
    BuildRoom();
    const std::vector<uint8_t> image = player->SaveToSpiegel().image;
    const std::string file = RoomPath("Damaged.room");
    SaveAs(file);
    std::vector<uint8_t> bytes = FileBytes(file);
    const auto at = std::search(bytes.begin(), bytes.end(), image.begin(), image.end());
    ASSERT_NE(at, bytes.end());
    const int32_t count = 200;
    std::memcpy(&*(at + player_image::kTrackCount), &count, 4);  // little-endian, as the machine
    WriteBytes(file, bytes);

    Choose("New Room (Ctr+N)");
    Open(file);
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              "This Player's image counts 200 tracks but holds records for 3: 197 tracks (4 to 200) were "
              "filled with default settings.");
    const std::vector<GUIPlayer*> players = PanelsHere<GUIPlayer>();
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0]->Engine()->TrackCount.Load(), 200);
    EXPECT_EQ(players[0]->Engine()->Tracks[1]->Name, "Bass");
}

// Output 2 switched off leaves outputs 1, 3 and 4: the pasted Player has them as 1, 2 and 3,
// each with its own wire, and the Listener's wire to it.
TEST_F(PlayerRoomTest, APlayerCopiedWithItsListenerIsPastedWithEveryWireAndItsOutputsCloseUp) {
    BuildRoom();
    DatPlayer* p = player->Engine();
    p->Tracks[0]->IndivPb.on = 0;
    // Outputs 3 and 4 go to the first Out now, so each pasted wire shows where it came from.
    DragWire(player->IndivOutputs[2], outputs->SignalInput, Qt::ControlModifier);
    DragWire(player->IndivOutputs[2], out->SignalInput);
    ASSERT_EQ(p->Wires().Individual(2).size(), 1u);
    ASSERT_EQ(p->Wires().Individual(2)[0].target, out->Module());
    const QString captions[] = {player->IndivOutputs[0]->text(), player->IndivOutputs[2]->text(),
                                player->IndivOutputs[3]->text()};

    desk->DeselectAll();
    std::vector<GUIModul*> copied;
    for (GUIModul* g : desk->PanelsOfRoom(desk->ActiveRoom))
        if (g->Module() != nullptr && g->Module()->type != kTypeIn) {
            Select(g);
            copied.push_back(g);
        }
    ASSERT_EQ(copied.size(), 4u);  // Listener, Player, both Outs
    Choose("Copy Selected Modules (Ctr+C)");
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
    Choose("New Room (Ctr+N)");
    Choose("Paste (Ctr+V)");
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;

    const std::vector<GUIPlayer*> players = PanelsHere<GUIPlayer>();
    const std::vector<GUIListener*> listeners = PanelsHere<GUIListener>();
    ASSERT_EQ(players.size(), 1u);
    ASSERT_EQ(listeners.size(), 1u);
    GUIPlayer* pasted = players[0];
    DatPlayer* q = pasted->Engine();
    const std::vector<GUIModul*> outs = {desk->PanelOf(pasted->Tag() + 1), desk->PanelOf(pasted->Tag() + 2)};
    ASSERT_EQ(listeners[0]->Module()->Wires().listenerToPlayer.size(), 1u);
    EXPECT_EQ(listeners[0]->Module()->Wires().listenerToPlayer[0].target, q);
    ASSERT_EQ(q->Wires().main.size(), 1u);
    EXPECT_EQ(q->Wires().main[0].target, outs[0]->Module());
    ASSERT_EQ(q->Wires().audio.size(), 1u);
    EXPECT_EQ(q->Wires().audio[0].target, outs[0]->Module());

    ASSERT_EQ(pasted->IndivOutputCount, 3);
    const MidiModul* targets[] = {outs[1]->Module(), outs[0]->Module(), outs[1]->Module()};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(pasted->IndivOutputs[static_cast<size_t>(i)], nullptr);
        EXPECT_EQ(pasted->IndivOutputs[static_cast<size_t>(i)]->text(), captions[i]);
        const WireList& wires = q->Wires().Individual(i);
        ASSERT_EQ(wires.size(), 1u);
        EXPECT_EQ(wires[0].target, targets[i]);
    }
    EXPECT_TRUE(q->Wires().Individual(3).empty());
    EXPECT_EQ(q->Tracks[0]->IndivMidi.number.Load(), 1);
    EXPECT_EQ(VoiceWord(*q->Tracks[2], &DatenProStimme::IndividualMidiConnector, 0), 2);
    EXPECT_EQ(VoiceWord(*q->Tracks[2], &DatenProStimme::IndividualAudioConnector, 1), 3);
    // The room's view draws each pasted wire from its own connector.
    TSchnappschuss* room = desk->ActiveRoom;
    room->PaintBox1()->grab();
    int fromOutputs = 0;
    for (int i = 0; i < room->WirePairCount; ++i)
        for (int k = 0; k < 3; ++k)
            if (room->WirePairs[static_cast<size_t>(i)].output ==
                pasted->IndivOutputs[static_cast<size_t>(k)])
                ++fromOutputs;
    EXPECT_EQ(fromOutputs, 3);
}

}  // namespace
}  // namespace zelvo::test

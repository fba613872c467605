// The individual-output switches of a Player's track panel: they make and delete the outputs
// of a Player made from the menu.
#include <QTest>
#include <memory>

#include "ChordsWidgets.h"
#include "Connectors.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "GUIPlayer.h"
#include "RoomFixture.h"
#include "TrackOutputRole.h"
#include "UserDialogs.h"

namespace zelvo::test {
namespace {

class TrackOutputRoleTest : public RoomFixture {
protected:
    void RegisterTypes(ModuleTypeRegistry& /*types*/) override {}
};

// The switches of a track's MIDI output and its chord voice B's audio output make outputs
// 1 and 2 and a third for the track's audio; switched off unwired, output 1 goes on "Yes" and
// the later ones move down, on the panel, in their wires and in their owners.
TEST_F(TrackOutputRoleTest, SwitchingMakesAnOutputAndDeletingItRenumbersTheLaterOnes) {
    Choose("Player");
    auto* panel = dynamic_cast<GUIPlayer*>(desk->PanelOf(ModuleCount()));
    Choose("Audio/Midi Out");
    GUIModul* out = desk->PanelOf(ModuleCount());
    ASSERT_NE(panel, nullptr);
    DatPlayer* player = panel->Engine();
    DatOnePlayerTrack* track = player->Tracks[0];
    track->Name = "Bass";
    QWidget window;
    ChordsSetbutton midi(&window, 20, 1, &track->IndivMidi.on, 0, 0,
                         std::make_unique<TrackOutputRole>(*track, -1, 1), dialogs);
    ChordsSetbutton voice(&window, 20, 2,
                          ChordsBoundInt(track->Rules.get(), 1, &DatenProStimme::IndividualAudioOutput), 0,
                          30, std::make_unique<TrackOutputRole>(*track, 1, 3), dialogs);
    ChordsSetbutton audio(&window, 20, 3, &track->IndivAudio.on, 0, 60,
                          std::make_unique<TrackOutputRole>(*track, -1, 3), dialogs);
    midi.RefreshRoomHint = true;
    dialogs.shown.clear();
    midi.click();
    voice.click();
    audio.click();
    EXPECT_EQ(track->IndivMidi.on.Load(), 1);
    EXPECT_EQ(track->IndivMidi.number.Load(), 1);
    EXPECT_EQ(voice.StoredOutput(), 2);
    EXPECT_EQ(track->IndivAudio.number.Load(), 3);
    ASSERT_EQ(panel->IndivOutputCount, 3);
    EXPECT_EQ(panel->IndivOutputs[1]->text(), QStringLiteral("Bass-B Aud.   "));
    ASSERT_EQ(MidiModul::ConnectOutput(player, out->Module(), kKindTrackLast, kInputSignal, 2),
              WireResult::Done);
    const int height = panel->height();
    const int thirdTop = panel->IndivOutputs[2]->y();

    // A wired output is only switched off; the answer "No" keeps an unwired one.
    audio.click();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(track->IndivAudio.number.Load(), 3);
    dialogs.answers.push_back(DialogAnswer::No);
    voice.click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Delete Individual Output?");
    EXPECT_EQ(dialogs.shown[0].text,
              "Individual Output is not connected to any other module.\n\n"
              "Delete it completely (Yes) or just deactivate (No)?");
    EXPECT_EQ(voice.StoredOutput(), 2);
    EXPECT_EQ(panel->IndivOutputCount, 3);

    dialogs.answers.push_back(DialogAnswer::Yes);
    midi.click();
    EXPECT_EQ(track->IndivMidi.on.Load(), 0);
    EXPECT_EQ(track->IndivMidi.number.Load(), 0);
    EXPECT_EQ(voice.StoredOutput(), 1);
    EXPECT_EQ(track->IndivAudio.number.Load(), 2);
    EXPECT_EQ(player->IndividualOutputCount, 2);
    ASSERT_EQ(panel->IndivOutputCount, 2);
    EXPECT_EQ(panel->IndivOutputs[2], nullptr);
    EXPECT_EQ(panel->IndivOutputs[0]->text(), QStringLiteral("Bass-B Aud.   "));
    EXPECT_EQ(panel->IndivOutputs[1]->SlotIndex(), 1);
    EXPECT_EQ(panel->IndivOutputs[1]->y(), thirdTop - 15);
    EXPECT_EQ(panel->height(), height - 15);
    EXPECT_TRUE(player->Wires().Individual(2).empty());
    ASSERT_EQ(player->Wires().Individual(1).size(), 1u);
    EXPECT_EQ(player->Wires().Individual(1)[0].target, out->Module());

    // Unwired, the audio output goes too; with the last one gone the column's head goes.
    MidiModul::DisconnectOutput(player, out->Module(), kKindTrackLast, kInputSignal, 1);
    dialogs.answers.push_back(DialogAnswer::Yes);
    audio.click();
    audio.click();
    EXPECT_EQ(track->IndivAudio.number.Load(), 0);
    dialogs.answers.push_back(DialogAnswer::Yes);
    voice.click();
    voice.click();
    EXPECT_EQ(voice.StoredOutput(), 0);
    EXPECT_EQ(player->IndividualOutputCount, 0);
    EXPECT_EQ(panel->IndivOutputCount, 0);
    EXPECT_EQ(panel->height(), 125);
    midi.click();
    EXPECT_EQ(track->IndivMidi.number.Load(), 1);
    EXPECT_EQ(panel->IndivOutputs[0]->y(), 141);
}

}  // namespace
}  // namespace zelvo::test

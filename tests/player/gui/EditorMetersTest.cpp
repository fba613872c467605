// The level meters of the player editor's rows: a note a track plays shows on its panel's
// meter and on its chord voices' rows, and meters that are gone, or belong to a deleted
// track, are never reached by the refresh.
#include <QApplication>
#include <QPointer>
#include <QTest>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinSpurFeld.h"
#include "GUIPlayer.h"
#include "GracePeriod.h"
#include "Knoepfe.h"
#include "ListenerTables.h"
#include "Meter.h"
#include "PlayerEditWidgets.h"
#include "RoomFixture.h"
#include "TPlayerEdit.h"
#include "TrackEmission.h"

namespace zelvo::test {
namespace {

// A Player with two tracks, the first with four chord voices at half volume; its editor
// is opened with the Edit button.
class EditorMetersTest : public RoomFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(SeedListenerTables(base));
        RoomFixture::SetUp();
        Choose("Player");
        gui = dynamic_cast<GUIPlayer*>(desk->PanelOf(ModuleCount()));
        ASSERT_NE(gui, nullptr);
        player = gui->Engine();
        ASSERT_NE(player->AddTrack(), nullptr);
        DatOnePlayerTrack& t = *player->Tracks[0];
        t.ChordsOn = 1;
        t.Rules->Edit([](AkkordProduktionsRegeln& r) {
            for (DatenProStimme& v : r.Voices) v.VolumePercent = 50;
        });
        ASSERT_EQ(t.Rules->VoiceCount, 4);
        QTest::mouseClick(gui->EditButton, Qt::LeftButton);
        editor = dynamic_cast<TPlayerEdit*>(player->Editor);
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override {
        delete editor.data();
        RoomFixture::TearDown();
        GracePeriod::Instance().Synchronize();
    }
    // A note of track i due now, handed to its emission as the slow thread would.
    void Play(int i, int32_t velocity) {
        PA_Note r;
        r.time = desk->Engine().Now();
        r.pitch = 60;
        r.velocity = velocity;
        r.length = 20;  // the meter reaches its level in one refresh
        player->Tracks[static_cast<size_t>(i)]->Emission->EmitTrackNote(r, 0);
    }
    EinSpurFeld* Panel(int i) const { return editor->Scroller->Panels[static_cast<size_t>(i)]; }

    GUIPlayer* gui = nullptr;
    DatPlayer* player = nullptr;
    QPointer<TPlayerEdit> editor;
};

// The MIDI meter of the track's panel shows the note's velocity, a voice's row (compact or
// in the full chord area) the voice's; the Pb/Ct. and audio meters stay dark without curves
// or recorded sound.
TEST_F(EditorMetersTest, ARowsMetersShowTheLevelsOfItsTrackOrVoice) {
    struct Case {
        const char* name;
        bool chordArea;
        std::function<const std::array<Meter*, 3>&(EinSpurFeld&)> row;
        int level;
    };
    const Case cases[] = {
        {"track panel", false, [](EinSpurFeld& p) -> const std::array<Meter*, 3>& { return p.Meters; }, 90},
        {"compact voice row", false,
         [](EinSpurFeld& p) -> const std::array<Meter*, 3>& { return p.CompactRows[2]->Meters; }, 45},
        {"voice panel", true,
         [](EinSpurFeld& p) -> const std::array<Meter*, 3>& { return p.VoicePanels[2]->Meters; }, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EinSpurFeld& p = *Panel(0);
        if (c.chordArea && p.ChordAreaBuilt == 0) p.ChordsClick();
        ASSERT_EQ(p.ChordAreaBuilt, c.chordArea ? 1 : 0);
        const std::array<Meter*, 3>& meters = c.row(p);
        ASSERT_NE(meters[0], nullptr);
        Play(0, 90);
        desk->UpdateMeters();
        EXPECT_EQ(meters[0]->CurrentValue(), c.level);
        EXPECT_EQ(meters[1]->CurrentValue(), 0);
        EXPECT_EQ(meters[2]->CurrentValue(), 0);
    }
}

// Levels queued for a track that is then deleted, and for panels of an editor that is then
// closed, are refreshed without reaching the freed track or the destroyed meters; the
// next editor's meters light again.
TEST_F(EditorMetersTest, DeletingATrackOrClosingTheEditorWhileNotesFlowReachesNothingGone) {
    Play(0, 90);
    Play(1, 80);
    DatOnePlayerTrack* second = player->Tracks[1];
    const MeterId secondId = player->MeterIdOf(second->MeterSlot(-1, kTrackMidiMeter));
    dialogs.answers = {DialogAnswer::Yes};
    Panel(1)->DeleteClick();
    QCoreApplication::processEvents();
    ASSERT_EQ(player->TrackCount.Load(), 1);
    EXPECT_EQ(desk->Meters.Find(secondId), nullptr);
    GracePeriod::Instance().Synchronize();  // the track is freed
    desk->UpdateMeters();
    EXPECT_EQ(Panel(0)->Meters[0]->CurrentValue(), 90);

    Play(0, 70);
    const MeterId firstId = player->MeterIdOf(player->Tracks[0]->MeterSlot(1, kTrackMidiMeter));
    ASSERT_NE(desk->Meters.Find(firstId), nullptr);
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(editor.isNull());
    EXPECT_EQ(desk->Meters.Find(firstId), nullptr);
    Play(0, 60);
    desk->UpdateMeters();

    // A new editor's panel shows the levels again.
    QTest::mouseClick(gui->EditButton, Qt::LeftButton);
    editor = dynamic_cast<TPlayerEdit*>(player->Editor);
    ASSERT_NE(editor, nullptr);
    Play(0, 50);
    desk->UpdateMeters();
    EXPECT_EQ(Panel(0)->Meters[0]->CurrentValue(), 50);
}

}  // namespace
}  // namespace zelvo::test

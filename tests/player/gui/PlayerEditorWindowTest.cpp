// The player editor a user opens with the Player's Edit button in a room built from the
// menu: its window, the whole player's buttons, its track panels' places, note pad, size,
// closing, and the play-algorithm area of a track.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "AktivKnopf.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EditorReach.h"
#include "EinPlayAlgEditFeld.h"
#include "EinSpurFeld.h"
#include "GUIListener.h"
#include "GUIPlayer.h"
#include "GracePeriod.h"
#include "Knoepfe.h"
#include "ListenerTables.h"
#include "MTLoopDefine.h"
#include "PlayerEditRemoteButton.h"
#include "PlayerEditWidgets.h"
#include "PlayerNotePads.h"
#include "PlayerReceiveParameter.h"
#include "PlayerTrackFile.h"
#include "RoomFixture.h"
#include "TPlayerEdit.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

// In -> Listener -> Player, wired with the mouse; the Player's editor opened by its Edit button.
class PlayerEditorWindowTest : public RoomFixture {
protected:
    // The Listener's tables are seeded before the fixture's own SetUp, so they are in place when
    // the main window starts. The rest wires a fixed chain and leaves panel and player set for the
    // tests.
    void SetUp() override {
        ASSERT_TRUE(SeedListenerTables(base));
        RoomFixture::SetUp();
        Choose("Audio/Midi In");
        // Choose adds one module, so the number of the newest panel equals the module count. This
        // holds only while no module has been removed in between.
        GUIModul* in = desk->PanelOf(ModuleCount());
        Choose("Listener");
        auto* listener = dynamic_cast<GUIListener*>(desk->PanelOf(ModuleCount()));
        Choose("Player");
        panel = dynamic_cast<GUIPlayer*>(desk->PanelOf(ModuleCount()));
        ASSERT_NE(listener, nullptr);
        ASSERT_NE(panel, nullptr);
        // The wires are drawn with real mouse gestures, so the three panels are first spread from
        // left to right in signal order.
        in->move(2, 20);
        listener->move(130, 20);
        panel->move(280, 20);
        DragWire(in->MainOutput, listener->SignalInput);
        DragWire(listener->PlayerOutput, panel->ListenerInput);
        player = panel->Engine();
        // Track files are looked for in the test's own folder, the same one the track file test
        // saves into.
        player->TrackFilesFolder = Rooms();
    }
    // The wait comes after the room is torn down, so whatever that teardown retires is covered by
    // it as well.
    void TearDown() override {
        RoomFixture::TearDown();
        GracePeriod::Instance().Synchronize();
    }
    void RegisterTypes(ModuleTypeRegistry& /*types*/) override {}

    // Clicks the Edit button and returns the editor the Player then names. The result is null when
    // no editor came up, so callers assert it first. With a window already open the same pointer
    // comes back.
    TPlayerEdit* Open() {
        QTest::mouseClick(panel->EditButton, Qt::LeftButton);
        return dynamic_cast<TPlayerEdit*>(player->Editor);
    }
    static void Press(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // The panels the scroller holds, top to bottom.
    static std::vector<EinSpurFeld*> Panels(const TPlayerEdit& e) {
        std::vector<EinSpurFeld*> found;
        for (EinSpurFeld* p : e.Scroller->Panels) {
            // The walk ends at the first empty slot, so a gap hides the panels behind it: with
            // slots 0 and 2 filled the result holds one panel, and the size check in
            // ExpectPanelsInStep fails.
            if (p == nullptr) break;
            found.push_back(p);
        }
        return found;
    }
    // Counts the panel widgets that are direct children of the scroller's content, independently
    // of its Panels table. A panel left behind without a slot, or built twice, shows up here and
    // not in Panels.
    static int PanelWidgets(const TPlayerEdit& e) {
        int n = 0;
        for (QObject* child : e.Scroller->Content()->children())
            n += dynamic_cast<EinSpurFeld*>(child) != nullptr;
        return n;
    }
    // Every slot holds its track's panel and each panel stands 10 pixels below the one above.
    void ExpectPanelsInStep(const TPlayerEdit& e) const {
        const std::vector<EinSpurFeld*> panels = Panels(e);
        // The sizes must agree before the loop indexes the tracks. A failed ASSERT leaves only
        // this helper; the calling test goes on.
        ASSERT_EQ(static_cast<int>(panels.size()), player->TrackCount.Load());
        EXPECT_EQ(PanelWidgets(e), player->TrackCount.Load());
        // The first panel starts at 12. With a height of 200 the next one must start at 12 + 200 +
        // 10 = 222. The real heights are added up because open areas make panels differ.
        int top = 12;
        for (size_t i = 0; i < panels.size(); ++i) {
            EXPECT_EQ(panels[i]->Track(), player->Tracks[i]) << i;
            // Track and panel point at each other; a stale back pointer would send a track's
            // updates to the wrong widget.
            EXPECT_EQ(player->Tracks[i]->Panel, panels[i]) << i;
            EXPECT_EQ(panels[i]->y(), top) << i;
            top += panels[i]->height() + 10;
        }
    }
    QColor ButtonColour(const QAbstractButton& b) const { return b.palette().color(QPalette::ButtonText); }
    // The play-algorithm area of the first track's panel in an open editor.
    EinPlayAlgEditFeld* FirstArea() {
        // Null comes back when there is no editor, no first panel or no open area, so one
        // ASSERT_NE in the test covers the three cases.
        TPlayerEdit* e = Open();
        if (e == nullptr || e->Scroller->Panels[0] == nullptr) return nullptr;
        return e->Scroller->Panels[0]->AlgorithmArea;
    }
    // The group box of the area with that caption.
    static QWidget* Group(EinPlayAlgEditFeld& area, const char* caption) {
        // Captions are compared exactly, including the blanks at both ends, and nested group boxes
        // are searched too.
        for (auto* g : area.findChildren<QGroupBox*>())
            if (g->title() == QString::fromLatin1(caption)) return g;
        return nullptr;
    }

    // Both are plain pointers the fixture does not own. A test that deletes the Player must not
    // use them afterwards.
    GUIPlayer* panel = nullptr;
    DatPlayer* player = nullptr;
};

TEST_F(PlayerEditorWindowTest, TheEditButtonOpensOneWindowWithItsCaptionSizeAndControls) {
    TPlayerEdit* e = Open();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Player Editor - - Room: ") + desk->ActiveRoom->windowTitle() +
                                    " - Module: Player 1");
    EXPECT_EQ(e->size(), QSize(1001, 724));
    EXPECT_TRUE(e->isVisible());
    // The Player keeps an open flag beside the Editor pointer; both have to change together, as
    // the closing test checks from the other side.
    EXPECT_EQ(player->EditorOpen.Load(), 1);
    // The button covers columns 1 to 78 and the next one starts at column 78, so the two overlap
    // by one pixel; the second also sits one pixel lower.
    EXPECT_EQ(e->ActiveButton->geometry(), QRect(1, 6, 78, 22));
    EXPECT_EQ(e->ActiveButton->text(), QStringLiteral("Active"));
    EXPECT_EQ(e->GlobalActiveButton->geometry(), QRect(78, 7, 15, 22));
    EXPECT_EQ(e->GlobalActiveButton->Parameter(), player->GlobalActive);
    // The parameter must know the editor's button as its bound control, which is how a change made
    // elsewhere finds the widget to redraw.
    EXPECT_EQ(BoundControlsOf(*player->GlobalActive).panel, e->ActiveButton);
    const EditPAKnopf* buttons[] = {e->NewTrackButton, e->OpenTrackfileButton, e->PlayerInfoButton};
    const char* captions[] = {"New Track", "Open Trackfile", "Player Info"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->text(), QString::fromLatin1(captions[i]));
        // The places are 94, 186 and 278. With a width of 92 the buttons touch without a gap and
        // end at 370.
        EXPECT_EQ(buttons[i]->x(), 94 + 92 * i);
        EXPECT_EQ(buttons[i]->width(), 92);
        // QFont::family() returns the requested family, not the one the system substitutes, so
        // this holds on a machine without that font.
        EXPECT_EQ(buttons[i]->font().family(), QStringLiteral("Comic Sans MS"));
    }
    // Black means that no note is kept for this Player; the note pad test shows the red
    // counterpart.
    EXPECT_EQ(ButtonColour(*e->PlayerInfoButton), QColor(Qt::black));
    EXPECT_EQ(e->Scroller->geometry().topLeft(), QPoint(0, 30));
    EXPECT_EQ(e->Scroller->width(), 1001);  // the window's: its scroll bar inside the window
    EXPECT_EQ(e->Scroller->palette().color(QPalette::Window), ToQColor(0x460200));
    EXPECT_FALSE(e->Scroller->FocusOnMouseMove);
    ExpectPanelsInStep(*e);

    EXPECT_EQ(Open(), e);  // the open window comes to the front, no second one
    int windows = 0;
    // The editor is a child of the Player's panel. Counting children finds a second window even if
    // the Editor pointer still named the first, and the parent relation lets the editor go when
    // the panel does.
    for (QObject* child : panel->children()) windows += dynamic_cast<TPlayerEdit*>(child) != nullptr;
    EXPECT_EQ(windows, 1);
}

TEST_F(PlayerEditorWindowTest, TheActiveButtonsOfPanelAndEditorFollowEachOther) {
    TPlayerEdit* e = Open();
    ASSERT_NE(e, nullptr);
    // The first click is made on the room panel and the second in the editor, so both directions
    // are covered. The engine's active value, going 1, 0, 1, is what the two buttons share.
    Press(panel->ActiveButton);
    EXPECT_EQ(player->active.load(), 0);
    EXPECT_EQ(e->ActiveButton->text(), QStringLiteral("Muted"));
    EXPECT_FALSE(e->ActiveButton->isChecked());
    Press(e->ActiveButton);
    EXPECT_EQ(player->active.load(), 1);
    EXPECT_TRUE(panel->ActiveButton->isChecked());
    EXPECT_EQ(panel->ActiveButton->text(), QStringLiteral("Active"));
}

TEST_F(PlayerEditorWindowTest, MakingTheWindowSmallerKeepsTheScrollBox40PixelsAboveItsBottom) {
    TPlayerEdit* e = Open();
    ASSERT_NE(e, nullptr);
    // A visible window gets its resize event before resize() returns, so the geometry can be read
    // at once. The last size returns to the full one to show that the box grows back.
    for (const QSize size : {QSize(900, 500), QSize(1001, 300), QSize(1001, 724)}) {
        e->resize(size);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. At a height of 500
        // the box ends at 460, so bottom() is 459.
        EXPECT_EQ(e->Scroller->geometry().bottom() + 1, size.height() - 40) << size.height();
    }
}

// How many tracks the Player has and how many chord voices its last track shows.
struct PlayerEditorSetup {
    const char* name;
    // The total the Player must have, including the track it starts with, not the number to add.
    int tracks;
    int lastTrackVoices;  // 0: no chord area
};

// The scroll box was 1007 wide in a 1001-pixel window, its vertical bar half outside it even
// at full size; in a smaller window the track panels' right side (the OUT box, the voices'
// Solo and Mute) could not be reached at all.
TEST_F(PlayerEditorWindowTest, EveryControlIsReachableInASmallerWindowWithItsScrollBarsInside) {
    // The setups run on one Player and tracks are only added, so they must be ordered from fewer
    // tracks to more: the first round uses the one present, the second adds two.
    const PlayerEditorSetup setups[] = {
        {"one track", 1, 0},
        {"three tracks, the last with four chord voices", 3, 4},
    };
    for (const PlayerEditorSetup& s : setups) {
        SCOPED_TRACE(s.name);
        while (player->TrackCount.Load() < s.tracks) player->AddTrack();
        if (s.lastTrackVoices > 0) {
            DatOnePlayerTrack* last = player->Tracks[static_cast<size_t>(s.tracks - 1)];
            last->SetVoiceCount(s.lastTrackVoices);
            last->Rules->Edit([](AkkordProduktionsRegeln& r) { r.MelodyVoice = 0; });
        }
        TPlayerEdit* e = Open();
        ASSERT_NE(e, nullptr);
        EinSpurFeld* last = e->Scroller->Panels[static_cast<size_t>(s.tracks - 1)];
        ASSERT_NE(last, nullptr);
        // Without voices the whole panel has to be reachable. With voices the list is replaced
        // below by the controls at the right edge, which a narrow window cuts off first.
        std::vector<QWidget*> farthest{last};
        if (s.lastTrackVoices > 0) {
            // The chord area is cleared before it is built, so its controls do not appear twice.
            // Arranging comes last because the panel's height may have changed and the panels
            // below follow it.
            last->ClearChordArea();
            last->BuildChordArea();
            e->Scroller->ArrangeTrackFields();
            // Voices are counted from 1 in the setup and from 0 in the table, so four voices put
            // the last one at index 3.
            EinPlayerAkkordSpurFeld* voice = last->VoicePanels[static_cast<size_t>(s.lastTrackVoices - 1)];
            ASSERT_NE(voice, nullptr);
            farthest = {last->OutBox, voice->SoloButton, voice->MuteButton};
        }
        ExpectOpensAtItsSize(*e, QSize(1001, 724), true);
        // The smaller size comes first and the full size second, so the layout is also checked
        // after growing again.
        for (const QSize size : {QSize(800, 600), QSize(1001, 724)}) {
            SCOPED_TRACE(size.width());
            ExpectReachableAt(*e, size, farthest);
        }
        // The editor must be closed before the next round. Otherwise Open would return this same
        // window instead of building one for the Player with its added tracks.
        e->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(PlayerEditorWindowTest, OpensInsideTheScreensFreeArea) {
    TPlayerEdit* e = Open();
    ASSERT_NE(e, nullptr);
    ExpectOpensInsideTheScreen(*e);
}

TEST_F(PlayerEditorWindowTest, ClosingLeavesThePlayerAndItsTracksAndANewEditorOpensAgain) {
    // With a second track the clearing of the panel pointers is checked on more than the first
    // slot.
    player->AddTrack();
    TPlayerEdit* e = Open();
    ASSERT_NE(e, nullptr);
    ASSERT_NE(player->Tracks[1]->Panel, nullptr);
    // A QPointer becomes null when its object is destroyed, which lets the test tell closing from
    // deletion.
    QPointer<TPlayerEdit> closed = e;
    e->close();
    // Read directly after close(), before the widget is deleted: the Player has to forget the
    // window already now, or a click in between would bring back a window about to go.
    EXPECT_EQ(player->Editor, nullptr);
    EXPECT_EQ(player->EditorOpen.Load(), 0);
    for (int i = 0; i < player->TrackCount; ++i)
        EXPECT_EQ(player->Tracks[static_cast<size_t>(i)]->Panel, nullptr);
    // Objects passed to deleteLater() wait for an event loop that a test never enters, so their
    // delete events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    // The binding has to go with the button, since a later change of the parameter would otherwise
    // reach a destroyed widget.
    EXPECT_EQ(BoundControlsOf(*player->GlobalActive).panel, nullptr);

    TPlayerEdit* again = Open();
    ASSERT_NE(again, nullptr);
    ExpectPanelsInStep(*again);
}

TEST_F(PlayerEditorWindowTest, DeletingThePlayerTakesItsOpenEditorAlong) {
    QPointer<TPlayerEdit> e = Open();
    ASSERT_FALSE(e.isNull());
    // The answer is queued before the click because a question raised by the button is handled
    // inside mouseClick, before that call returns.
    dialogs.answers.push_back(DialogAnswer::Yes);
    Press(panel->DeleteButton);
    // No events are processed after the click, so the editor must already be gone when the click
    // returns.
    EXPECT_TRUE(e.isNull());
}

TEST_F(PlayerEditorWindowTest, TheAlgorithmAreaHoldsItsGroupsAndARealTimeButtonBesideEveryLinesSetting) {
    EinPlayAlgEditFeld* area = FirstArea();
    ASSERT_NE(area, nullptr);
    DatOnePlayerTrack& t = *player->Tracks[0];
    EXPECT_EQ(area->palette().color(QPalette::Window), ToQColor(0xC4FFFF));
    EXPECT_EQ(area->Algorithm, t.Algorithm.get());
    struct GroupPlace {
        const char* caption;
        QRect place;
    };
    // The groups stand side by side with gaps of 5: 226 + 305 + 5 = 536 and 536 + 150 + 5 = 691.
    for (const GroupPlace& g : {GroupPlace{" LINES - PHRASE SELECTION ", {226, 5, 305, 97}},
                                GroupPlace{" NOTES PLAYED ", {536, 5, 150, 97}},
                                GroupPlace{" SEND PLAYER ALGOR. INFO ", {691, 5, 210, 97}}}) {
        QWidget* group = Group(*area, g.caption);
        ASSERT_NE(group, nullptr) << g.caption;
        EXPECT_EQ(group->geometry(), g.place) << g.caption;
    }
    // The nine LINES parameters, each with its button one pixel below the place given.
    struct ButtonPlace {
        const char* group;
        int left, top;
    };
    // The order is that of the track's parameters 50 to 58; rows must not be swapped. The first
    // five lie in the LINES group, the last four in NOTES PLAYED.
    const ButtonPlace buttons[] = {
        {" LINES - PHRASE SELECTION ", 53, 30},
        {" LINES - PHRASE SELECTION ", 53, 51},
        {" LINES - PHRASE SELECTION ", 288, 30},
        {" LINES - PHRASE SELECTION ", 288, 51},
        {" LINES - PHRASE SELECTION ", 288, 72},
        {" NOTES PLAYED ", 130, 15},
        {" NOTES PLAYED ", 130, 34},
        {" NOTES PLAYED ", 130, 53},
        {" NOTES PLAYED ", 130, 72},
    };
    for (int k = 0; k < 9; ++k) {
        // Row 0 belongs to parameter 50 and row 5, the first under NOTES PLAYED, to parameter 55.
        PlayerReceiveParameter* p = t.Parameters[static_cast<size_t>(50 + k)].get();
        PlayerEditRemoteButton* found = nullptr;
        // The button is identified by the parameter it controls, not by its place, so a button in
        // the wrong spot is still found and then reported by the place check.
        for (QWidget* w : area->findChildren<QWidget*>())
            if (auto* b = dynamic_cast<PlayerEditRemoteButton*>(w); b != nullptr && b->Parameter() == p)
                found = b;
        ASSERT_NE(found, nullptr) << p->name;
        EXPECT_EQ(found->parentWidget(), Group(*area, buttons[k].group)) << p->name;
        // pos() is relative to the parent checked just above. A row given at 30 puts its button at
        // 31.
        EXPECT_EQ(found->pos(), QPoint(buttons[k].left, buttons[k].top + 1)) << p->name;
    }
    // The fields line up with the button table: 5 + 48 = 53 in the left column and 240 + 48 = 288
    // in the right one.
    EXPECT_EQ(area->PhraseFields[0]->pos(), QPoint(5, 30));
    EXPECT_EQ(area->PhraseFields[2]->pos(), QPoint(240, 30));
    EXPECT_EQ(area->PhraseTimeFields[1]->pos(), QPoint(240, 72));
    EXPECT_EQ(area->InfoFields[4]->pos(), QPoint(148, 51));
    EXPECT_EQ(area->InfoFields[4]->width(), 30);
    // The switch follows the last group, which ends at 901, with a gap of 3, so it starts at 904.
    EXPECT_EQ(area->SampleSwitch->x(), 691 + 210 + 3);
    EXPECT_EQ(area->SampleSwitch->size(), QSize(45, 65));
    EXPECT_EQ(area->ChordRuleCombo->currentIndex(), 1);
}

// Each field keeps its limits, bringing a value shown from outside them inside: "Max (Notes)"
// takes 1..999, like its parameter.
TEST_F(PlayerEditorWindowTest, TheAlgorithmFieldsTakeWhatTheirLimitsAllow) {
    EinPlayAlgEditFeld* area = FirstArea();
    ASSERT_NE(area, nullptr);
    DatOnePlayerTrack& t = *player->Tracks[0];
    struct Case {
        ChordsTEdit* field;
        Relaxed<int32_t>* bound;
        const char* text;
        int32_t stored;
    };
    // A refused value does not always land on the nearest limit: "0" gives 50 notes although 1 is
    // accepted, and "17" gives channel 1. "1000" ends at 999, and "99" becomes controller 100.
    const Case cases[] = {
        {area->PhraseFields[2], &t.MaxPhraseNotes, "0", 50},
        {area->PhraseFields[2], &t.MaxPhraseNotes, "1", 1},
        {area->PhraseFields[2], &t.MaxPhraseNotes, "999", 999},
        {area->PhraseFields[2], &t.MaxPhraseNotes, "1000", 999},
        {area->PhraseFields[0], &t.NumberOfUsedPhrases, "0", 3},
        {area->PhraseFields[1], &t.PhraseRepeatChance, "100", 100},
        {area->InfoFields[0], &t.AlgorithmInfo[0].channel, "17", 1},
        {area->InfoFields[1], &t.AlgorithmInfo[0].controller, "99", 100},
    };
    for (const Case& c : cases) {
        c.field->TypeText(QString::fromLatin1(c.text));
        EXPECT_EQ(c.bound->Load(), c.stored) << c.text;
    }
}

TEST_F(PlayerEditorWindowTest, TheChordRuleListAndTheInfoFieldsWriteTheTrackAndThePanelHintFollows) {
    EinPlayAlgEditFeld* area = FirstArea();
    ASSERT_NE(area, nullptr);
    DatOnePlayerTrack& t = *player->Tracks[0];
    // The list index is itself the stored value, so choosing entry 2 must leave 2 in PhraseChords.
    // The blanks before the word belong to the entry's text.
    area->ChordRuleCombo->setCurrentIndex(2);
    EXPECT_EQ(area->ChordRuleCombo->currentText(), QStringLiteral("   must"));
    EXPECT_EQ(t.PhraseChords.Load(), 2);

    // The send is switched on in the track directly. The hint is checked only after the number has
    // been typed, so the field's edit has to bring it up to date.
    t.AlgorithmInfo[0].on = 1;
    PlayerEditorTEdit* controller = area->InfoFields[1];
    controller->TypeText(QStringLiteral("127"));
    EXPECT_EQ(t.AlgorithmInfo[0].controller.Load(), 127);
    EXPECT_NE(panel->ControlOutput->toolTip().indexOf(
                  QStringLiteral("Before Every Phrase        Chan: 1  Contr. Nr.: 127")),
              -1)
        << panel->ControlOutput->toolTip().toStdString();
}

TEST_F(PlayerEditorWindowTest, NewTrackAppendsAPanel10PixelsBelowTheLastAndScrollsToTheTop) {
    // Three tracks in a window 300 high give the scroll bar a range; the assertion below makes
    // sure of it, since ending at 0 proves nothing if it never left 0.
    player->AddTrack();
    player->AddTrack();
    TPlayerEdit* e = Open();
    ASSERT_NE(e, nullptr);
    e->resize(1001, 300);
    e->Scroller->verticalScrollBar()->setValue(e->Scroller->verticalScrollBar()->maximum());
    ASSERT_GT(e->Scroller->verticalScrollBar()->value(), 0);
    Press(e->NewTrackButton);
    ASSERT_EQ(player->TrackCount.Load(), 4);
    EXPECT_EQ(player->Tracks[3]->Name, "Track 4");
    // TracksEnabled has to be 1 once the track is in; the refusal test expects the same when none
    // is added.
    EXPECT_EQ(player->TracksEnabled.Load(), 1);
    ExpectPanelsInStep(*e);
    EXPECT_EQ(e->Scroller->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

// A full Player refuses a 201st track with its message, whichever button asks; no panel comes.
TEST_F(PlayerEditorWindowTest, AFullPlayerRefusesTheTrackOfEitherButtonAndAddsNoPanel) {
    TPlayerEdit* e = Open();
    ASSERT_NE(e, nullptr);
    while (player->TrackCount.Load() < kMaxPlayerTracks) ASSERT_NE(player->AddTrack(), nullptr);
    // Both ways of adding a track must stop at the same limit. The shown dialogs are cleared for
    // each button, so an earlier message cannot satisfy the check.
    for (EditPAKnopf* button : {e->NewTrackButton, e->OpenTrackfileButton}) {
        dialogs.shown.clear();
        Press(button);
        EXPECT_EQ(player->TrackCount.Load(), kMaxPlayerTracks);
        ASSERT_FALSE(dialogs.shown.empty()) << button->text().toStdString();
        EXPECT_EQ(dialogs.shown.back().text, "A Player holds at most 200 tracks.");
        // The tracks added straight to the engine got no panels in the open editor, so with 200
        // tracks there is still just the first track's panel and slot 1 is empty.
        EXPECT_EQ(PanelWidgets(*e), 1);
        EXPECT_EQ(e->Scroller->Panels[1], nullptr);
        EXPECT_EQ(player->TracksEnabled.Load(), 1);
    }
}

// "Open Trackfile": the question without a title, then the file dialog. A cancelled file
// dialog leaves a new default track; Cancel on the question adds nothing; a file read
// brings its track.
TEST_F(PlayerEditorWindowTest, OpenTrackfileAsksThenAppendsTheTrackOfTheFileOrADefaultOne) {
    // The first track is saved under a changed name and speed to make the file. Afterwards only
    // the name is put back; the speed stays 150, which is why the cancelled case expects 150.
    player->Tracks[0]->Name = "Saved";
    player->Tracks[0]->PlaySpeed = 150;
    const std::string file = RoomPath("Saved.track");
    dialogs.files.push_back({file, false});
    SavePlayerTrackFile(*player->Tracks[0], dialogs, Rooms());
    player->Tracks[0]->Name = "Track 1";
    struct Case {
        DialogAnswer answer;
        bool fileChosen;
        // The total after the step; name and speed below describe the last track at that moment.
        int tracks;
        const char* name;
        int32_t speed;
    };
    // The cases build on each other: cancelling keeps 1 track, a cancelled file dialog makes 2,
    // the file read makes 3. Their order cannot change.
    const Case cases[] = {
        {DialogAnswer::Cancel, false, 1, "Track 1", 150},
        {DialogAnswer::Ok, false, 2, "Track 2", 100},
        {DialogAnswer::Ok, true, 3, "Saved", 150},
    };
    TPlayerEdit* e = Open();
    ASSERT_NE(e, nullptr);
    for (const Case& c : cases) {
        dialogs.shown.clear();
        dialogs.answers = {c.answer};
        // With no file queued, the file dialog counts as cancelled.
        if (c.fileChosen) dialogs.files.push_back({file, false});
        Press(e->OpenTrackfileButton);
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.shown[0].text, "New track will appear at the end of the tracklist");
        EXPECT_EQ(dialogs.shown[0].title, "");
        ASSERT_EQ(player->TrackCount.Load(), c.tracks) << c.name;
        const DatOnePlayerTrack& last = *player->Tracks[static_cast<size_t>(c.tracks - 1)];
        EXPECT_EQ(last.Name, c.name);
        EXPECT_EQ(last.PlaySpeed.Load(), c.speed) << c.name;
        EXPECT_EQ(player->TracksEnabled.Load(), 1);
        ExpectPanelsInStep(*e);
    }
}

TEST_F(PlayerEditorWindowTest, PlayerInfoOpensOnePadThatColoursTheButtonWhileANoteIsKept) {
    TPlayerEdit* e = Open();
    ASSERT_NE(e, nullptr);
    Press(e->PlayerInfoButton);
    // The editor's owner record holds the pad, so a second click can find it instead of building
    // another.
    TNotizBlock* pad = e->PlayerNotePad.NotePad;
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->windowTitle(), QStringLiteral("Player Info Player 1"));
    Press(e->PlayerInfoButton);
    EXPECT_EQ(e->PlayerNotePad.NotePad, pad);  // brought to the front, no second pad
    int pads = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        pads += dynamic_cast<TNotizBlockGanzerPlayer*>(w) != nullptr;
    EXPECT_EQ(pads, 1);

    QTest::keyClicks(pad->Memo1, "Answer in thirds");
    EXPECT_EQ(player->NoteText, "Answer in thirds");
    EXPECT_EQ(ButtonColour(*e->PlayerInfoButton), ToQColor(kRed));
    pad->Memo1->selectAll();
    // An emptied text counts as no note, so the colour has to go back with the last character.
    QTest::keyClick(pad->Memo1, Qt::Key_Delete);
    EXPECT_EQ(ButtonColour(*e->PlayerInfoButton), QColor(Qt::black));

    // A kept note shows red when the editor opens again; its open pad goes with the editor.
    player->NoteText = "kept";
    QPointer<TNotizBlock> open = pad;
    e->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
    TPlayerEdit* again = Open();
    ASSERT_NE(again, nullptr);
    // The note was set behind the open pad, whose memo was empty. Red here also shows that closing
    // the pad did not write its empty text over the note.
    EXPECT_EQ(ButtonColour(*again->PlayerInfoButton), ToQColor(kRed));
}

// A new track shows its algorithm area; closing it lowers the panel by the area and its gap
// once the Player's notification has come, and opening it again restores the height.
TEST_F(PlayerEditorWindowTest, ANewTracksAlgorithmAreaClosesAndOpensWithItsButton) {
    TPlayerEdit* e = Open();
    ASSERT_NE(e, nullptr);
    Press(e->NewTrackButton);
    EinSpurFeld* p = e->Scroller->Panels[1];
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->AlgorithmArea, nullptr);
    EXPECT_EQ(p->AlgorithmButton->text(), QStringLiteral("Close P.A-Edit"));
    // The height with the area open is the reference for both the closing and the reopening below.
    const int open = p->height();

    Press(p->AlgorithmButton);
    EXPECT_EQ(p->AlgorithmButton->text(), QStringLiteral("Open P.A-Edit"));
    // The caption changes with the click, but the area is removed only when the queued
    // notification is handled. Without this call the checks below would come too early.
    QCoreApplication::processEvents();  // the Player's notification
    EXPECT_EQ(p->AlgorithmArea, nullptr);
    // The 115 pixels are the area together with its gap; a panel of 400 would shrink to 285.
    EXPECT_EQ(p->height(), open - 115);
    EXPECT_EQ(player->Tracks[1]->AlgorithmEditorOpen.Load(), 0);
    ExpectPanelsInStep(*e);

    // Opening needs no pending events: the area and the old height are there when the click
    // returns.
    Press(p->AlgorithmButton);
    EXPECT_NE(p->AlgorithmArea, nullptr);
    EXPECT_EQ(p->AlgorithmButton->text(), QStringLiteral("Close P.A-Edit"));
    EXPECT_EQ(p->height(), open);
    ExpectPanelsInStep(*e);
}

// Switching "...every Phrase" on lists the track in the Player panel's hint at once.
TEST_F(PlayerEditorWindowTest, TheInfoSendSwitchListsTheTrackInThePanelHint) {
    EinPlayAlgEditFeld* area = FirstArea();
    ASSERT_NE(area, nullptr);
    // Switch 0 belongs to AlgorithmInfo[0], the send before every phrase, and has to set its flag
    // as well as renew the hint.
    Press(area->InfoSwitches[0]);
    EXPECT_EQ(player->Tracks[0]->AlgorithmInfo[0].on.Load(), 1);
    EXPECT_NE(panel->ControlOutput->toolTip().indexOf(
                  QStringLiteral("Track 1  Lines - Send Controller Before Every Phrase")),
              -1)
        << panel->ControlOutput->toolTip().toStdString();
}

// A controller's change reaches only its own track's panel; the marks are cleared.
TEST_F(PlayerEditorWindowTest, TheRefreshAfterRemoteChangesShowsTheChangedTracksValues) {
    player->AddTrack();
    TPlayerEdit* e = Open();
    ASSERT_NE(e, nullptr);
    EinPlayAlgEditFeld* second = e->Scroller->Panels[1]->AlgorithmArea;
    ASSERT_NE(second, nullptr);
    // Parameter 51 is the one for the repeat chance, shown in PhraseFields[1]. The value and its
    // mark are set by hand, as a remote change would leave them.
    PlayerReceiveParameter* repeat = player->Tracks[1]->Parameters[51].get();
    player->Tracks[1]->PhraseRepeatChance = 77;
    repeat->Changed = 1;
    player->GlobalActive->Changed = 1;
    player->active = 0;
    // The notification is handed over directly, so the refresh has run when the call returns and
    // no events need processing.
    player->HandleNotification(kPlayerRefreshEditor);
    EXPECT_EQ(second->PhraseFields[1]->text(), QStringLiteral("77"));
    // A mark left standing would make later refreshes treat the parameter as changed again.
    EXPECT_EQ(repeat->Changed.Load(), 0);
    EXPECT_EQ(player->GlobalActive->Changed.Load(), 0);
    EXPECT_EQ(e->ActiveButton->text(), QStringLiteral("Muted"));
}

}  // namespace
}  // namespace zelvo::test

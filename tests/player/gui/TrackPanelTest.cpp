// A Player's track panels in its editor: the activity-link list and what choosing from it
// enables, reordering by dragging a panel, copying a track, the "Tr.Info" colour, the paired
// phrase-length fields, collapsing and expanding with and without chord rows, and the
// panel following a Mode recall.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinPlayAlgEditFeld.h"
#include "EinSpurFeld.h"
#include "GUIPlayer.h"
#include "GracePeriod.h"
#include "ListenerTables.h"
#include "MTLoopDefine.h"
#include "PlayerEditRemoteButton.h"
#include "RoomFixture.h"
#include "TColor.h"
#include "TPlayerEdit.h"

namespace zelvo::test {
namespace {

// A room with a Player of `tracks` tracks and its editor with a panel per track.
class TrackPanelTest : public RoomFixture {
protected:
    // The tables are seeded before RoomFixture::SetUp, so they are in place by the time the Player
    // is chosen from the menu. A failed ASSERT here makes GoogleTest skip the test body but still
    // run TearDown, so TearDown has to cope with gui, player and editor still being null.
    void SetUp() override {
        ASSERT_TRUE(SeedListenerTables(base));
        RoomFixture::SetUp();
        Choose("Player");
        // The module just chosen is the last one, so its number equals the module count. The cast
        // gives null for any other panel type, and the assertion stops the set-up before Engine()
        // is called on it.
        gui = dynamic_cast<GUIPlayer*>(desk->PanelOf(ModuleCount()));
        ASSERT_NE(gui, nullptr);
        player = gui->Engine();
    }
    // The editor was built on the Player's panel and the desk, so it goes before the fixture takes
    // the room down. A test that opened no editor leaves the pointer null, which delete accepts.
    void TearDown() override {
        delete editor;
        RoomFixture::TearDown();
        GracePeriod::Instance().Synchronize();
    }
    // The count is the total wanted, not the number to add: with one track present, AddTracks(3)
    // adds two, and a count already reached adds none. The assertion leaves the helper when
    // AddTrack returns null; without it the loop would never end. It does not end the calling
    // test.
    void AddTracks(int count) {
        while (player->TrackCount.Load() < count) ASSERT_NE(player->AddTrack(), nullptr);
    }
    // The pointer is overwritten without deleting an earlier editor, so a test that opens a second
    // one must delete the first itself. The editor should be opened after the tracks are set up,
    // because the loop below makes panels only for the tracks present at that moment.
    void OpenEditor() {
        editor = new TPlayerEdit(gui, *desk);
        if (editor->Scroller == nullptr) editor->Scroller = new PlayerEditScroller(editor, 0, 40, 650);
        PlayerEditScroller* s = editor->Scroller;
        // Only slot 0 is tested: if the editor already made its first panel, its own layout is
        // kept. Otherwise the panels are stacked from 12 with gaps of 10, so a first panel 145
        // high puts the second at 12 + 145 + 10 = 167.
        if (s->Panels[0] == nullptr) {
            int top = 12;
            for (int i = 0; i < player->TrackCount.Load(); ++i) {
                auto* p = new EinSpurFeld(s, player->Tracks[static_cast<size_t>(i)], top);
                s->Panels[static_cast<size_t>(i)] = p;
                top += p->height() + 10;
            }
            // After the loop, top is 10 below the last panel's lower edge, so the content holds
            // the whole stack with a margin at its end.
            s->Content()->resize(s->width(), top);
        }
    }
    // Needs an open editor. A slot without a panel gives null, which the copy and delete tests use
    // to show that nothing stands behind the last panel.
    EinSpurFeld* Panel(int i) const { return editor->Scroller->Panels[static_cast<size_t>(i)]; }
    // Finds a field by its place, since the box is searched without any member naming it. The
    // search goes through nested children too, but x() and y() are relative to each field's own
    // parent. Null means that no such field stands at that place, so callers assert the result
    // before using it.
    static MTLoopDefine* LoopFieldAt(QWidget* box, int left, int top) {
        for (auto* edit : box->findChildren<QLineEdit*>())
            if (auto* f = dynamic_cast<MTLoopDefine*>(edit); f != nullptr && f->x() == left && f->y() == top)
                return f;
        return nullptr;
    }
    static QStringList Items(const QComboBox& c) {
        QStringList items;
        for (int i = 0; i < c.count(); ++i) items << c.itemText(i);
        return items;
    }
    // The local point stays at (10, 10) and only the global height changes, so a drag made with
    // this helper is carried by the global position alone. On release no button is reported as
    // held any more, while press and move report the left one.
    static void SendMouse(QWidget* w, QEvent::Type type, int globalY) {
        const QPointF local(10, 10);
        const QPointF global(w->mapToGlobal(QPoint(0, 0)).x() + 10, globalY);
        QMouseEvent e(type, local, local, global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }

    GUIPlayer* gui = nullptr;
    DatPlayer* player = nullptr;
    // Owned by the test, not by the fixture: TearDown deletes it, and each test that reopens the
    // editor deletes the old one first and lets OpenEditor set the pointer anew.
    TPlayerEdit* editor = nullptr;
};

TEST_F(TrackPanelTest, TheLinkListOffersOnlyIndependentOtherTracks) {
    // The rows share one Player whose track count can only grow, so the single-track row has to
    // come first. With Track 3 following Track 1, panel 1 is offered Track 1 only: its own track
    // and the follower are both left out. Panel 0 is likewise offered Track 2 only.
    const struct {
        int tracks;
        int follower;  // -1: none follows
        int panel;
        QStringList items;
    } cases[] = {
        {1, -1, 0, {QString::fromLatin1(kIndependentTrack)}},
        {3, 2, 1, {QStringLiteral("Follows Track 1"), QString::fromLatin1(kIndependentTrack)}},
        {3, 2, 0, {QStringLiteral("Follows Track 2"), QString::fromLatin1(kIndependentTrack)}},
    };
    for (const auto& c : cases) {
        AddTracks(c.tracks);
        // Clears the links left by the previous row, so that each row has no follower but its own.
        for (int i = 0; i < player->TrackCount.Load(); ++i)
            player->Tracks[static_cast<size_t>(i)]->Followed = nullptr;
        if (c.follower >= 0) player->Tracks[static_cast<size_t>(c.follower)]->Followed = player->Tracks[0];
        delete editor;
        OpenEditor();
        QComboBox* combo = Panel(c.panel)->FollowCombo;
        // Dropping the list down fills it with the tracks on offer. The items are read right after
        // closing, before events are processed; once they are, a list closed without a choice is
        // back to one entry, as a later test checks.
        combo->showPopup();
        combo->hidePopup();
        EXPECT_EQ(Items(*combo), c.items) << c.tracks << " tracks, panel " << c.panel;
    }
}

TEST_F(TrackPanelTest, FollowingDisablesTheRestLimitsAndEnablesTheFollowOptionsAndBack) {
    AddTracks(2);
    OpenEditor();
    EinSpurFeld* p = Panel(1);
    DatOnePlayerTrack* track = player->Tracks[1];
    // The two groups of controls are exact opposites: rest limits are open only for an independent
    // track, follow options only for a following one. The bold font and the coloured background go
    // with following.
    const auto expectFollowing = [&](bool follows) {
        for (MTLoopDefine* f : p->RestFields) EXPECT_EQ(f->isEnabled(), !follows);
        for (PlayerEditRemoteButton* b : p->RestButtons) EXPECT_EQ(b->isEnabled(), !follows);
        for (PlayerEditButton* b : p->FollowOptionButtons) EXPECT_EQ(b->isEnabled(), follows);
        EXPECT_EQ(p->FollowCombo->font().bold(), follows);
        EXPECT_EQ(p->FollowCombo->palette().color(QPalette::Base), ToQColor(follows ? 2317054 : kWhite));
    };
    EXPECT_EQ(p->FollowCombo->currentText(), QString::fromLatin1(kIndependentTrack));
    expectFollowing(false);

    p->FollowCombo->showPopup();
    p->FollowCombo->hidePopup();
    // In Qt, setCurrentIndex does not emit activated, which stands for a choice made by the user.
    // The signal is therefore emitted by hand, or the panel would not learn of the choice.
    p->FollowCombo->setCurrentIndex(0);
    emit p->FollowCombo->activated(0);
    // The panel already shows the new state here, although the track's link is set only by the
    // slow pass below. Checking again after that pass shows that it does not turn the panel back.
    expectFollowing(true);
    player->SlowTick(0);  // the Player links the track
    EXPECT_EQ(track->Followed.load(), player->Tracks[0]);
    expectFollowing(true);

    // A panel built for a following track starts so.
    delete editor;
    OpenEditor();
    p = Panel(1);
    EXPECT_EQ(p->FollowCombo->currentText(), QStringLiteral("Follows Track 1"));
    expectFollowing(true);

    // A negative tick is planted so that the check after the slow pass can tell a restarted track
    // from an untouched one.
    track->NextEventTick = -5;
    p->FollowCombo->showPopup();
    p->FollowCombo->hidePopup();
    // "Independent Track" is the last entry however many tracks are offered, so the index is taken
    // from the count.
    const int last = p->FollowCombo->count() - 1;
    p->FollowCombo->setCurrentIndex(last);
    emit p->FollowCombo->activated(last);
    expectFollowing(false);
    player->SlowTick(0);
    EXPECT_EQ(track->Followed.load(), nullptr);
    EXPECT_GE(track->NextEventTick.Load(), 0);  // restarts from the engine's tick
    expectFollowing(false);
}

// Opened and closed without a choice, the list made an independent track read "Follows
// Track 1" and showed a following track as independent, its rest fields open.
TEST_F(TrackPanelTest, TheLinkListClosedWithoutAChoiceShowsTheLinkInEffect) {
    AddTracks(3);
    // Track 3 follows Track 1 and Track 2 stays independent, so the loop below covers both kinds
    // of link in one editor: panel 1 must read independent and panel 2 must read as following.
    player->Tracks[2]->Followed = player->Tracks[0];
    OpenEditor();
    for (const int panel : {1, 2}) {
        SCOPED_TRACE(panel);
        EinSpurFeld* p = Panel(panel);
        const bool follows = panel == 2;
        const QString link =
            follows ? QStringLiteral("Follows Track 1") : QString::fromLatin1(kIndependentTrack);
        p->FollowCombo->showPopup();
        EXPECT_EQ(p->RestFields[0]->isEnabled(), !follows) << "dropping the list down changes nothing";
        QTest::keyClick(p->FollowCombo->view(), Qt::Key_Escape);
        p->FollowCombo->hidePopup();
        // Lets anything queued by the closing run before the text is read. Afterwards the list
        // holds a single entry again, the link in effect, and the track's own link is as it was.
        QCoreApplication::processEvents();
        EXPECT_EQ(p->FollowCombo->currentText(), link);
        EXPECT_EQ(p->FollowCombo->count(), 1);
        EXPECT_EQ(p->RestFields[0]->isEnabled(), !follows);
        EXPECT_EQ(p->FollowCombo->font().bold(), follows);
        EXPECT_EQ(player->Tracks[static_cast<size_t>(panel)]->Followed.load(),
                  follows ? player->Tracks[0] : nullptr);
    }
}

TEST_F(TrackPanelTest, AFollowerOfADeletedTrackReadsThatItsLeaderIsGone) {
    AddTracks(2);
    player->Tracks[1]->Followed = player->Tracks[0];
    // The follower moves up to index 0 when its leader goes, which is why the test looks at
    // Panel(0). The panel names the lost link in its list but otherwise behaves as for an
    // independent track: rest limits open, follow options disabled.
    player->DeleteTrack(player->Tracks[0]);
    OpenEditor();
    EinSpurFeld* p = Panel(0);
    EXPECT_EQ(p->FollowCombo->currentText(), QString::fromUtf8(kFollowedTrackDeleted));
    EXPECT_TRUE(p->RestFields[0]->isEnabled());
    EXPECT_FALSE(p->FollowOptionButtons[0]->isEnabled());

    // Choosing "Independent Track" is a choice: the list no longer reads the lost link.
    p->FollowCombo->showPopup();
    p->FollowCombo->setCurrentIndex(p->FollowCombo->count() - 1);
    emit p->FollowCombo->activated(p->FollowCombo->count() - 1);
    p->FollowCombo->hidePopup();
    // The choice was made before the list closed, so whatever the closing left queued must run
    // here and still leave the chosen text standing.
    QCoreApplication::processEvents();
    EXPECT_EQ(p->FollowCombo->currentText(), QString::fromLatin1(kIndependentTrack));
}

TEST_F(TrackPanelTest, DraggingTheLastPanelAboveTheFirstMakesItsTrackTheFirst) {
    AddTracks(3);
    OpenEditor();
    DatOnePlayerTrack* first = player->Tracks[0];
    DatOnePlayerTrack* second = player->Tracks[1];
    DatOnePlayerTrack* last = player->Tracks[2];
    EinSpurFeld* dragged = Panel(2);
    const int active = player->active.load();

    // A click without movement leaves the order.
    const int y0 = dragged->mapToGlobal(QPoint(0, 0)).y() + 10;
    SendMouse(dragged, QEvent::MouseButtonPress, y0);
    SendMouse(dragged, QEvent::MouseButtonRelease, y0);
    EXPECT_EQ(player->Tracks[2], last);

    SendMouse(dragged, QEvent::MouseButtonPress, y0);
    // Moves the pointer up by the distance between the two panels and five pixels more, so that
    // the dragged panel ends strictly above the first. With panels at 12 and 322, the pointer
    // rises by 315 and the dragged panel comes to 7.
    const int above = y0 - (dragged->y() - Panel(0)->y()) - 5;
    SendMouse(dragged, QEvent::MouseMove, above);
    EXPECT_LT(dragged->y(), Panel(0)->y());
    SendMouse(dragged, QEvent::MouseButtonRelease, above);

    EXPECT_EQ(player->Tracks[0], last);
    EXPECT_EQ(player->Tracks[1], first);
    EXPECT_EQ(player->Tracks[2], second);
    // Three things must agree after the drop: the order of the tracks, the index each track keeps
    // of itself, and the panel slots. The line after this loop checks that the panels are stacked
    // again with gaps of 10.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(player->Tracks[static_cast<size_t>(i)]->Index.Load(), i);
        EXPECT_EQ(Panel(i)->Track(), player->Tracks[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Panel(i + 1)->y(), Panel(i)->y() + Panel(i)->height() + 10) << i;
    // The slow thread's list follows, and the Player stays active meanwhile.
    const auto ticking = player->TickList();
    ASSERT_EQ(ticking.size(), 3u);
    EXPECT_EQ(ticking[0], last);
    EXPECT_EQ(player->active.load(), active);
}

TEST_F(TrackPanelTest, CopyAppendsTheCopyAndUpdatesThePlayerPanelsHint) {
    AddTracks(1);
    player->Tracks[0]->PbOn = 1;
    OpenEditor();
    QTest::mouseClick(Panel(0)->CopyButton, Qt::LeftButton);
    ASSERT_EQ(player->TrackCount.Load(), 2);
    EXPECT_EQ(player->Tracks[1]->Name, "Track 2 (C.Track 1)");
    ASSERT_NE(Panel(1), nullptr);
    EXPECT_EQ(Panel(1)->Track(), player->Tracks[1]);
    EXPECT_EQ(Panel(1)->y(), Panel(0)->y() + Panel(0)->height() + 10);
    // The hint belongs to the Player's panel in the room, not to the editor, so the copy must be
    // announced outside the editor as well.
    EXPECT_TRUE(gui->MainOutput->toolTip().contains(QStringLiteral("Track 2 (C.Track 1)")));
}

TEST_F(TrackPanelTest, CopyOfA201stTrackIsRefusedAndAddsNoPanel) {
    AddTracks(1);
    OpenEditor();
    // The tracks are added after the editor was opened, so slot 0 alone has a panel. That makes
    // the last two checks meaningful: a panel wrongly made for the refused copy would show up in a
    // slot that is otherwise empty.
    AddTracks(kMaxPlayerTracks);
    dialogs.shown.clear();
    QTest::mouseClick(Panel(0)->CopyButton, Qt::LeftButton);
    EXPECT_EQ(player->TrackCount.Load(), kMaxPlayerTracks);
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(Panel(kMaxPlayerTracks - 1), nullptr);
    EXPECT_EQ(Panel(kMaxPlayerTracks), nullptr);
}

TEST_F(TrackPanelTest, DeleteAsksAndOnYesTheTrackAndItsPanelGo) {
    const struct {
        DialogAnswer answer;
        int tracksLeft;
    } cases[] = {{DialogAnswer::No, 2}, {DialogAnswer::Yes, 1}};
    // The "No" row leaves two tracks, so AddTracks adds nothing for the "Yes" row. The kept track
    // is the second one: it stays in slot 1 after "No" and moves to slot 0 after "Yes", which is
    // tracksLeft - 1 both times.
    for (const auto& c : cases) {
        AddTracks(2);
        delete editor;
        OpenEditor();
        DatOnePlayerTrack* kept = player->Tracks[1];
        dialogs.shown.clear();
        // The answer is queued before the click, because the question is asked and answered while
        // the click is being handled.
        dialogs.answers = {c.answer};
        QTest::mouseClick(Panel(0)->DeleteButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, "Delete this track?");
        EXPECT_EQ(dialogs.shown[0].title, "");
        EXPECT_EQ(player->TrackCount.Load(), c.tracksLeft);
        EXPECT_EQ(Panel(c.tracksLeft - 1)->Track(), kept);
        EXPECT_EQ(Panel(c.tracksLeft), nullptr);
    }
}

TEST_F(TrackPanelTest, ChordsShowsTheFullAreaThenCollapsesItOrSwitchesChordsOff) {
    AddTracks(1);
    DatOnePlayerTrack* track = player->Tracks[0];
    OpenEditor();
    EinSpurFeld* p = Panel(0);
    // Counts the slots that are filled. The main track has its own row and leaves its slot null,
    // so four voices give three compact rows.
    const auto compactRows = [p] {
        return std::count_if(p->CompactRows.begin(), p->CompactRows.end(),
                             [](auto* r) { return r != nullptr; });
    };
    const std::string question =
        "Do you want to disable chords for this track (Yes)\n\n or collapse chord track display (No)?";
    const std::string title = "Disable Chords or Collapse Chords-Display?";
    const struct {
        DialogAnswer answer;
        int chordsOn;
        long rows;
    } cases[] = {{DialogAnswer::No, 1, 3}, {DialogAnswer::Yes, 0, 0}};
    // The rows build on each other. "No" collapses the area but leaves chords on, so the second
    // row's first click opens the area from the collapsed state, while the first row's opens it
    // with chords off. Opening asks nothing; only the click that closes the area brings up the
    // question.
    for (const auto& c : cases) {
        dialogs.shown.clear();
        QTest::mouseClick(p->ChordsButton, Qt::LeftButton);
        player->SlowTick(0);  // the Player switches the chords
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_EQ(p->ChordAreaBuilt, 1);
        EXPECT_EQ(track->ChordAreaShown.Load(), 1);
        EXPECT_EQ(track->ChordsOn.Load(), 1);
        dialogs.answers = {c.answer};
        QTest::mouseClick(p->ChordsButton, Qt::LeftButton);
        player->SlowTick(0);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, question);
        EXPECT_EQ(dialogs.shown[0].title, title);
        EXPECT_EQ(p->ChordAreaBuilt, 0);
        EXPECT_EQ(track->ChordAreaShown.Load(), 0);
        EXPECT_EQ(track->ChordsOn.Load(), c.chordsOn);
        EXPECT_EQ(compactRows(), c.rows);
        EXPECT_TRUE(p->OutBox->isVisibleTo(p));
    }
}

TEST_F(TrackPanelTest, TrackInfoIsRedWhileTheTrackKeepsANote) {
    AddTracks(2);
    player->Tracks[1]->InfoText = "Play softly";
    OpenEditor();
    // Track 1 has no note and serves as the control: its button stays black while that of Track 2
    // is red.
    EXPECT_EQ(Panel(0)->InfoButton->palette().color(QPalette::ButtonText), ToQColor(kBlack));
    EXPECT_EQ(Panel(1)->InfoButton->palette().color(QPalette::ButtonText), ToQColor(kRed));
    QTest::mouseClick(Panel(1)->InfoButton, Qt::LeftButton);
    ASSERT_NE(Panel(1)->TrackNotePad.NotePad, nullptr);
    EXPECT_EQ(Panel(1)->TrackNotePad.NotePad->windowTitle(), QStringLiteral("Track Info Track 2"));
}

TEST_F(TrackPanelTest, ZeroInTheMaximumPhraseLengthTurnsBothLengthsOff) {
    AddTracks(1);
    player->Tracks[0]->MaxPhraseLength = 4000;
    player->Tracks[0]->MinPhraseLength = 1000;
    OpenEditor();
    // The two fields share a line at height 15 in the phrasing box, the minimum at 78 and the
    // maximum at 170.
    MTLoopDefine* maximum = LoopFieldAt(Panel(0)->PhrasingBox, 170, 15);
    MTLoopDefine* minimum = LoopFieldAt(Panel(0)->PhrasingBox, 78, 15);
    ASSERT_NE(maximum, nullptr);
    ASSERT_NE(minimum, nullptr);
    EXPECT_EQ(maximum->text(), QStringLiteral("4000"));
    // Selecting everything makes the typed "0" replace 4000 instead of being added to it. The
    // minimum is never touched, yet it must go from 1000 to "OFF" on the panel and to 0 in the
    // track.
    maximum->selectAll();
    QTest::keyClicks(maximum, QStringLiteral("0"));
    EXPECT_EQ(maximum->text(), QStringLiteral("OFF"));
    EXPECT_EQ(minimum->text(), QStringLiteral("OFF"));
    EXPECT_EQ(player->Tracks[0]->MaxPhraseLength.Load(), 0);
    EXPECT_EQ(player->Tracks[0]->MinPhraseLength.Load(), 0);
}

TEST_F(TrackPanelTest, ThePlayingSpeedFieldTakesTheRangeOfItsParameter) {
    AddTracks(1);
    OpenEditor();
    ChordsTEdit* speed = nullptr;
    for (auto* edit : Panel(0)->VariationBox->findChildren<QLineEdit*>())
        if (edit->x() == 130 && edit->y() == 15) speed = dynamic_cast<ChordsTEdit*>(edit);
    ASSERT_NE(speed, nullptr);
    const struct {
        const char* typed;
        int32_t stored;
    } cases[] = {{"999", 999}, {"1000", 999}, {"-999", -999}, {"-1000", -999}};
    // All rows go through the same field in order. The limits themselves are stored as typed, and
    // one step beyond them, 1000 or -1000, leaves 999 or -999 in the track.
    for (const auto& c : cases) {
        speed->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(player->Tracks[0]->PlaySpeed.Load(), c.stored) << c.typed;
    }
}

TEST_F(TrackPanelTest, ATypedSpeedBelow20EndsTheSoundingNoteOneSecondLater) {
    AddTracks(1);
    OpenEditor();
    DatOnePlayerTrack& track = *player->Tracks[0];
    ChordsTEdit* speed = nullptr;
    for (auto* edit : Panel(0)->VariationBox->findChildren<QLineEdit*>())
        if (edit->x() == 130 && edit->y() == 15) speed = dynamic_cast<ChordsTEdit*>(edit);
    ASSERT_NE(speed, nullptr);
    const struct {
        const char* typed;
        bool stops;
    } cases[] = {{"19", true}, {"-19", true}, {"0", true}, {"20", false}, {"-20", false}, {"150", false}};
    // The sign does not matter, only the size: 19 and -19 set a deadline, 20 and -20 do not. Zero
    // counts as below 20 too.
    for (const auto& c : cases) {
        // Cleared for each row, so that 0 afterwards means that this text set no deadline and not
        // that an earlier one was kept.
        track.StopDeadline = 0;
        // The engine's tick may advance while the text is handled, so it is read on both sides and
        // the deadline is checked against a window. Read as 1000 before and 1002 after, the
        // deadline must lie from 1200 to 1202.
        const int32_t before = player->Engine().Now();
        speed->TypeText(QString::fromLatin1(c.typed));
        const int32_t after = player->Engine().Now();
        const int32_t deadline = track.StopDeadline.Load();
        if (c.stops) {
            EXPECT_GE(deadline, before + 200) << c.typed;
            EXPECT_LE(deadline, after + 200) << c.typed;
        } else {
            EXPECT_EQ(deadline, 0) << c.typed;
        }
    }
}

TEST_F(TrackPanelTest, CollapsingAndExpandingGiveTheRowsAndHeights) {
    AddTracks(1);
    DatOnePlayerTrack* track = player->Tracks[0];
    // Closed before the editor is built, since an open algorithm area would add to the heights
    // expected below.
    track->AlgorithmEditorOpen = 0;
    OpenEditor();
    EinSpurFeld* p = Panel(0);
    ASSERT_EQ(track->PanelExpanded.Load(), 1);
    EXPECT_EQ(p->height(), 145);
    EXPECT_TRUE(p->OutBox->isVisibleTo(p));
    EXPECT_FALSE(p->NameLabel->isVisibleTo(p));

    // Chords off: one line with the name and no letter, then the controls again.
    QTest::mouseClick(p->EditTrackButton, Qt::LeftButton);
    EXPECT_EQ(p->height(), 24);
    EXPECT_FALSE(p->OutBox->isVisibleTo(p));
    EXPECT_TRUE(p->NameLabel->isVisibleTo(p));
    EXPECT_EQ(p->NameLabel->text(), QStringLiteral("Track 1"));
    EXPECT_FALSE(p->LetterLabel->isVisibleTo(p));
    QTest::mouseClick(p->EditTrackButton, Qt::LeftButton);
    EXPECT_EQ(p->height(), 145);
    EXPECT_TRUE(p->OutBox->isVisibleTo(p));
    EXPECT_FALSE(p->NameLabel->isVisibleTo(p));

    // Four voices with the main track second: rows A, main (B), C, D, 26 pixels apart.
    track->ChordsOn = 1;
    // The panel is already open when chords and main voice change, and it is collapsed only by the
    // next click, so that click has to lay out the rows from the track's current values.
    track->Rules->Edit([](AkkordProduktionsRegeln& r) { r.MelodyVoice = 1; });
    ASSERT_EQ(track->Rules->VoiceCount, 4);
    QTest::mouseClick(p->EditTrackButton, Qt::LeftButton);
    ASSERT_NE(p->CompactRows[0], nullptr);
    EXPECT_EQ(p->CompactRows[0]->y(), 0);
    EXPECT_EQ(p->CompactRows[1], nullptr);
    EXPECT_EQ(p->MainRowOffset, 26);
    EXPECT_EQ(p->EditTrackButton->y(), 26);
    EXPECT_EQ(p->CompactRows[2]->y(), 52);
    EXPECT_EQ(p->CompactRows[3]->y(), 78);
    EXPECT_EQ(p->LetterLabel->text(), QStringLiteral("B"));
    // Four rows of 26 and a margin of 3 make 107. Slot 1 is null because the main track's own
    // controls take that row, at 26.
    EXPECT_EQ(p->height(), 107);
    QTest::mouseClick(p->EditTrackButton, Qt::LeftButton);
    // Expanded, the main track takes 145 instead of 26, so C starts at 26 + 145 = 171 and D at
    // 197. D ends at 223, and the margin of 3 gives a height of 226.
    EXPECT_EQ(p->CompactRows[2]->y(), 26 + 145);
    EXPECT_EQ(p->height(), 26 + 145 + 2 * 26 + 3);
}

TEST_F(TrackPanelTest, OpeningTheAlgorithmAreaGrowsThePanelBelowTheVariationBox) {
    AddTracks(1);
    player->Tracks[0]->AlgorithmEditorOpen = 0;
    OpenEditor();
    EinSpurFeld* p = Panel(0);
    EXPECT_EQ(p->AlgorithmArea, nullptr);
    EXPECT_EQ(p->AlgorithmButton->text(), QStringLiteral("Open P.A-Edit"));
    QTest::mouseClick(p->AlgorithmButton, Qt::LeftButton);
    ASSERT_NE(p->AlgorithmArea, nullptr);
    // The area covers 140 to 250 and leaves 10 pixels free on the right. The panel grows from 145
    // to 260, while ExpandedHeight counts 145 + 110 = 255 without the extra 5.
    EXPECT_EQ(p->AlgorithmArea->geometry(), QRect(5, 140, p->width() - 15, 110));
    EXPECT_EQ(p->height(), 145 + 110 + 5);
    EXPECT_EQ(p->ExpandedHeight, 255);
    EXPECT_EQ(p->AlgorithmButton->text(), QStringLiteral("Close P.A-Edit"));
    EXPECT_EQ(player->Tracks[0]->AlgorithmEditorOpen.Load(), 1);
}

// The Player's slow pass recalls the Mode asked for; its notification has the panel show it.
TEST_F(TrackPanelTest, AModeRecallShowsTheTracksValuesOnItsPanel) {
    AddTracks(2);
    OpenEditor();
    DatOnePlayerTrack* track = player->Tracks[1];
    track->PlaySpeed = 250;
    track->MaxRest = 5000;
    track->Mute = 1;
    track->Followed = player->Tracks[0];
    // Modes count from 0, so this is the third one and the third button is the one expected to be
    // checked. The values are changed again below, so the panel can show the stored ones only
    // through the recall.
    track->StoreMode(2);
    track->PlaySpeed = 100;
    track->MaxRest = 3000;
    track->Mute = 0;
    track->Followed = nullptr;
    track->AskMode(2);
    // The request is carried out in the slow pass, and the events are processed afterwards so that
    // the panel has received the notification before it is read.
    player->SlowTick(0);
    QCoreApplication::processEvents();
    EinSpurFeld* p = Panel(1);
    QStringList texts;
    for (auto* f : p->VariationBox->findChildren<QLineEdit*>()) texts << f->text();
    // The speed field is looked for by its text among all fields of the box; a positive speed is
    // shown with its sign, so 250 reads "+250".
    EXPECT_TRUE(texts.contains(QStringLiteral("+250"))) << texts.join(',').toStdString();
    EXPECT_EQ(p->RestFields[1]->text(), QStringLiteral("5000"));
    EXPECT_TRUE(p->MuteButton->isChecked());
    for (int m = 0; m < 3; ++m) EXPECT_EQ(p->ModeButtons[static_cast<size_t>(m)]->isChecked(), m == 2) << m;
    EXPECT_EQ(p->FollowCombo->currentText(), QStringLiteral("Follows Track 1"));
    EXPECT_TRUE(p->FollowOptionButtons[1]->isEnabled());
}

}  // namespace
}  // namespace zelvo::test

// Text typed into the Player's windows stays what was typed: track names and notes are
// kept as 8-bit text (Windows-1252) in the track, the room file and the ".track" file, are
// shown as typed in the name field, the collapsed row, the activity-link lists and the
// note pads, and a character that text cannot hold is refused as it is typed, with a word.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinSpurFeld.h"
#include "GUIPlayer.h"
#include "GracePeriod.h"
#include "ListenerTables.h"
#include "ModulNameMemo.h"
#include "PlayerSaveImage.h"
#include "PlayerTrackFile.h"
#include "RoomFixture.h"
#include "TPlayerEdit.h"

namespace zelvo::test {
namespace {

// "Flöte", "Grüße € –" as the stored bytes.
constexpr char kFloete[] = "Fl\xF6te";
// The literal is split because a hex escape takes every hex digit after it: an "e" directly behind
// \xDF would be read as part of the number. The result is nine bytes for nine characters, where
// UTF-8 would need fifteen, so a comparison with it also catches text stored in the wrong
// encoding.
constexpr char kGreeting[] =
    "Gr\xFC\xDF"
    "e \x80 \x96";

// Types each character as a key press carrying it, as a keyboard layout would.
void Type(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        // The character travels in the event's text and the key code stays unknown, so characters
        // without a Qt key of their own can be typed too. sendEvent delivers at once, without
        // keyboard focus or an event loop, and the effect can be checked as soon as Type returns.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}

// The word saying which character cannot be stored, shown in w's window; empty when none.
QString RefusalWord(QWidget* w) {
    // The search starts at the top-level window because the label need not be a child of w. Hidden
    // labels are passed over, so a word no longer on show does not count.
    for (const QLabel* l : w->window()->findChildren<QLabel*>())
        if (l->isVisible() && l->text().contains(QStringLiteral("cannot be stored"))) return l->text();
    return {};
}

// Holds one Player with at least two tracks; a test calls OpenEditor before it uses Panel or the
// name checks.
class TypedTextTest : public RoomFixture {
protected:
    void SetUp() override {
        // A failure here leaves SetUp early and skips the test body, but TearDown still runs; the
        // null editor makes its delete harmless.
        ASSERT_TRUE(SeedListenerTables(base));
        RoomFixture::SetUp();
        gui = AddPlayer();
    }
    void TearDown() override {
        // The editor was built on the Player's panel and the desk, so it goes before the base
        // fixture is torn down.
        delete editor;
        RoomFixture::TearDown();
        // Frees what is still retired, so nothing pending reaches the next test.
        GracePeriod::Instance().Synchronize();
    }
    GUIPlayer* AddPlayer() {
        Choose("Player");
        auto* g = dynamic_cast<GUIPlayer*>(desk->PanelOf(ModuleCount()));
        EXPECT_NE(g, nullptr);
        // A second track is needed because the first one's name is looked up in the activity-link
        // list of the second.
        DatPlayer* p = g->Engine();
        while (p->TrackCount.Load() < 2) EXPECT_NE(p->AddTrack(), nullptr);
        return g;
    }
    // The editor of g with a panel per track.
    void OpenEditor(GUIPlayer* g) {
        delete editor;
        editor = new TPlayerEdit(g, *desk);
        if (editor->Scroller == nullptr) editor->Scroller = new PlayerEditScroller(editor, 0, 40, 650);
        PlayerEditScroller* s = editor->Scroller;
        // Panels are built here only if the editor has none yet. Each goes in at its track's
        // index, so Panel(i) shows Tracks[i].
        if (s->Panels[0] == nullptr) {
            // The panels are stacked with a gap of 10: if the first is 100 high, the second starts
            // at 12 + 100 + 10 = 122.
            int top = 12;
            DatPlayer* p = g->Engine();
            for (int i = 0; i < p->TrackCount.Load(); ++i) {
                auto* panel = new EinSpurFeld(s, p->Tracks[static_cast<size_t>(i)], top);
                s->Panels[static_cast<size_t>(i)] = panel;
                top += panel->height() + 10;
            }
        }
        // Labels count as visible only in a shown window, which RefusalWord relies on.
        editor->show();
    }
    EinSpurFeld* Panel(int i) const { return editor->Scroller->Panels[static_cast<size_t>(i)]; }
    static QStringList FollowItems(EinSpurFeld* p) {
        // The popup is opened once before reading, so a list filled on opening is read with the
        // current names.
        p->FollowCombo->showPopup();
        p->FollowCombo->hidePopup();
        QStringList items;
        for (int i = 0; i < p->FollowCombo->count(); ++i) items << p->FollowCombo->itemText(i);
        return items;
    }
    // Every place the first track's name shows in the open editor.
    void ExpectNameShownEverywhere(const QString& name) {
        EXPECT_EQ(Panel(0)->NameMemo->toPlainText(), name);
        EXPECT_TRUE(FollowItems(Panel(1)).contains(QStringLiteral("Follows ") + name));
        QTest::mouseClick(Panel(0)->InfoButton, Qt::LeftButton);
        ASSERT_NE(Panel(0)->TrackNotePad.NotePad, nullptr);
        EXPECT_EQ(Panel(0)->TrackNotePad.NotePad->windowTitle(), QStringLiteral("Track Info ") + name);
        Panel(0)->TrackNotePad.NotePad->close();
        // Deferred deletions wait for the event loop, which does not run here; sending them now
        // finishes off a pad that deletes itself on closing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::mouseClick(Panel(0)->EditTrackButton, Qt::LeftButton);  // collapsed
        EXPECT_EQ(Panel(0)->NameLabel->text(), name);
        // Expands the row again, leaving the editor as it was found for the steps that follow.
        QTest::mouseClick(Panel(0)->EditTrackButton, Qt::LeftButton);
    }

    GUIPlayer* gui = nullptr;
    TPlayerEdit* editor = nullptr;
};

TEST_F(TypedTextTest, ATypedTrackNameIsStoredAsTypedAndShownAsTypedEverywhere) {
    OpenEditor(gui);
    TrackNameMemo* memo = Panel(0)->NameMemo;
    // With everything selected, the first key replaces the track's existing name instead of adding
    // to it.
    memo->selectAll();
    Type(memo, QStringLiteral("Flöte"));
    DatOnePlayerTrack* track = gui->Engine()->Tracks[0];
    EXPECT_EQ(track->Name, kFloete);
    EXPECT_TRUE(RefusalWord(memo).isEmpty());

    // Omega has no place in Windows-1252, so neither the field nor the stored name may change.
    Type(memo, QStringLiteral("Ω"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Flöte"));
    EXPECT_EQ(track->Name, kFloete);
    EXPECT_TRUE(RefusalWord(memo).contains(QStringLiteral("Ω"))) << RefusalWord(memo).toStdString();
    ExpectNameShownEverywhere(QStringLiteral("Flöte"));
}

TEST_F(TypedTextTest, TypedNamesAndNotesComeBackFromTheRoomFileAsTyped) {
    OpenEditor(gui);
    TrackNameMemo* memo = Panel(0)->NameMemo;
    memo->selectAll();
    Type(memo, QStringLiteral("Flöte"));
    QTest::mouseClick(Panel(0)->InfoButton, Qt::LeftButton);
    Type(Panel(0)->TrackNotePad.NotePad->Memo1, QStringLiteral("Grüße € –Ω"));
    QTest::mouseClick(editor->PlayerInfoButton, Qt::LeftButton);
    Type(editor->PlayerNotePad.NotePad->Memo1, QStringLiteral("Grüße € –"));
    // The editor goes before the room is replaced, and what was typed must by then be in the
    // engine. The pointer is cleared because OpenEditor and TearDown delete it again.
    delete editor;
    editor = nullptr;

    const std::string file = RoomPath("Typed.room");
    SaveAs(file);
    Open(file);
    auto* opened = dynamic_cast<GUIPlayer*>(desk->PanelOf(ModuleCount()));
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened, gui);
    DatPlayer* p = opened->Engine();
    EXPECT_EQ(p->Tracks[0]->Name, kFloete);
    EXPECT_EQ(p->Tracks[0]->InfoText, kGreeting);
    EXPECT_EQ(p->NoteText, kGreeting);

    OpenEditor(opened);
    ExpectNameShownEverywhere(QStringLiteral("Flöte"));
    QTest::mouseClick(Panel(0)->InfoButton, Qt::LeftButton);
    EXPECT_EQ(Panel(0)->TrackNotePad.NotePad->Memo1->toPlainText(), QStringLiteral("Grüße € –"));
    QTest::mouseClick(editor->PlayerInfoButton, Qt::LeftButton);
    EXPECT_EQ(editor->PlayerNotePad.NotePad->Memo1->toPlainText(), QStringLiteral("Grüße € –"));
}

TEST_F(TypedTextTest, ANameReadFromATrackFileShowsAsStoredAndKeepsItsBytesThroughAnEdit) {
    DatPlayer* p = gui->Engine();
    p->Tracks[0]->Name = kFloete;
    const std::vector<uint8_t> image = PlayerTrackFileImage(*p->Tracks[0]);
    // The file is read into this added track, at index 2; an empty string from the reader means
    // success.
    ASSERT_NE(p->AddTrack(), nullptr);
    ASSERT_EQ(ReadPlayerTrackFileImage(image, *p), "");
    DatOnePlayerTrack* read = p->Tracks[2];
    ASSERT_EQ(read->Name, kFloete);
    // Track 0 gives up the name, so a match further on can come only from the track that was read.
    p->Tracks[0]->Name = "Track 1";
    // The name checks look at the first panel, so the track read moves to the front; the object
    // itself moves, and `read` stays valid.
    p->MoveTrack(2, 0);
    ASSERT_EQ(p->Tracks[0], read);

    OpenEditor(gui);
    ExpectNameShownEverywhere(QStringLiteral("Flöte"));
    TrackNameMemo* memo = Panel(0)->NameMemo;
    memo->moveCursor(QTextCursor::End);
    Type(memo, QStringLiteral("n"));
    // Six bytes are expected, with the umlaut still the single byte F6 after the edit.
    EXPECT_EQ(read->Name, std::string(kFloete) + "n");

    // The Player panel's hint names the track under real-time control as it shows it.
    read->Parameters[0]->on = 1;
    gui->UpdateHintInRoomAnsicht();
    EXPECT_TRUE(gui->ControlInput->toolTip().contains(QStringLiteral("\nFlöten  ")))
        << gui->ControlInput->toolTip().toStdString();
}

TEST_F(TypedTextTest, ATypedPlayerNameIsStoredAsEightBitTextAndRefusesWhatItCannotHold) {
    gui->NameMemo->selectAll();
    Type(gui->NameMemo, QStringLiteral("FlöteΩ"));
    EXPECT_EQ(gui->ModuleName, QStringLiteral("Flöte"));
    EXPECT_TRUE(RefusalWord(gui->NameMemo).contains(QStringLiteral("Ω")));
    const std::vector<uint8_t> image = gui->SaveToSpiegel().image;
    // Compared as a C string, the name must be followed by a zero byte right after its five bytes.
    EXPECT_STREQ(reinterpret_cast<const char*>(image.data() + player_image::kName), kFloete);
}

}  // namespace
}  // namespace zelvo::test

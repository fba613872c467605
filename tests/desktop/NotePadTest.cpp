// The room's note pad behind "INFO": it edits the room's note as it is typed, colours the
// button, is opened once, turns the Ctrl shortcuts off while it is active, and never
// outlives its room.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include "RoomFixture.h"
#include "TNotizBlock.h"

namespace zelvo::test {
namespace {

class NotePadTest : public RoomFixture {
protected:
    TNotizBlockSnap* OpenPad() {
        QTest::mouseClick(Room(1)->NoteButton(), Qt::LeftButton);
        return Room(1)->NotePad();
    }
    QColor ButtonColour() { return Room(1)->NoteButton()->palette().color(QPalette::ButtonText); }
    static int PadsOpen() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) n += dynamic_cast<TNotizBlockSnap*>(w) != nullptr;
        return n;
    }
};

TEST_F(NotePadTest, TypingWritesTheRoomNoteAndColoursTheButton) {
    TNotizBlockSnap* pad = OpenPad();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->windowTitle(), QStringLiteral("ROOM 1 - INFO"));
    EXPECT_EQ(pad->size(), QSize(246, 337));
    EXPECT_EQ(Room(1)->NotePadOpen, 1);
    EXPECT_EQ(desk->TypingInNotePad, 1);
    QTest::keyClick(pad->Memo1, Qt::Key_A);
    EXPECT_EQ(Room(1)->RoomNote, QStringLiteral("a"));
    EXPECT_EQ(ButtonColour(), ToQColor(kRed));
    QTest::keyClick(pad->Memo1, Qt::Key_Backspace);
    EXPECT_TRUE(Room(1)->RoomNote.isEmpty());
    EXPECT_EQ(ButtonColour(), QColor(Qt::black));
}

TEST_F(NotePadTest, InfoBringsTheOpenPadToTheFrontAndAClosedPadKeepsTheText) {
    TNotizBlockSnap* pad = OpenPad();
    QTest::keyClicks(pad->Memo1, "Set list");
    EXPECT_EQ(OpenPad(), pad);
    EXPECT_EQ(PadsOpen(), 1);
    pad->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(Room(1)->NotePad(), nullptr);
    EXPECT_EQ(Room(1)->NotePadOpen, 0);
    EXPECT_EQ(desk->TypingInNotePad, 0);
    EXPECT_EQ(OpenPad()->Memo1->toPlainText(), QStringLiteral("Set list"));
}

TEST_F(NotePadTest, ShortcutsAreOffWhileThePadIsActive) {
    TNotizBlockSnap* pad = OpenPad();
    pad->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pad));
    EXPECT_EQ(desk->TypingInNotePad, 1);
    QTest::keyClick(pad->Memo1, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.fileRequests.empty());

    desk->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(desk.get()));
    EXPECT_EQ(desk->TypingInNotePad, 0);
    QTest::keyClick(desk.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].title, "Save as...");
}

TEST_F(NotePadTest, SavingAndOpeningWithThePadOpenUseTheTextAsTyped) {
    Choose("Audio/Midi Out");
    TNotizBlockSnap* pad = OpenPad();
    QTest::keyClicks(pad->Memo1, "typed");
    const std::string file = RoomPath("Typed.room");
    SaveAs(file);
    const RoomImageResult read = ParseRoomImage(FileBytes(file), desk->Types().ImageRules(true));
    ASSERT_TRUE(read.image);
    EXPECT_EQ(read.image->note, "typed");

    // A note read into the room shows in its open pad, and typing goes on from there.
    Open(file);
    EXPECT_EQ(pad->Memo1->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")),
              Room(1)->RoomNote);
    EXPECT_TRUE(Room(1)->RoomNote.startsWith(QStringLiteral("typed")));
    EXPECT_TRUE(Room(1)->RoomNote.endsWith(QStringLiteral("INFO for 'Typed.room':\r\n\r\ntyped")));
}

// The note is kept as 8-bit text (Windows-1252): stored and read back as typed; a
// character it cannot hold is refused as it is typed, with a word in the pad.
TEST_F(NotePadTest, TheNoteIsSavedAndReadAsTypedAndACharacterItCannotHoldIsRefused) {
    Choose("Audio/Midi Out");
    TNotizBlockSnap* pad = OpenPad();
    for (const QChar c : QStringLiteral("Grüße € –Ω")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(pad->Memo1, &press);
    }
    EXPECT_EQ(Room(1)->RoomNote, QStringLiteral("Grüße € –"));
    QString word;
    for (const QLabel* l : pad->findChildren<QLabel*>())
        if (l->isVisible()) word += l->text();
    EXPECT_TRUE(word.contains(QStringLiteral("\"Ω\" cannot be stored"))) << word.toStdString();

    const std::string file = RoomPath("Greeting.room");
    SaveAs(file);
    const RoomImageResult read = ParseRoomImage(FileBytes(file), desk->Types().ImageRules(true));
    ASSERT_TRUE(read.image);
    EXPECT_EQ(read.image->note,
              "Gr\xFC\xDF"
              "e \x80 \x96");
    Open(file);
    EXPECT_TRUE(Room(1)->RoomNote.endsWith(QStringLiteral("\r\nGrüße € –")))
        << Room(1)->RoomNote.toStdString();
    EXPECT_TRUE(pad->Memo1->toPlainText().endsWith(QStringLiteral("\nGrüße € –")));
}

TEST_F(NotePadTest, APadGoesWithItsRoom) {
    TNotizBlockSnap* pad = OpenPad();
    QTest::keyClicks(pad->Memo1, "x");
    desk.reset();  // the rooms and their pads go with the main window
    EXPECT_EQ(PadsOpen(), 0);
}

}  // namespace
}  // namespace zelvo::test

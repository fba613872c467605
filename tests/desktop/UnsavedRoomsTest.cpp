// Unsaved work: a room counts as changed by every edit that reaches its file, until it is
// saved; closing the main window with changed rooms asks once whether to save them.
#include <QApplication>
#include <QTimer>
#include <functional>

#include "Knoepfe.h"
#include "RoomFixture.h"
#include "TNotizBlock.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

// Tells the closing question apart from other message boxes in the script's record; it must match
// the title the program shows.
constexpr const char* kQuestionTitle = "Unsaved Rooms";

// Drives the main window through its menu commands and reads the changed state of rooms by number,
// counting from 1. Dialog answers and file names are queued in dialogs before the command that
// needs them.
class UnsavedRoomsTest : public RoomFixture {
protected:
    bool Changed(int room) { return desk->RoomChanged(Room(room)); }
    std::vector<ScriptedDialogs::Shown> Questions() const {
        std::vector<ScriptedDialogs::Shown> asked;
        for (const auto& s : dialogs.shown)
            if (s.title == kQuestionTitle) asked.push_back(s);
        return asked;
    }
    // Builds the exact text expected, one room to a line in the order given. The heading ends with
    // a line break and each name starts with one, so {"Live", "ROOM 3"} gives the heading, an
    // empty line, Live, ROOM 3, another empty line and the closing sentence.
    static std::string Question(std::initializer_list<const char*> rooms) {
        std::string text = "These Rooms were changed since they were opened or saved:\n";
        for (const char* r : rooms) text += std::string("\n") + r;
        return text + "\n\nSave them before closing?";
    }
    // Reads the saved file back through the parser instead of asking the room. A file that does
    // not parse counts as 0, the same as one without modules, so compare with a number above 0.
    size_t ModulesIn(const std::string& file) {
        const RoomImageResult read = ParseRoomImage(FileBytes(file), desk->Types().ImageRules(true));
        return read.image ? read.image->modules.size() : 0;
    }
};

TEST_F(UnsavedRoomsTest, ARoomIsUnchangedWhenNewSavedOrOpenedEmpty) {
    EXPECT_FALSE(Changed(1));
    Choose("Audio/Midi Out");
    EXPECT_TRUE(Changed(1));
    const std::string file = RoomPath("Set.room");
    SaveAs(file);
    EXPECT_FALSE(Changed(1));

    Choose("New Room (Ctr+N)");
    EXPECT_FALSE(Changed(2));
    // The new room is empty, so after opening it holds just what the file holds: it stays
    // unchanged and takes over the file's name.
    Open(file);
    EXPECT_FALSE(Changed(2));
    EXPECT_EQ(Room(2)->FileName, file);
    Open(file);  // added to what the room holds: no file holds both
    EXPECT_TRUE(Changed(2));

    // Paste works on the active room. Room 1 is still as it was saved, so the change found below
    // comes from the commands that follow.
    Activate(Room(1));
    Choose("Select/Deselect All (Ctr+A)");
    Choose("Copy Selected Modules (Ctr+C)");
    Choose("Paste (Ctr+V)");
    EXPECT_TRUE(Changed(1));
}

// "Save selected Modules" saves a part: the room still holds what no file holds.
TEST_F(UnsavedRoomsTest, SavingSelectedModulesOrANoteTypedIntoAnEmptyRoomStillCount) {
    Choose("Audio/Midi Out");
    Choose("Select/Deselect All (Ctr+A)");
    dialogs.files.push_back(RoomPath("Part.room"));
    Choose("Save selected Modules");
    EXPECT_TRUE(Changed(1));

    Choose("New Room (Ctr+N)");
    // Set directly, without a note pad or any module: the note alone has to make the room count as
    // changed.
    Room(2)->RoomNote = QStringLiteral("to do");
    EXPECT_TRUE(Changed(2));
    Open(RoomPath("Part.room"));  // the note typed before stays unsaved
    EXPECT_TRUE(Changed(2));
}

// Declared ahead because Edit takes the fixture as an argument while the fixture takes Edit as its
// test parameter.
class RoomEditTest;

// One way to change a room. The name becomes the end of the test's name, so it must be unique and
// made of letters and digits; apply gets the panels in the order in which the test made them.
struct Edit {
    const char* name;
    std::function<void(RoomEditTest&, std::vector<GUIModul*>& panels)> apply;
};

// GoogleTest finds this by its argument type and prints the name in messages; without it, it would
// print the bytes of the struct.
void PrintTo(const Edit& e, std::ostream* os) {
    *os << e.name;
}

// The using-declarations make these fixture members public, since the lambdas in the table of
// edits are not members of the class.
class RoomEditTest : public UnsavedRoomsTest, public ::testing::WithParamInterface<Edit> {
public:
    using UnsavedRoomsTest::Choose;
    using UnsavedRoomsTest::desk;
    using UnsavedRoomsTest::dialogs;
    using UnsavedRoomsTest::Select;
};

// Each edit on a saved room: the room counts as changed, and saving it ends that.
TEST_P(RoomEditTest, EveryEditThatReachesTheFileChangesTheRoomUntilItIsSaved) {
    Choose("Audio/Midi In");
    auto* thru = Make<GUIThruModul>(kTypeThru);
    thru->move(200, 20);
    Choose("Audio/Midi Out");
    // The edits rely on these positions: 0 is the In module, 1 the Thru module and 2 the Out
    // module.
    std::vector<GUIModul*> panels = desk->PanelsOfRoom(Room(1));
    ASSERT_EQ(panels.size(), 3u);
    // Wired before saving, so that WireRemoved has a wire to take away, while the way from 1 to 2
    // stays free for WireMade.
    Connect(panels[0], panels[1]);
    const std::string file = RoomPath("Edited.room");
    SaveAs(file);
    // Without an unchanged room to start from, the check after the edit would prove nothing.
    ASSERT_FALSE(Changed(1));

    GetParam().apply(*this, panels);
    // Runs what the edit left in the event queue before the state is read. The panels are not used
    // after this point, as ModuleDeleted takes one of them away.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Changed(1));
    SaveAs(file);
    EXPECT_FALSE(Changed(1));
}

INSTANTIATE_TEST_SUITE_P(Edits, RoomEditTest,
                         ::
                             testing::Values(Edit{"ModuleAdded",
                                                  [](RoomEditTest& test, std::vector<GUIModul*>&) {
                                                      test.Choose("Audio/Midi Out");
                                                  }},
                                             Edit{"ModuleDeleted",
                                                  [](RoomEditTest&, std::vector<GUIModul*>& p) {
                                                      QTest::mouseClick(p[2]->DeleteButton, Qt::LeftButton);
                                                  }},
                                             Edit{"WireMade",
                                                  [](RoomEditTest&, std::vector<GUIModul*>& p) {
                                                      DragWire(p[1]->MainOutput, p[2]->SignalInput);
                                                  }},
                                             Edit{"WireRemoved",
                                                  [](RoomEditTest&, std::vector<GUIModul*>& p) {
                                                      // The same drag as for making a wire, but with Ctrl
                                                      // held, along the wire that the test made before
                                                      // saving.
                                                      DragWire(p[0]->MainOutput, p[1]->SignalInput,
                                                               Qt::ControlModifier);
                                                  }},
                                             Edit{"PanelMoved",
                                                  [](RoomEditTest&, std::vector<GUIModul*>& p) {
                                                      // Dragged by a place of the panel that no part of it
                                                      // covers.
                                                      QPoint grab(10, 10);
                                                      // Steps down the diagonal until the panel itself
                                                      // would get the press. If a child covers (10, 10) to
                                                      // (14, 14), the grab is at (15, 15) and the move
                                                      // goes to (55, 55). childAt also returns null
                                                      // outside the panel, so the diagonal needs a free
                                                      // spot inside it.
                                                      while (p[1]->childAt(grab) != nullptr)
                                                          grab += QPoint(1, 1);
                                                      QTest::mousePress(p[1], Qt::LeftButton, Qt::NoModifier,
                                                                        grab);
                                                      QTest::mouseMove(p[1], grab + QPoint(40, 40));
                                                      QTest::mouseRelease(p[1], Qt::LeftButton,
                                                                          Qt::NoModifier,
                                                                          grab + QPoint(40, 40));
                                                  }},
                                             Edit{"Grouped",
                                                  [](RoomEditTest& test, std::vector<GUIModul*>& p) {
                                                      test.Select(p[1]);
                                                      test.Select(p[2]);
                                                      // Queued before the command, which asks two
                                                      // questions while it runs.
                                                      test.dialogs.answers = {DialogAnswer::Yes,
                                                                              DialogAnswer::Yes};
                                                      test.Choose("Create Group of Selected Modules");
                                                  }},
                                             Edit{"NoteTyped",
                                                  [](RoomEditTest& test, std::vector<GUIModul*>&) {
                                                      TSchnappschuss* room = test.desk->ActiveRoom;
                                                      // The pad must be shown first, because the next line
                                                      // types into its memo. The text arrives as key
                                                      // presses, unlike a note set directly in RoomNote.
                                                      room->ShowRoomNote();
                                                      QTest::keyClicks(room->NotePad()->Memo1, "Set list");
                                                  }},
                                             Edit{"OutDeviceChosen",
                                                  [](RoomEditTest&, std::vector<GUIModul*>& p) {
                                                      auto* out = dynamic_cast<GUIOutModul*>(p[2]);
                                                      out->DeviceList->setCurrentIndex(2);
                                                      // Qt sends activated when the user picks an entry,
                                                      // not when code sets the index, so the test sends
                                                      // the signal itself.
                                                      emit out->DeviceList->activated(2);
                                                  }}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(UnsavedRoomsTest, ClosingWithNothingChangedAsksNothing) {
    Choose("Audio/Midi Out");
    SaveAs(RoomPath("Set.room"));
    // A second room that is new and empty must not bring up the question either.
    Choose("New Room (Ctr+N)");
    EXPECT_TRUE(desk->close());
    EXPECT_TRUE(Questions().empty());
}

TEST_F(UnsavedRoomsTest, CancelKeepsTheProgramRunning) {
    Choose("Audio/Midi Out");
    // Cancel must refuse the close and leave all as it was: window visible, room still changed, no
    // file dialog opened.
    dialogs.answers = {DialogAnswer::Cancel};
    EXPECT_FALSE(desk->close());
    EXPECT_TRUE(desk->isVisible());
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(Questions()[0].text, Question({"ROOM 1"}));
    EXPECT_TRUE(Changed(1));
    EXPECT_TRUE(dialogs.fileRequests.empty());
}

// One question names every changed room, and only those; Discard closes without a file.
TEST_F(UnsavedRoomsTest, DiscardClosesAfterOneQuestionNamingTheChangedRooms) {
    Choose("Audio/Midi Out");
    SaveAs(RoomPath("Live.room"));
    // Changes room 1 again after its save, so it is named by its file, Live. Room 2 stays empty
    // and must be missing from the question; room 3 was never saved and appears under its default
    // name.
    Choose("Audio/Midi Out");
    Choose("New Room (Ctr+N)");
    Choose("New Room (Ctr+N)");
    Choose("Audio/Midi Out");
    // SaveAs above has already made a file request, so the count is taken here and compared after
    // closing.
    const size_t requests = dialogs.fileRequests.size();
    dialogs.answers = {DialogAnswer::Discard};
    EXPECT_TRUE(desk->close());
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(Questions()[0].text, Question({"Live", "ROOM 3"}));
    EXPECT_EQ(dialogs.fileRequests.size(), requests);
}

// Save saves each changed room to its own file, proposing the file it came from.
TEST_F(UnsavedRoomsTest, SaveSavesEachChangedRoomThenCloses) {
    Choose("Audio/Midi Out");
    const std::string live = RoomPath("Live.room");
    SaveAs(live);
    // Room 1 now holds two modules and room 2 will get three. The different numbers show below
    // that each file received its own room.
    Choose("Audio/Midi Out");
    Choose("New Room (Ctr+N)");
    Choose("Audio/Midi In");
    Choose("Audio/Midi Out");
    Choose("Audio/Midi Out");
    Choose("New Room (Ctr+N)");  // unchanged: not saved
    const size_t requests = dialogs.fileRequests.size();
    const std::string second = RoomPath("Second.room");
    dialogs.answers = {DialogAnswer::Save};
    // Taken in the order of the rooms: the first name answers for room 1, the second for room 2.
    // Room 3 is unchanged and needs none.
    dialogs.files = {live, second};
    EXPECT_TRUE(desk->close());
    ASSERT_EQ(dialogs.fileRequests.size(), requests + 2);
    EXPECT_EQ(dialogs.fileRequests[requests].StartName(), live);
    EXPECT_EQ(ModulesIn(live), 2u);
    EXPECT_EQ(ModulesIn(second), 3u);
    // The room takes its title from the file name, without folder or extension.
    EXPECT_EQ(Room(2)->windowTitle(), QStringLiteral("Second"));
    EXPECT_FALSE(Changed(1));
    EXPECT_FALSE(Changed(2));
}

// A save that is cancelled or fails keeps the window open and the room changed; the rooms
// after it are not asked for.
TEST_F(UnsavedRoomsTest, ASaveCancelledOrFailedKeepsTheWindowOpen) {
    // With no file queued, the file dialog counts as cancelled. In the other case a name is given,
    // but its folder does not exist, so writing fails.
    const std::vector<std::pair<const char*, std::vector<FileDialogResult>>> cases = {
        {"cancelled", {}},
        {"failed", {RoomPath("No such folder/Set.room")}},
    };
    for (const auto& [name, files] : cases) {
        SCOPED_TRACE(name);
        // Each case needs a fresh start, since the one before leaves two changed rooms behind.
        Start(0);
        Choose("Audio/Midi Out");
        Choose("New Room (Ctr+N)");
        Choose("Audio/Midi Out");
        dialogs.answers = {DialogAnswer::Save};
        dialogs.files = {files.begin(), files.end()};
        // Leaves only the requests of this close to count. One request means that the failure at
        // room 1 ended the saving; going on to room 2 would have made a second.
        dialogs.fileRequests.clear();
        EXPECT_FALSE(desk->close());
        EXPECT_TRUE(desk->isVisible());
        EXPECT_EQ(dialogs.fileRequests.size(), 1u);
        EXPECT_TRUE(Changed(1));
        EXPECT_TRUE(Changed(2));
    }
}

// A note pad is a window of its own; it does not keep the program running once the main
// window has closed.
TEST_F(UnsavedRoomsTest, ClosingTheMainWindowEndsTheProgramWithANotePadOpen) {
    // Nothing is typed into the pad, so the room stays unchanged and closing asks no question.
    Room(1)->ShowRoomNote();
    ASSERT_NE(Room(1)->NotePad(), nullptr);
    // Runs once the event loop below has started. Closing before exec would come too early to end
    // that loop.
    QTimer::singleShot(0, desk.get(), [this] { desk->close(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If closing does not end the loop, this ends it after five seconds with code 1, so the test
    // fails instead of hanging; an ordinary quit returns 0.
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
}

}  // namespace
}  // namespace zelvo::test

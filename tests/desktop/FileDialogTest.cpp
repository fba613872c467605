// The Qt file dialogs report how the user left them: the chosen file, or on cancel the
// name the dialog then held (typed, or the one it started with), which the room commands
// remember, and where the first save of a fresh base folder starts. The dialogs are driven
// with a bounded wait, never left waiting for a user.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Clock.h"
#include "DesktopRig.h"
#include "MidiDevices.h"
#include "ModalDriver.h"
#include "QtUserDialogs.h"
#include "TempBaseFolder.h"
#include "UserDialogs.h"

namespace zelvo::test {
namespace {

namespace fs = std::filesystem;

struct DialogCase {
    const char* name;
    bool save;
    const char* proposed;
    std::function<void(QFileDialog&)> act;
    const char* file;  // below the folder; "" for no name at all
    bool cancelled;
};

void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.name;
}

// Types into the dialog's name field as the user does. selectFile() leaves the field alone
// while it has the focus, and whether the shown dialog has it yet is a race: the dialog
// then kept its first name and, on accepting, asked about a missing file or changed
// folder instead of closing.
void TypeName(QFileDialog& d, const char* name) {
    auto* field = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr) << "the file dialog has no name field";
    field->setText(QString::fromUtf8(name));
}

class QtFileDialogTest : public ::testing::TestWithParam<DialogCase> {
protected:
    void SetUp() override { std::ofstream(dir / "Set.room") << "x"; }

    // Runs the dialog, acting on it once it is up; fails rather than waits when it does not close.
    FileDialogResult Run(const DialogCase& c) {
        FileDialogRequest request;
        request.title = "Test";
        request.filter = "Room Files (*.room)|*.room";
        request.defaultExtension = "room";
        request.initialFolder = dir.string();
        request.proposedName = c.proposed;
        const ModalDriver<QFileDialog> driver(c.act);
        QtUserDialogs dialogs;
        return c.save ? dialogs.SaveFile(request) : dialogs.OpenFile(request);
    }
    TempBaseFolder folder{"zelvo-dialogs"};
    const fs::path dir = folder.Path();
};

TEST_P(QtFileDialogTest, ReportsTheNameItHeldAndWhetherItWasCancelled) {
    const DialogCase& c = GetParam();
    const FileDialogResult r = Run(c);
    EXPECT_EQ(r.cancelled, c.cancelled);
    EXPECT_EQ(r.file, std::string(c.file).empty() ? std::string() : (dir / c.file).string());
}

const DialogCase kDialogCases[] = {
    {"SaveChosen", true, "",
     [](QFileDialog& d) {
         TypeName(d, "New");
         static_cast<QDialog&>(d).accept();  // as the dialog's own button does
     },
     "New.room", false},
    {"SaveCancelledAfterTyping", true, "Old.room",
     [](QFileDialog& d) {
         TypeName(d, "Typed.room");
         d.reject();
     },
     "Typed.room", true},
    {"SaveCancelledWithoutAName", true, "", [](QFileDialog& d) { d.reject(); }, "", true},
    {"OpenChosen", false, "Default.room",
     [](QFileDialog& d) {
         TypeName(d, "Set.room");
         static_cast<QDialog&>(d).accept();  // as the dialog's own button does
     },
     "Set.room", false},
    {"OpenCancelledAsItStarted", false, "Default.room", [](QFileDialog& d) { d.reject(); }, "Default.room",
     true},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, QtFileDialogTest, ::testing::ValuesIn(kDialogCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Start-up's messages answered by script, file dialogs Qt's own.
class QtFileDialogsOnly final : public UserDialogs {
public:
    DialogAnswer MessageBox(const std::string& text, const std::string& title,
                            DialogButtons buttons) override {
        return messages.MessageBox(text, title, buttons);
    }
    FileDialogResult OpenFile(const FileDialogRequest& request) override { return files.OpenFile(request); }
    FileDialogResult SaveFile(const FileDialogRequest& request) override { return files.SaveFile(request); }
    ScriptedDialogs messages;
    QtUserDialogs files;
};

// Started in an empty folder, the program's first save dialog opens in the rooms folder it
// made and offers a room's name there, not the folder's own name as the file to write.
TEST(FirstSaveTest, OffersADefaultRoomInsideTheRoomsFolderOfAFreshBaseFolder) {
    const TempBaseFolder base("zelvo-first-save");
    ManualClock clock;
    QtFileDialogsOnly dialogs;
    VirtualMidiDevices devices{{"Zelvo2"}, {"Zelvo2", "Synth"}};
    DesktopPtr desk = MakeDesktop(DesktopSetup::On(clock, dialogs, devices, base.Path()));
    desk->StartupProblem = 0;  // no settings dialog over the room
    ASSERT_TRUE(ShowWithFirstRoom(*desk));
    const fs::path rooms = base.Path() / "RoomsAndTracks";
    ASSERT_TRUE(fs::is_directory(rooms));

    QString folder;
    QString name;
    {
        const ModalDriver<QFileDialog> driver([&](QFileDialog& d) {
            folder = d.directory().absolutePath();
            if (auto* field = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name = field->text();
            d.reject();
        });
        desk->MenuItem(QStringLiteral("Save Room as...  (Ctr+S)"))->trigger();
    }
    EXPECT_EQ(folder.toStdString(), rooms.string());
    EXPECT_EQ(name, QStringLiteral("Default.room"));
    EXPECT_EQ(desk->LastRoomFileName, (rooms / "Default.room").string());
    EXPECT_TRUE(fs::is_empty(rooms));  // cancelled: nothing written
}

// The bounded wait: a modal that is not closed fails the test within the wait and is
// closed, so the call that opened it returns instead of hanging the test program.
TEST(ModalDriverTest, AModalLeftOpenFailsWithinTheWaitAndIsClosed) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        std::function<void(QFileDialog&)> act;
        bool messageBox;  // a message box comes up instead of a file dialog
        const char* failure;
    };
    const Case cases[] = {
        {"a warning over the dialog",
         [](QFileDialog& d) {
             TypeName(d, "Missing.room");
             static_cast<QDialog&>(d).accept();  // asks about the missing file
         },
         false, "another modal opened over the dialog"},
        {"no action closes it", [](QFileDialog&) {}, false, "the dialog stayed open after the action"},
        {"another kind of modal", [](QFileDialog&) {}, true, "the dialog did not appear"},
    };
    const fs::path dir = fs::temp_directory_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QtUserDialogs dialogs;
        EXPECT_NONFATAL_FAILURE(
            {
                const ModalDriver<QFileDialog> driver(c.act, 300ms);
                if (c.messageBox) {
                    dialogs.MessageBox("Up", "Test", DialogButtons::Ok);
                } else {
                    FileDialogRequest request;
                    request.initialFolder = dir.string();
                    EXPECT_TRUE(dialogs.OpenFile(request).cancelled);
                }
            },
            c.failure);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_NONFATAL_FAILURE({ const ModalDriver<QFileDialog> driver([](QFileDialog&) {}); },
                            "no dialog was opened");
}

}  // namespace
}  // namespace zelvo::test

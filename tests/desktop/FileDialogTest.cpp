// The Qt file dialogs report how the user left them: the chosen file, or on cancel the
// name the dialog then held (typed, or the one it started with), which the room commands
// remember. The dialogs are driven with a bounded wait, never left waiting for a user.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ModalDriver.h"
#include "QtUserDialogs.h"
#include "TempBaseFolder.h"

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

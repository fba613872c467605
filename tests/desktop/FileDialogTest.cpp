// The Qt file dialogs report how the user left them: the chosen file, or on cancel the
// name the dialog then held (typed, or the one it started with), which the room commands
// remember.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "QtUserDialogs.h"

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

class QtFileDialogTest : public ::testing::TestWithParam<DialogCase> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zelvo-dialogs-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "Set.room") << "x";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the dialog, acting on it once it is up.
    FileDialogResult Run(const DialogCase& c) {
        FileDialogRequest request;
        request.title = "Test";
        request.filter = "Room Files (*.room)|*.room";
        request.defaultExtension = "room";
        request.initialFolder = dir.string();
        request.proposedName = c.proposed;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (d == nullptr) return;
            poll.stop();
            c.act(*d);
        });
        poll.start(10);
        QtUserDialogs dialogs;
        return c.save ? dialogs.SaveFile(request) : dialogs.OpenFile(request);
    }
    fs::path dir;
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
         d.selectFile(QStringLiteral("New"));
         static_cast<QDialog&>(d).accept();  // as the dialog's own button does
     },
     "New.room", false},
    {"SaveCancelledAfterTyping", true, "Old.room",
     [](QFileDialog& d) {
         d.selectFile(QStringLiteral("Typed.room"));
         d.reject();
     },
     "Typed.room", true},
    {"SaveCancelledWithoutAName", true, "", [](QFileDialog& d) { d.reject(); }, "", true},
    {"OpenChosen", false, "Default.room",
     [](QFileDialog& d) {
         d.selectFile(QStringLiteral("Set.room"));
         static_cast<QDialog&>(d).accept();  // as the dialog's own button does
     },
     "Set.room", false},
    {"OpenCancelledAsItStarted", false, "Default.room", [](QFileDialog& d) { d.reject(); }, "Default.room",
     true},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, QtFileDialogTest, ::testing::ValuesIn(kDialogCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zelvo::test

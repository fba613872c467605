// Under a window manager, as on a user's desktop (scripts/with-window-manager.sh starts
// one on a virtual screen): the stacking order the manager keeps, read from the screen.
// Elsewhere these cases are skipped.
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "DesktopFixture.h"
#include "GUIPlayer.h"
#include "Knoepfe.h"
#include "ModalDialogs.h"
#include "PlayerEditWidgets.h"
#include "THardwareSettings.h"
#include "TPlayerEdit.h"

namespace zelvo::test {
namespace {

class WindowManagerTest : public DesktopFixture {
protected:
    WindowManagerTest() { windowDialogs = &switched; }
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb") ||
            qEnvironmentVariableIsEmpty("ZELVO_WINDOW_MANAGER"))
            GTEST_SKIP() << "needs a window manager: run under scripts/with-window-manager.sh";
        DesktopFixture::SetUp();
    }
    SwitchedDialogs switched{dialogs};
};

// The managed windows from bottom to top, as the window manager stacks them.
std::vector<WId> StackingOrder() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    std::vector<WId> order;
    if (!xprop.waitForFinished(5000)) return order;
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = id.globalMatch(out); it.hasNext();)
        order.push_back(it.next().captured().toULongLong(nullptr, 16));
    return order;
}

// Where a window stands in the stacking order; -1 while the manager has not taken it.
int Level(const std::vector<WId>& order, const QWidget& w) {
    const auto at = std::find(order.begin(), order.end(), w.winId());
    return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

// The settings dialog stays on top of the other windows; the first-start box that says
// which device to choose was stacked below it, and the dialog took no click while the
// box waited unseen.
TEST_F(WindowManagerTest, TheFirstStartHintIsInFrontOfTheSettingsDialog) {
    std::filesystem::remove(base / "Accessories" / kMidiStringFile);
    int boxLevel = -1;
    int dialogLevel = -1;
    const ModalRun run = WhileModal(
        [this] {
            Build(Options());
            switched.qt.SetParent(desk.get());
            switched.real = true;
            ASSERT_EQ(desk->StartupProblem, 2);
            ShowWithFirstRoom(*desk);
        },
        [&](QDialog& box) {
            // Every wait below is bounded only against a hang: a busy machine runs the
            // virtual screen and its manager late.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, 30000));
            THardwareSettings* settings = desk->HardwareSettings;
            ASSERT_NE(settings, nullptr);
            // The manager stacks a new window a moment after it is mapped; the order then
            // is what counts, checked below.
            static_cast<void>(QTest::qWaitFor(
                [&] {
                    const std::vector<WId> order = StackingOrder();
                    boxLevel = Level(order, box);
                    dialogLevel = Level(order, *settings);
                    return boxLevel >= 0 && dialogLevel >= 0 && boxLevel > dialogLevel;
                },
                30000));
            box.accept();
        },
        90000);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(switched.opened, 1);
    EXPECT_GE(dialogLevel, 0);
    EXPECT_GT(boxLevel, dialogLevel);
}

// "Open Trackfile" asks, then opens the file dialog; once both are answered the editor,
// holding the new track, is the window in front, not the main window behind it.
TEST_F(WindowManagerTest, ThePlayerEditorIsInFrontAgainAfterOpenTrackfile) {
    QAction* item = desk->MenuItem(QStringLiteral("Player"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    auto* panel = dynamic_cast<GUIPlayer*>(desk->PanelOf(desk->Engine().ModuleCount()));
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(panel->EditButton, Qt::LeftButton);
    TPlayerEdit* editor = panel->Editor;
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<WId> order = StackingOrder();
            return Level(order, *editor) > Level(order, *desk);
        },
        3000));
    switched.qt.SetParent(desk.get());
    switched.real = true;
    const ModalRun run = WhileModal([&] { QTest::mouseClick(editor->OpenTrackfileButton, Qt::LeftButton); },
                                    [](QDialog& d) {
                                        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
                                        if (auto* box = qobject_cast<QMessageBox*>(&d))
                                            box->button(QMessageBox::Ok)->click();
                                        else
                                            d.reject();
                                    },
                                    15000);
    EXPECT_EQ(run.dialogsSeen, 2);
    EXPECT_EQ(panel->Engine()->TrackCount.Load(), 2);
    int editorLevel = -1;
    int mainLevel = -1;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            const std::vector<WId> order = StackingOrder();
            editorLevel = Level(order, *editor);
            mainLevel = Level(order, *desk);
            return editorLevel > mainLevel && QApplication::activeWindow() == editor;
        },
        3000));
    EXPECT_GT(editorLevel, mainLevel);
    EXPECT_EQ(QApplication::activeWindow(), editor);
}

}  // namespace
}  // namespace zelvo::test

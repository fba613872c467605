// Under a window manager, as on a user's desktop (scripts/with-window-manager.sh starts
// one on a virtual screen): the stacking order the manager keeps, read from the screen.
// Elsewhere these cases are skipped.
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>

#include "DesktopFixture.h"
#include "ModalDialogs.h"
#include "THardwareSettings.h"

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
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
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
                3000));
            box.accept();
        },
        15000);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(switched.opened, 1);
    EXPECT_GE(dialogLevel, 0);
    EXPECT_GT(boxLevel, dialogLevel);
}

}  // namespace
}  // namespace zelvo::test

#pragma once
// A main window with a hand-stepped clock and scripted dialogs, shown on the offscreen
// platform, its engine not running on threads of its own: tests step it.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QTest>
#include <filesystem>
#include <memory>

#include "Clock.h"
#include "DesktopRig.h"
#include "GUIModul.h"
#include "InOutPanels.h"
#include "MidiDevices.h"
#include "Random.h"
#include "SettingsFiles.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo::test {

class DesktopFixture : public ::testing::Test {
protected:
    // The saved MIDI input is there, so start-up finds no problem unless a test says so.
    DesktopFixture() { folder.SaveOwnMidiInput(dialogs); }

    void SetUp() override { Start(0); }
    void TearDown() override { desk.reset(); }

    // Module types the test adds to the program's own, before the window is built.
    virtual void RegisterTypes(ModuleTypeRegistry& /*types*/) {}

    // What this fixture's window is built from; a test may add to it before Build.
    DesktopSetup Options() {
        DesktopSetup o =
            DesktopSetup::On(clock, windowDialogs != nullptr ? *windowDialogs : dialogs, devices, base);
        o.registerTypes = [this](ModuleTypeRegistry& types) { RegisterTypes(types); };
        return o;
    }
    // A new run of the program, not shown yet.
    void Build(const DesktopSetup& o) {
        desk.reset();
        desk = MakeDesktop(o);
        dialogs.shown.clear();  // the missing click sounds were reported; not ours to test
    }
    void Start(int startupProblem) {
        Build(Options());
        ASSERT_EQ(desk->StartupProblem, 0);
        desk->StartupProblem = startupProblem;
        ASSERT_TRUE(ShowWithFirstRoom(*desk));
    }

    // Chooses a menu item by its caption, as a click on it would.
    void Choose(const QString& caption) {
        QAction* a = desk->MenuItem(caption);
        ASSERT_NE(a, nullptr) << caption.toStdString();
        ASSERT_TRUE(a->isEnabled()) << caption.toStdString();
        a->trigger();
    }

    TSchnappschuss* Room(int n) const { return desk->Rooms.at(static_cast<size_t>(n)); }

    void Activate(TSchnappschuss* room) {
        desk->Area()->setActiveSubWindow(room);
        QCoreApplication::processEvents();
    }

    template <class P>
    P* Make(int type) {
        return dynamic_cast<P*>(desk->CreateModulePanel(type, desk->ActiveRoom));
    }

    // The MIDI output device the program has open now.
    int OutputDevice() { return desk->Root().Midi().OutputDevice(); }

    // A click that drops a list down, and one on its entry `index` then, as the user makes them.
    static void OpenList(QComboBox* list) {
        list->showPopup();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->view()->window()));
    }
    static void ClickEntry(QComboBox* list, int index) {
        QAbstractItemView* view = list->view();
        ASSERT_TRUE(view->isVisible());
        const QRect r = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        ASSERT_TRUE(QTest::qWaitFor([list] { return !list->view()->isVisible(); }, 5000));
    }

    TempBaseFolder folder{"zelvo-desktop"};
    const std::filesystem::path base = folder.Path();
    ManualClock clock;
    ScriptedDialogs dialogs;
    UserDialogs* windowDialogs = nullptr;  // what the program shows its dialogs through; null: `dialogs`
    VirtualMidiDevices devices{{"Zelvo2"}, {"Zelvo2", "Synth A", "Synth B"}};
    DesktopPtr desk;
};

}  // namespace zelvo::test

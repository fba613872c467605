#pragma once
// A main window with a hand-stepped clock and scripted dialogs, shown on the offscreen
// platform, its engine not running on threads of its own: tests step it.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QAction>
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
    DesktopFixture()
        : base(std::filesystem::temp_directory_path() / ("zelvo-desktop-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(base / "Accessories");
        // The saved MIDI input is there, so start-up finds no problem unless a test says so.
        WriteMidiString(base / "Accessories", "Zelvo2", dialogs);
    }
    ~DesktopFixture() override { std::filesystem::remove_all(base); }

    void SetUp() override { Start(0); }
    void TearDown() override { desk.reset(); }

    // Module types the test adds to the program's own, before the window is built.
    virtual void RegisterTypes(ModuleTypeRegistry& /*types*/) {}

    void Start(int startupProblem) {
        desk.reset();
        DesktopSetup o;
        o.clock = &clock;
        o.dialogs = &dialogs;
        o.devices = &devices;
        o.base = base;
        o.registerTypes = [this](ModuleTypeRegistry& types) { RegisterTypes(types); };
        desk = MakeDesktop(o);
        dialogs.shown.clear();  // the missing click sounds were reported; not ours to test
        ASSERT_EQ(desk->StartupProblem, 0);
        desk->StartupProblem = startupProblem;
        desk->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(desk.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return desk->RoomCounter >= 1; }, 5000));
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

    std::filesystem::path base;
    ManualClock clock;
    ScriptedDialogs dialogs;
    VirtualMidiDevices devices{{"Zelvo2"}, {"Zelvo2", "Synth A", "Synth B"}};
    DesktopPtr desk;
};

}  // namespace zelvo::test

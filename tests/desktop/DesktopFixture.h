#pragma once
// A main window with a hand-stepped clock and scripted dialogs, shown on the offscreen
// platform, its engine not running on threads of its own: tests step it.
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QTest>
#include <memory>

#include "Clock.h"
#include "GUIModul.h"
#include "InOutPanels.h"
#include "Random.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo::test {

class DesktopFixture : public ::testing::Test {
protected:
    void SetUp() override { Start(0); }
    void TearDown() override { desk.reset(); }

    void Start(int startupProblem, uint32_t seed = 12345) {
        desk.reset();
        Random::Seed(seed);
        TZelvoDesktop::Options o;
        o.clock = &clock;
        o.dialogs = &dialogs;
        o.startEngineTimer = false;
        desk = std::make_unique<TZelvoDesktop>(o);
        desk->StartupProblem = startupProblem;
        desk->MidiOutputNames = [this] { return outputNames; };
        desk->ReopenMidiOutput = [this](int i) { reopened.push_back(i); };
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

    ManualClock clock;
    ScriptedDialogs dialogs;
    std::vector<std::string> outputNames{"Zelvo", "Synth A", "Synth B"};
    std::vector<int> reopened;
    std::unique_ptr<TZelvoDesktop> desk;
};

}  // namespace zelvo::test

// The program as a user runs it on JACK: the main window over the real devices with its
// engine timer running, a room wired with the mouse, notes played from one JACK client
// and heard by another, and the Out panel's list moving the output to another client.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "DesktopRig.h"
#include "InOutPanels.h"
#include "JackMidiClient.h"
#include "JackMidiDevices.h"
#include "JackTestServer.h"
#include "MidiMessages.h"
#include "QtUserDialogs.h"
#include "StopSignals.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserChoices.h"
#include "UserDialogs.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

class JackRoom : public ::testing::Test {
protected:
    void SetUp() override {
        ZELVO_REQUIRE_JACK_SERVER();
        // The program's own port as the saved input, and the click sounds: start-up shows
        // no message box.
        folder.SeedAsInstalled(ZELVO_ACCESSORIES_DIR, dialogs);

        // The listeners exist before the program starts, so its device lists name them.
        hearerA = std::make_unique<JackMidiClient>("zelvo-test-a", false, true);
        hearerB = std::make_unique<JackMidiClient>("zelvo-test-b", false, true);
        player = std::make_unique<JackMidiClient>("zelvo-test-player", true, false);
        ASSERT_TRUE(hearerA->Ok() && hearerB->Ok() && player->Ok());

        devices = std::make_unique<JackMidiDevices>();
        DesktopSetup o = DesktopSetup::On(clock, Dialogs(), *devices, folder.Path());
        o.startEngineTimer = true;
        desk = MakeDesktop(o);
        ASSERT_TRUE(ShowWithFirstRoom(*desk));
        ASSERT_TRUE(desk->Root().Midi().MidiInputOpen());
        const std::string in = player->FindPort("^Zelvo2:midi_in$", JackPortIsInput);
        ASSERT_TRUE(player->Connect(player->OutputPort(), in)) << in;
    }
    void TearDown() override {
        desk.reset();
        devices.reset();
        hearerA.reset();
        hearerB.reset();
        player.reset();
    }

    // What the window's message boxes and file dialogs go through.
    virtual UserDialogs& Dialogs() { return dialogs; }

    void Choose(const QString& caption) { ChooseMenuItem(*desk, caption); }
    // Waits while the window keeps running its events (meters, notifications).
    static bool WaitUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }
    // A cycle the server gave up on loses what it carried: what must arrive is checked only
    // while none was.
    int Xruns() const { return hearerA->Xruns() + hearerB->Xruns() + player->Xruns(); }

    TempBaseFolder folder{"zelvo-jackroom"};
    SystemClock clock;
    ScriptedDialogs dialogs;
    std::unique_ptr<JackMidiClient> hearerA, hearerB, player;
    std::unique_ptr<JackMidiDevices> devices;
    DesktopPtr desk;
};

TEST_F(JackRoom, ARoomWiredWithTheMousePlaysAndTheOutPanelMovesTheOutput) {
    Choose("Audio/Midi In");
    GUIModul* thru = desk->CreateModulePanel(kTypeThru, desk->ActiveRoom);  // as a paste would
    Choose("Audio/Midi Out");
    GUIModul* in = desk->PanelOf(1);
    auto* out = dynamic_cast<GUIOutModul*>(desk->PanelOf(3));
    ASSERT_TRUE(in != nullptr && thru != nullptr && out != nullptr);
    thru->move(220, 150);
    out->move(450, 150);
    DragWire(in->MainOutput, thru->SignalInput);
    DragWire(thru->MainOutput, out->SignalInput);
    ASSERT_EQ(in->Module()->Wires().main.size(), 1u);
    ASSERT_EQ(thru->Module()->Wires().main.size(), 1u);

    const int a = out->DeviceList->findText(QString::fromStdString(hearerA->InputPort()));
    const int b = out->DeviceList->findText(QString::fromStdString(hearerB->InputPort()));
    ASSERT_GE(a, 1);
    ASSERT_GE(b, 1);
    ChooseInList(out->DeviceList, a);
    EXPECT_EQ(out->MidiOutDevice, a);
    EXPECT_EQ(desk->Root().Midi().OutputDevice(), a);

    const std::vector<RawMidi> first = {Bytes(NoteOn(1, 60, 100)), Bytes(NoteOff(1, 60)),
                                        Bytes(NoteOn(1, 62, 90)), Bytes(NoteOff(1, 62))};
    player->Play(first, 1);
    const bool heardFirst = WaitUntil([&] { return hearerA->ReceivedCount() >= first.size(); });
    if (!heardFirst && Xruns() > 0) GTEST_SKIP() << "the server reported " << Xruns() << " xruns";
    ASSERT_TRUE(heardFirst) << "heard " << hearerA->ReceivedCount();
    std::vector<uint32_t> want;
    want.reserve(first.size());
    for (const RawMidi& m : first) want.push_back(AsSent(m));
    EXPECT_EQ(hearerA->ReceivedPacked(), want);

    ChooseInList(out->DeviceList, b);
    EXPECT_EQ(desk->Root().Midi().OutputDevice(), b);
    const std::vector<RawMidi> second = {Bytes(NoteOn(1, 64, 80)), Bytes(NoteOff(1, 64))};
    player->Play(second, 1);
    const bool heardSecond = WaitUntil([&] { return hearerB->ReceivedCount() >= second.size(); });
    if (!heardSecond && Xruns() > 0) GTEST_SKIP() << "the server reported " << Xruns() << " xruns";
    ASSERT_TRUE(heardSecond);
    EXPECT_EQ(hearerB->ReceivedPacked(), (std::vector<uint32_t>{AsSent(second[0]), AsSent(second[1])}));
    // The first listener heard nothing more: neither the new notes nor a silencing reset.
    EXPECT_EQ(hearerA->ReceivedCount(), first.size());
}

// The Out module's device over JACK: what a new one connects, what a room stores and
// finds again, and what stays as the user left it in a patchbay.
class JackOutDevice : public JackRoom {
protected:
    // The ports the program's own output is connected to, as another client sees them.
    std::vector<std::string> OutputConnections() const {
        std::vector<std::string> to;
        jack_port_t* own = jack_port_by_name(hearerA->Client(), "Zelvo2:midi_out");
        if (own == nullptr) return to;
        const char** c = jack_port_get_all_connections(hearerA->Client(), own);
        for (const char** p = c; p != nullptr && *p != nullptr; ++p) to.emplace_back(*p);
        jack_free(c);
        return to;
    }
    static std::vector<std::string> Only(const std::string& port) { return {port}; }
    // What the program's own MIDI-in thread may still do after a change of ports, done.
    static void Settle() { QTest::qWait(300); }
    GUIOutModul* NewOut() {
        Choose("Audio/Midi Out");
        return dynamic_cast<GUIOutModul*>(desk->PanelOf(desk->ModuleCounter));
    }
    std::string RoomFile(const char* name) const {
        return (folder.Path() / "RoomsAndTracks" / name).string();
    }
    void SaveAs(const std::string& file) {
        dialogs.files.push_back(file);
        Choose("Save Room as...  (Ctr+S)");
    }
    // Opens the room in a room of its own, as a user does after starting the program.
    GUIOutModul* OpenOut(const std::string& file) {
        Choose("New Room (Ctr+N)");
        dialogs.files.push_back(file);
        Choose("Open Room (Ctr+O)");
        for (GUIModul* g : desk->PanelsOfRoom(desk->ActiveRoom))
            if (auto* o = dynamic_cast<GUIOutModul*>(g)) return o;
        return nullptr;
    }
    // The program quits and starts again in the same folder.
    void Restart() {
        desk.reset();
        devices.reset();
        devices = std::make_unique<JackMidiDevices>();
        DesktopSetup o = DesktopSetup::On(clock, Dialogs(), *devices, folder.Path());
        desk = MakeDesktop(o);
        ASSERT_TRUE(ShowWithFirstRoom(*desk));
    }
};

// Other programs' inputs are there: a new Out module connects to none of them. On the
// program's own port a room is saved and opened again without a word, and so is the room
// shipped with the program.
TEST_F(JackOutDevice, ANewOutConnectsNowhereAndTheOwnPortIsSavedAndFoundByName) {
    GUIOutModul* out = NewOut();
    ASSERT_NE(out, nullptr);
    Settle();
    EXPECT_EQ(out->DeviceList->currentText(), QStringLiteral("Zelvo2"));
    EXPECT_EQ(OutputConnections(), std::vector<std::string>{});

    ChooseInList(out->DeviceList, 0);
    SaveAs(RoomFile("Own Port.room"));
    for (const std::string& file :
         {RoomFile("Own Port.room"), std::string(ZELVO_SOURCE_DIR "/RoomsAndTracks/Midi Thru.room")}) {
        SCOPED_TRACE(file);
        GUIOutModul* opened = OpenOut(file);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->DeviceList->currentText(), QStringLiteral("Zelvo2"));
        Settle();
        EXPECT_EQ(OutputConnections(), std::vector<std::string>{});
    }
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
}

// A room saved on another program's port, opened after the programs were started again in
// another order: it finds that port by its name, and waits for it while it is not there.
TEST_F(JackOutDevice, ARoomFindsItsPortByNameWhateverOrderTheOtherProgramsStartedIn) {
    GUIOutModul* out = NewOut();
    ASSERT_NE(out, nullptr);
    const std::string chosen = hearerB->InputPort();
    const int before = out->DeviceList->findText(QString::fromStdString(chosen));
    ASSERT_GE(before, 1);
    ChooseInList(out->DeviceList, before);
    ASSERT_TRUE(WaitFor([&] { return OutputConnections() == Only(chosen); }));
    SaveAs(RoomFile("Synth B.room"));

    // The programs start again: B last, and another before it.
    desk.reset();
    devices.reset();
    hearerA.reset();
    hearerB.reset();
    hearerA = std::make_unique<JackMidiClient>("zelvo-test-a", false, true);
    auto other = std::make_unique<JackMidiClient>("zelvo-test-c", false, true);
    ASSERT_TRUE(hearerA->Ok() && other->Ok());
    Restart();
    GUIOutModul* opened = OpenOut(RoomFile("Synth B.room"));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->DeviceList->currentText(), QString::fromStdString(chosen + " (absent)"));
    Settle();
    EXPECT_EQ(OutputConnections(), std::vector<std::string>{});

    hearerB = std::make_unique<JackMidiClient>("zelvo-test-b", false, true);
    ASSERT_EQ(hearerB->InputPort(), chosen);
    ASSERT_TRUE(WaitFor([&] { return OutputConnections() == Only(chosen); }));

    // Started again with all three there, B now at another place in the list.
    Restart();
    const auto names = devices->OutputNames();
    const auto at = std::find(names.begin(), names.end(), chosen) - names.begin();
    ASSERT_NE(at, before) << "the test needs B elsewhere in the list";
    opened = OpenOut(RoomFile("Synth B.room"));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->DeviceList->currentText(), QString::fromStdString(chosen));
    ASSERT_TRUE(WaitFor([&] { return OutputConnections() == Only(chosen); }));
    Settle();
    EXPECT_EQ(OutputConnections(), Only(chosen));
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
}

// The user takes the connection away in a patchbay: ports coming and going elsewhere, and
// another Out module, leave it away; choosing the port again, or the port's own restart,
// make it again.
TEST_F(JackOutDevice, AConnectionRemovedInAPatchbayStaysRemovedUntilThePortIsChosenOrRestarted) {
    GUIOutModul* out = NewOut();
    ASSERT_NE(out, nullptr);
    const std::string chosen = hearerA->InputPort();
    const int a = out->DeviceList->findText(QString::fromStdString(chosen));
    ASSERT_GE(a, 1);
    ChooseInList(out->DeviceList, a);
    ASSERT_TRUE(WaitFor([&] { return OutputConnections() == Only(chosen); }));

    ASSERT_EQ(jack_disconnect(hearerB->Client(), "Zelvo2:midi_out", chosen.c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return OutputConnections().empty(); }));
    auto late = std::make_unique<JackMidiClient>("zelvo-test-late", true, true);
    ASSERT_TRUE(late->Ok());
    NewOut();
    late.reset();
    Settle();
    EXPECT_EQ(OutputConnections(), std::vector<std::string>{});

    ChooseInList(out->DeviceList, out->DeviceList->findText(QString::fromStdString(chosen)));
    ASSERT_TRUE(WaitFor([&] { return OutputConnections() == Only(chosen); }));

    ASSERT_EQ(jack_disconnect(hearerB->Client(), "Zelvo2:midi_out", chosen.c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return OutputConnections().empty(); }));
    hearerA.reset();
    hearerA = std::make_unique<JackMidiClient>("zelvo-test-a", false, true);
    ASSERT_EQ(hearerA->InputPort(), chosen);
    ASSERT_TRUE(WaitFor([&] { return OutputConnections() == Only(chosen); }));
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
}

// The program as main() runs it, with its dialogs on real widgets and the stop signals
// handled.
class JackRoomStopped : public JackRoom {
protected:
    UserDialogs& Dialogs() override { return qtDialogs; }
    QtUserDialogs qtDialogs;
};

// A key held while a dialog waits for the user, and then SIGTERM: the dialog ends, the
// event loop is left, and the window's shutdown, which main() runs next, ends the note on
// the device before its channels are silenced and the port closes.
TEST_F(JackRoomStopped, ASignalDuringAFileDialogEndsTheHeldNoteBeforeTheOutputCloses) {
    const StopSignals stop([this] { qtDialogs.Stop(); });
    Choose("Audio/Midi In");
    Choose("Audio/Midi Out");
    GUIModul* in = desk->PanelOf(1);
    auto* out = dynamic_cast<GUIOutModul*>(desk->PanelOf(2));
    ASSERT_TRUE(in != nullptr && out != nullptr);
    out->move(450, 150);
    DragWire(in->MainOutput, out->SignalInput);
    const int a = out->DeviceList->findText(QString::fromStdString(hearerA->InputPort()));
    ASSERT_GE(a, 1);
    ChooseInList(out->DeviceList, a);
    player->Play({Bytes(NoteOn(4, 60, 100))}, 1);
    const bool keyHeard = WaitUntil([&] { return hearerA->ReceivedCount() >= 1; });
    if (!keyHeard && Xruns() > 0) GTEST_SKIP() << "the server reported " << Xruns() << " xruns";
    ASSERT_TRUE(keyHeard);

    bool dialogSeen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) == nullptr) return;
        dialogSeen = true;
        poll.stop();
        kill(getpid(), SIGTERM);
    });
    poll.start(10);
    // Fails instead of hanging when the signal does not end the loop.
    QTimer::singleShot(20000, [] {
        ADD_FAILURE() << "the event loop still runs 20 s later";
        StopSignals::EndModalLoops();
        QCoreApplication::exit(1);
    });
    QTimer::singleShot(0, [this] { Choose("Open Room (Ctr+O)"); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(StopSignals::Requested());
    EXPECT_TRUE(qtDialogs.Stopping());

    desk.reset();
    const auto at = [this](uint32_t p) {
        const auto heard = hearerA->ReceivedPacked();
        return std::find(heard.begin(), heard.end(), p) - heard.begin();
    };
    const uint32_t allNotesOff = Controller(4, 123, 0);
    ASSERT_TRUE(
        WaitFor([&] { return at(allNotesOff) < static_cast<std::ptrdiff_t>(hearerA->ReceivedCount()); },
                std::chrono::seconds(5)))
        << ::testing::PrintToString(hearerA->ReceivedPacked());
    EXPECT_LT(at(NoteEnd(4, 60)), at(allNotesOff)) << ::testing::PrintToString(hearerA->ReceivedPacked());
}

}  // namespace
}  // namespace zelvo::test

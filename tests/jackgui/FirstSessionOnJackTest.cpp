// A musician's first session over JACK, in the order the README's "Using it" tells it: a
// keyboard and a synthesizer chosen, a Listener and a Metronome added from the menu and
// wired with the mouse, notes played, the set's room saved, and opened again after a
// restart. Each step is done the way a user does it: menus, lists and mouse drags.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "DatListener.h"
#include "DatTempo.h"
#include "DesktopRig.h"
#include "GUIListener.h"
#include "GUIMetronome.h"
#include "InOutPanels.h"
#include "JackMidiClient.h"
#include "JackMidiDevices.h"
#include "JackPerformer.h"
#include "JackTestServer.h"
#include "Memory.h"
#include "MidiDeviceList.h"
#include "MidiMessages.h"
#include "Performance.h"
#include "THardwareSettings.h"
#include "TZelvoDesktop.h"
#include "UserChoices.h"
#include "UserDialogs.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

class FirstSession : public ::testing::Test {
protected:
    void SetUp() override {
        ZELVO_REQUIRE_JACK_SERVER();
        // A fresh base folder, seeded as the start command seeds it: nothing chosen yet.
        const std::string seed =
            std::string("bash '") + ZELVO_SEED_SCRIPT + "' '" + folder.Path().string() + "'";
        ASSERT_EQ(std::system(seed.c_str()), 0);
        keyboard = std::make_unique<JackMidiClient>("zelvo-test-keyboard", true, false);
        synth = std::make_unique<JackMidiClient>("zelvo-test-synth", false, true);
        ASSERT_TRUE(keyboard->Ok() && synth->Ok());
        StartProgram();
    }
    void TearDown() override {
        desk.reset();
        devices.reset();
        keyboard.reset();
        synth.reset();
    }
    void StartProgram() {
        desk.reset();
        devices = std::make_unique<JackMidiDevices>();
        DesktopSetup o = DesktopSetup::On(clock, dialogs, *devices, folder.Path());
        o.startEngineTimer = true;
        desk = MakeDesktop(o);
        ASSERT_TRUE(ShowWithFirstRoom(*desk));
    }
    void Choose(const QString& caption) { ChooseMenuItem(*desk, caption); }
    static bool WaitUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }
    // A cycle the server gave up on loses what it carried: what must arrive is checked only
    // while none was.
    int Xruns() const { return keyboard->Xruns() + synth->Xruns(); }
    template <class Panel>
    Panel* Only() const {
        Panel* found = nullptr;
        for (int n = 1; n <= desk->Engine().ModuleCount(); ++n)
            if (auto* p = dynamic_cast<Panel*>(desk->PanelOf(n))) {
                EXPECT_EQ(found, nullptr) << "two panels of one type";
                found = p;
            }
        return found;
    }
    size_t NotesHeard(int pitch) const {
        size_t n = 0;
        for (uint32_t p : synth->ReceivedPacked()) n += p == NoteOn(1, pitch, 100);
        return n;
    }
    // The notes a Listener's memory holds.
    static int Remembered(DatListener& listener) {
        Memory* memory = listener.CurrentMemory();
        int n = 0;
        for (int32_t i = 0; memory != nullptr && i < memory->Capacity; ++i)
            n += memory->Notes[static_cast<size_t>(i)].Onset > 0;
        return n;
    }
    size_t ClicksHeard() const {
        size_t n = 0;
        for (uint32_t p : synth->ReceivedPacked()) n += (p & 0xffff) == 0x01B0u;
        return n;
    }

    TempBaseFolder folder{"zelvo-firstsession"};
    SystemClock clock;
    ScriptedDialogs dialogs;
    std::unique_ptr<JackMidiClient> keyboard, synth;
    std::unique_ptr<JackMidiDevices> devices;
    DesktopPtr desk;
};

TEST_F(FirstSession, DevicesModulesWiresPlayingSaveAndReopen) {
    // 1. The devices. The first start shows the settings window with its hint; the keyboard
    //    is chosen there ("Midi In Device:"), the window closed, the room's input and output
    //    added from the Modules menu, and the synthesizer chosen in the Out module's list.
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.front().text,
              "Select your Midi-In Device\nExtras > Global Audio and Midi Settings");
    THardwareSettings* settings = desk->HardwareSettings;
    ASSERT_NE(settings, nullptr);
    ChooseInList(settings->MidiInDevices, keyboard->OutputPort());
    QTest::mouseClick(settings->CloseButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return desk->HardwareSettings == nullptr; }));
    const size_t startMessages = dialogs.shown.size();
    Choose("Audio/Midi In");
    Choose("Audio/Midi Out");
    auto* out = Only<GUIOutModul>();
    ASSERT_NE(out, nullptr);
    ChooseInList(out->DeviceList, synth->InputPort());

    // 2. A Listener and a Metronome from the Modules menu, wired: In "All Midi>" to the
    //    Listener's ">Signal" and to the Out module, the Listener's "Metronm>" to the
    //    Metronome's ">Control", the Metronome's "Md.Click>" to the Out module.
    Choose("Listener");
    Choose("Metronome");
    auto* in = Only<GUIInModul>();
    auto* listener = Only<GUIListener>();
    auto* metronome = Only<GUIMetronome>();
    ASSERT_TRUE(in != nullptr && listener != nullptr && metronome != nullptr);
    DragWire(in->MainOutput, listener->SignalInput);
    DragWire(in->MainOutput, out->SignalInput);
    DragWire(listener->SyncOutput, metronome->ControlInput);
    DragWire(metronome->ControlOutput, out->SignalInput);
    EXPECT_EQ(in->Module()->Wires().main.size(), 2u);
    EXPECT_EQ(listener->Module()->Wires().sync.size(), 1u);
    EXPECT_EQ(metronome->Module()->Wires().data.size(), 1u);

    // 3. Playing: eight notes at 100 bpm reach the synthesizer and the Listener's memory;
    //    the Metronome's "Start" clicks on the synthesizer.
    const std::vector<PlayedNote> notes = EvenNotes(20, 8, 120, {60, 64, 67, 72});
    std::vector<PlayedNote> loud = notes;
    for (PlayedNote& n : loud) n.velocity = 100;
    PlayPerformance(*keyboard, loud);
    const bool allHeard =
        WaitUntil([&] { return NotesHeard(60) + NotesHeard(64) + NotesHeard(67) + NotesHeard(72) == 8; });
    const bool allRemembered = WaitUntil([&] { return Remembered(*listener->Listener()) >= 8; });
    if ((!allHeard || !allRemembered) && Xruns() > 0)
        GTEST_SKIP() << "the server reported " << Xruns() << " xruns";
    ASSERT_TRUE(allHeard) << ::testing::PrintToString(synth->ReceivedPacked());
    EXPECT_TRUE(allRemembered);
    QTest::mouseClick(metronome->StartButton, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return ClicksHeard() >= 2; }));
    QTest::mouseClick(metronome->StartButton, Qt::LeftButton);  // "Stop"

    // Nothing asked or complained on the way: every table the modules bind is shipped.
    EXPECT_EQ(dialogs.shown.size(), startMessages) << dialogs.shown.back().text;

    // 4. The set's room saved under its own name in RoomsAndTracks/.
    const std::string room = (folder.Path() / "RoomsAndTracks" / "My Set.room").string();
    dialogs.files.push_back(room);
    Choose("Save Room as...  (Ctr+S)");
    ASSERT_TRUE(std::filesystem::exists(room));

    // 5. Next evening: the program started again and the room opened; the devices, the
    //    modules and the wires are back, and nothing asks or complains.
    StartProgram();
    const size_t messagesBefore = dialogs.shown.size();
    dialogs.files.push_back(room);
    Choose("Open Room (Ctr+O)");
    EXPECT_EQ(dialogs.shown.size(), messagesBefore) << dialogs.shown.back().text;
    out = Only<GUIOutModul>();
    listener = Only<GUIListener>();
    metronome = Only<GUIMetronome>();
    in = Only<GUIInModul>();
    ASSERT_TRUE(in != nullptr && out != nullptr && listener != nullptr && metronome != nullptr);
    EXPECT_EQ(out->DeviceList->currentText().toStdString(), synth->InputPort());
    EXPECT_EQ(in->Module()->Wires().main.size(), 2u);
    EXPECT_EQ(listener->Module()->Wires().sync.size(), 1u);
    EXPECT_EQ(metronome->Module()->Wires().data.size(), 1u);
    const size_t heard = NotesHeard(62);
    keyboard->Play({Bytes(NoteOn(1, 62, 100)), Bytes(NoteOff(1, 62))}, 1);
    const bool heardAgain = WaitUntil([&] { return NotesHeard(62) == heard + 1; });
    if (!heardAgain && Xruns() > 0) GTEST_SKIP() << "the server reported " << Xruns() << " xruns";
    EXPECT_TRUE(heardAgain);
}

}  // namespace
}  // namespace zelvo::test

// The settings dialog with its real widgets: the MIDI input and audio driver choices act
// at once and are written at once; the other settings act at once and are written by
// "Save Settings:"; a new user picks an input at the first start and plays.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "DesktopFixture.h"
#include "FloatTEdit.h"
#include "MTLoopDefine.h"
#include "MidiMessages.h"
#include "THardwareSettings.h"

namespace zelvo::test {
namespace {

class SettingsDialogTest : public DesktopFixture {
protected:
    // A run of the program whatever start-up finds, with an audio engine stand-in when asked;
    // it starts the first driver at start-up.
    void StartWith(bool audioEngine) {
        // The driver functions below capture this fixture and read its fields when they are
        // called, so the program built from these options must not outlive the fixture.
        DesktopSetup o = Options();
        o.listAudioDrivers = [this] { return drivers; };
        if (audioEngine) {
            // The name has to be on disk before Build, because start-up takes the driver to start
            // from there. A failed ASSERT here leaves only StartWith; the calling test goes on.
            ASSERT_TRUE(WriteAsioString(base / "Accessories", drivers[0], dialogs));
            // Each start attempt overwrites the flag, so a failed one also records that nothing
            // runs: "ALSA: Broken" sets it to false and returns false, any other name sets it to
            // true.
            o.startAudioDriver = [this](const std::string& name, const EngineRoot::PrepareAudioStream&) {
                running = name != "ALSA: Broken";
                return running;
            };
            o.stopAudioDriver = [this] { running = false; };
        }
        Build(o);
        ASSERT_TRUE(ShowWithFirstRoom(*desk));
    }
    // The menu entry creates the dialog or leaves the open one in place; either way the desk holds
    // the pointer, and it becomes null again once the dialog is closed.
    THardwareSettings* Open() {
        Choose("Global Audio and Midi In Settings");
        return desk->HardwareSettings;
    }
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent
    // by hand. This also lets a test pick the entry that is already current.
    static void Pick(QComboBox* list, int index) {
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    // Reads the file anew on each call, so it shows what was written and not what the program
    // holds in memory. Any name other than kMidiStringFile reads the audio driver's file.
    std::string SavedName(const char* file) {
        return (file == std::string(kMidiStringFile) ? ReadMidiString(base / "Accessories")
                                                     : ReadAsioString(base / "Accessories"))
            .name;
    }
    // Outputs that were closed stay in the list, so the first one still open is looked for; null
    // means that none is. The devices keep ownership.
    VirtualMidiOutput* OpenPort() {
        for (auto& o : devices.outputs)
            if (o->open) return o.get();
        return nullptr;
    }

    // As the host lists them: a long name comes cut.
    std::vector<std::string> drivers{"JACK: system", "ALSA: Broken", "ALSA: " + std::string(22, 'x') + "..."};
    bool running = false;
};

TEST_F(SettingsDialogTest, TheMenuOpensOneDialogWithTheListsAsFound) {
    devices.inputNames = {"Zelvo2", "Keys"};
    StartWith(false);
    THardwareSettings* d = Open();
    ASSERT_NE(d, nullptr);
    Choose("Global Audio and Midi In Settings");
    EXPECT_EQ(desk->HardwareSettings, d);
    int dialogsOpen = 0;
    // A second dialog would be another top-level widget, so counting them finds one even if the
    // desk's pointer had not changed. Each match adds 1.
    for (QWidget* w : QApplication::topLevelWidgets())
        dialogsOpen += dynamic_cast<THardwareSettings*>(w) != nullptr;
    EXPECT_EQ(dialogsOpen, 1);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Global Audio and Midi In Settings"));
    EXPECT_EQ(d->size(), QSize(472, 243 + 65));
    ASSERT_EQ(d->MidiInDevices->count(), 2);
    EXPECT_EQ(d->MidiInDevices->currentIndex(), 0);  // "Midi.Str" names the program's port
    ASSERT_EQ(d->AsioDrivers->count(), 3);
    EXPECT_EQ(d->AsioDrivers->itemText(2).toStdString(), drivers[2]);
    // StartWith(false) stores no driver name, so no entry is current although three are listed.
    EXPECT_EQ(d->AsioDrivers->currentIndex(), -1);
    // The gate field shows the gate with four decimals, in the dialog's own font.
    EXPECT_EQ(d->AudioGateField->text(), QStringLiteral("0.0091"));
    EXPECT_EQ(d->AudioGateField->font(), d->font());
    EXPECT_EQ(d->AudioGateField->font().pointSize(), 10);
    EXPECT_EQ(desk->SettingsDialogOpen, 1);
    d->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(desk->SettingsDialogOpen, 0);
    EXPECT_EQ(desk->HardwareSettings, nullptr);
}

// Without a window manager the dialog has no title bar: its own button and Escape close it.
TEST_F(SettingsDialogTest, ClosesByItsOwnButtonAndByEscape) {
    StartWith(false);
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "button");
        THardwareSettings* d = Open();
        ASSERT_NE(d, nullptr);
        QPushButton* close = nullptr;
        // The button is found by its text, as a user would find it, and not through a member of
        // the dialog.
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Close")) close = b;
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(d->rect().contains(close->geometry()));
        // Only direct children are compared: their geometry is in the dialog's coordinates, like
        // the button's, whereas that of deeper widgets is relative to their own parents.
        for (QWidget* other : d->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != close && other->isVisible()) {
                EXPECT_FALSE(other->geometry().intersects(close->geometry()))
                    << other->metaObject()->className();
            }
        }
        // The key goes to an input field and not to the dialog itself, so the field has to let
        // Escape through to its parent.
        if (byEscape)
            QTest::keyClick(d->PitchbendRangeField, Qt::Key_Escape);
        else
            QTest::mouseClick(close, Qt::LeftButton);
        // Carries out deletions posted with deleteLater without a running event loop, so the
        // second round does not start with the first dialog still waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(desk->SettingsDialogOpen, 0);
        EXPECT_EQ(desk->HardwareSettings, nullptr);
    }
}

TEST_F(SettingsDialogTest, AMidiInputChoiceActsAtOnceAndIsWritten) {
    devices.inputNames = {"Zelvo2", "Keys"};
    THardwareSettings* d = Open();
    Pick(d->MidiInDevices, 1);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(devices.openInput, 1);
    EXPECT_TRUE(desk->Root().Midi().MidiInputOpen());
    EXPECT_EQ(SavedName(kMidiStringFile), "Keys");
    EXPECT_EQ(desk->Root().Midi().MidiInDeviceName, "Keys");
}

// The choice is resolved by the name in the dialog's list, not by its position. Entry 1 still
// reads "Keys", although place 1 among the devices now belongs to "Zelvo2"; opening by position
// would have succeeded with the wrong device.
TEST_F(SettingsDialogTest, AVanishedDeviceIsRefusedAndTheLastOneOpensAgain) {
    devices.inputNames = {"Zelvo2", "Keys"};
    THardwareSettings* d = Open();
    devices.inputNames = {"Pads", "Zelvo2"};  // ports came and went since the list was made
    Pick(d->MidiInDevices, 1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Keys\nMidi In Hardware not found");
    EXPECT_EQ(dialogs.shown[0].title, "");
    EXPECT_EQ(d->MidiInDevices->currentIndex(), 0);
    EXPECT_EQ(SavedName(kMidiStringFile), "Zelvo2");
    EXPECT_EQ(devices.openInput, 1);  // found again by name at its new place
    EXPECT_TRUE(desk->Root().Midi().MidiInputOpen());

    // "Keys" is still missing, and falling back to "Zelvo2" now fails as well, so the input ends
    // up closed, with -1 as the open index.
    devices.refuseInputs = true;  // nothing opens now, not even the last device
    Pick(d->MidiInDevices, 1);
    EXPECT_FALSE(desk->Root().Midi().MidiInputOpen());
    EXPECT_EQ(devices.openInput, -1);
}

// A chosen input that is gone for now is shown marked; the plain name is what is chosen,
// written and found again.
TEST_F(SettingsDialogTest, AnAbsentInputIsMarkedAndChosenByItsPlainName) {
    devices.inputNames = {"Zelvo2", "Keys"};
    devices.absent = {"Keys"};
    THardwareSettings* d = Open();
    EXPECT_EQ(d->MidiInDevices->itemText(0), QStringLiteral("Zelvo2"));
    EXPECT_EQ(d->MidiInDevices->itemText(1), QStringLiteral("Keys (absent)"));
    Pick(d->MidiInDevices, 1);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(devices.openInput, 1);
    EXPECT_EQ(SavedName(kMidiStringFile), "Keys");
    EXPECT_EQ(desk->Root().Midi().MidiInDeviceName, "Keys");

    // A new dialog builds its list afresh and must match the stored plain name "Keys" to the entry
    // that carries the mark.
    d->close();
    QCoreApplication::processEvents();
    d = Open();
    EXPECT_EQ(d->MidiInDevices->currentIndex(), 1);
    EXPECT_EQ(d->MidiInDevices->currentText(), QStringLiteral("Keys (absent)"));
}

TEST_F(SettingsDialogTest, SettingsActAtOnceAndOnlySaveSettingsWritesThem) {
    THardwareSettings* d = Open();
    // These are the live engine settings, not a copy, so each check below sees what a widget
    // changed without any saving in between.
    EngineSettings& s = desk->Engine().Settings;
    const auto prefs = base / "Accessories" / kGlobalPrefsFile;
    ASSERT_FALSE(std::filesystem::exists(prefs));

    d->NormalizeVolumeField->setText(QStringLiteral("0"));
    EXPECT_EQ(d->NormalizeVolumeField->text(), QStringLiteral("OFF"));
    EXPECT_EQ(s.NormalizeVolumeTo.load(), 0);
    // 13 is not accepted: the field's text and the setting both stand at 2 afterwards. The 7 that
    // follows is accepted and is the value later looked for in the file.
    d->PitchbendRangeField->setText(QStringLiteral("13"));
    EXPECT_EQ(d->PitchbendRangeField->text(), QStringLiteral("2"));
    EXPECT_EQ(s.PitchbendRange.load(), 2);
    d->PitchbendRangeField->setText(QStringLiteral("7"));
    EXPECT_EQ(s.PitchbendRange.load(), 7);
    QTest::mouseClick(d->PitchbendLimiterBox, Qt::LeftButton);
    EXPECT_EQ(s.PitchbendLimiter.load(), 0);
    QTest::mouseClick(d->InitialVolumeZeroBox, Qt::LeftButton);
    EXPECT_EQ(s.InitialVolumeZero.load(), 1);
    d->AudioGateField->setText(QStringLiteral("2"));  // stored as typed
    EXPECT_DOUBLE_EQ(s.AudioGate.load(), 2.0);
    QTest::mouseClick(d->DebugAlertsBox, Qt::LeftButton);
    EXPECT_TRUE(s.DebugAlerts.load());
    // Five settings and the alerts box have been changed by now, and still no file exists; only
    // the button below creates it.
    EXPECT_FALSE(std::filesystem::exists(prefs));

    QTest::mouseClick(d->SaveSettingsButton, Qt::LeftButton);
    // A separate object filled from the file, so the comparisons test what was stored and not the
    // live settings.
    EngineSettings saved;
    ASSERT_EQ(ReadGlobalPrefs(base / "Accessories", saved), SettingsFileStatus::Read);
    EXPECT_EQ(saved.PitchbendRange.load(), 7);
    EXPECT_EQ(saved.NormalizeVolumeTo.load(), 0);
    EXPECT_EQ(saved.PitchbendLimiter.load(), 0);
    EXPECT_EQ(saved.InitialVolumeZero.load(), 1);
    EXPECT_DOUBLE_EQ(saved.AudioGate.load(), 2.0);

    QTest::mouseClick(d->RestoreDefaultsButton, Qt::LeftButton);
    EXPECT_EQ(d->NormalizeVolumeField->text(), QStringLiteral("96"));
    EXPECT_EQ(d->PitchbendRangeField->text(), QStringLiteral("2"));
    EXPECT_EQ(d->AudioGateField->text(), QStringLiteral("0.0091"));
    EXPECT_TRUE(d->PitchbendLimiterBox->isChecked());
    EXPECT_FALSE(d->InitialVolumeZeroBox->isChecked());
    // Restoring leaves the alerts box alone: it was switched on above and stays on, both here and
    // in the engine.
    EXPECT_TRUE(d->DebugAlertsBox->isChecked());
    EXPECT_EQ(s.NormalizeVolumeTo.load(), 96);
    EXPECT_EQ(s.PitchbendRange.load(), 2);
    EXPECT_EQ(s.PitchbendLimiter.load(), 1);
    EXPECT_EQ(s.InitialVolumeZero.load(), 0);
    // Compared in float precision, since 0.0091 has no exact binary form and its float and double
    // roundings differ.
    EXPECT_FLOAT_EQ(static_cast<float>(s.AudioGate.load()), 0.0091f);
    EXPECT_TRUE(s.DebugAlerts.load());
    ReadGlobalPrefs(base / "Accessories", saved);  // restoring wrote nothing
    EXPECT_EQ(saved.PitchbendRange.load(), 7);
}

// No start function is supplied here, so the choice reaches the file and the root's driver name,
// while AsioDriverStarted stays false.
TEST_F(SettingsDialogTest, WithoutAnAudioEngineADriverChoiceIsOnlyRemembered) {
    StartWith(false);
    THardwareSettings* d = Open();
    Pick(d->AsioDrivers, 0);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(SavedName(kAsioStringFile), "JACK: system");
    EXPECT_EQ(desk->Root().AsioDriverName, "JACK: system");
    EXPECT_FALSE(desk->Root().AsioDriverStarted);
}

TEST_F(SettingsDialogTest, ADriverThatDoesNotStartLeavesNoneRunning) {
    StartWith(true);
    ASSERT_TRUE(running);
    THardwareSettings* d = Open();
    Pick(d->AsioDrivers, 0);
    EXPECT_TRUE(running);
    EXPECT_EQ(SavedName(kAsioStringFile), "JACK: system");
    // The failed choice puts the list back to entry 0 and leaves the stored name alone, but the
    // earlier driver is not started again. A refused MIDI input differs: there the last device is
    // reopened.
    Pick(d->AsioDrivers, 1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "ALSA: Broken\n\nAudio Hardware not found");
    EXPECT_EQ(d->AsioDrivers->currentIndex(), 0);
    EXPECT_FALSE(running);
    EXPECT_TRUE(desk->Root().AsioDriverStarted);  // a driver did start once
    EXPECT_EQ(SavedName(kAsioStringFile), "JACK: system");
}

TEST_F(SettingsDialogTest, ANewUserChoosesTheProgramsOwnPortAtTheFirstStartAndPlays) {
    // Without the stored name start-up has no input to open. It reports problem 2 and opens the
    // dialog itself, which is why the test takes the pointer from the desk and does not call Open.
    std::filesystem::remove(base / "Accessories" / kMidiStringFile);
    devices.inputNames = {"Zelvo2", "Keys"};
    StartWith(false);
    ASSERT_EQ(desk->StartupProblem, 2);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Select your Midi-In Device\nExtras > Global Audio and Midi Settings");
    THardwareSettings* d = desk->HardwareSettings;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->MidiInDevices->currentIndex(), -1);
    EXPECT_FALSE(desk->Root().Midi().MidiInputOpen());

    Pick(d->MidiInDevices, 0);
    EXPECT_TRUE(desk->Root().Midi().MidiInputOpen());
    EXPECT_EQ(SavedName(kMidiStringFile), "Zelvo2");
    // The two menu choices create the modules reached below as panels 1 and 2, so their order
    // decides which one is the source of the connection.
    Choose("Audio/Midi In");
    Choose("Audio/Midi Out");
    MidiModul::ConnectOutput(desk->PanelOf(1)->Module(), desk->PanelOf(2)->Module(), kKindNotes, kInputSignal,
                             0);
    ASSERT_TRUE(devices.Feed(NoteOn(1, 64, 90)));
    // Feeding only hands the note in; the clock is moved on and the timer callback run by hand
    // before the output is examined.
    clock.Advance(1);
    desk->Engine().TimerCallback();
    VirtualMidiOutput* port = OpenPort();
    ASSERT_NE(port, nullptr);
    ASSERT_FALSE(port->sent.empty());
    // The low byte is the status, 0x90 for a note-on on the first channel, and the next is the
    // note, 64 = 0x40, which gives 0x4090. The mask leaves the velocity out of the comparison.
    EXPECT_EQ(port->sent.back() & 0xFFFFu, 0x4090u);
}

}  // namespace
}  // namespace zelvo::test

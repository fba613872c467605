// The main window: caption, menus, first paint, start-up problem messages.
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolTip>

#include "DesktopFixture.h"
#include "MidiMessages.h"

namespace zelvo::test {
namespace {

using MainWindowTest = DesktopFixture;

TEST_F(MainWindowTest, CaptionNamesProductAndVersion) {
    EXPECT_TRUE(desk->windowTitle().contains(QStringLiteral("Zelvo\u00B2")));
    EXPECT_TRUE(desk->windowTitle().contains(QStringLiteral("Version 1.81")));
}

// Closing the program while a key is held: the note ends on the device before the device
// is closed, so no synthesizer is left sounding.
// The program's hints come as soon as the pointer rests on a control and go after 10 s,
// whatever their length.
TEST_F(MainWindowTest, HintsShowAtOnceAndGoAfterTenSeconds) {
    EXPECT_EQ(desk->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, desk.get()), 0);
    QLabel plain(QStringLiteral("x"), desk.get());
    plain.setToolTip(QString(300, 'h'));  // long enough for a longer time of its own
    QHelpEvent e(QEvent::ToolTip, QPoint(1, 1), plain.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&plain, &e);
    EXPECT_EQ(plain.toolTipDuration(), 10000);
    QToolTip::hideText();
}

TEST_F(MainWindowTest, ClosingWithANoteHeldEndsItBeforeTheOutputCloses) {
    Choose("Audio/Midi In");
    Choose("Audio/Midi Out");
    MidiModul::ConnectOutput(desk->PanelOf(1)->Module(), desk->PanelOf(2)->Module(), kKindNotes, kInputSignal,
                             0);
    auto* out = dynamic_cast<GUIOutModul*>(desk->PanelOf(2));
    ASSERT_NE(out, nullptr);
    out->DeviceList->setCurrentIndex(1);
    out->DeviceList->activated(1);
    VirtualMidiOutput* port = devices.LastOutput();
    ASSERT_EQ(port->name, "Synth A");
    const uint32_t on = NoteOn(1, 60, 100);
    ASSERT_TRUE(devices.Feed(on));
    ASSERT_EQ(port->sent, std::vector<uint32_t>{on});

    desk.reset();
    EXPECT_FALSE(port->open);
    // The note's end, then on every channel the pedal up, All Sound Off and All Notes Off.
    std::vector<uint32_t> want = {on, NoteEnd(1, 60)};
    for (int ch = 1; ch <= 16; ++ch) {
        for (const int controller : {64, 120, 123}) want.push_back(Controller(ch, controller, 0));
    }
    EXPECT_EQ(port->sent, want);
    EXPECT_EQ(port->sentAfterClose, 0);
}

TEST_F(MainWindowTest, MenuHasEveryItemInOrderWithItsEnabledStateAndNoShortcut) {
    // One menu item: its caption and whether it is enabled.
    struct Entry {
        const char* caption;
        bool enabled;
    };
    const std::vector<std::pair<QString, std::vector<Entry>>> expected = {
        {"     File     ",
         {{"Open Room (Ctr+O)", true},
          {"Save Room as...  (Ctr+S)", true},
          {"Save selected Modules", true},
          {"New Room (Ctr+N)", true}}},
        {"Edit Room     ",
         {{"Copy Selected Modules (Ctr+C)", true},
          {"Paste (Ctr+V)", true},
          {"Create Group of Selected Modules", true},
          {"Expand Selected Group", true},
          {"Restore View before last Expand", true},
          {"Select/Deselect All (Ctr+A)", true},
          {"Delete Selected Modules", false},
          {"Show complete Wiring", true}}},
        // Only the modules whose subsystems exist can be chosen so far.
        {"Modules     ",
         {{"Player", true},
          {"Listener", true},
          {"Modifier (Ctr+M)", true},
          {"Metronome", true},
          {"Audio/Midi In", true},
          {"Audio/Midi Out", true},
          {"Audio to Midi", true},
          {"Midi Chords", true},
          {"Control Manager", false},
          {"Harmony", false},
          {"Rhythmical Stuff", false}}},
        {"Extras     ", {{"Global Audio and Midi In Settings", true}}},
    };
    const QList<QAction*> tops = desk->menuBar()->actions();
    ASSERT_EQ(tops.size(), static_cast<qsizetype>(expected.size()));
    for (size_t t = 0; t < expected.size(); ++t) {
        EXPECT_EQ(tops[static_cast<qsizetype>(t)]->text(), expected[t].first);
        const QList<QAction*> items = tops[static_cast<qsizetype>(t)]->menu()->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[t].second.size()));
        for (size_t i = 0; i < static_cast<size_t>(items.size()); ++i) {
            const QAction* a = items[static_cast<qsizetype>(i)];
            EXPECT_EQ(a->text(), QString::fromUtf8(expected[t].second[i].caption));
            EXPECT_EQ(a->isEnabled(), expected[t].second[i].enabled) << a->text().toStdString();
            EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
        }
    }
}

TEST_F(MainWindowTest, FirstPaintOpensRoomOneOnlyOnce) {
    ASSERT_EQ(desk->RoomCounter, 1);
    ASSERT_EQ(desk->Rooms.size(), 2u);
    EXPECT_EQ(desk->Rooms[0], nullptr);
    EXPECT_EQ(Room(1)->windowTitle(), QStringLiteral("ROOM 1"));
    EXPECT_EQ(Room(1)->Tag(), 1);
    EXPECT_EQ(desk->ActiveRoom, Room(1));
    desk->repaint();
    desk->Area()->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(desk->RoomCounter, 1);
    EXPECT_TRUE(dialogs.shown.empty());
}

struct ProblemCase {
    int code;
    const char* text;
    int codeAfter;  // only the case of both devices resets the code
};

class StartupProblemTest : public DesktopFixture, public ::testing::WithParamInterface<ProblemCase> {
protected:
    void SetUp() override { Start(GetParam().code); }
};

TEST_P(StartupProblemTest, FirstPaintShowsItsMessageOnce) {
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, GetParam().text);
    EXPECT_EQ(dialogs.shown[0].title, "Message");
    EXPECT_EQ(desk->StartupProblem, GetParam().codeAfter);
    desk->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, StartupProblemTest,
    ::testing::Values(
        ProblemCase{1, "Select your Audio Device\nExtras > Global Audio and Midi Settings", 1},
        ProblemCase{2, "Select your Midi-In Device\nExtras > Global Audio and Midi Settings", 2},
        ProblemCase{3, "Select your Audio and Midi-In Devices\nExtras > Global Audio and Midi Settings", 0}));

// A machine with neither a JACK server nor the ALSA sequencer: there is no device to
// choose, so the first paint says once what is missing and how to get it, in place of the
// device choice; Out panels are made whole, their lists saying there is no MIDI system.
struct NoMidiCase {
    int code;  // as start-up found it (2) or with the audio driver missing too (3)
    std::vector<std::string> shown;
    bool settingsDialog;
};

void PrintTo(const NoMidiCase& c, std::ostream* os) {
    *os << "start-up problem " << c.code;
}

class NoMidiSystemTest : public DesktopFixture, public ::testing::WithParamInterface<NoMidiCase> {
protected:
    static constexpr const char* kMissing = "No MIDI system found.\nStart one.";
    void SetUp() override {
        devices.inputNames.clear();
        devices.outputNames.clear();
        devices.missingSystem = kMissing;
        Build(Options());
        ASSERT_EQ(desk->StartupProblem, 2);  // the saved input is not there
        desk->StartupProblem = GetParam().code;
        ASSERT_TRUE(ShowWithFirstRoom(*desk));
    }
};

TEST_P(NoMidiSystemTest, TheFirstPaintSaysWhatIsMissingOnceAndOutPanelsAreWhole) {
    std::vector<std::string> shown;
    for (const auto& m : dialogs.shown) {
        shown.push_back(m.text);
        EXPECT_EQ(m.title, "Message");
    }
    EXPECT_EQ(shown, GetParam().shown);
    EXPECT_EQ(desk->HardwareSettings != nullptr, GetParam().settingsDialog);

    Choose("Audio/Midi Out");
    Choose("Audio/Midi Out");
    Choose("Audio/Midi In");
    desk->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.shown.size(), GetParam().shown.size());
    for (int n : {1, 2}) {
        auto* out = dynamic_cast<GUIOutModul*>(desk->PanelOf(n));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->DeviceList->count(), 0);
        EXPECT_EQ(out->DeviceList->currentIndex(), -1);
        EXPECT_EQ(out->DeviceList->placeholderText(), QStringLiteral("No MIDI system"));
        EXPECT_EQ(out->DeviceList->toolTip(), QString::fromUtf8(kMissing));
        EXPECT_NE(out->DeleteButton, nullptr);
        EXPECT_EQ(out->Color(), kDesktopColour);
    }
    EXPECT_FALSE(desk->Root().Midi().OutputOpen());
    EXPECT_FALSE(desk->Root().Midi().MidiInputOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, NoMidiSystemTest,
    ::testing::Values(NoMidiCase{2, {"No MIDI system found.\nStart one."}, false},
                      NoMidiCase{3,
                                 {"No MIDI system found.\nStart one.",
                                  "Select your Audio Device\nExtras > Global Audio and Midi Settings"},
                                 true}));

TEST_F(MainWindowTest, NewRoomsAreNumberedAndNarrower) {
    Choose("New Room (Ctr+N)");
    QTest::keyClick(desk.get(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(desk->RoomCounter, 3);
    EXPECT_EQ(Room(3)->windowTitle(), QStringLiteral("ROOM 3"));
    EXPECT_EQ(Room(3)->Tag(), 3);
    EXPECT_EQ(Room(3)->width(), desk->width() - 150 - 75);
    EXPECT_EQ(Room(3)->height(), desk->height() - 50);
    EXPECT_EQ(desk->ActiveRoom, Room(3));
}

TEST_F(MainWindowTest, ShowCompleteWiringTogglesItsCaption) {
    QAction* item = desk->MenuItem("Show complete Wiring");
    item->trigger();
    EXPECT_EQ(desk->ShowCompleteWiring, 1);
    EXPECT_EQ(item->text(), QStringLiteral("Hide redundant Wiring"));
    item->trigger();
    EXPECT_EQ(desk->ShowCompleteWiring, 0);
    EXPECT_EQ(item->text(), QStringLiteral("Show complete Wiring"));
}

}  // namespace
}  // namespace zelvo::test

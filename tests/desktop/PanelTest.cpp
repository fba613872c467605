// Module panels: creation from the menu and the factory, placement, selection, dragging,
// renaming, the one-In-per-room rule.
#include <QFontDatabase>
#include <QFontInfo>
#include <QPlainTextEdit>

#include "Connectors.h"
#include "DesktopFixture.h"
#include "Knoepfe.h"
#include "MidiMessages.h"
#include "ModulNameMemo.h"

namespace zelvo::test {
namespace {

using PanelTest = DesktopFixture;

// The positions the panel base draws, 5 + Random(10) for left and top, from a seed.
QPoint ExpectedPlace(uint32_t seed) {
    Random::Seed(seed);
    const int left = 5 + static_cast<int>(Random::Below(10));
    const int top = 5 + static_cast<int>(Random::Below(10));
    return QPoint(left, top);
}

TEST_F(PanelTest, ChoosingADeviceInTheListReopensTheOutput) {
    Choose("Audio/Midi Out");
    auto* out = dynamic_cast<GUIOutModul*>(desk->PanelOf(1));
    out->DeviceList->setCurrentIndex(2);
    out->DeviceList->activated(2);
    EXPECT_EQ(out->MidiOutDevice, 2);
    EXPECT_EQ(OutputDevice(), 2);
}

// A synthesizer switched off and on again, or replugged: the same entry chosen again
// reaches it through a new port, and the note it was playing still ends there.
TEST_F(PanelTest, TheOpenDeviceChosenAgainInTheListIsReopened) {
    Choose("Audio/Midi In");
    Choose("Audio/Midi Out");
    auto* out = dynamic_cast<GUIOutModul*>(desk->PanelOf(2));
    ASSERT_NE(out, nullptr);
    MidiModul::ConnectOutput(desk->PanelOf(1)->Module(), out->Module(), kKindNotes, kInputSignal, 0);
    out->DeviceList->setCurrentIndex(1);
    out->DeviceList->activated(1);
    VirtualMidiOutput* before = devices.LastOutput();
    ASSERT_EQ(before->name, "Synth A");
    ASSERT_TRUE(devices.Feed(NoteOn(1, 48, 70)));

    out->DeviceList->setCurrentIndex(1);
    out->DeviceList->activated(1);
    VirtualMidiOutput* after = devices.LastOutput();
    ASSERT_NE(after, before);
    EXPECT_EQ(after->name, "Synth A");
    EXPECT_FALSE(before->open);
    EXPECT_EQ(OutputDevice(), 1);
    EXPECT_EQ(out->MidiOutDevice, 1);
    ASSERT_TRUE(devices.Feed(NoteOff(1, 48)));
    clock.Advance(20);
    desk->Engine().TimerCallback();  // the note-off waits in the schedule for its tick
    EXPECT_EQ(after->sent, std::vector<uint32_t>{NoteEnd(1, 48)});
    EXPECT_TRUE(dialogs.shown.empty());
}

// The list was read when the panel was made; other programs' ports come and go after.
TEST_F(PanelTest, AnEntryChosenAfterTheDevicesChangedOpensTheDeviceItNames) {
    Choose("Audio/Midi Out");
    auto* out = dynamic_cast<GUIOutModul*>(desk->PanelOf(1));
    ASSERT_NE(out, nullptr);
    const auto choose = [out](int i) {
        out->DeviceList->setCurrentIndex(i);
        out->DeviceList->activated(i);
    };
    choose(1);
    ASSERT_EQ(devices.LastOutput()->name, "Synth A");

    devices.outputNames = {"Zelvo2", "Late Client", "Synth A", "Synth B"};
    Choose("Audio/Midi Out");  // a new Out module looks at the devices afresh
    choose(2);
    EXPECT_EQ(out->DeviceList->currentText(), QStringLiteral("Synth B"));
    EXPECT_EQ(devices.LastOutput()->name, "Synth B");
    EXPECT_EQ(out->MidiOutDevice, 2);
    EXPECT_TRUE(dialogs.shown.empty());

    // "Synth B" goes away; choosing it keeps the output where it is and says why.
    devices.outputNames = {"Zelvo2", "Late Client", "Synth A"};
    choose(1);
    VirtualMidiOutput* synthA = devices.LastOutput();
    ASSERT_EQ(synthA->name, "Synth A");
    choose(2);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Synth B\nMidi Out Hardware not found");
    EXPECT_EQ(dialogs.shown[0].title, "");
    EXPECT_EQ(devices.LastOutput(), synthA);
    EXPECT_TRUE(synthA->open);
    EXPECT_EQ(out->MidiOutDevice, 1);
    EXPECT_EQ(out->DeviceList->currentIndex(), 1);
}

// The list is read again each time it drops down: a device plugged in since is offered,
// and the chosen one, gone for now, stays chosen, marked, and is chosen again by its name.
// Reading the list opens nothing.
TEST_F(PanelTest, OpeningTheListOffersTheDevicesAsTheyAreNowAndKeepsTheChoice) {
    Choose("Audio/Midi Out");
    auto* out = dynamic_cast<GUIOutModul*>(desk->PanelOf(1));
    ASSERT_NE(out, nullptr);
    out->DeviceList->setCurrentIndex(1);
    out->DeviceList->activated(1);
    VirtualMidiOutput* synthA = devices.LastOutput();
    ASSERT_EQ(synthA->name, "Synth A");
    const size_t opened = devices.outputs.size();

    devices.outputNames = {"Zelvo2", "Late Client", "Synth A", "Synth B"};
    devices.absent = {"Synth A"};
    OpenList(out->DeviceList);
    ASSERT_EQ(out->DeviceList->count(), 4);
    EXPECT_EQ(out->DeviceList->itemText(1), QStringLiteral("Late Client"));
    EXPECT_EQ(out->DeviceList->itemText(2), QStringLiteral("Synth A (absent)"));
    EXPECT_EQ(out->DeviceList->currentIndex(), 2);
    EXPECT_EQ(out->MidiOutDevice, 2);  // where a save finds the device now
    EXPECT_EQ(devices.outputs.size(), opened);
    EXPECT_TRUE(synthA->open);
    EXPECT_EQ(OutputDevice(), 1);  // as it was opened; the list read nothing into it

    ClickEntry(out->DeviceList, 1);
    EXPECT_EQ(devices.LastOutput()->name, "Late Client");
    EXPECT_EQ(out->MidiOutDevice, 1);
    OpenList(out->DeviceList);
    ClickEntry(out->DeviceList, 2);
    EXPECT_EQ(devices.LastOutput()->name, "Synth A");
    EXPECT_EQ(out->MidiOutDevice, 2);
    EXPECT_EQ(out->DeviceList->currentText(), QStringLiteral("Synth A (absent)"));
    EXPECT_TRUE(dialogs.shown.empty());

    // The chosen entry of two identical names stays the same one when another comes first.
    devices.absent.clear();
    devices.outputNames = {"Zelvo2", "Synth A", "Synth A"};
    OpenList(out->DeviceList);
    ClickEntry(out->DeviceList, 2);
    devices.outputNames = {"Zelvo2", "Synth A", "Synth B", "Synth A"};
    OpenList(out->DeviceList);
    EXPECT_EQ(out->DeviceList->currentIndex(), 3);
    out->DeviceList->hidePopup();
}

// A MIDI system that starts while a panel stands is offered the next time its list opens.
TEST_F(PanelTest, AMidiSystemStartedSinceThePanelWasMadeIsOfferedInItsList) {
    const std::vector<std::string> names = devices.outputNames;
    devices.missingSystem = "No MIDI system found.\nStart one.";
    devices.outputNames.clear();
    Choose("Audio/Midi Out");
    auto* out = dynamic_cast<GUIOutModul*>(desk->PanelOf(1));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->DeviceList->placeholderText(), QStringLiteral("No MIDI system"));
    const size_t opened = devices.outputs.size();

    devices.missingSystem.clear();
    devices.outputNames = names;
    OpenList(out->DeviceList);
    EXPECT_EQ(out->DeviceList->count(), 3);
    EXPECT_EQ(out->DeviceList->currentIndex(), -1);
    EXPECT_EQ(out->DeviceList->placeholderText(), QString());
    EXPECT_EQ(out->DeviceList->toolTip(), QString());
    EXPECT_EQ(devices.outputs.size(), opened);
    ClickEntry(out->DeviceList, 2);
    EXPECT_EQ(devices.LastOutput()->name, "Synth B");
    EXPECT_EQ(out->MidiOutDevice, 2);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PanelTest, ThruFromFactoryIsPlacedByTheGeneratorAndCounted) {
    const QPoint expected = ExpectedPlace(777);
    Random::Seed(777);
    auto* thru = Make<GUIThruModul>(kTypeThru);
    ASSERT_NE(thru, nullptr);
    EXPECT_EQ(thru->pos(), expected);
    EXPECT_EQ(thru->size(), QSize(100, 100));
    EXPECT_EQ(thru->Color(), kWhite);
    EXPECT_EQ(thru->Caption(), QStringLiteral("THRU 1"));
    auto* second = Make<GUIThruModul>(kTypeThru);
    EXPECT_EQ(second->Caption(), QStringLiteral("THRU 2"));
    EXPECT_EQ(second->ModuleName, QStringLiteral("THRU 2"));
    EXPECT_EQ(second->Tag(), 2);
    EXPECT_EQ(desk->Modules()[2], second->Module());
    EXPECT_EQ(second->Module()->roomNumber, 1);
    EXPECT_EQ(second->AudioOutput->OutputKind(), kKindAudio);
    EXPECT_EQ(second->DeleteButton, nullptr);
}

TEST_F(PanelTest, FactoryBuildsNothingForCodesWithoutAPanel) {
    for (int code : {-1, 5, 11}) {
        EXPECT_EQ(desk->CreateModulePanel(code, desk->ActiveRoom), nullptr) << code;
    }
    EXPECT_EQ(desk->Engine().ModuleCount(), 0);
    EXPECT_EQ(desk->ModuleCounter, 0);
}

TEST_F(PanelTest, InPanelFromMenuBecomesTheRoomsInModule) {
    Choose("Audio/Midi In");
    auto* in = dynamic_cast<GUIInModul*>(desk->PanelOf(1));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->pos(), QPoint(2, 155));
    EXPECT_EQ(in->width(), 130);
    EXPECT_EQ(in->Color(), kDesktopColour);
    EXPECT_EQ(in->NormalColour, kDesktopColour);
    EXPECT_EQ(in->ModuleName, QStringLiteral("Audio/Midi In"));
    EXPECT_EQ(in->NameMemo->toPlainText(), QStringLiteral("Audio/Midi In"));
    EXPECT_EQ(in->NameMemo->geometry(), QRect(2, 55, 126, 38));
    EXPECT_EQ(in->DeleteButton->geometry(), QRect(1, 31, 37, 16));
    EXPECT_EQ(in->MainOutput->text(), QStringLiteral("All Midi>"));
    EXPECT_EQ(in->MainOutput->geometry().right(), 127);  // flush with the right edge, 2 pixels in
    EXPECT_EQ(in->AudioOutput->OutputKind(), kKindAudioFromIn);
    EXPECT_EQ(in->SignalInput, nullptr);
    EXPECT_EQ(desk->ActiveInModule(), 1);
    EXPECT_EQ(desk->ModuleTypeCount(kTypeIn), 1);
}

// The panels ask for a face Linux does not ship: it is drawn upright in its open stand-in
// where that is installed, never in whatever cursive face fontconfig has for it.
TEST_F(PanelTest, ThePanelFontIsItsOpenStandInOrAPlainFace) {
    Choose("Audio/Midi In");
    auto* in = desk->PanelOf(1);
    const QFont asked = in->NameMemo->font();
    EXPECT_EQ(asked.family(), QString::fromLatin1(kPanelFontFamily));
    const QFontInfo shown(asked);
    EXPECT_FALSE(shown.italic()) << shown.family().toStdString();
    // Qt keeps the substitutes in lower case.
    const QStringList mapped = QFont::substitutes(QString::fromLatin1(kPanelFontFamily));
    EXPECT_TRUE(mapped.contains(shown.family(), Qt::CaseInsensitive)) << shown.family().toStdString();
    if (!QFontDatabase::hasFamily(QStringLiteral("Comic Neue")))
        GTEST_SKIP() << "fonts-comic-neue is not installed";
    EXPECT_EQ(shown.family(), QStringLiteral("Comic Neue"));
}

TEST_F(PanelTest, SecondInModuleInARoomIsRefusedButAnotherRoomTakesOne) {
    Choose("Audio/Midi In");
    Choose("Audio/Midi In");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Only one Midi/Audio IN module possible in each room ");
    EXPECT_EQ(dialogs.shown[0].title, "");
    EXPECT_EQ(desk->Engine().ModuleCount(), 1);
    Choose("New Room (Ctr+N)");
    EXPECT_EQ(desk->ActiveInModule(), 0);
    Choose("Audio/Midi In");
    EXPECT_EQ(desk->Engine().ModuleCount(), 2);
    EXPECT_EQ(desk->ActiveInModule(), 2);
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

// A new Out module starts on the program's own port and connects nowhere: another
// program's input may be anything, and another module's choice stays.
TEST_F(PanelTest, OutPanelStartsOnTheProgramsOwnPortAndOpensNothing) {
    const size_t opened = devices.outputs.size();
    Choose("Audio/Midi Out");
    auto* out = dynamic_cast<GUIOutModul*>(desk->PanelOf(1));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(devices.outputs.size(), opened);
    EXPECT_EQ(out->pos(), QPoint(Room(1)->width() - 147, 155));
    EXPECT_EQ(out->ModuleName, QStringLiteral("Audio/Midi Out"));
    EXPECT_EQ(out->DeviceList->count(), 3);
    EXPECT_EQ(out->DeviceList->itemText(2), QStringLiteral("Synth B"));
    EXPECT_EQ(out->DeviceList->currentIndex(), 0);
    EXPECT_EQ(out->MidiOutDevice, 0);
    EXPECT_EQ(out->MidiOutDeviceName, "Zelvo2");
    EXPECT_EQ(OutputDevice(), 0);
    EXPECT_EQ(out->SignalInput->text(), QStringLiteral(">Signal"));
    EXPECT_EQ(out->ControlInput->text(), QStringLiteral(">Control"));
    EXPECT_EQ(out->ControlInput->InputNumber(), kInputControl);
    EXPECT_EQ(out->DeleteButton->geometry(), QRect(5, 78, 37, 16));
    EXPECT_EQ(desk->ModuleTypeCount(kTypeModifier), 0);  // its own Modifier is taken back
    EXPECT_TRUE(dialogs.shown.empty());

    out->DeviceList->setCurrentIndex(2);
    out->DeviceList->activated(2);
    VirtualMidiOutput* synthB = devices.LastOutput();
    Choose("Audio/Midi Out");
    EXPECT_EQ(devices.LastOutput(), synthB);
    EXPECT_TRUE(synthB->open);
    EXPECT_EQ(OutputDevice(), 2);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PanelTest, OutPanelWithoutAnyDeviceSaysInvalidMidiOutputOnceItIsWhole) {
    devices.outputNames = {};
    // The box waits for the user over the panel, which is drawn meanwhile: it must be done.
    bool whole = false;
    dialogs.onMessage = [this, &whole](const ScriptedDialogs::Shown&) {
        GUIOutModul* out = nullptr;
        for (QWidget* w : Room(1)->findChildren<QWidget*>())
            if (auto* o = dynamic_cast<GUIOutModul*>(w)) out = o;
        whole = out != nullptr && out->DeleteButton != nullptr && out->Color() == kDesktopColour &&
                out->DeviceList->currentIndex() == -1;
    };
    Choose("Audio/Midi Out");
    auto* out = dynamic_cast<GUIOutModul*>(desk->PanelOf(1));
    EXPECT_TRUE(whole);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Invalid Midi Output");
    EXPECT_EQ(dialogs.shown[0].title, "Message");
    EXPECT_EQ(out->DeviceList->currentIndex(), -1);
    EXPECT_EQ(OutputDevice(), 0);  // as opened at start-up

    // The program's own port alone is a device like any other.
    devices.outputNames = {"Zelvo2"};
    Choose("Audio/Midi Out");
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dynamic_cast<GUIOutModul*>(desk->PanelOf(2))->DeviceList->currentText(),
              QStringLiteral("Zelvo2"));
}

class SelectionTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        for (int i = 0; i < 3; ++i) ASSERT_NE(Make<GUIThruModul>(kTypeThru), nullptr);
        for (int i = 0; i < 3; ++i) p[i] = desk->PanelOf(i + 1);
        // Apart, so that a click lands on the panel meant.
        p[0]->move(10, 150);
        p[1]->move(150, 150);
        p[2]->move(290, 150);
    }
    void DoubleClick(GUIModul* g, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QTest::mouseDClick(g, Qt::LeftButton, keys, QPoint(50, 80));
    }
    void Drag(GUIModul* g, QPoint from, QPoint to) {
        QTest::mousePress(g, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(g, to);
        QTest::mouseRelease(g, Qt::LeftButton, Qt::NoModifier, to);
    }
    GUIModul* p[3] = {};
};

TEST_F(SelectionTest, DoubleClickSelectsAloneUnlessCtrlIsHeld) {
    DoubleClick(p[0]);
    EXPECT_EQ(p[0]->Selected, 1);
    EXPECT_EQ(p[0]->Color(), SelectedColour);
    EXPECT_EQ(p[0]->Front, 1);
    DoubleClick(p[1]);
    EXPECT_EQ(p[0]->Selected, 0);
    EXPECT_EQ(p[0]->Color(), kWhite);
    EXPECT_EQ(p[1]->Selected, 1);
    EXPECT_EQ(p[0]->Front, 0);
    DoubleClick(p[2], Qt::ControlModifier);
    EXPECT_EQ(p[1]->Selected, 1);
    EXPECT_EQ(p[2]->Selected, 1);
    DoubleClick(p[2]);
    EXPECT_EQ(p[2]->Selected, 0);
    EXPECT_EQ(p[2]->Color(), p[2]->NormalColour);
    EXPECT_EQ(p[1]->Selected, 1);
}

TEST_F(SelectionTest, DraggingAnUnselectedPanelMovesItAlone) {
    Drag(p[0], QPoint(50, 60), QPoint(80, 75));
    EXPECT_EQ(p[0]->pos(), QPoint(40, 165));
    EXPECT_EQ(p[1]->pos(), QPoint(150, 150));
    EXPECT_FALSE(desk->PanelMoving);
}

TEST_F(SelectionTest, DraggingASelectedPanelMovesEverySelectedPanel) {
    DoubleClick(p[0]);
    DoubleClick(p[2], Qt::ControlModifier);
    Drag(p[0], QPoint(50, 60), QPoint(40, 100));
    EXPECT_EQ(p[0]->pos(), QPoint(0, 190));
    EXPECT_EQ(p[2]->pos(), QPoint(280, 190));
    EXPECT_EQ(p[1]->pos(), QPoint(150, 150));
}

TEST_F(SelectionTest, APressAtXZeroDoesNotMove) {
    Drag(p[1], QPoint(0, 60), QPoint(40, 80));
    EXPECT_EQ(p[1]->pos(), QPoint(150, 150));
}

TEST_F(PanelTest, NameFieldRenamesAndMovesThePanel) {
    Choose("Audio/Midi In");
    GUIModul* in = desk->PanelOf(1);
    ModulNameMemo* memo = in->NameMemo;
    memo->setFocus();
    memo->selectAll();
    QTest::keyClicks(memo, "Keys");
    EXPECT_EQ(in->ModuleName, QStringLiteral("Keys"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "left");
    EXPECT_EQ(in->ModuleName, QStringLiteral("Keys\nleft"));
    EXPECT_EQ(memo->font().pointSize(), 8);
    QTest::keyClick(memo, Qt::Key_Return);  // a third line is refused
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Keys\nleft"));
    EXPECT_EQ(in->ModuleName, QStringLiteral("Keys\nleft"));

    const QPoint before = in->pos();
    QTest::mousePress(memo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseMove(memo->viewport(), QPoint(30, 15));
    QTest::mouseRelease(memo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 15));
    EXPECT_EQ(in->pos(), before + QPoint(20, 5));
}

TEST_F(PanelTest, NameFieldHintFollowsSelection) {
    Choose("Audio/Midi Out");
    GUIModul* out = desk->PanelOf(1);
    EXPECT_EQ(out->NameMemo->toolTip(), ModulNameMemo::kModuleHint);
    QTest::mouseDClick(out->NameMemo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(out->Selected, 1);
    EXPECT_TRUE(out->NameMemo->toolTip().isEmpty());
}

}  // namespace
}  // namespace zelvo::test

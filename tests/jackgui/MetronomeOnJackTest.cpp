// A Metronome's MIDI click on JACK: the program's window over the real devices with its
// engine timer running, a Metronome wired with the mouse to an Out module whose device is
// a JACK client. At 240 BPM in 3/4 the client hears Control Change 1 as 127, 64, 64, bar
// after bar; "Pause" stops the clicks and "Cont." resumes them on the next quarter.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QTest>
#include <memory>
#include <vector>

#include "Clock.h"
#include "DesktopRig.h"
#include "GUIMetronome.h"
#include "InOutPanels.h"
#include "JackMidiClient.h"
#include "JackMidiDevices.h"
#include "JackTestServer.h"
#include "MidiMessages.h"
#include "TZelvoDesktop.h"
#include "UserChoices.h"
#include "UserDialogs.h"
#include "WireGestures.h"
#include "ZahlEingabeFeld.h"

namespace zelvo::test {
namespace {

// The program on JACK with a client that hears its output.
class MetronomeOnJack : public ::testing::Test {
protected:
    void SetUp() override {
        ZELVO_REQUIRE_JACK_SERVER();
        folder.SeedAsInstalled(ZELVO_ACCESSORIES_DIR, dialogs);
        hearer = std::make_unique<JackMidiClient>("zelvo-test-clicks", false, true);
        ASSERT_TRUE(hearer->Ok());
        devices = std::make_unique<JackMidiDevices>();
        DesktopSetup o = DesktopSetup::On(clock, dialogs, *devices, folder.Path());
        o.startEngineTimer = true;
        desk = MakeDesktop(o);
        ASSERT_TRUE(ShowWithFirstRoom(*desk));
    }
    void TearDown() override {
        desk.reset();
        devices.reset();
        hearer.reset();
    }
    void Choose(const QString& caption) { ChooseMenuItem(*desk, caption); }
    static bool WaitUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }
    // The values of the clicks heard from `from` on; every message must be a click.
    std::vector<int> ClickValues(size_t from = 0) const {
        std::vector<int> values;
        const std::vector<uint32_t> heard = hearer->ReceivedPacked();
        for (size_t i = from; i < heard.size(); ++i) {
            const uint32_t p = heard[i];
            EXPECT_EQ(p & 0xffff, 0x01B0u) << "not a click: " << std::hex << p;
            values.push_back(static_cast<int>((p >> 16) & 0x7f));
        }
        return values;
    }

    TempBaseFolder folder{"zelvo-jackclick"};
    SystemClock clock;
    ScriptedDialogs dialogs;
    std::unique_ptr<JackMidiClient> hearer;
    std::unique_ptr<JackMidiDevices> devices;
    DesktopPtr desk;
};

// 127 on the bar's first beat, 64 on the other two, in order, nothing lost.
int BarValue(int firstBeat, size_t i) {
    return (firstBeat + static_cast<int>(i)) % 3 == 0 ? 127 : 64;
}
bool InBars(const std::vector<int>& values, int firstBeat) {
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] != BarValue(firstBeat, i)) return false;
    return true;
}
void ExpectBars(const std::vector<int>& values, int firstBeat) {
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], BarValue(firstBeat, i)) << "click " << i;
}

TEST_F(MetronomeOnJack, ClicksBarAfterBarPauseAndContinue) {
    Choose("Metronome");
    Choose("Audio/Midi Out");
    auto* m = dynamic_cast<GUIMetronome*>(desk->PanelOf(1));
    auto* out = dynamic_cast<GUIOutModul*>(desk->PanelOf(2));
    ASSERT_TRUE(m != nullptr && out != nullptr);
    m->move(20, 20);
    out->move(450, 150);
    DragWire(m->ControlOutput, out->SignalInput);
    ASSERT_EQ(m->Module()->Wires().data.size(), 1u);
    const int device = out->DeviceList->findText(QString::fromStdString(hearer->InputPort()));
    ASSERT_GE(device, 1);
    ChooseInList(out->DeviceList, device);

    // One field at a time: the display refresh that follows a change withdraws a request
    // typed meanwhile, as it withdraws every typed request.
    m->TempoField->setText(QStringLiteral("240"));
    ASSERT_TRUE(WaitUntil([m] { return m->Tempo()->Settings().tempo == 240; }));
    QTest::qWait(100);
    m->NumeratorField->setText(QStringLiteral("3"));
    ASSERT_TRUE(WaitUntil([m] { return m->Tempo()->Settings().numerator == 3; }));
    ASSERT_EQ(m->Tempo()->Settings().tempo, 240);
    QTest::mouseClick(m->StartButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([this] { return hearer->ReceivedCount() >= 9; }));

    QTest::mouseClick(m->ContinueButton, Qt::LeftButton);  // "Pause" while running
    EXPECT_EQ(m->Tempo()->Running.load(), 0);
    QTest::qWait(100);  // a click sent just before the pause may still be on its way
    const size_t paused = hearer->ReceivedCount();
    const std::vector<int> before = ClickValues();
    // A cycle the server gave up on loses the clicks it carried.
    if (TimingToCheck(InBars(before, 0), "the clicks' places before the pause", hearer->Xruns())) {
        ExpectBars(before, 0);
    }
    QTest::qWait(400);  // more than a beat at 240 BPM
    // A click the machine held back on its way may come later still.
    const size_t afterPause = hearer->ReceivedCount();
    if (TimingToCheck(afterPause == paused, "no click after the pause", hearer->Xruns())) {
        EXPECT_EQ(afterPause, paused);
    }

    // "Cont.": on the next quarter of the bar, the beats where they belong. (A second
    // press of the same button soon after the first would count as a double click.)
    QTest::mouseClick(m->ContinueButton, Qt::LeftButton, Qt::NoModifier, QPoint(), 1000);
    EXPECT_EQ(m->Tempo()->Running.load(), 1);
    const int position = m->Tempo()->Settings().position;
    ASSERT_EQ(position % 120, 0);
    ASSERT_TRUE(WaitUntil([this, afterPause] { return hearer->ReceivedCount() >= afterPause + 7; }));
    QTest::mouseClick(m->StartButton, Qt::LeftButton);  // "Stop"
    QTest::qWait(100);
    const std::vector<int> after = ClickValues(afterPause);
    if (TimingToCheck(InBars(after, position / 120), "the clicks' places after \"Cont.\"", hearer->Xruns())) {
        ExpectBars(after, position / 120);
    }
}

}  // namespace
}  // namespace zelvo::test

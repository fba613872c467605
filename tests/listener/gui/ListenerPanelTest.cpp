// The Listener in a room as a user builds it: made from the "Modules" menu with its colour,
// name, connectors and buttons, wired from the In module with the mouse, played through the
// in-process device on a hand-stepped clock; its parameter outputs on the panel, its
// Forget and Active buttons, and the private pitch tracker it brings along.
#include <QPlainTextEdit>

#include "DatPitchToMidi.h"
#include "InOutPanels.h"
#include "ListenerFixture.h"
#include "Memory.h"
#include "Meter.h"
#include "ModulNameMemo.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

using ListenerPanelTest = ListenerFixture;

constexpr int kNoteOn = 0x90;
constexpr int kNoteOff = 0x80;
constexpr int kController = 0xB0;

TEST_F(ListenerPanelTest, TheMenuItemBuildsTheNamedColouredPanelWithItsConnectorsAndButtons) {
    GUILokalMemListener* p = NewListener();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Color(), 0xB6A26Bu);
    EXPECT_EQ(p->NormalColour, 0xB6A26Bu);
    EXPECT_EQ(p->ModuleName, QStringLiteral("Listener 1"));
    ASSERT_NE(p->NameMemo, nullptr);
    EXPECT_EQ(p->NameMemo->toPlainText(), QStringLiteral("Listener 1"));
    EXPECT_EQ(p->NameMemo->geometry(), QRect(2, 2, p->width() - 4, 38));
    EXPECT_TRUE(p->Caption().isEmpty());
    EXPECT_FALSE(p->font().bold());
    EXPECT_EQ(p->height(), 135);  // 35 px taller than a base panel
    EXPECT_EQ(p->BaseHeight, 135);

    // Connectors: caption, kind or input number, and where the Part puts them.
    // One output connector as the panel must show it.
    struct Output {
        Ausgang* connector;
        const char* caption;
        int kind;
        int top;
    };
    for (const Output& o : {Output{p->SyncOutput, "Metronm>", kKindListenerSync, 95},
                            Output{p->HarmonyOutput, "Harmony>", kKindHarmony, 77},
                            Output{p->PlayerOutput, "Player>", kKindListenerToPlayer, 40}}) {
        ASSERT_NE(o.connector, nullptr) << o.caption;
        EXPECT_EQ(o.connector->text(), QString::fromLatin1(o.caption));
        EXPECT_EQ(o.connector->OutputKind(), o.kind) << o.caption;
        EXPECT_EQ(o.connector->y(), o.top) << o.caption;
    }
    ASSERT_NE(p->SignalInput, nullptr);
    EXPECT_EQ(p->SignalInput->text(), QStringLiteral(">Signal"));
    EXPECT_EQ(p->SignalInput->InputNumber(), kInputSignal);
    EXPECT_EQ(p->SignalInput->y(), 40);
    ASSERT_NE(p->ControlInput, nullptr);
    EXPECT_EQ(p->ControlInput->text(), QStringLiteral(">Control"));
    EXPECT_EQ(p->ControlInput->InputNumber(), kInputControl);
    EXPECT_EQ(p->ControlInput->y(), 24 + 33);
    EXPECT_EQ(p->MainOutput, nullptr);

    // Buttons: the Edit button's height for all four; Forget and Delete above Edit.
    ASSERT_NE(p->ActiveButton, nullptr);
    EXPECT_EQ(p->ActiveButton->text(), QStringLiteral("Active"));
    EXPECT_EQ(p->ActiveButton->pos(), QPoint(59, 78 + 35));
    ASSERT_NE(p->EditButton, nullptr);
    EXPECT_EQ(p->EditButton->geometry(), QRect(5, 78 + 35, 38, 16));
    ASSERT_NE(p->ForgetButton, nullptr);
    EXPECT_EQ(p->ForgetButton->text(), QStringLiteral("Forget"));
    EXPECT_EQ(p->ForgetButton->geometry(), QRect(5, 78 + 35 - 19, 38, 16));
    ASSERT_NE(p->DeleteButton, nullptr);
    EXPECT_EQ(p->DeleteButton->geometry(), QRect(5, 78 + 35 - 38, 38, 16));

    // The engine: on the slow list; its private tracker on the fast list, not in the module list.
    DatListener& l = EngineOf(p);
    EXPECT_EQ(l.type, kTypeListener);
    ASSERT_GE(l.slowIndex, 0);
    EXPECT_EQ(desk->Engine().SlowModules.at(static_cast<size_t>(l.slowIndex)), &l);
    DatPitchToMidi* tracker = l.Tracker();
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->PrivateTarget, &l);
    ASSERT_GE(tracker->fastIndex, 0);
    EXPECT_EQ(desk->Engine().FastModules.at(static_cast<size_t>(tracker->fastIndex)), tracker);
    EXPECT_EQ(tracker->roomNumber, l.roomNumber);
    EXPECT_EQ(desk->Engine().NumberOf(tracker), 0);

    // The window exists from the start, hidden; Edit shows it.
    ASSERT_NE(p->WindowLink(), nullptr);
    QWidget* window = p->WindowLink()->Window();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("View And Assign Parameters For Listener 1"));
    QTest::mouseClick(p->EditButton, Qt::LeftButton);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
}

TEST_F(ListenerPanelTest, EachListenerIsCountedAndItsTrackerCountsAmongTheAudioToMidiModules) {
    NewListener();
    GUILokalMemListener* second = NewListener();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ModuleName, QStringLiteral("Listener 2"));
    EXPECT_EQ(desk->ModuleTypeCount(kTypeListener), 2);
    EXPECT_EQ(desk->ModuleTypeCount(kTypePitchToMidi), 2);
    Choose("Audio to Midi");
    EXPECT_EQ(desk->PanelOf(3)->ModuleName, QStringLiteral("Audio2Midi 3"));

    // Deleting a Listener stops its tracker: out of the fast list, its count taken back.
    DatPitchToMidi* tracker = EngineOf(second).Tracker();
    dialogs.answers.push_back(DialogAnswer::Yes);
    QTest::mouseClick(second->DeleteButton, Qt::LeftButton);
    const auto& fast = desk->Engine().FastModules;
    EXPECT_EQ(std::find(fast.begin(), fast.end(), tracker), fast.end());
    EXPECT_EQ(desk->ModuleTypeCount(kTypeListener), 1);
    EXPECT_EQ(desk->ModuleTypeCount(kTypePitchToMidi), 2);
    Step(3);  // the freed panel goes; ticks pass and reach nothing of it
}

TEST_F(ListenerPanelTest, TheHarmonyConnectorTakesNoWire) {
    GUILokalMemListener* p = NewListener();
    Choose("Audio/Midi Out");
    GUIModul* out = desk->PanelOf(2);
    ASSERT_NE(p, nullptr);
    DragWire(p->HarmonyOutput, out->SignalInput);
    bool anyWire = false;
    p->Module()->ForEachOutputList([&anyWire](auto, int, int, const WireList& w) { anyWire |= !w.empty(); });
    EXPECT_FALSE(anyWire);
}

// A user's room: In -> Listener pulled with the mouse, notes played at the input device.
class PlayedListenerTest : public ListenerFixture {
protected:
    void SetUp() override {
        ListenerFixture::SetUp();
        Choose("Audio/Midi In");
        in = desk->PanelOf(1);
        listener = NewListener();
        ASSERT_NE(listener, nullptr);
        listener->move(200, 100);
        DragWire(in->MainOutput, listener->SignalInput);
        ASSERT_EQ(in->Module()->Wires().main.size(), 1u);
    }
    void Play(int pitch, int ticks) {
        ASSERT_TRUE(devices.Feed(Packed(kNoteOn, 1, pitch, 90)));
        Step(ticks);
        ASSERT_TRUE(devices.Feed(Packed(kNoteOff, 1, pitch, 0)));
        Step(2);
    }
    GUIModul* in = nullptr;
    GUILokalMemListener* listener = nullptr;
};

TEST_F(PlayedListenerTest, NotesPlayedAtTheInputAreRememberedAndEachEvaluationRefreshesTheWindow) {
    DatListener& l = EngineOf(listener);
    for (int pitch : {60, 64, 67, 72}) Play(pitch, 10);
    Step(30);
    EXPECT_EQ(l.CurrentMemory()->WriteIndex, 4);
    const int evaluations = l.EvaluationCount();
    EXPECT_GE(evaluations, 2);
    EXPECT_EQ(calls.refreshes, evaluations);
}

// The alert of a dropped duplicate names the Listener as its panel names it.
TEST_F(PlayedListenerTest, TheDuplicateAlertNamesTheListenerByItsPanelsName) {
    listener->NameMemo->setPlainText(QStringLiteral("Bass Ears"));
    ASSERT_EQ(listener->ModuleName, QStringLiteral("Bass Ears"));
    DragWire(in->MainOutput, listener->SignalInput);  // every event now arrives twice
    ASSERT_EQ(in->Module()->Wires().main.size(), 2u);
    desk->Engine().Settings.DebugAlerts.store(true);
    dialogs.shown.clear();
    Play(60, 5);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown[0].text, "CheckAufBufferDoubletten failed in Module \n'Bass Ears'");
    EXPECT_EQ(dialogs.shown[0].title, "Memory");
}

TEST_F(PlayedListenerTest, ForgetShowsBlankUntilTheNextInputIsTakenIn) {
    DatListener& l = EngineOf(listener);
    Play(60, 5);
    ASSERT_EQ(l.CurrentMemory()->WriteIndex, 1);
    QTest::mouseClick(listener->ForgetButton, Qt::LeftButton);
    EXPECT_EQ(listener->ForgetButton->text(), QStringLiteral("Blank"));
    EXPECT_TRUE(listener->ForgetButton->font().bold());
    EXPECT_EQ(l.CurrentMemory()->WriteIndex, 0);
    Step(10);
    EXPECT_EQ(listener->ForgetButton->text(), QStringLiteral("Blank"));  // nothing came in yet
    Play(62, 5);
    EXPECT_EQ(listener->ForgetButton->text(), QStringLiteral("Forget"));
    EXPECT_FALSE(listener->ForgetButton->font().bold());
    EXPECT_EQ(l.CurrentMemory()->WriteIndex, 1);
}

TEST_F(PlayedListenerTest, TheActiveButtonAndTheListeningSwitchStayInStep) {
    ListenerSettingsArea* s = Settings(listener);
    ASSERT_NE(s, nullptr);
    DatListener& l = EngineOf(listener);
    EXPECT_EQ(s->ListeningSwitch->text(), QStringLiteral("Listening"));

    QTest::mouseClick(listener->ActiveButton, Qt::LeftButton);
    EXPECT_FALSE(l.Listening());
    EXPECT_EQ(listener->ActiveButton->text(), QStringLiteral("deaf"));
    EXPECT_EQ(s->ListeningSwitch->text(), QStringLiteral("Not Listening"));
    EXPECT_FALSE(s->ListeningSwitch->isChecked());

    s->ListeningSwitch->click();
    EXPECT_TRUE(l.Listening());
    EXPECT_EQ(listener->ActiveButton->text(), QStringLiteral("Active"));
    EXPECT_EQ(s->ListeningSwitch->text(), QStringLiteral("Listening"));
    EXPECT_TRUE(s->ListeningSwitch->font().bold());
}

// The settings' assignment rows: a controller on the assigned channel and number, wired
// into the ">Control" input, switches listening and forgets.
TEST_F(PlayedListenerTest, AssignedControllersSwitchListeningAndForget) {
    DatListener& l = EngineOf(listener);
    DragWire(in->MainOutput, listener->ControlInput);
    ListenerSettingsArea* s = Settings(listener);
    ASSERT_NE(s, nullptr);
    ASSERT_GE(s->Assignment->Rows().size(), 2u);
    for (auto& row : s->Assignment->Rows()) {
        ASSERT_NE(row.OnButton, nullptr);
        row.OnButton->click();  // "ON": registered
    }
    for (const auto& p : l.Parameters()) EXPECT_EQ(p->on.load(), 1);
    ASSERT_NE(l.Parameters()[0]->table.load(), nullptr);
    EXPECT_EQ(l.Parameters()[0]->table.load()->name, kListeningTableName);
    EXPECT_EQ(l.Parameters()[1]->table.load()->name, kForgetTableName);

    // Controller 64 on channel 1: 127 while listening does nothing, 0 stops listening.
    ASSERT_TRUE(devices.Feed(Packed(kController, 1, 64, 127)));
    Step(1);
    EXPECT_TRUE(l.Listening());
    ASSERT_TRUE(devices.Feed(Packed(kController, 1, 64, 0)));
    Step(1);
    EXPECT_FALSE(l.Listening());
    EXPECT_EQ(listener->ActiveButton->text(), QStringLiteral("deaf"));
    EXPECT_EQ(s->ListeningSwitch->text(), QStringLiteral("Not Listening"));
    ASSERT_TRUE(devices.Feed(Packed(kController, 1, 64, 127)));
    Step(1);
    EXPECT_TRUE(l.Listening());

    // Controller 1 forgets.
    Play(60, 5);
    ASSERT_EQ(l.CurrentMemory()->WriteIndex, 1);
    ASSERT_TRUE(devices.Feed(Packed(kController, 1, 1, 100)));
    Step(1);
    EXPECT_EQ(l.CurrentMemory()->WriteIndex, 0);
    EXPECT_EQ(listener->ForgetButton->text(), QStringLiteral("Blank"));

    // Switched off, the rows unregister their receivers.
    for (auto& row : s->Assignment->Rows()) row.OnButton->click();
    for (const auto& p : l.Parameters()) EXPECT_EQ(p->on.load(), 0);
    ASSERT_TRUE(devices.Feed(Packed(kController, 1, 64, 0)));
    Step(1);
    EXPECT_TRUE(l.Listening());
}

// A parameter output as the window makes it: caption cut, the panel taller, and a wire from
// it to an Out module carries the controller; above 127 the device gets 127.
TEST_F(PlayedListenerTest, AParameterOutputGrowsThePanelAndItsWireCarriesTheController) {
    Choose("Audio/Midi Out");
    GUIModul* out = desk->PanelOf(3);
    DatListener& l = EngineOf(listener);
    const int before = listener->height();
    ASSERT_EQ(l.AddParameterOutput(36, "   SURPRISE (Main Evaluation)", 2, 20), 0);
    ListenerParameterConnector* c = listener->ParameterOutputs[0];
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->text(), QStringLiteral("SURPRISE (M...>"));
    EXPECT_EQ(listener->height(), before + 18);
    EXPECT_EQ(c->OutputKind(), kKindIndexedBase);
    ASSERT_EQ(l.AddParameterOutput(40, "NOTE ACTIVITY", 3, 21), 1);
    EXPECT_EQ(listener->height(), before + 33);
    EXPECT_EQ(listener->ParameterOutputs[1]->y() - c->y(), 15);

    DragWire(c, out->SignalInput);
    ASSERT_EQ(l.Wires().Indexed(0).size(), 1u);
    EXPECT_EQ(l.Wires().Indexed(0)[0].target, out->Module());
    EXPECT_EQ(l.Wires().Indexed(0)[0].input, kInputSignal);
    VirtualMidiOutput* device = OpenOutput();
    ASSERT_NE(device, nullptr);
    device->sent.clear();
    MidiChannelMessage e(desk->Engine().Now(), kController, 2, 20, 1234, 0);
    l.SendParameterValue(e, 36);
    Step(1);
    ASSERT_FALSE(device->sent.empty());
    EXPECT_EQ(device->sent.back(), Packed(kController, 2, 20, 127));
    EXPECT_EQ(c->LevelMeter()->CurrentValue(), 127);
    EXPECT_TRUE(c->toolTip().contains(QStringLiteral("1234"))) << c->toolTip().toStdString();

    // The unwired output sends nothing, but shows the value.
    device->sent.clear();
    l.SendParameterValue(MidiChannelMessage(desk->Engine().Now(), kController, 3, 21, 50, 0), 40);
    Step(1);
    EXPECT_TRUE(device->sent.empty());
    EXPECT_EQ(listener->ParameterOutputs[1]->LevelMeter()->CurrentValue(), 50);
}

}  // namespace
}  // namespace zelvo::test

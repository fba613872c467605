// A room built the way a user builds it: panels from the menu, wires pulled with the
// mouse from output to input connector, removed with the red wire, modules muted,
// switched off and deleted with their own buttons, and the room played through.
#include <QPointer>

#include "DesktopFixture.h"
#include "Meter.h"
#include "MidiMessages.h"
#include "ProbePanel.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

using Pairs = std::vector<std::pair<const Ausgang*, const Eingang*>>;

class MouseWiringTest : public DesktopFixture {
protected:
    ProbePanel* Probe(int32_t type, QPoint at) {
        auto* p = new ProbePanel(desk->ActiveRoom, type);
        p->move(at);
        return p;
    }
    static std::vector<MidiModul*> Targets(const GUIModul* g, const WireList& (*list)(const OutputLists&)) {
        std::vector<MidiModul*> t;
        for (const AusgangSystem& w : list(g->Module()->Wires())) t.push_back(w.target);
        return t;
    }
    static std::vector<MidiModul*> Main(const GUIModul* g) {
        return Targets(g, [](const OutputLists& l) -> const WireList& { return l.main; });
    }
    // The wires the room window draws, as output and input connector.
    Pairs Drawn() {
        TSchnappschuss* room = desk->ActiveRoom;
        room->PaintBox1()->grab();
        Pairs p;
        for (int i = 0; i < room->WirePairCount; ++i)
            p.emplace_back(room->WirePairs[static_cast<size_t>(i)].output,
                           room->WirePairs[static_cast<size_t>(i)].input);
        return p;
    }
    void Key(uint32_t message) { ASSERT_TRUE(devices.Feed(message)); }
    // What the open MIDI output has been sent.
    std::vector<uint32_t> Sent() const {
        for (const auto& o : devices.outputs)
            if (o->open) return o->sent;
        return {};
    }
    void ClearSent() {
        for (auto& o : devices.outputs) o->sent.clear();
    }
    int SentCount(uint32_t packed) const {
        int n = 0;
        for (uint32_t m : Sent()) n += m == packed;
        return n;
    }
};

TEST_F(MouseWiringTest, ARoomWiredWithTheMousePlaysAndKeepsPlayingAfterCuttingAndDeleting) {
    Choose("Audio/Midi In");
    // No menu item makes a Thru: it comes from room files and pastes, through the factory.
    auto* thru = Make<GUIThruModul>(kTypeThru);
    Choose("Audio/Midi Out");
    Choose("Audio/Midi Out");
    GUIModul* in = desk->PanelOf(1);
    auto* outA = dynamic_cast<GUIOutModul*>(desk->PanelOf(3));
    auto* outB = dynamic_cast<GUIOutModul*>(desk->PanelOf(4));
    ASSERT_TRUE(in && thru && outA && outB);
    thru->move(220, 150);
    outA->move(450, 40);
    outB->move(450, 300);

    DragWire(in->MainOutput, thru->SignalInput);
    DragWire(thru->MainOutput, outA->SignalInput);
    DragWire(thru->MainOutput, outB->SignalInput);
    EXPECT_EQ(Main(in), std::vector<MidiModul*>{thru->Module()});
    EXPECT_EQ(Main(thru), (std::vector<MidiModul*>{outA->Module(), outB->Module()}));
    EXPECT_EQ(Drawn(), (Pairs{{in->MainOutput, thru->SignalInput},
                              {thru->MainOutput, outA->SignalInput},
                              {thru->MainOutput, outB->SignalInput}}));
    EXPECT_TRUE(dialogs.shown.empty());

    Key(NoteOn(1, 60, 100));  // both Out modules hand the note to the one output
    EXPECT_EQ(SentCount(NoteOn(1, 60, 100)), 2);
    Key(NoteOff(1, 60));
    EXPECT_EQ(SentCount(NoteEnd(1, 60)), 2);

    // The red wire, with Ctrl or with Shift, removes the link it is pulled along.
    DragWire(thru->MainOutput, outA->SignalInput, Qt::ControlModifier);
    EXPECT_EQ(Main(thru), std::vector<MidiModul*>{outB->Module()});
    DragWire(in->MainOutput, thru->SignalInput, Qt::ShiftModifier);
    EXPECT_TRUE(Main(in).empty());
    EXPECT_EQ(Drawn(), (Pairs{{thru->MainOutput, outB->SignalInput}}));
    EXPECT_FALSE(desk->WireDeleteMode);
    DragWire(in->MainOutput, thru->SignalInput);
    DragWire(thru->MainOutput, outA->SignalInput);

    // Deleting Out A with its own button: its wire goes, Out B becomes number 3.
    QPointer<GUIModul> deleted(outA);
    QTest::mouseClick(outA->DeleteButton, Qt::LeftButton);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().text, "Delete Audio/Midi Out - Are You Sure?");
    EXPECT_EQ(dialogs.shown.back().title, "DELETE MODULE");
    EXPECT_EQ(desk->Engine().ModuleCount(), 3);
    EXPECT_EQ(desk->ModuleCounter, 3);
    EXPECT_EQ(outB->Tag(), 3);
    EXPECT_EQ(desk->PanelOf(3), outB);
    EXPECT_EQ(desk->ModuleTypeCount(kTypeOut), 1);
    EXPECT_EQ(Main(thru), std::vector<MidiModul*>{outB->Module()});
    EXPECT_FALSE(deleted.isNull());  // still on the room until the next message
    QCoreApplication::processEvents();
    EXPECT_TRUE(deleted.isNull());
    EXPECT_EQ(Drawn(), (Pairs{{in->MainOutput, thru->SignalInput}, {thru->MainOutput, outB->SignalInput}}));

    Key(NoteOn(1, 62, 90));
    EXPECT_EQ(SentCount(NoteOn(1, 62, 90)), 1);
    Key(NoteOff(1, 62));
    EXPECT_EQ(SentCount(NoteEnd(1, 62)), 1);
}

TEST_F(MouseWiringTest, MuteLetsOnlyNoteOffsPassAndActiveSwitchesTheModuleOff) {
    Choose("Audio/Midi In");
    ProbePanel* mid = Probe(kTypeMidiChords, QPoint(200, 150));
    ProbePanel* sink = Probe(kTypeMidiChords, QPoint(400, 150));
    DragWire(desk->PanelOf(1)->MainOutput, mid->SignalInput);
    DragWire(mid->MainOutput, sink->SignalInput);

    QTest::mouseClick(mid->MuteButton, Qt::LeftButton);
    EXPECT_EQ(mid->engine->mute.load(), 1);
    EXPECT_EQ(mid->MuteButton->palette().color(QPalette::ButtonText), QColor(Qt::red));
    EXPECT_EQ(mid->engine->muteShown, std::vector<bool>{true});
    Key(NoteOn(1, 64, 100));
    Key(NoteOff(1, 64));
    ASSERT_EQ(sink->engine->signal.size(), 1u);
    EXPECT_EQ(sink->engine->signal[0].status, kNoteOff);
    QTest::mouseClick(mid->MuteButton, Qt::LeftButton);
    EXPECT_EQ(mid->engine->mute.load(), 0);
    EXPECT_EQ(mid->MuteButton->palette().color(QPalette::ButtonText), QColor(Qt::black));

    EXPECT_EQ(mid->ActiveButton->text(), QStringLiteral("Active"));
    QTest::mouseClick(mid->ActiveButton, Qt::LeftButton);
    EXPECT_EQ(mid->engine->active.load(), 0);
    EXPECT_EQ(mid->ActiveButton->text(), QStringLiteral("Off"));
    EXPECT_EQ(mid->ActiveButton->palette().color(QPalette::ButtonText), QColor(Qt::black));
    EXPECT_EQ(mid->engine->activeShown, std::vector<bool>{false});
    QTest::mouseClick(mid->ActiveButton, Qt::LeftButton);
    EXPECT_EQ(mid->engine->active.load(), 1);
    EXPECT_EQ(mid->ActiveButton->text(), QStringLiteral("Active"));
    EXPECT_EQ(mid->ActiveButton->palette().color(QPalette::ButtonText), QColor(Qt::red));

    // A real-time controller changed the flag: the button shows it again.
    mid->engine->mute.store(1);
    mid->MuteButton->MuteKnopfUpdate();
    EXPECT_TRUE(mid->MuteButton->isChecked());
    QTest::mouseClick(mid->EditButton, Qt::LeftButton);
    EXPECT_EQ(mid->editorsOpened, 1);
}

TEST_F(MouseWiringTest, DeletingAModuleTakesEveryWireToAndFromIt) {
    Choose("Audio/Midi In");
    ProbePanel* a = Probe(kTypeMidiChords, QPoint(150, 20));
    ProbePanel* doomed = Probe(kTypeMidiChords, QPoint(300, 150));
    ProbePanel* b = Probe(kTypeMidiChords, QPoint(450, 20));
    DragWire(desk->PanelOf(1)->MainOutput, doomed->SignalInput);
    DragWire(a->MainOutput, doomed->ControlInput);
    DragWire(a->MainOutput, b->SignalInput);
    DragWire(doomed->MainOutput, b->SignalInput);
    DragWire(doomed->MainOutput, doomed->SignalInput);  // a loop on itself goes too
    ASSERT_EQ(Drawn().size(), 5u);

    dialogs.answers = {DialogAnswer::No};
    QTest::mouseClick(doomed->DeleteButton, Qt::LeftButton);
    EXPECT_EQ(desk->Engine().ModuleCount(), 4);
    EXPECT_EQ(Drawn().size(), 5u);

    QTest::mouseClick(doomed->DeleteButton, Qt::LeftButton);
    EXPECT_EQ(dialogs.shown.back().text, "Delete Probe 3 - Are You Sure?");
    EXPECT_EQ(desk->Engine().ModuleCount(), 3);
    EXPECT_EQ(b->Tag(), 3);
    EXPECT_TRUE(Main(desk->PanelOf(1)).empty());
    EXPECT_EQ(Main(a), std::vector<MidiModul*>{b->Module()});
    EXPECT_EQ(Drawn(), (Pairs{{a->MainOutput, b->SignalInput}}));
    EXPECT_EQ(desk->ModuleTypeCount(kTypeMidiChords), 2);
    QCoreApplication::processEvents();
}

TEST_F(MouseWiringTest, DeletingAModuleBelowTheInModuleKeepsTheInputComing) {
    ProbePanel* first = Probe(kTypeMidiChords, QPoint(300, 20));
    Choose("Audio/Midi In");
    ProbePanel* sink = Probe(kTypeMidiChords, QPoint(300, 250));
    DragWire(desk->PanelOf(2)->MainOutput, sink->SignalInput);
    ASSERT_EQ(desk->ActiveInModule(), 2);
    QTest::mouseClick(first->DeleteButton, Qt::LeftButton);
    EXPECT_EQ(desk->ActiveInModule(), 1);
    EXPECT_EQ(desk->PanelOf(1)->ModuleName, QStringLiteral("Audio/Midi In"));
    Key(NoteOn(1, 70, 80));
    ASSERT_EQ(sink->engine->signal.size(), 1u);
    EXPECT_EQ(sink->engine->signal[0].data1, 70);

    QTest::mouseClick(desk->PanelOf(1)->DeleteButton, Qt::LeftButton);
    EXPECT_EQ(desk->ActiveInModule(), 0);
    EXPECT_EQ(desk->Root().Midi().OutputDevice(), -1);  // deleting the In closes both devices
    EXPECT_FALSE(desk->Root().Midi().MidiInputOpen());
    QCoreApplication::processEvents();
}

TEST_F(MouseWiringTest, DeletingOneOfTwoModulesOfAnExpandedGroupErasesTheGroup) {
    ProbePanel* kept = Probe(kTypeMidiChords, QPoint(20, 20));
    ProbePanel* doomed = Probe(kTypeMidiChords, QPoint(200, 20));
    ProbePanel* other = Probe(kTypeMidiChords, QPoint(400, 20));
    for (ProbePanel* p : {kept, doomed}) {
        p->GroupState = 2;
        p->GroupName = QStringLiteral("Group 1");
        p->GroupLabelWanted = 1;
        p->GroupHint = QStringLiteral("Group 1:\nProbe 1\nProbe 2");
    }
    other->GroupState = 1;
    other->GroupName = QStringLiteral("Group 2");
    Room(1)->GroupExpanded = 1;
    QTest::mouseClick(doomed->DeleteButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].text, "Only on Module in this Group left - Group will be erased.");
    EXPECT_EQ(dialogs.shown[1].title, "Erase Group");
    EXPECT_EQ(kept->GroupState, 0);
    EXPECT_TRUE(kept->GroupName.isEmpty());
    EXPECT_EQ(kept->GroupLabelWanted, 0);
    EXPECT_TRUE(kept->GroupHint.isEmpty());
    EXPECT_EQ(Room(1)->GroupExpanded, 0);
    EXPECT_EQ(other->GroupState, 1);  // a pile of another group stays
    QCoreApplication::processEvents();
}

// Each refusal shows at the touch of the input, where the link would be made.
TEST_F(MouseWiringTest, RefusedWiresSayWhyWhenThePointerReachesTheInput) {
    struct Case {
        int32_t sourceType, targetType;
        const char* message;
    };
    const Case cases[] = {
        {kTypeTempo, kTypeMidiChords, "Only one metronome for each sync-input!"},
        {kTypeListener, kTypeTempo, "Only one Listener for each metronome-sync-input!"},
        {kTypeListener, kTypePlayer, "Only one Listener for each Player!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Choose("New Room (Ctr+N)");
        dialogs.shown.clear();
        ProbePanel* first = Probe(c.sourceType, QPoint(20, 20));
        ProbePanel* second = Probe(c.sourceType, QPoint(20, 250));
        ProbePanel* target = Probe(c.targetType, QPoint(400, 150));
        const bool toPlayer = c.targetType == kTypePlayer;
        Eingang* input = toPlayer ? static_cast<Eingang*>(target->ListenerInput) : target->ControlInput;
        const auto output = [toPlayer](ProbePanel* p) -> Ausgang* {
            return toPlayer ? static_cast<Ausgang*>(p->PlayerOutput) : p->SyncOutput;
        };
        DragWire(output(first), input);
        EXPECT_TRUE(dialogs.shown.empty());

        // Released over the input, the second wire is refused there and then.
        const QPoint at(input->width() / 2, input->height() / 2);
        QTest::mousePress(output(second), Qt::LeftButton);
        QTest::mouseRelease(output(second), Qt::LeftButton, Qt::NoModifier,
                            output(second)->mapFromGlobal(input->mapToGlobal(at)));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        MoveOver(input, at);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, c.message);
        EXPECT_EQ(dialogs.shown[0].title, "Message");

        // Once the first is removed with the red wire, the second is taken.
        DragWire(output(first), input, Qt::ControlModifier);
        DragWire(output(second), input);
        EXPECT_EQ(dialogs.shown.size(), 1u);
        const OutputLists& wires = second->Module()->Wires();
        EXPECT_EQ((toPlayer ? wires.listenerToPlayer : wires.sync).size(), 1u);
        EXPECT_EQ(Drawn(), (Pairs{{output(second), input}}));
    }
}

TEST_F(MouseWiringTest, WhereTheFirstMoveAfterTheReleaseGoesDecides) {
    Choose("Audio/Midi In");
    ProbePanel* target = Probe(kTypeMidiChords, QPoint(300, 150));
    ProbePanel* bystander = Probe(kTypeMidiChords, QPoint(500, 150));
    Ausgang* from = desk->PanelOf(1)->MainOutput;

    // Any button but the left one only explains the red wire.
    QTest::mousePress(from, Qt::RightButton);
    QTest::mouseRelease(from, Qt::RightButton);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Delete Connections with Left Mouse-Button and Ctrl (Red Wire)");
    EXPECT_EQ(dialogs.shown[0].title, "Message");
    EXPECT_EQ(desk->WirePending, 0);

    // Over the empty room: no link. A red wire that ends there leaves no delete mode behind.
    PullWire(from, Room(1)->PaintBox1(), QPoint(250, 450), Qt::ControlModifier);
    EXPECT_EQ(desk->WirePending, 0);
    EXPECT_FALSE(desk->WireDeleteMode);
    // Over another panel: no link either.
    PullWire(from, bystander, QPoint(50, 50));
    EXPECT_EQ(desk->WirePending, 0);
    EXPECT_TRUE(Main(desk->PanelOf(1)).empty());

    // Over a button the wire stays pending, and the next input it touches takes it.
    PullWire(from, bystander->EditButton, QPoint(10, 8));
    EXPECT_EQ(desk->WirePending, 1);
    MoveOver(target->SignalInput, QPoint(5, 5));
    EXPECT_EQ(desk->WirePending, 0);
    EXPECT_EQ(Main(desk->PanelOf(1)), std::vector<MidiModul*>{target->Module()});
}

// A user lets go over the input and keeps the mouse still: the release itself wires it,
// over the connector's text or its meter, and the red wire removes the link the same way.
TEST_F(MouseWiringTest, LettingGoOverAnInputLinksItWithoutAFurtherMove) {
    Choose("Audio/Midi In");
    ProbePanel* target = Probe(kTypeMidiChords, QPoint(300, 150));
    Ausgang* from = desk->PanelOf(1)->MainOutput;
    Eingang* input = target->SignalInput;
    const auto pressDragRelease = [from](QWidget* over, QPoint at, Qt::KeyboardModifiers keys) {
        const QPoint start = from->rect().center();
        const QPoint end = from->mapFromGlobal(over->mapToGlobal(at));
        QTest::mousePress(from, Qt::LeftButton, keys, start);
        QTest::mouseMove(from, (start + end) / 2);
        QTest::mouseMove(from, end);
        QTest::mouseRelease(from, Qt::LeftButton, keys, end);
    };
    const QPoint middle(input->width() / 2, input->height() / 2);
    for (QWidget* over : {static_cast<QWidget*>(input), static_cast<QWidget*>(input->LevelMeter())}) {
        SCOPED_TRACE(over == input ? "connector" : "meter");
        pressDragRelease(input, middle, Qt::NoModifier);
        EXPECT_EQ(desk->WirePending, 0);
        EXPECT_EQ(Main(desk->PanelOf(1)), std::vector<MidiModul*>{target->Module()});
        EXPECT_EQ(Drawn(), (Pairs{{from, input}}));
        pressDragRelease(over, QPoint(2, 2), Qt::ControlModifier);
        EXPECT_EQ(desk->WirePending, 0);
        EXPECT_FALSE(desk->WireDeleteMode);
        EXPECT_TRUE(Main(desk->PanelOf(1)).empty());
        EXPECT_TRUE(Drawn().empty());
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MouseWiringTest, AWirePendingFromADeletedPanelMakesNoLink) {
    ProbePanel* source = Probe(kTypeMidiChords, QPoint(20, 150));
    ProbePanel* target = Probe(kTypeMidiChords, QPoint(300, 150));
    for (bool freedFirst : {false, true}) {
        ProbePanel* doomed = Probe(kTypeMidiChords, QPoint(20, 300));
        PullWire(doomed->MainOutput, doomed->EditButton, QPoint(10, 8));
        ASSERT_EQ(desk->WirePending, 1);
        QTest::mouseClick(doomed->DeleteButton, Qt::LeftButton);
        if (freedFirst) QCoreApplication::processEvents();
        MoveOver(target->SignalInput, QPoint(5, 5));
        EXPECT_EQ(desk->WirePending, 0);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(Drawn().size(), 0u);
    DragWire(source->MainOutput, target->SignalInput);
    EXPECT_EQ(Drawn().size(), 1u);
}

// A key released after its path to the Out module was cut sends its note-off at once,
// not an hour later; so does one released after a room without an In module was opened.
TEST_F(MouseWiringTest, AKeyReleasedAfterItsPathWasCutEndsItsNote) {
    enum class Cut { RedWire, DeleteButton, NewRoom };
    for (Cut cut : {Cut::RedWire, Cut::DeleteButton, Cut::NewRoom}) {
        SCOPED_TRACE(static_cast<int>(cut));
        Choose("New Room (Ctr+N)");
        ClearSent();
        Choose("Audio/Midi In");
        GUIModul* in = desk->PanelsOfRoom(desk->ActiveRoom)[0];
        ProbePanel* mid = Probe(kTypeMidiChords, QPoint(250, 150));
        Choose("Audio/Midi Out");
        GUIModul* out = desk->PanelsOfRoom(desk->ActiveRoom)[2];
        out->move(450, 150);
        DragWire(in->MainOutput, mid->SignalInput);
        DragWire(mid->MainOutput, out->SignalInput);
        Key(NoteOn(1, 67, 100));
        ASSERT_EQ(SentCount(NoteOn(1, 67, 100)), 1);
        switch (cut) {
            case Cut::RedWire:
                DragWire(mid->MainOutput, out->SignalInput, Qt::ControlModifier);
                break;
            case Cut::DeleteButton:
                QTest::mouseClick(mid->DeleteButton, Qt::LeftButton);
                break;
            case Cut::NewRoom:
                Choose("New Room (Ctr+N)");
                ASSERT_EQ(desk->Engine().ActiveInModule(), 0);
                break;
        }
        EXPECT_EQ(SentCount(NoteEnd(1, 67)), 0);
        Key(NoteOff(1, 67));
        EXPECT_EQ(SentCount(NoteEnd(1, 67)), 1);
        QCoreApplication::processEvents();
    }
}

// Loops are allowed to be drawn; the engine drops what goes round them too often.
TEST_F(MouseWiringTest, ALoopDrawnWithTheMousePlaysWithoutHangingNotes) {
    Choose("Audio/Midi In");
    auto* t1 = Make<GUIThruModul>(kTypeThru);
    auto* t2 = Make<GUIThruModul>(kTypeThru);
    Choose("Audio/Midi Out");
    t1->move(200, 100);
    t2->move(200, 350);
    GUIModul* out = desk->PanelOf(4);
    out->move(450, 150);
    DragWire(desk->PanelOf(1)->MainOutput, t1->SignalInput);
    DragWire(t1->MainOutput, t2->SignalInput);
    DragWire(t2->MainOutput, t1->SignalInput);
    DragWire(t2->MainOutput, t2->SignalInput);
    DragWire(t1->MainOutput, out->SignalInput);
    ASSERT_EQ(Drawn().size(), 5u);

    Key(NoteOn(1, 72, 100));
    Key(NoteOff(1, 72));
    desk->Engine().TimerCallback();  // at once: nothing may wait for its hour
    // The loop sends the note round many times; every copy ends, and the key ends last.
    int ons = 0, offs = 0;
    uint32_t last = 0;
    for (uint32_t m : Sent()) {
        ons += m == NoteOn(1, 72, 100);
        offs += m == NoteEnd(1, 72);
        if (NoteKey(m) == NoteKey(NoteEnd(1, 72))) last = m;
    }
    EXPECT_GT(ons, 0);
    EXPECT_GE(offs, ons);
    EXPECT_EQ(last, NoteEnd(1, 72));
}

}  // namespace
}  // namespace zelvo::test

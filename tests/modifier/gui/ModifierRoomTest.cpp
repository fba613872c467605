// A room as a user builds it, In -> Modifier -> Out from the menu and wired with the mouse,
// its Modifier set up in the editor window; notes played at the program's MIDI input on a
// hand-stepped clock, and what it sends to its MIDI output device recorded.
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "ContrAssignFields.h"
#include "GUIModifier.h"
#include "GracePeriod.h"
#include "MidiMessages.h"
#include "ModificationRows.h"
#include "Modifier.h"
#include "ModifierRemoteEditor.h"
#include "ModifierTables.h"
#include "PlayerEditRemoteButton.h"
#include "ReceiveParameter.h"
#include "RoomFixture.h"
#include "SteppedMidi.h"
#include "TEditModifier.h"
#include "Table.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

constexpr int kVelocityFilter = 5;  // "Velocity/Contr.Value"
constexpr int kPitchSlot = 2;
constexpr int kVelocitySlot = 6;
constexpr int kPlusField = 1;  // a row's "plus" value among its fields

// What left the Out module: a note start with its pitch and velocity.
struct Sent {
    int pitch = 0;
    int velocity = 0;
    bool operator==(const Sent&) const = default;
};
void PrintTo(const Sent& s, std::ostream* os) {
    *os << s.pitch << "/" << s.velocity;
}

class ModifierRoomTest : public RoomFixture {
protected:
    void SetUp() override {
        WriteModifierTables(base);
        // "Vel.Plus" under real-time control: controller value v gives v - 64.
        Table plus;
        plus.name = Modifier::RemoteTableName("Vel.Plus (-127...127)");
        for (int i = 0; i < kTableSize; ++i) plus.SetScaled(i, i - 64);
        ASSERT_TRUE(WriteTblFile(base / "Tables" / (plus.name + ".tbl"), plus, plus.name));
        RoomFixture::SetUp();
        in = Add("Audio/Midi In", 2, 20);
        Choose("Modifier (Ctr+M)");
        QCoreApplication::processEvents();  // the engine's notice binds the tables
        panel = dynamic_cast<GUIModifier*>(desk->PanelOf(ModuleCount()));
        ASSERT_NE(panel, nullptr);
        panel->move(200, 20);
        out = Add("Audio/Midi Out", 420, 20);
        DragWire(in->MainOutput, panel->SignalInput);
        DragWire(in->MainOutput, panel->ControlInput);  // its controllers come from the In module too
        DragWire(panel->MainOutput, out->SignalInput);
        ASSERT_EQ(in->Module()->Wires().main.size(), 2u);
        ASSERT_EQ(panel->Module()->Wires().main.size(), 1u);
        midi.Listen();
    }
    void TearDown() override {
        RoomFixture::TearDown();
        GracePeriod::Instance().Synchronize();
    }
    void RegisterTypes(ModuleTypeRegistry& /*types*/) override {}

    GUIModul* Add(const QString& item, int x, int y) {
        Choose(item);
        GUIModul* g = desk->PanelOf(ModuleCount());
        if (g != nullptr) g->move(x, y);
        return g;
    }
    Modifier& Mod() const { return *panel->Engine(); }

    TEditModifier* OpenEditor() {
        QTest::mouseClick(panel->EditButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        TEditModifier* e = panel->Editor.data();
        if (e != nullptr) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(e));
        }
        return e;
    }
    // A drop-down list's entry clicked with the mouse.
    static void ClickItem(QComboBox* c, const QString& text) {
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        OpenList(c);
        ClickEntry(c, i);
    }
    static void Type(QLineEdit* f, const QString& t) {
        ASSERT_NE(f, nullptr);
        f->setFocus();
        f->selectAll();
        QTest::keyClicks(f, t);
    }
    // Loud notes (velocity above 90) get "Vel.Plus" 20.
    static void SetLoudNotesPlus(TEditModifier* e) {
        ClickItem(e->Filters->Comparisons[kVelocityFilter], QStringLiteral("greater"));
        Type(e->Filters->LeftFields[kVelocityFilter], QStringLiteral("90"));
        ModifyNachFilter* rows = e->Modifications;
        ClickItem(rows->Row(kVelocitySlot).OperationCombo, QStringLiteral("plus"));
        Type(rows->Row(kVelocitySlot).IntFields[kPlusField], QStringLiteral("20"));
    }
    // "Vel.Plus" under control of controller 22 on channel 3, set in the editor that the
    // button beside its field opens.
    static ModifierRemoteEditor* ControlVelPlus(TEditModifier* e) {
        PlayerEditRemoteButton* button = e->Modifications->Row(kVelocitySlot).RemoteButton1;
        if (button == nullptr || button->Parameter() == nullptr) return nullptr;
        AReceiveParameter* velPlus = button->Parameter();
        EXPECT_EQ(velPlus->name, "Vel.Plus (-127...127)");
        QTest::mouseClick(button, Qt::LeftButton);
        auto* remote = dynamic_cast<ModifierRemoteEditor*>(RealTimeControlEditor::OfParameter(*velPlus));
        if (remote == nullptr) return nullptr;
        Type(remote->ChannelField, QStringLiteral("3"));
        Type(remote->ControllerField, QStringLiteral("22"));
        if (!remote->OnOffButton->isChecked()) QTest::mouseClick(remote->OnOffButton, Qt::LeftButton);
        EXPECT_EQ(velPlus->on.load(), 1);
        EXPECT_EQ(velPlus->channel.load(), 3);
        EXPECT_EQ(velPlus->controller.load(), 22);
        return remote;
    }

    // The notes played one after the other on channel 1; the note starts that left the Out
    // module meanwhile, and whether every note started there also ended.
    std::vector<Sent> Play(const std::vector<Sent>& notes) {
        int32_t at = midi.Now() + 10;
        for (const Sent& n : notes) {
            midi.Feed(at, NoteOn(1, n.pitch, n.velocity));
            midi.Feed(at + 20, NoteOff(1, n.pitch));
            at += 40;
        }
        const size_t from = midi.sent.size();
        midi.Step(desk->Engine(), at + 100 - midi.Now());
        std::vector<Sent> started;
        int open = 0;
        for (size_t i = from; i < midi.sent.size(); ++i) {
            const uint32_t m = midi.sent[i].packed;
            if (StartsNote(m)) {
                started.push_back({static_cast<int>((m >> 8) & 0x7F), static_cast<int>((m >> 16) & 0x7F)});
                ++open;
            } else if (EndsNote(m) || (m & 0xF0) == kNoteOff) {
                --open;
            }
        }
        EXPECT_EQ(open, 0) << "notes left sounding";
        return started;
    }

    const std::vector<Sent> played = {{60, 100}, {62, 60}, {64, 95}, {65, 90}, {67, 127}};
    const std::vector<Sent> loudPlus20 = {{60, 120}, {62, 60}, {64, 115}, {65, 90}, {67, 127}};

    GUIModul* in = nullptr;
    GUIModifier* panel = nullptr;
    GUIModul* out = nullptr;
    SteppedMidi midi{clock, devices};
};

TEST_F(ModifierRoomTest, TheEditorsConditionAndRowDecideWhatLeavesTheOutModule) {
    EXPECT_EQ(Play(played), played);  // nothing set: everything passes as it is
    TEditModifier* e = OpenEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Editor ") + panel->ModuleName);
    EXPECT_EQ(e->size(), QSize(994, 538));
    EXPECT_EQ(e->palette().color(QPalette::Window), QColor(247, 214, 138));
    SetLoudNotesPlus(e);
    EXPECT_EQ(Play(played), loudPlus20);

    // A transposing row: the loud notes start and end an octave up.
    ModParameter& pitch = e->Modifications->Row(kPitchSlot);
    ClickItem(pitch.OperationCombo, QStringLiteral("plus"));
    Type(pitch.IntFields[kPlusField], QStringLiteral("12"));
    std::vector<Sent> up = loudPlus20;
    for (size_t i = 0; i < up.size(); ++i) up[i].pitch += played[i].velocity > 90 ? 12 : 0;
    EXPECT_EQ(Play(played), up);

    // The velocity limit dragged down with the mouse: the engine plays what the field shows.
    EinEditFeldIntero* limit = e->Filters->LeftFields[kVelocityFilter];
    const QPoint grab = limit->rect().center();
    QTest::mousePress(limit, Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(limit, grab + QPoint(0, 30));
    QTest::mouseRelease(limit, Qt::LeftButton, Qt::NoModifier, grab + QPoint(0, 30));
    const int dragged = limit->text().toInt();
    ASSERT_LT(dragged, 90);
    ASSERT_EQ(Mod().Filters[kVelocityFilter].Left, dragged);
    std::vector<Sent> expected = played;
    for (Sent& s : expected)
        if (s.velocity > dragged) s = {s.pitch + 12, std::min(127, s.velocity + 20)};
    EXPECT_EQ(Play(played), expected);
}

TEST_F(ModifierRoomTest, ASavedRoomReopensWithTheSameModifierAndEditor) {
    TEditModifier* e = OpenEditor();
    ASSERT_NE(e, nullptr);
    SetLoudNotesPlus(e);
    ASSERT_NE(ControlVelPlus(e), nullptr);
    ASSERT_EQ(Play(played), loudPlus20);
    const std::string file = RoomPath("Loud notes.room");
    SaveAs(file);
    ASSERT_TRUE(std::filesystem::exists(file));

    Restart();
    Open(file);
    QCoreApplication::processEvents();
    panel = nullptr;
    for (GUIModul* g : desk->PanelsOfRoom(desk->ActiveRoom))
        if (auto* p = dynamic_cast<GUIModifier*>(g)) panel = p;
    ASSERT_NE(panel, nullptr);
    midi.Listen();
    EXPECT_EQ(Play(played), loudPlus20);

    e = OpenEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Filters->Comparisons[kVelocityFilter]->currentText(), QStringLiteral("greater"));
    EXPECT_EQ(e->Filters->LeftFields[kVelocityFilter]->text(), QStringLiteral("90"));
    EXPECT_FALSE(e->Filters->RightFields[kVelocityFilter]->isVisible());
    const ModParameter& row = e->Modifications->Row(kVelocitySlot);
    EXPECT_EQ(row.OperationCombo->currentText(), QStringLiteral("plus"));
    ASSERT_NE(row.IntFields[kPlusField], nullptr);
    EXPECT_EQ(row.IntFields[kPlusField]->text(), QStringLiteral("20"));
    EXPECT_EQ(e->Modifications->Row(kPitchSlot).OperationCombo->currentText(), QStringLiteral("     KEEP"));
    // Its controller too.
    ASSERT_NE(row.RemoteButton1, nullptr);
    EXPECT_TRUE(row.RemoteButton1->isChecked());
    ASSERT_TRUE(devices.Feed(Controller(3, 22, 74)));
    QCoreApplication::processEvents();
    EXPECT_EQ(Mod().Slots[kVelocitySlot].PlusValue, 10);
    EXPECT_EQ(row.IntFields[kPlusField]->text(), QStringLiteral("10"));
}

// The button beside "Vel.Plus" opens its real-time control editor; controller 22 on channel 3,
// set there, moves the value through its table, and the window's field and the editor's input
// display follow once the GUI thread handles the Modifier's notice.
TEST_F(ModifierRoomTest, AControllerThroughTheInModuleMovesVelPlusAndTheFieldsFollow) {
    TEditModifier* e = OpenEditor();
    ASSERT_NE(e, nullptr);
    SetLoudNotesPlus(e);
    ModifierRemoteEditor* remote = ControlVelPlus(e);
    ASSERT_NE(remote, nullptr);
    ZahlEingabe* field = e->Modifications->Row(kVelocitySlot).IntFields[kPlusField];
    ASSERT_NE(field, nullptr);

    struct Case {
        uint32_t message;
        int32_t plus;  // "Vel.Plus" afterwards
        const char* input;
    };
    const Case cases[] = {
        {Controller(3, 22, 40), -24, "40"},
        {Controller(4, 22, 100), -24, "40"},  // another channel
        {Controller(3, 23, 100), -24, "40"},  // another controller
        {Controller(3, 22, 74), 10, "74"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const QString before = field->text();
        ASSERT_TRUE(devices.Feed(c.message));  // the MIDI input's thread
        EXPECT_EQ(Mod().Slots[kVelocitySlot].PlusValue, c.plus);
        EXPECT_EQ(field->text().toStdString(), before.toStdString());  // only the notice shows it
        QCoreApplication::processEvents();
        EXPECT_EQ(field->text().toStdString(), std::to_string(c.plus));
        EXPECT_EQ(remote->InputDisplay->text().toStdString(), c.input);
    }
    std::vector<Sent> expected = played;
    for (Sent& s : expected)
        if (s.velocity > 90) s.velocity = std::min(127, s.velocity + 10);
    EXPECT_EQ(Play(played), expected);
}

}  // namespace
}  // namespace zelvo::test

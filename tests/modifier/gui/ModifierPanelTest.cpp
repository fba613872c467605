// The Modifier panel as a user meets it: made from the menu or with Ctrl+M, wired with the
// mouse, kept in room files with every setting and table, copied, pasted and deleted.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <cstdlib>

#include "Connectors.h"
#include "DatTempo.h"
#include "EngineFixture.h"
#include "GUIMetronome.h"
#include "GUIModifier.h"
#include "Knoepfe.h"
#include "MidiMessages.h"
#include "Modifier.h"
#include "ModifierSaveImage.h"
#include "ModifierTables.h"
#include "ModulNameMemo.h"
#include "RoomFixture.h"
#include "Table.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

// A main window with the program's Modifier type and its tables installed.
class ModifierPanelTest : public RoomFixture {
protected:
    void SetUp() override {
        // The tables a Modifier binds lie in the Tables folder, as on an installed system.
        WriteModifierTables(base);
        CopyMetronomeTables(base);
        RoomFixture::SetUp();
    }
    // The program's own Modifier and Metronome types, not the stand-in of the room file tests.
    void RegisterTypes(ModuleTypeRegistry& /*types*/) override {}

    GUIModifier* NewModifier() {
        Choose("Modifier (Ctr+M)");
        QCoreApplication::processEvents();  // the engine's notice binds the tables
        return dynamic_cast<GUIModifier*>(desk->PanelOf(ModuleCount()));
    }
};

TEST_F(ModifierPanelTest, MenuAndCtrlMMakeNumberedPanels) {
    GUIModifier* p = NewModifier();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ModuleName, QStringLiteral("Modifier 1"));
    EXPECT_EQ(p->Caption(), QString());
    EXPECT_EQ(p->Color(), 9098999u);
    EXPECT_EQ(p->height(), 132);
    EXPECT_EQ(p->MainOutput->text(), QStringLiteral("All Midi>"));
    ASSERT_NE(p->ControlInput, nullptr);
    ASSERT_NE(p->AudioOutput, nullptr);
    EXPECT_TRUE(p->EditButton->isEnabled());
    EXPECT_EQ(p->DeleteButton->x(), p->EditButton->x());
    EXPECT_EQ(p->DeleteButton->y(), p->MuteButton->y());
    EXPECT_EQ(p->ActiveButton->text(), QStringLiteral("Active"));
    QTest::mouseClick(p->ActiveButton, Qt::LeftButton);
    EXPECT_EQ(p->ActiveButton->text(), QStringLiteral("Thru"));
    EXPECT_EQ(p->Engine()->active.load(), 0);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;  // every table was found

    QTest::keyClick(desk.get(), Qt::Key_M, Qt::ControlModifier);
    auto* second = dynamic_cast<GUIModifier*>(desk->PanelOf(ModuleCount()));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ModuleName, QStringLiteral("Modifier 2"));
    EXPECT_EQ(desk->ModuleTypeCount(kTypeModifier), 2);
}

// The name is kept as 8-bit text (Windows-1252), as the room file's name field holds it; a
// character that text cannot hold is refused as it is typed, with a word beside the name.
TEST_F(ModifierPanelTest, ATypedNameIsKeptAsEightBitTextAndComesBackAsTyped) {
    GUIModifier* p = NewModifier();
    ASSERT_NE(p, nullptr);
    p->NameMemo->selectAll();
    for (const QChar c : QStringLiteral("FlöteΩ")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(p->NameMemo, &press);
    }
    EXPECT_EQ(p->ModuleName, QStringLiteral("Flöte"));
    QString word;
    for (const QLabel* l : desk->findChildren<QLabel*>())
        if (l->isVisible() && l->text().contains(QStringLiteral("cannot be stored"))) word = l->text();
    EXPECT_TRUE(word.contains(QStringLiteral("Ω"))) << word.toStdString();

    const std::vector<uint8_t> image = p->SaveToSpiegel().image;
    EXPECT_EQ(ModifierSaveImage::Read(image).name, "Fl\xF6te");
    GUIModifier* second = NewModifier();
    ASSERT_NE(second, nullptr);
    second->LoadFromSpiegel(image);
    EXPECT_EQ(second->ModuleName, QStringLiteral("Flöte"));
    EXPECT_EQ(second->NameMemo->toPlainText(), QStringLiteral("Flöte"));
}

TEST_F(ModifierPanelTest, AWiredRoomKeepsEverySettingAndTableByteForByte) {
    Choose("Audio/Midi In");
    GUIModifier* p = NewModifier();
    Choose("Audio/Midi Out");
    ASSERT_NE(p, nullptr);
    GUIModul* in = desk->PanelOf(1);
    GUIModul* out = desk->PanelOf(3);
    p->move(200, 150);
    out->move(400, 155);
    DragWire(in->MainOutput, p->SignalInput);
    DragWire(p->MainOutput, out->SignalInput);
    ASSERT_EQ(in->Module()->Wires().main.size(), 1u);
    ASSERT_EQ(p->Module()->Wires().main.size(), 1u);

    Modifier* m = p->Engine();
    m->Slots[2].Operation = kOpPlus;
    m->Slots[2].PlusValue = 12;
    m->Slots[10].Operation = kOpSet;
    m->Slots[10].SetValue = 100;
    m->Slots[12].Operation = kOpSet;
    m->Slots[12].SetValue = 127;
    m->Filters[3].Comparison = kCmpInside;
    m->Filters[3].Left = 40;
    m->Filters[3].Right = 80;
    m->RestThreshold = 150;
    m->SoftQuantizeGrid = 2;
    m->FilterGrid = 7;
    m->SlotDoubles[4].doubles[0] = 2.0;
    m->SlotVars[3].ints[0] = 1;
    m->tables1[3]->SetScaled(5, 99);  // differs from the store's table of that name
    m->tables2[59]->SetScaled(1, 42);
    p->MuteButton->click();
    ASSERT_EQ(m->mute.load(), 1);

    const std::string first = RoomPath("Modifier.room");
    SaveAs(first);
    // The room is the room fuzz corpus's seed with a Modifier; ZELVO_WRITE_FUZZ_CORPUS rewrites it.
    const std::filesystem::path stored =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "fuzz" /
        "corpus" / "room" / "in_modifier_out.room";
    ExpectCorpusRoom(first, stored);
    Choose("New Room (Ctr+N)");
    Open(first);
    QCoreApplication::processEvents();
    ASSERT_EQ(ModuleCount(), 6);
    auto* again = dynamic_cast<GUIModifier*>(desk->PanelOf(5));
    ASSERT_NE(again, nullptr);
    Modifier* m2 = again->Engine();
    EXPECT_EQ(m2->Slots[2].Operation, kOpPlus);
    EXPECT_EQ(m2->Slots[2].PlusValue, 12);
    EXPECT_EQ(m2->Slots[10].SetValue, 100);
    EXPECT_EQ(m2->Slots[12].SetValue, 127);
    EXPECT_EQ(m2->Filters[3].Comparison, kCmpInside);
    EXPECT_EQ(m2->Filters[3].Right, 80);
    EXPECT_EQ(m2->RestThreshold, 150);
    EXPECT_EQ(m2->FilterGrid, 7);
    EXPECT_EQ(m2->SlotDoubles[4].doubles[0], 2.0);
    EXPECT_EQ(m2->SlotVars[3].ints[0], 1);
    EXPECT_EQ(m2->mute.load(), 1);
    EXPECT_EQ(again->MuteButton->isChecked() || again->MuteButton->text() != QString(), true);
    EXPECT_EQ(m2->tables1[3]->Scaled(5), 99);
    EXPECT_EQ(m2->tables2[59]->Scaled(1), 42);
    EXPECT_EQ(again->ModuleName, QStringLiteral("Modifier 1"));
    EXPECT_EQ(again->Module()->Wires().main.size(), 1u);
    const std::string second = RoomPath("Again.room");
    SaveAs(second);
    EXPECT_EQ(FileBytes(second), FileBytes(first));
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
}

TEST_F(ModifierPanelTest, AMetronomesSyncWiredWithTheMouseDrivesQuantizing) {
    GUIModifier* p = NewModifier();
    Choose("Metronome");
    auto* clockPanel = dynamic_cast<GUIMetronome*>(desk->PanelOf(ModuleCount()));
    ASSERT_NE(clockPanel, nullptr);
    auto* metronome = dynamic_cast<DatTempo*>(clockPanel->Module());
    ASSERT_NE(metronome, nullptr);
    clockPanel->move(10, 300);
    p->move(300, 150);
    clock.Set(1000);
    QTest::mouseClick(clockPanel->StartButton, Qt::LeftButton);
    ASSERT_TRUE(metronome->GridRunning());
    DragWire(clockPanel->SyncOutput, p->ControlInput);
    Modifier* m = p->Engine();
    ASSERT_EQ(m->LinkedClock(), metronome);
    // Timer passes up to 2 ticks after an "8" line; at 120 BPM the lines lie 50 ticks apart.
    int32_t line = 0;
    for (int32_t t = 1001; t < 1200 && line == 0; ++t) {
        clock.Set(t);
        desk->Engine().TimerCallback();
        if (t > 1002 && t == metronome->PreviousGridPoint(kGrid8) + 2) line = t - 2;
    }
    ASSERT_NE(line, 0);
    ASSERT_EQ(metronome->NextGridPoint(kGrid8), line + 50);
    // Soft-quantize at full strength: 10 ticks after the next line.
    auto* sink = new ProbeModule(desk->Engine());
    desk->Engine().AddModule(sink);
    MidiModul::ConnectOutput(m, sink, kKindNotes, kInputSignal, 0);
    m->Slots[12].Operation = kOpSet;
    m->Slots[12].SetValue = 127;
    // Slot 14 takes the quantize distance through "use instead:" into the per-note pitch bend.
    m->Slots[14].Operation = kOpUseInstead;
    m->Slots[14].UseSource = 11;
    MidiChannelMessage e(line + 2, kNoteOn, 1, 60, 100, -1);
    e.noteId = 5;
    m->Receive(&e);
    ASSERT_EQ(sink->signal.size(), 1u);
    EXPECT_EQ(sink->signal[0].perNotePitchBend, 116);
    EXPECT_EQ(sink->signal[0].dueTick, line + 60);
    // The red wire takes it away again.
    DragWire(clockPanel->SyncOutput, p->ControlInput, Qt::ControlModifier);
    EXPECT_EQ(m->LinkedClock(), nullptr);
}

TEST_F(ModifierPanelTest, CopyAndPasteKeepItAndDeletingItWhileNotesFlowLeavesNoneSounding) {
    Choose("Audio/Midi In");
    GUIModifier* p = NewModifier();
    Choose("Audio/Midi Out");
    GUIModul* in = desk->PanelOf(1);
    GUIModul* out = desk->PanelOf(3);
    Connect(in, p);
    Connect(p, out);
    p->Engine()->Slots[2].Operation = kOpPlus;
    p->Engine()->Slots[2].PlusValue = 7;
    p->Engine()->Slots[10].Operation = kOpSet;
    p->Engine()->Slots[10].SetValue = 100;
    desk->DeselectAll();
    Select(p);
    Choose("Copy Selected Modules (Ctr+C)");
    Choose("Paste (Ctr+V)");
    QCoreApplication::processEvents();
    auto* copy = dynamic_cast<GUIModifier*>(desk->PanelOf(ModuleCount()));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, p);
    EXPECT_EQ(copy->Engine()->Slots[2].PlusValue, 7);
    EXPECT_EQ(copy->Engine()->Slots[10].SetValue, 100);

    // A key held through the Modifier; the module goes while its moved note waits.
    ZelvoEngine& engine = desk->Engine();
    engine.MidiInCallback(NoteOn(1, 60, 100));
    clock.Advance(5);
    engine.OutputSchedule.ProcessDue();
    QTest::mouseClick(p->DeleteButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    engine.MidiInCallback(NoteOff(1, 60));
    for (int t = 0; t < 100; ++t) {
        clock.Advance(1);
        engine.OutputSchedule.ProcessDue();
    }
    bool sounding = false;
    for (int i = 0; i < 2000; ++i) {
        const MidiChannelMessage slot = engine.OutputSchedule.Slot(i);
        if (slot.dueTick != 0 && slot.status == kNoteOn) sounding = true;
    }
    EXPECT_FALSE(sounding);
}

}  // namespace
}  // namespace zelvo::test

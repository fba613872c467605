// The MidiChords panel a user makes from the menu: its connectors and buttons, wired with
// the mouse, kept in room files by its place alone (an opened or pasted one has default
// rules), copied and pasted. The room with a MidiChords and a Harmony is kept in the room
// fuzz corpus.
#include <QCoreApplication>
#include <QTest>
#include <cstdlib>

#include "ChordsModuleTypes.h"
#include "ChordsPanels.h"
#include "Connectors.h"
#include "DatHarmony.h"
#include "DatPlayMidiChords.h"
#include "GUIHarmony.h"
#include "GUIPlayMidiChords.h"
#include "Knoepfe.h"
#include "LayoutFaults.h"
#include "RoomFixture.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

// Registers the chord engines and their panels, so that both the menu and the factory can make a
// MidiChords or a Harmony here.
class MidiChordsPanelTest : public RoomFixture {
protected:
    void RegisterTypes(ModuleTypeRegistry& types) override {
        RegisterChordsModuleTypes(types);
        RegisterChordsPanels(types);
    }
    // Module numbers start at 1, so the panel numbered ModuleCount() is the newest. The cast gives
    // null for any other panel type, which is why the tests assert the result first.
    GUIPlayMidiChords* NewChords() {
        Choose("Midi Chords");
        return dynamic_cast<GUIPlayMidiChords*>(desk->PanelOf(ModuleCount()));
    }
};

TEST_F(MidiChordsPanelTest, TheMenuItemMakesANumberedPanelWithItsButtonsAndNoDelete) {
    GUIPlayMidiChords* p = NewChords();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Caption(), QStringLiteral("MidiChords 1"));
    EXPECT_EQ(p->ModuleName, QStringLiteral("MidiChords 1"));
    EXPECT_EQ(p->height(), 130);
    for (QWidget* w :
         std::initializer_list<QWidget*>{p->SignalInput, p->MainOutput, p->ControlInput, p->ControlOutput,
                                         p->AudioOutput, p->MuteButton, p->ActiveButton, p->EditButton})
        EXPECT_NE(w, nullptr);
    EXPECT_EQ(p->DeleteButton, nullptr);
    EXPECT_TRUE(p->EditButton->isEnabled());
    // Lets pending layout events run before the panel is measured.
    QCoreApplication::processEvents();
    // The faults are joined into one string, so a failure prints them all at once.
    std::string faults;
    for (const std::string& f : LayoutFaults(*p)) faults += f + "\n";
    EXPECT_EQ(faults, "");

    ASSERT_NE(p->Engine(), nullptr);
    EXPECT_EQ(p->Engine()->type, kTypeMidiChords);
    EXPECT_EQ(p->ActiveButton->text(), QStringLiteral("Active"));
    // One click must change both the caption and the engine's flag.
    QTest::mouseClick(p->ActiveButton, Qt::LeftButton);
    EXPECT_EQ(p->ActiveButton->text(), QStringLiteral("Thru"));
    EXPECT_EQ(p->Engine()->active.load(), 0);

    p->move(123, 77);
    // Two little-endian 32-bit numbers, top before left: 77, then 123. Neither the name nor the
    // rules are in the image.
    EXPECT_EQ(p->SaveToSpiegel().image, (std::vector<uint8_t>{77, 0, 0, 0, 123, 0, 0, 0}));
    GUIPlayMidiChords* second = NewChords();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Caption(), QStringLiteral("MidiChords 2"));
}

TEST_F(MidiChordsPanelTest, AWiredRoomWithAHarmonySavesOpensAndSavesAgainByteForByte) {
    Choose("Audio/Midi In");
    GUIPlayMidiChords* p = NewChords();
    // The Harmony menu item is disabled, so the factory makes this one. Numbers follow the order
    // of making: In 1, MidiChords 2, Harmony 3, Out 4.
    auto* harmony = dynamic_cast<GUIHarmony*>(desk->CreateModulePanel(kTypeHarmony, desk->ActiveRoom));
    Choose("Audio/Midi Out");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(harmony, nullptr);
    GUIModul* in = desk->PanelOf(1);
    GUIModul* out = desk->PanelOf(4);
    in->move(2, 20);
    p->move(150, 30);
    // The MidiChords panel ends at 30 + 130 = 160, so at 170 the Harmony stands clear below it.
    harmony->move(300, 170);
    out->move(450, 20);
    DragWire(in->MainOutput, p->SignalInput);
    DragWire(p->MainOutput, out->SignalInput);
    DragWire(in->MainOutput, harmony->SignalInput);
    DragWire(harmony->MainOutput, out->SignalInput);
    ASSERT_EQ(in->Module()->Wires().main.size(), 2u);
    ASSERT_EQ(p->Module()->Wires().main.size(), 1u);
    ASSERT_EQ(harmony->Module()->Wires().main.size(), 1u);
    // A setting of the rules, which the room does not keep.
    p->Engine()->Rules->SetVoiceCount(6);

    const std::string first = RoomPath("Chords.room");
    SaveAs(first);
    // The room fuzz corpus keeps this room; ZELVO_WRITE_FUZZ_CORPUS rewrites it.
    const std::filesystem::path stored = std::filesystem::path(ZELVO_SOURCE_DIR) / "fuzz" / "corpus" /
                                         "room" / "in_midichords_harmony_out.room";
    ExpectCorpusRoom(first, stored);

    Choose("New Room (Ctr+N)");
    Open(first);
    QCoreApplication::processEvents();
    // The first room's four modules still count, so the opened ones are 5 to 8 in the same order:
    // In, MidiChords, Harmony, Out.
    ASSERT_EQ(ModuleCount(), 8);
    auto* again = dynamic_cast<GUIPlayMidiChords*>(desk->PanelOf(6));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pos(), QPoint(150, 30));
    // The number is given afresh, as MidiChords 1 still exists in the first room.
    EXPECT_EQ(again->Caption(), QStringLiteral("MidiChords 2"));
    EXPECT_EQ(again->Engine()->Rules->VoiceCount, 4);  // default rules
    ASSERT_EQ(again->Module()->Wires().main.size(), 1u);
    EXPECT_EQ(again->Module()->Wires().main[0].target, desk->PanelOf(8)->Module());
    EXPECT_EQ(desk->PanelOf(7)->pos(), QPoint(300, 170));
    const std::string second = RoomPath("Again.room");
    SaveAs(second);
    // The bytes agree although the caption number and the voice count now differ, which shows that
    // the file holds neither.
    EXPECT_EQ(FileBytes(second), FileBytes(first));
    // The streamed text is evaluated only when the check fails, so shown[0] exists whenever it is
    // read.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
}

TEST_F(MidiChordsPanelTest, CopyAndPasteMakeAnotherWithDefaultRules) {
    GUIPlayMidiChords* p = NewChords();
    ASSERT_NE(p, nullptr);
    p->Engine()->Rules->SetVoiceCount(7);
    p->move(300, 40);
    // Clears the selection first, so that the copy takes p and nothing else.
    desk->DeselectAll();
    Select(p);
    Choose("Copy Selected Modules (Ctr+C)");
    Choose("Paste (Ctr+V)");
    QCoreApplication::processEvents();
    auto* copy = dynamic_cast<GUIPlayMidiChords*>(desk->PanelOf(ModuleCount()));
    ASSERT_NE(copy, nullptr);
    // Had the paste added nothing, the newest panel would still be p and the cast would succeed.
    ASSERT_NE(copy, p);
    EXPECT_EQ(copy->Caption(), QStringLiteral("MidiChords 2"));
    // The original was set to 7, so a 4 here cannot have come from it.
    EXPECT_EQ(copy->Engine()->Rules->VoiceCount, 4);
}

}  // namespace
}  // namespace zelvo::test

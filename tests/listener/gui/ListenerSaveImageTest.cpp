// The Listener panel's save image in room files and on the clipboard: its size and the
// fields at their documented offsets, a byte-for-byte round trip of a configured Listener
// against a golden image, what a new Listener writes, the parameter outputs that saving
// removes, and hostile images that must load bounded.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "ByteIO.h"
#include "Evaluation.h"
#include "ListenerFixture.h"
#include "ListenerSaveImage.h"
#include "Memory.h"
#include "RoomImage.h"

namespace zelvo::test {
namespace {

namespace li = listener_image;

// Reads one signed 32-bit word. The subspan is not checked, so offset + 4 must lie within b; the
// tests that call this assert the image's size first.
int32_t At(const std::vector<uint8_t>& b, size_t offset) {
    ByteReader r(std::span<const uint8_t>(b).subspan(offset, 4));
    return r.I32();
}
// Writes v low byte first over four existing bytes and never grows b. The cast to unsigned keeps
// the shifts plain for negative values: -7 is 0xFFFFFFF9 and is stored as F9 FF FF FF.
void Put(std::vector<uint8_t>& b, size_t offset, int32_t v) {
    for (size_t i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
// Reads eight bytes, so a double covers two of the 32-bit words that At() reads. The surprise
// factor at byte 80 of a parameter record takes words 20 and 21.
double DoubleAt(const std::vector<uint8_t>& b, size_t offset) {
    ByteReader r(std::span<const uint8_t>(b).subspan(offset, 8));
    return r.F64();
}
// Byte offset of a slot's parameter record; word n of the record is 4 * n further on. A row takes
// six words, so the rows start at bytes 0, 24 and 48.
size_t Record(int slot) {
    return li::kParameters + static_cast<size_t>(slot) * li::kParameterRecordBytes;
}
// Byte offset of the i-th stored table record. Its place in the image does not say which table it
// belongs to: the record carries that number itself, at li::kRecordSlot.
size_t TableRecord(int i) {
    return li::kTableRecords + static_cast<size_t>(i) * li::kTableRecordBytes;
}
// Text up to the first zero byte, but at most 200 bytes, so a field without a terminator cannot
// make the read run on through the image.
std::string TextAt(const std::vector<uint8_t>& b, size_t offset) {
    return std::string(reinterpret_cast<const char*>(b.data() + offset),
                       strnlen(reinterpret_cast<const char*>(b.data() + offset), 200));
}
// Taken from the path the compiler was given for this source, so the golden image is read from and
// written to the source tree, not the build folder. The tree must be there when the test runs.
std::filesystem::path SourceFolder() {
    return std::filesystem::path(__FILE__).parent_path();
}
// Climbs three folders from tests/listener/gui, by way of tests/listener and tests, to the
// repository's root. Moving this source to another depth means changing the number of steps.
std::filesystem::path RepositoryFile(const char* path) {
    return SourceFolder().parent_path().parent_path().parent_path() / path;
}

// The first slot of each display kind.
int SlotOfKind(int kind) {
    const auto& c = ParameterCatalogue();
    for (int i = 0; i < kEvalParameterSlots; ++i)
        if (c[static_cast<size_t>(i)].DisplayKind == kind) return i;
    // Callers cast the result straight to an index, so the kinds they ask for must be present in
    // the catalogue; -1 would become a huge size_t.
    return -1;
}

// The room tests' window, with a Listener configured as a user leaves one.
class ListenerSaveImageTest : public ListenerFixture {
protected:
    // A Listener as a user leaves it: moved, sorted, scrolled, Aux hidden, sends and
    // surprise on, settings changed, tables edited, a memory of 5,000 notes.
    GUILokalMemListener* Configured() {
        // This function returns a value, so it cannot use the ASSERT macros, which need a void
        // function. It hands back nullptr instead and the tests assert on that.
        GUILokalMemListener* p = NewListener();
        if (p == nullptr) return nullptr;
        DatListener& l = EngineOf(p);
        Evaluation& e = *l.Analysis();
        p->move(150, 60);
        // The state is written straight into the engine's objects, past the window's widgets. The
        // widgets learn of it through ApplyLoadedState() near the end.
        ListenerWindowState& w = l.Window;
        w.SortOrder = 1;
        w.ScrollPosition = 480;
        w.GotoEntry = 2;
        w.ShowAux = 0;
        w.SurpriseAttack = 12;
        w.SurpriseDecay = 3;
        const int three = SlotOfKind(kDisplayAverageMaxMin);
        // The first three numbers of a row are the real send, channel and controller: here on,
        // channel 3, controller 70. The output added below for this slot uses the same channel and
        // controller.
        w.Parameters[static_cast<size_t>(three)].Rows[kAverageRow] = {1, 3, 70, 1, 4, 71};
        w.Parameters[static_cast<size_t>(three)].Rows[kMaxRow] = {0, 5, 72, 1, 6, 73};
        w.Parameters[static_cast<size_t>(three)].CanSurprise = 1;
        // 2.5 has an exact binary form, so the tests can compare the factor with == after it has
        // been through the image.
        w.Parameters[static_cast<size_t>(three)].SurpriseFactor = 2.5;
        w.Parameters[static_cast<size_t>(three)].DiffusionSend = 1;
        w.Parameters[static_cast<size_t>(three)].DiffusionChannel = 9;
        w.Parameters[static_cast<size_t>(three)].DiffusionController = 99;
        w.Parameters[static_cast<size_t>(three)].CompareWithAux = 1;
        const int single = SlotOfKind(kDisplaySingle);
        // Channel 16 with controller 127, and channel 1 with controller 0, are the ends of the
        // MIDI ranges. A limit drawn one too tight on loading would change this row.
        w.Parameters[static_cast<size_t>(single)].Rows[kMinRow] = {1, 16, 127, 0, 1, 0};
        w.Parameters[static_cast<size_t>(single)].CompareWithLast = 1;
        e.AvoidChromatics = 0;
        e.DiscardPitchAfter = 33;
        l.AddParameterOutput(three, "AVERAGE PITCH", 3, 70);

        // These numbers differ from what a new Listener stores, such as 12 against 30 for
        // OnThreshold and 7 against 16 for OffThreshold. A setting lost in saving or loading
        // therefore comes back as its default and is noticed, where an unchanged one would slip
        // through.
        e.OnThreshold = 12;
        e.OffThreshold = 7;
        e.MaxIntervalRest = 80;
        l.SetChordDeltaTime(55);
        e.MinGroupRest = 300;
        e.MinGroupNoteLength = 900;
        e.IgnoreRestsBelow = 20;
        e.ShortTEval = 250;
        e.LongTEval = 1000;
        e.MaxLoopLength = 7000;
        (*e.Main)[EvalWord::WindowLengthMs] = 12000;
        (*e.Main)[EvalWord::WindowLengthTicks] = 2400;
        (*e.Aux)[EvalWord::WindowLengthMs] = 3000;
        (*e.Aux)[EvalWord::WindowLengthTicks] = 600;
        e.PitchLoopCanSwitchOn = 1;
        e.PulseCanSwitchOff = 0;
        e.LoopCanSwitchOff = 1;

        // Entry 10 of this table is the one the round trip looks up again, both in the image and
        // in the reopened Listener, where it must still be 99.
        l.tables1[3]->SetTrueValue(10, 0.25f);
        l.tables1[3]->SetScaled(10, 99);
        l.tables1[50]->SetScaled(0, 7);
        l.tables3[0]->SetScaled(127, 0);
        p->WindowLink()->ApplyLoadedState();  // the window shows what was set, as after opening
        // Setting the text is enough to have the memory rebuilt; no key press or change of focus
        // is needed. It follows ApplyLoadedState(), so the typed size is the last word on this
        // field.
        Settings(p)->NotesField->setText(QStringLiteral("5000"));
        return p;
    }
};

// Saves a Listener nobody has configured and checks the image in layers: fixed settings by offset,
// then the parameter records word by word, then the table records. A changed default has to be
// changed here as well.
TEST_F(ListenerSaveImageTest, ANewListenerWritesItsDefaultsAndZerosWhereNothingIsStored) {
    GUILokalMemListener* p = NewListener();
    ASSERT_NE(p, nullptr);
    // Two different coordinates, so that an exchange of top and left would show: y goes to kTop as
    // 30 and x to kLeft as 40.
    p->move(40, 30);
    const std::vector<uint8_t> image = p->SaveToSpiegel().image;
    // An ASSERT, not an EXPECT, because the reads that follow do not check their offsets against
    // the size.
    ASSERT_EQ(image.size(), 164300u);

    // A settings word and the value a new Listener stores in it.
    struct Field {
        size_t offset;
        int32_t value;
    };
    // The seven switches are separate 32-bit words, hence the steps of 4 from li::kSwitches. A
    // failure prints the byte offset, by which the field can be found.
    for (const Field& f : {Field{li::kTop, 30},
                           {li::kLeft, 40},
                           {li::kListening, 1},
                           {li::kMemoryNotes, 1000},
                           {li::kMemorySamples, 10000000},
                           {li::kMainWindow, 10000},
                           {li::kAuxWindow, 4000},
                           {li::kMaxIntervalRest, 100},
                           {li::kChordDeltaTime, 40},
                           {li::kMinGroupRest, 150},
                           {li::kMinGroupNoteLength, 1200},
                           {li::kIgnoreRestsBelow, 50},
                           {li::kOnThreshold, 30},
                           {li::kOffThreshold, 16},
                           {li::kLongTEval, 800},
                           {li::kShortTEval, 300},
                           {li::kSurpriseAttack, 20},
                           {li::kSurpriseDecay, 4},
                           {li::kMaxLoopLength, 5000},
                           {li::kSwitches, 1},
                           {li::kSwitches + 4, 0},
                           {li::kSwitches + 8, 0},
                           {li::kSwitches + 12, 1},
                           {li::kSwitches + 16, 0},
                           {li::kSwitches + 20, 1},
                           {li::kSwitches + 24, 1},
                           {li::kScrollPosition, 0},
                           {li::kSortOrder, 3},
                           {li::kShowAux, 1},
                           {li::kShowMelodyChords, 1},
                           {li::kControlTableCount, 2},
                           {li::kLeftBeforeGroup, -1},
                           {li::kGroupState, 0}})
        EXPECT_EQ(At(image, f.offset), f.value) << "offset " << f.offset;
    EXPECT_EQ(TextAt(image, li::kModuleName), "Listener 1");
    EXPECT_EQ(At(image, li::kTableCount), EngineOf(p).ValueTableCopies);

    // Per record: the words each display kind leaves alone are zero.
    const auto& c = ParameterCatalogue();
    for (int slot = 0; slot < kEvalParameterSlots; ++slot) {
        const int kind = c[static_cast<size_t>(slot)].DisplayKind;
        for (int word = 0; word < 30; ++word) {
            // Kinds 1 and 4 use three rows, words 0 to 17, while kinds 2 and 3 use the first row
            // alone, words 0 to 5. All four share word 18 and words 20 to 26. Kind 6 has just
            // words 27 and 28, and other kinds none. Word 19 is used by no kind: it lies at byte
            // 76, and the double after it starts at byte 80, a multiple of eight.
            const bool used = (kind == 1 || kind == 4) ? word <= 18 || (word >= 20 && word <= 26)
                              : (kind == 2 || kind == 3)
                                  ? word <= 5 || word == 18 || (word >= 20 && word <= 26)
                              : kind == 6 ? word == 27 || word == 28
                                          : false;
            // Used words are passed over here; the loop proves that nothing stray, such as
            // left-over memory, reaches the file. That matters because images are compared byte
            // for byte.
            if (!used) {
                EXPECT_EQ(At(image, Record(slot) + 4 * static_cast<size_t>(word)), 0) << slot << " " << word;
            }
        }
        // Even with nothing configured these kinds hold usable values: channel 1, since channels
        // count from 1, and a surprise factor of 1.0.
        if (kind >= 1 && kind <= 4) {
            EXPECT_EQ(At(image, Record(slot) + 4), 1) << "Min row's real channel, slot " << slot;
            EXPECT_EQ(DoubleAt(image, Record(slot) + 80), 1.0) << slot;
        }
    }
    // Name and editor references are 0 in every table record; used records carry their slot.
    for (int i = 0; i < li::kTableRecordCount; ++i) {
        EXPECT_EQ(At(image, TableRecord(i)), 0) << i;
        EXPECT_EQ(At(image, TableRecord(i) + 1028), 0) << i;
    }
    // Control tables are stored in records of the same size and layout as the value tables, in a
    // run of their own, so the same offsets within a record apply.
    for (int i = 0; i < li::kControlRecordCount; ++i) {
        const size_t at = li::kControlRecords + static_cast<size_t>(i) * li::kTableRecordBytes;
        EXPECT_EQ(At(image, at), 0);
        EXPECT_EQ(At(image, at + 1028), 0);
        EXPECT_EQ(At(image, at + li::kRecordSlot), i);
    }
    // The order is fixed: the listening table in control record 0, the forget table in record 1.
    EXPECT_EQ(TextAt(image, li::kControlRecords + li::kRecordName), kListeningTableName);
    EXPECT_EQ(TextAt(image, li::kControlRecords + li::kTableRecordBytes + li::kRecordName), kForgetTableName);
    EXPECT_EQ(At(image, TableRecord(1) + li::kRecordSlot), 1);
}

// Compares one configured Listener in three ways: its image with the stored golden one, the state
// of a reopened copy with the settings made, and the bytes saved from that copy with the first
// ones. The first catches a changed format, which a round trip alone would miss if writer and
// reader changed together.
TEST_F(ListenerSaveImageTest, AConfiguredListenerComesBackByteForByteAndMatchesTheGoldenImage) {
    GUILokalMemListener* p = Configured();
    ASSERT_NE(p, nullptr);
    // Shows that the typed 5000 reached the engine before anything is saved.
    ASSERT_EQ(EngineOf(p).CurrentMemory()->RequestedCapacity, 5000);
    const std::string first = RoomPath("Configured.room");
    SaveAs(first);
    const std::vector<uint8_t> image = p->SaveToSpiegel().image;
    ASSERT_EQ(image.size(), 164300u);

    const std::filesystem::path golden = SourceFolder() / "golden" / "ConfiguredListener.img";
    // With the variable set, the golden image is replaced before it is read, so that run compares
    // the image with itself. Set it just for an intended change of the format, and look at what
    // changed.
    if (std::getenv("ZELVO_WRITE_GOLDEN") != nullptr) WriteBytes(golden.string(), image);
    const std::vector<uint8_t> stored = FileBytes(golden.string());
    // Has to stop the test on a difference, since the offsets below are read from both images
    // unchecked.
    ASSERT_EQ(stored.size(), image.size()) << golden;
    // The documented offsets first, so a difference names its field.
    const int three = SlotOfKind(kDisplayAverageMaxMin);
    for (size_t offset :
         {li::kTop, li::kLeft, li::kMemoryNotes, li::kOnThreshold, li::kChordDeltaTime, li::kSortOrder,
          li::kScrollPosition, li::kShowAux, li::kGotoEntry, li::kSurpriseAttack, li::kTableCount,
          Record(three) + 48, Record(three) + 72, Record(three) + 88, TableRecord(3) + li::kRecordSlot,
          TableRecord(3) + li::kScaledValues + 40})
        EXPECT_EQ(At(image, offset), At(stored, offset)) << "offset " << offset;
    EXPECT_EQ(At(image, li::kMemoryNotes), 5000);
    EXPECT_EQ(At(image, li::kSortOrder), 1);
    EXPECT_EQ(At(image, Record(three) + 48), 1);  // the Average row's real send
    EXPECT_EQ(DoubleAt(image, Record(three) + 80), 2.5);
    // Scaled values take four bytes apiece, so entry 10 lies 40 bytes into them.
    EXPECT_EQ(At(image, TableRecord(3) + li::kScaledValues + 40), 99);
    // Covers the bytes no named offset reaches. It reports just true or false, which is why the
    // field checks come first.
    EXPECT_TRUE(image == stored);

    // Opened in a new room: the same state, a rebuilt memory of 5,000 notes, the same bytes.
    Choose("New Room (Ctr+N)");
    Open(first);
    // Module numbers run on across rooms: the first room's Listener is still number 1, so the
    // opened one is number 2.
    auto* again = dynamic_cast<GUILokalMemListener*>(desk->PanelOf(2));
    ASSERT_NE(again, nullptr);
    DatListener& l = EngineOf(again);
    EXPECT_EQ(l.CurrentMemory()->RequestedCapacity, 5000);
    EXPECT_EQ(again->pos(), QPoint(150, 60));
    // The name comes from the image and is not counted anew, though another Listener 1 is still
    // open.
    EXPECT_EQ(again->ModuleName, QStringLiteral("Listener 1"));
    EXPECT_EQ(l.Window.SortOrder, 1);
    EXPECT_EQ(l.Window.ScrollPosition, 480);
    EXPECT_EQ(l.Window.ShowAux, 0);
    EXPECT_EQ(l.Analysis()->OnThreshold, 12);
    EXPECT_EQ(l.ChordDeltaTime(), 55);
    EXPECT_EQ(l.tables1[3]->Scaled(10), 99);
    EXPECT_EQ(l.tables3[0]->Scaled(127), 0);
    // The field was filled with 5000 but shows the loaded size with a dot between the thousands.
    EXPECT_EQ(Settings(again)->NotesField->text(), QStringLiteral("5.000"));
    EXPECT_EQ(Settings(again)->OnThresholdField->text(), QStringLiteral("12"));
    EXPECT_GE(calls.loads, 1);
    // The position is part of the image, so this equality also needs the opened panel to stand
    // exactly where the first one did.
    EXPECT_TRUE(again->SaveToSpiegel().image == image);
    const std::string second = RoomPath("Again.room");
    SaveAs(second);
    EXPECT_TRUE(FileBytes(second) == FileBytes(first));
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
}

TEST_F(ListenerSaveImageTest, CopyAndPasteKeepTheSettings) {
    GUILokalMemListener* p = Configured();
    ASSERT_NE(p, nullptr);
    const std::vector<uint8_t> image = p->SaveToSpiegel().image;
    Select(p);
    Choose("Copy Selected Modules (Ctr+C)");
    Choose("Paste (Ctr+V)");
    ASSERT_EQ(ModuleCount(), 2);
    auto* pasted = dynamic_cast<GUILokalMemListener*>(desk->PanelOf(2));
    ASSERT_NE(pasted, nullptr);
    DatListener& l = EngineOf(pasted);
    EXPECT_EQ(l.CurrentMemory()->RequestedCapacity, 5000);
    EXPECT_EQ(l.Analysis()->MaxLoopLength, 7000);
    EXPECT_EQ(l.Window.Parameters[static_cast<size_t>(SlotOfKind(kDisplayAverageMaxMin))].SurpriseFactor,
              2.5);
    const std::vector<uint8_t> again = pasted->SaveToSpiegel().image;
    // std::equal takes its length from the first range alone and would read past a shorter second
    // one, so the sizes are settled beforehand. The name lies in the compared part too: the pasted
    // Listener keeps it.
    ASSERT_EQ(again.size(), image.size());
    // Pasted modules are placed anew; everything after the position is the same.
    EXPECT_TRUE(std::equal(image.begin() + 8, image.end(), again.begin() + 8));
}

// Two adjacent outputs switched off: saving removes both; the later output moves up with
// its wire and its new list number, and the room keeps that wire.
TEST_F(ListenerSaveImageTest, SavingRemovesSwitchedOffOutputsAndKeepsTheLaterOnesWires) {
    GUILokalMemListener* p = NewListener();
    Choose("Audio/Midi Out");
    GUIModul* out = desk->PanelOf(2);
    DatListener& l = EngineOf(p);
    // The three outputs take list places 0, 1 and 2 in this order, so parameter 12 starts in place
    // 2.
    for (int n : {10, 11, 12}) ASSERT_GE(l.AddParameterOutput(n, "PARAMETER " + std::to_string(n), 1, n), 0);
    const int height = p->height();
    // An indexed output's kind is the base plus its list place, so base + 2 wires the output of
    // parameter 12. That place changes when earlier outputs go, and the wire must change with it.
    MidiModul::ConnectOutput(&l, out->Module(), kKindIndexedBase + 2, kInputSignal, 0);
    ASSERT_EQ(l.Wires().Indexed(2).size(), 1u);
    // Switching off leaves the outputs in the list; saving takes them out. Two neighbours are
    // chosen because a loop that closes the gap and then steps on would skip the second: with 10
    // gone, 11 sits in the place just visited.
    l.SwitchOffParameterOutput(10);
    l.SwitchOffParameterOutput(11);

    SaveAs(RoomPath("Outputs.room"));
    EXPECT_EQ(l.ParameterOutputCount(), 1);
    ASSERT_NE(p->ParameterOutputs[0], nullptr);
    EXPECT_EQ(p->ParameterOutputs[1], nullptr);
    EXPECT_EQ(p->ParameterOutputs[0]->OutputKind(), kKindIndexedBase);
    // The caption is cut after eleven characters, which makes parameters 10, 11 and 12 look alike
    // here. The next check tells by number which one is left.
    EXPECT_EQ(p->ParameterOutputs[0]->text(), QStringLiteral("PARAMETER 1...>"));
    EXPECT_EQ(l.ParameterOutputOf(12)->slot, 0);
    EXPECT_EQ(l.Wires().Indexed(0).size(), 1u);
    EXPECT_EQ(l.Wires().Indexed(0)[0].target, out->Module());
    EXPECT_EQ(p->height(), height);  // the panel keeps its height
    EXPECT_EQ(p->IndexedOutputConnector(0), p->ParameterOutputs[0]);
    // Sending parameter 12 now goes along the moved wire.
    VirtualMidiOutput* device = OpenOutput();
    ASSERT_NE(device, nullptr);
    device->sent.clear();
    // No Step() is needed, as the message reaches the device within the call. Exactly one message
    // also shows that the wire was moved and not doubled.
    l.SendParameterValue(MidiChannelMessage(desk->Engine().Now(), 0xB0, 1, 12, 64, 0), 12);
    ASSERT_EQ(device->sent.size(), 1u);
}

// Room files and the clipboard are untrusted: each hostile image loads, bounded.
TEST_F(ListenerSaveImageTest, HostileImagesLoadBounded) {
    GUILokalMemListener* source = NewListener();
    ASSERT_NE(source, nullptr);
    // One good image serves as the base, so whatever goes wrong in a case comes from that case's
    // change alone.
    const std::vector<uint8_t> good = source->SaveToSpiegel().image;
    const int three = SlotOfKind(kDisplayAverageMaxMin);

    // One hostile change to a good image, and what must hold after loading it.
    struct Case {
        const char* name;
        // Gets the vector itself, not a view, because a case may also change its length.
        std::function<void(std::vector<uint8_t>&)> spoil;
        std::function<void(GUILokalMemListener&, DatListener&)> check;
    };
    // Where check is empty, no particular value is asked for: the case passes if the image loads,
    // the Listener saves at full size again, and it can be deleted and the engine stepped.
    const std::vector<Case> cases = {
        {"table record naming slot 5000",
         [](auto& b) {
             // A count of 1 makes record 0 the one that is read. Its number 5000 names no table,
             // so table 0 must keep what it had, the value 5 at entry 5.
             Put(b, li::kTableCount, 1);
             Put(b, TableRecord(0) + li::kRecordSlot, 5000);
         },
         [](auto&, DatListener& l) { EXPECT_EQ(l.tables1[0]->Scaled(5), 5); }},
        {"negative table count", [](auto& b) { Put(b, li::kTableCount, -7); }, [](auto&, DatListener&) {}},
        {"huge table counts",
         [](auto& b) {
             // Both counts ask for far more records than the 164300 bytes can hold, so a loop that
             // believed them would leave the image.
             Put(b, li::kTableCount, 2000000000);
             Put(b, li::kControlTableCount, 1 << 30);
         },
         [](auto&, DatListener&) {}},
        {"unterminated names",
         [](auto& b) {
             // The names are filled to the last byte with no zero in them. They must load cut to
             // 199 characters and not run into the field that follows.
             std::memset(b.data() + li::kModuleName, 'x', li::kNameBytes);
             std::memset(b.data() + li::kGroupName, 'y', li::kNameBytes);
             std::memset(b.data() + TableRecord(0) + li::kRecordName, 'z', li::kNameBytes);
         },
         [](GUILokalMemListener& p, DatListener& l) {
             EXPECT_EQ(p.ModuleName.size(), 199);
             EXPECT_EQ(p.GroupName.size(), 199);
             EXPECT_EQ(l.tables1[0]->name.size(), 199u);
         }},
        {"NaN surprise factor",
         [three](auto& b) {
             // Every ordered comparison with NaN is false, so a test like "below the minimum or
             // above the maximum" lets it pass. It needs a check of its own.
             const double nan = std::nan("");
             std::memcpy(b.data() + Record(three) + 80, &nan, 8);
         },
         [three](auto&, DatListener& l) {
             EXPECT_EQ(l.Window.Parameters[static_cast<size_t>(three)].SurpriseFactor, 1.0);
         }},
        {"surprise factor above 127",
         [three](auto& b) {
             const double big = 1e300;
             std::memcpy(b.data() + Record(three) + 80, &big, 8);
         },
         [three](auto&, DatListener& l) {
             // Too large a factor is not cut down to the limit but replaced by 1.0, the value a
             // new Listener has.
             EXPECT_EQ(l.Window.Parameters[static_cast<size_t>(three)].SurpriseFactor, 1.0);
         }},
        {"channel 0, controller 500, switch 7",
         [three](auto& b) {
             // Bytes 0, 4 and 8 are the Min row's real send, channel and controller; byte 92 is
             // the diffusion channel.
             Put(b, Record(three) + 4, 0);
             Put(b, Record(three) + 8, 500);
             Put(b, Record(three), 7);
             Put(b, Record(three) + 92, -3);
         },
         [three](auto&, DatListener& l) {
             // These values are pulled to the nearest allowed one: channel 0 to 1, controller 500
             // to 127, switch 7 to 1 and channel -3 to 1.
             const EvalParameterImage& s = l.Window.Parameters[static_cast<size_t>(three)];
             EXPECT_EQ(s.Rows[kMinRow].RealChannel, 1);
             EXPECT_EQ(s.Rows[kMinRow].RealController, 127);
             EXPECT_EQ(s.Rows[kMinRow].RealSend, 1);
             EXPECT_EQ(s.DiffusionChannel, 1);
         }},
        {"sort order -1", [](auto& b) { Put(b, li::kSortOrder, -1); },
         [](auto&, DatListener& l) { EXPECT_EQ(l.Window.SortOrder, 2); }},
        {"sort order INT_MIN", [](auto& b) { Put(b, li::kSortOrder, INT32_MIN); },
         [](auto&, DatListener& l) {
             // INT32_MIN is tried apart from -1 because its negative does not fit into 32 bits, so
             // code that flips the sign would overflow. What counts here is that the order ends up
             // between 1 and 3.
             EXPECT_GE(l.Window.SortOrder, 1);
             EXPECT_LE(l.Window.SortOrder, 3);
         }},
        {"memory sizes beyond the fields' limits",
         [](auto& b) {
             Put(b, li::kMemoryNotes, 200000);
             Put(b, li::kMemorySamples, -5);
         },
         [](auto&, DatListener& l) {
             EXPECT_EQ(l.CurrentMemory()->RequestedCapacity, 1000);  // refused: the memory stays
             EXPECT_EQ(l.CurrentMemory()->Audio->Capacity(), 1000);  // below: the minimum
         }},
        {"negative windows and thresholds",
         [](auto& b) {
             Put(b, li::kMainWindow, -100);
             Put(b, li::kOnThreshold, -1);
             Put(b, li::kOffThreshold, 1000);
             Put(b, li::kSurpriseAttack, 0);
         },
         [](auto&, DatListener& l) {
             // The window is raised to 1000 ms and its length in ticks follows at 5 ms a tick,
             // giving 200, the same ratio as 12000 to 2400 in Configured().
             EXPECT_EQ((*l.Analysis()->Main)[EvalWord::WindowLengthMs], 1000);
             EXPECT_EQ((*l.Analysis()->Main)[EvalWord::WindowLengthTicks], 200);
             // The two thresholds are limited one by one, -1 to 0 and 1000 to 50, so the off
             // threshold may end up above the on threshold.
             EXPECT_EQ(l.Analysis()->OnThreshold, 0);
             EXPECT_EQ(l.Analysis()->OffThreshold, 50);
             EXPECT_EQ(l.Window.SurpriseAttack, 1);
         }},
        {"short image of 6 bytes", [](auto& b) { b.resize(6); }, [](auto&, DatListener&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy and a new Listener for each case, so that neither an earlier change nor an
        // earlier load colours the result.
        std::vector<uint8_t> bad = good;
        c.spoil(bad);
        GUILokalMemListener* p = NewListener();
        ASSERT_NE(p, nullptr);
        // Even the image of 6 bytes, which ends inside its second word, is accepted here.
        ASSERT_TRUE(p->ReadSpiegel(bad));
        c.check(*p, EngineOf(p));
        EXPECT_EQ(p->SaveToSpiegel().image.size(), 164300u);
        // Deleting asks for confirmation, so the answer must be waiting before the click. The step
        // afterwards runs the engine once without the Listener and handles posted events before
        // the next case starts.
        dialogs.answers.push_back(DialogAnswer::Yes);
        QTest::mouseClick(p->DeleteButton, Qt::LeftButton);
        Step(1);
    }
}

// The window's listening switch shows what the opened room stored, whatever the Listener
// did before, and its first click changes the Listener, not only its own caption.
TEST_F(ListenerSaveImageTest, AnOpenedRoomSetsTheWindowsListeningSwitchAndItsFirstClickActs) {
    // All four combinations, because a switch that simply stayed as it was would pass whenever
    // saved and before agree.
    const struct {
        bool saved;   // the Listener's listening when the room was saved
        bool before;  // the Listener's listening before the room is read into it
    } cases[] = {{false, true}, {true, false}, {false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("saved ") + (c.saved ? "on" : "off") + ", before " +
                     (c.before ? "on" : "off"));
        GUILokalMemListener* saved = NewListener();
        ASSERT_NE(saved, nullptr);
        EngineOf(saved).SetActive(c.saved);
        const std::vector<uint8_t> image = saved->SaveToSpiegel().image;

        GUILokalMemListener* p = NewListener();
        ASSERT_NE(p, nullptr);
        ListenerSettingsArea* s = Settings(p);
        ASSERT_NE(s, nullptr);
        // A click toggles, so it is made just when the state differs. It goes the way a user's
        // click goes and changes the engine together with the switch, which the next line
        // confirms.
        if (s->ListeningSwitch->isChecked() != c.before) s->ListeningSwitch->click();
        ASSERT_EQ(EngineOf(p).Listening(), c.before);
        ASSERT_TRUE(p->ReadSpiegel(image));

        EXPECT_EQ(EngineOf(p).Listening(), c.saved);
        EXPECT_EQ(s->ListeningSwitch->isChecked(), c.saved);
        EXPECT_EQ(s->ListeningSwitch->text(),
                  c.saved ? QStringLiteral("Listening") : QStringLiteral("Not Listening"));
        EXPECT_EQ(p->ActiveButton->text(), c.saved ? QStringLiteral("Active") : QStringLiteral("deaf"));

        // This click would expose a switch out of step with its Listener. Had the Listener loaded
        // as not listening while the switch stayed checked, the click would uncheck it and ask for
        // the state already there, and Listening() would not change.
        s->ListeningSwitch->click();
        EXPECT_EQ(EngineOf(p).Listening(), !c.saved);
        EXPECT_EQ(s->ListeningSwitch->text(),
                  c.saved ? QStringLiteral("Not Listening") : QStringLiteral("Listening"));
        EXPECT_EQ(p->ActiveButton->text(), c.saved ? QStringLiteral("deaf") : QStringLiteral("Active"));
    }
}

// A stored memory size is taken as the settings fields take a typed one: below the minimum
// the minimum, above the maximum the Listener keeps the memory it has; only an image that
// ends inside a size refuses the room, with the message a damaged room gets.
TEST_F(ListenerSaveImageTest, StoredMemorySizesAreHeldToTheSettingsRange) {
    ASSERT_NE(NewListener(), nullptr);
    const std::string saved = RoomPath("Listener.room");
    SaveAs(saved);
    RoomImageRules any;
    // Accepts every module type, so the room can be parsed here without the program's own list of
    // modules.
    any.canBuild = [](int32_t) { return true; };
    const RoomImageResult read = ParseRoomImage(FileBytes(saved), any);
    ASSERT_TRUE(read.image) << read.problem;
    const struct {
        // Where in the image the new size is written; the two expected sizes below cover the
        // memory's notes and its audio samples.
        size_t at;
        int32_t size;
        int32_t notes;  // the opened Listener's memory
        int32_t samples;
    } cases[] = {
        {li::kMemoryNotes, 5, 10, kDefaultAudioSamples},
        {li::kMemoryNotes, 9, 10, kDefaultAudioSamples},
        {li::kMemoryNotes, 100001, kDefaultMemoryNotes, kDefaultAudioSamples},
        {li::kMemorySamples, 100000001, kDefaultMemoryNotes, kDefaultAudioSamples},
        {li::kMemorySamples, -5, kDefaultMemoryNotes, 1000},
        {li::kMemorySamples, 2000, kDefaultMemoryNotes, 2000},
    };
    // The cases traced: 5 and 9 notes become 10, -5 samples become 1000, and 2000 samples are
    // taken as they stand. With 100001 notes or 100000001 samples the Listener keeps its default.
    // The size not written stays at its default in every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Copies the parsed room each time, so one case's size does not stay behind in the next.
        RoomImage room = *read.image;
        Put(room.modules[0].image, c.at, c.size);
        const std::string file = RoomPath("Stored.room");
        WriteBytes(file, RoomImageBytes(room));
        Choose("New Room (Ctr+N)");
        dialogs.shown.clear();
        // Earlier rooms' modules stay in the count, so the opened Listener is the one numbered
        // before + 1.
        const int before = ModuleCount();
        Open(file);
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
        ASSERT_EQ(ModuleCount(), before + 1);
        const Memory* m = EngineOf(dynamic_cast<GUIListener*>(desk->PanelOf(ModuleCount()))).CurrentMemory();
        EXPECT_EQ(m->RequestedCapacity, c.notes);
        EXPECT_EQ(m->Audio->Capacity(), c.samples);
    }

    RoomImage room = *read.image;
    // Leaves two of the four bytes of the notes size: too few to read, yet proof that a size was
    // begun.
    room.modules[0].image.resize(li::kMemoryNotes + 2);
    const std::string file = RoomPath("Cut.room");
    WriteBytes(file, RoomImageBytes(room));
    Choose("New Room (Ctr+N)");
    dialogs.shown.clear();
    const int before = ModuleCount();
    Open(file);
    // The room is refused as a whole; no Listener with default settings is left behind.
    EXPECT_EQ(ModuleCount(), before);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Open Room");
    EXPECT_NE(dialogs.shown[0].text.find("module 1 has an image that ends inside its memory size"),
              std::string::npos)
        << dialogs.shown[0].text;
}

// In -> Listener, the Listener's settings changed, and an Out: a room for the room fuzz
// corpus, which must be what the program saves now; ZELVO_WRITE_FUZZ_CORPUS rewrites it.
TEST_F(ListenerSaveImageTest, AWiredRoomWithAListenerSavesAsItsSeedOfTheRoomFuzzCorpus) {
    Choose("Audio/Midi In");
    GUILokalMemListener* p = NewListener();
    Choose("Audio/Midi Out");
    GUIModul* in = desk->PanelOf(1);
    GUIModul* out = desk->PanelOf(3);
    // Positions are saved with the modules, so they are set here by hand; the comparison with the
    // stored room needs the same bytes on every run.
    in->move(2, 155);
    p->move(200, 100);
    out->move(400, 155);
    Connect(in, p);
    // A second wire between the same two modules, this one to the control input, so the stored
    // room has more than one wire. The Out module stays unwired.
    Connect(in, p, kKindNotes, kInputControl);
    EngineOf(p).Analysis()->OnThreshold = 20;
    const std::string saved = RoomPath("Listener.room");
    SaveAs(saved);
    const std::filesystem::path stored = RepositoryFile("fuzz/corpus/room/in_listener_out.room");
    // As with the golden image, rewriting comes before the comparison, so such a run compares the
    // room with what it has just written.
    if (std::getenv("ZELVO_WRITE_FUZZ_CORPUS") != nullptr) WriteBytes(stored.string(), FileBytes(saved));
    EXPECT_TRUE(FileBytes(saved) == FileBytes(stored.string())) << stored;
    Choose("New Room (Ctr+N)");
    Open(stored.string());
    // The three modules built above are still open, so the stored room's three are numbers 4 to 6
    // and its Listener, second in the room, is number 5.
    ASSERT_EQ(ModuleCount(), 6);
    EXPECT_NE(dynamic_cast<GUILokalMemListener*>(desk->PanelOf(5)), nullptr);
}

}  // namespace
}  // namespace zelvo::test

// The Audio to Midi panel as a user meets it: made from the "Modules" menu with its
// caption, colour and connectors, ticked on the fast list, and kept in room files by its
// 8-byte image. A room holding one is a seed of the room fuzz corpus.
#include <cstdlib>

#include "ByteIO.h"
#include "Connectors.h"
#include "GUIPitchToMidi.h"
#include "Knoepfe.h"
#include "Meter.h"
#include "RoomFixture.h"
#include "WireKinds.h"

namespace zelvo::test {
namespace {

using PitchToMidiPanelTest = RoomFixture;

// Reads the four bytes of `b` that begin at `offset`. subspan checks nothing here, so offset + 4
// must not exceed the size; the caller asserts the image's length first.
int32_t At(const std::vector<uint8_t>& b, size_t offset) {
    ByteReader r(std::span<const uint8_t>(b).subspan(offset, 4));
    return r.I32();
}

// Climbs from this source file to the root of the source tree, one parent_path() each for the file
// name, gui, audio and tests, so moving the file to another depth breaks the path. It rests on
// __FILE__, so the sources must still be in place when the test runs.
std::filesystem::path CorpusRoom(const char* name) {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "fuzz" /
           "corpus" / "room" / name;
}

TEST_F(PitchToMidiPanelTest, TheMenuItemMakesNumberedPanelsWithTheirConnectorsAndColour) {
    // Two rounds, so that the number in the caption is seen to follow the panel's number.
    for (int n = 1; n <= 2; ++n) {
        Choose("Audio to Midi");
        auto* p = dynamic_cast<GUIPitchToMidi*>(desk->PanelOf(n));
        ASSERT_NE(p, nullptr) << n;
        const QString caption = QStringLiteral("Audio2Midi ") + QString::number(n);
        EXPECT_EQ(p->Caption(), caption);
        EXPECT_EQ(p->ModuleName, caption);
        EXPECT_EQ(p->Color(), 16769734u);
        EXPECT_EQ(p->NormalColour, 16769734u);
        EXPECT_EQ(p->Room(), desk->ActiveRoom);

        MidiModul* m = p->Module();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->type, kTypePitchToMidi);
        // On the fast tick, which sends its queue.
        ASSERT_GE(m->fastIndex, 0);
        // The index must lead back to the module itself. It is asserted non-negative first,
        // because the cast would turn -1 into a huge size_t.
        EXPECT_EQ(desk->Engine().FastModules.at(static_cast<size_t>(m->fastIndex)), m);

        ASSERT_NE(p->SignalInput, nullptr);
        EXPECT_EQ(p->SignalInput->text(), QStringLiteral("> Audio"));
        EXPECT_EQ(p->SignalInput->InputNumber(), kInputSignal);
        ASSERT_NE(p->MainOutput, nullptr);
        EXPECT_EQ(p->MainOutput->OutputKind(), kKindNotes);
        ASSERT_NE(p->ControlOutput, nullptr);
        EXPECT_EQ(p->ControlOutput->OutputKind(), kKindControl);
        ASSERT_NE(p->AudioOutput, nullptr);
        EXPECT_EQ(p->AudioOutput->text(), QStringLiteral("Delayed Audio>"));
        EXPECT_EQ(p->AudioOutput->OutputKind(), m->AudioOutputKind());
        EXPECT_EQ(p->AudioOutput->y(), 59);
        // right() is the last column the button covers, x + width - 1. On a panel 100 wide it must
        // be 97, which leaves columns 98 and 99 free.
        EXPECT_EQ(p->AudioOutput->geometry().right(), p->width() - 3);  // 2 pixels inside
        EXPECT_EQ(p->ControlInput, nullptr);

        ASSERT_NE(p->DeleteButton, nullptr);
        // A second button built on the same panel serves as the measure, so the test fixes only
        // the 2 pixels of extra width and not the size itself.
        const DeleteKnopf plain(p);
        EXPECT_EQ(p->DeleteButton->width(), plain.width() + 2);
        EXPECT_EQ(p->DeleteButton->height(), plain.height());
    }
    EXPECT_EQ(desk->ModuleTypeCount(kTypePitchToMidi), 2);
    // The message is evaluated only when the check fails, so shown[0] is not touched while the
    // list is empty.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
}

TEST_F(PitchToMidiPanelTest, ItsImageIsTopThenLeftAndSurvivesASaveAndOpenByteForByte) {
    Choose("Audio to Midi");
    auto* p = dynamic_cast<GUIPitchToMidi*>(desk->PanelOf(1));
    ASSERT_NE(p, nullptr);
    // x and y differ, so an image with the two swapped would fail: 77 belongs at offset 0 and 123
    // at offset 4.
    p->move(123, 77);
    const std::vector<uint8_t> image = p->SaveToSpiegel().image;
    ASSERT_EQ(image.size(), 8u);
    EXPECT_EQ(At(image, 0), 77);
    EXPECT_EQ(At(image, 4), 123);

    const std::string first = RoomPath("Tracker.room");
    SaveAs(first);
    Choose("New Room (Ctr+N)");
    Open(first);
    // The first room stays on the desk with module 1, so the reopened tracker is module 2 and gets
    // the caption of that number.
    ASSERT_EQ(ModuleCount(), 2);
    auto* again = dynamic_cast<GUIPitchToMidi*>(desk->PanelOf(2));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pos(), QPoint(123, 77));
    EXPECT_EQ(again->SaveToSpiegel().image, image);
    EXPECT_EQ(again->Caption(), QStringLiteral("Audio2Midi 2"));
    const std::string second = RoomPath("Again.room");
    SaveAs(second);
    // The first file was written from module 1 and this one from module 2, so equal bytes also
    // show that the module's number leaves no trace in the file.
    EXPECT_EQ(FileBytes(second), FileBytes(first));
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
}

// In's audio into the tracker, its notes, controllers and delayed audio into the Out, as
// the README wires it. The stored room must be what the program saves now;
// ZELVO_WRITE_FUZZ_CORPUS rewrites it.
TEST_F(PitchToMidiPanelTest, AWiredRoomWithOneSavesAsItsSeedOfTheRoomFuzzCorpus) {
    Choose("Audio/Midi In");
    Choose("Audio to Midi");
    Choose("Audio/Midi Out");
    // Panel numbers follow the order of the three menu choices above.
    GUIModul* in = desk->PanelOf(1);
    GUIModul* tracker = desk->PanelOf(2);
    GUIModul* out = desk->PanelOf(3);
    in->move(2, 155);
    tracker->move(200, 150);
    out->move(400, 155);
    Connect(in, tracker, in->AudioOutput->OutputKind(), kInputSignal);
    Connect(tracker, out, kKindNotes, kInputSignal);
    Connect(tracker, out, kKindControl, kInputSignal);
    Connect(tracker, out, tracker->AudioOutput->OutputKind(), kInputSignal);
    const OutputLists& w = tracker->Module()->Wires();
    // Three wires leave the tracker but only one is counted in `main`, so the others are not kept
    // in that list.
    EXPECT_EQ(w.main.size(), 1u);

    const std::string saved = RoomPath("AudioToMidi.room");
    SaveAs(saved);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
    const std::filesystem::path stored = CorpusRoom("in_audio_to_midi_out.room");
    ExpectCorpusRoom(saved, stored);

    Choose("New Room (Ctr+N)");
    Open(stored.string());
    // The three stored modules come on top of the three still on the desk and keep their order,
    // which makes the loaded tracker number 5.
    ASSERT_EQ(ModuleCount(), 6);
    auto* tracker2 = dynamic_cast<GUIPitchToMidi*>(desk->PanelOf(5));
    ASSERT_NE(tracker2, nullptr);
    EXPECT_EQ(tracker2->pos(), QPoint(200, 150));
    EXPECT_EQ(tracker2->Module()->Wires().main.size(), 1u);
}

}  // namespace
}  // namespace zelvo::test

// The Harmony panel as a room file or a paste makes it: through the factory for its type
// code, wired with the mouse, kept in room files by its place alone, and its status line
// on the active room window. Its menu item stays disabled.
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "ChordsModuleTypes.h"
#include "ChordsPanels.h"
#include "Connectors.h"
#include "DatHarmony.h"
#include "GUIHarmony.h"
#include "MidiMessages.h"
#include "RoomFixture.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

class HarmonyPanelTest : public RoomFixture {
protected:
    void SetUp() override {
        HarmonyScaleRoot = 0;
        HarmonyScaleDegree = 0;
        RoomFixture::SetUp();
    }
    void RegisterTypes(ModuleTypeRegistry& types) override {
        RegisterChordsModuleTypes(types);
        RegisterChordsPanels(types);
    }
    // As the room reader and the clipboard make it.
    GUIHarmony* NewHarmony() {
        return dynamic_cast<GUIHarmony*>(desk->CreateModulePanel(kTypeHarmony, desk->ActiveRoom));
    }
    HarmonyStatusLabel* StatusLabel() const { return HarmonyStatusLabel::Of(desk->ActiveRoom->PaintBox1()); }
    // An In, a Harmony at (200, 30) and an Out, wired with the mouse.
    GUIHarmony* WiredRoom() {
        Choose("Audio/Midi In");
        GUIHarmony* p = NewHarmony();
        Choose("Audio/Midi Out");
        if (p == nullptr) return nullptr;
        GUIModul* in = desk->PanelOf(1);
        GUIModul* out = desk->PanelOf(3);
        // Clear of the status line's place, which panels would cover.
        in->move(2, 20);
        p->move(200, 30);
        out->move(400, 20);
        DragWire(in->MainOutput, p->SignalInput);
        DragWire(p->MainOutput, out->SignalInput);
        return p;
    }
};

TEST_F(HarmonyPanelTest, TheFactoryMakesItWithoutButtonsAndTheMenuItemStaysDisabled) {
    QAction* item = desk->MenuItem(QStringLiteral("Harmony"));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());

    GUIHarmony* p = NewHarmony();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Caption(), QStringLiteral("Harmony"));
    EXPECT_TRUE(p->font().bold());
    EXPECT_FALSE(p->MainOutput->font().bold());
    EXPECT_FALSE(p->SignalInput->font().bold());
    EXPECT_EQ(p->Color(), 1406790u);
    ASSERT_NE(p->MainOutput, nullptr);
    ASSERT_NE(p->SignalInput, nullptr);
    EXPECT_EQ(p->ControlInput, nullptr);
    EXPECT_EQ(p->MuteButton, nullptr);
    EXPECT_EQ(p->ActiveButton, nullptr);
    EXPECT_EQ(p->EditButton, nullptr);
    EXPECT_EQ(p->DeleteButton, nullptr);
    ASSERT_NE(p->Engine(), nullptr);
    EXPECT_EQ(p->Engine()->type, kTypeHarmony);

    p->move(123, 77);
    const std::vector<uint8_t> image = p->SaveToSpiegel().image;
    EXPECT_EQ(image, (std::vector<uint8_t>{77, 0, 0, 0, 123, 0, 0, 0}));
}

TEST_F(HarmonyPanelTest, AWiredRoomSavesOpensAndSavesAgainByteForByte) {
    GUIHarmony* p = WiredRoom();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(desk->PanelOf(1)->Module()->Wires().main.size(), 1u);
    ASSERT_EQ(p->Module()->Wires().main.size(), 1u);

    const std::string first = RoomPath("Harmony.room");
    SaveAs(first);
    // The room fuzz corpus keeps this room; ZELVO_WRITE_FUZZ_CORPUS rewrites it.
    const std::filesystem::path stored =
        std::filesystem::path(ZELVO_SOURCE_DIR) / "fuzz" / "corpus" / "room" / "in_harmony_out.room";
    ExpectCorpusRoom(first, stored);

    Choose("New Room (Ctr+N)");
    Open(first);
    QCoreApplication::processEvents();
    ASSERT_EQ(ModuleCount(), 6);
    auto* again = dynamic_cast<GUIHarmony*>(desk->PanelOf(5));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pos(), QPoint(200, 30));
    EXPECT_EQ(again->Caption(), QStringLiteral("Harmony"));
    ASSERT_EQ(again->Module()->Wires().main.size(), 1u);
    EXPECT_EQ(again->Module()->Wires().main[0].target, desk->PanelOf(6)->Module());
    EXPECT_EQ(desk->PanelOf(4)->Module()->Wires().main[0].target, again->Module());
    const std::string second = RoomPath("Again.room");
    SaveAs(second);
    EXPECT_EQ(FileBytes(second), FileBytes(first));
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
}

TEST_F(HarmonyPanelTest, CopyAndPasteMakeAnotherHarmony) {
    GUIHarmony* p = NewHarmony();
    ASSERT_NE(p, nullptr);
    p->move(300, 40);
    desk->DeselectAll();
    Select(p);
    Choose("Copy Selected Modules (Ctr+C)");
    Choose("Paste (Ctr+V)");
    QCoreApplication::processEvents();
    auto* copy = dynamic_cast<GUIHarmony*>(desk->PanelOf(ModuleCount()));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, p);
    EXPECT_EQ(copy->Caption(), QStringLiteral("Harmony"));
}

TEST_F(HarmonyPanelTest, APlayedNoteWritesTheStatusLineOnTheRoomWindow) {
    GUIHarmony* p = WiredRoom();
    ASSERT_NE(p, nullptr);
    DatHarmony* h = p->Engine();
    ASSERT_NE(h, nullptr);
    // The first note: no key change, degree 4 (G7 in C major), nothing else.
    std::vector<uint32_t> script = {0, 4, 0, 0, 0};
    h->draw = [&script](uint32_t /*n*/) {
        const uint32_t v = script.empty() ? 0 : script.front();
        if (!script.empty()) script.erase(script.begin());
        return v;
    };
    // Seen on the room: light pixels on the maroon where the line stands.
    const auto lightPixels = [this](QRect r) {
        const QImage room = desk->ActiveRoom->PaintBox1()->grab().toImage();
        const qreal dpr = room.devicePixelRatio();
        int n = 0;
        const int bottom = std::min(static_cast<int>(r.bottom() * dpr), room.height() - 1);
        const int right = std::min(static_cast<int>(r.right() * dpr), room.width() - 1);
        for (int y = static_cast<int>(r.top() * dpr); y <= bottom; ++y)
            for (int x = static_cast<int>(r.left() * dpr); x <= right; ++x) {
                const QColor c = room.pixelColor(x, y);
                if (c.green() > 150 && c.blue() > 150) ++n;
            }
        return n;
    };
    const QRect place(0, 290, 400, 16);
    EXPECT_EQ(lightPixels(place), 0);
    desk->Engine().MidiInCallback(NoteOn(1, 60, 100));
    QCoreApplication::processEvents();
    HarmonyStatusLabel* label = StatusLabel();
    ASSERT_NE(label, nullptr);
    const QString line = QStringLiteral("        G7       GR:          C       vorher:             ");
    EXPECT_EQ(label->Text(), line);
    EXPECT_EQ(label->pos(), QPoint(0, 290));
    EXPECT_EQ(label->font().pointSize(), 10);
    EXPECT_GT(lightPixels(place), 20);

    // While a wire is being pulled the line is dropped.
    desk->WirePending = 1;
    script = {0, 0, 0, 0, 0};
    desk->Engine().MidiInCallback(NoteOn(1, 62, 90));
    QCoreApplication::processEvents();
    EXPECT_EQ(StatusLabel()->Text(), line);
    desk->CancelPendingWire();
    script = {0, 3, 0, 0, 0};  // degree 3: F major, after the C major that was not shown
    desk->Engine().MidiInCallback(NoteOn(1, 64, 90));
    QCoreApplication::processEvents();
    EXPECT_EQ(StatusLabel()->Text(),
              QStringLiteral("     F Maj       GR:          C       vorher: C Maj            "));
}

}  // namespace
}  // namespace zelvo::test

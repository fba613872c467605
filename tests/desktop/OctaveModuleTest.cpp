// A module type that lives entirely in this file: it raises every note by an octave. It
// is registered the way a subsystem registers its types, made from the "Modules" menu,
// wired between In and Out with the mouse, played, saved in a room and read back, and
// refused by a program that does not register it; the room core knows nothing of it.
#include <QMenu>

#include "Connectors.h"
#include "InOutSaveImage.h"
#include "Knoepfe.h"
#include "MidiMessages.h"
#include "RoomFixture.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

constexpr int32_t kOctaveType = 77;

class OctaveModule final : public MidiModul {
public:
    explicit OctaveModule(ZelvoEngine& engine) : MidiModul(engine) { type = kOctaveType; }
    void Receive(MidiChannelMessage* e) override {
        if ((e->status == kNoteOn || e->status == kNoteOff) && e->data1 + 12 <= 127) e->data1 += 12;
        SendToOutput(e);
    }
};

class OctavePanel final : public GUIModul {
public:
    explicit OctavePanel(TSchnappschuss* room) : GUIModul(room) {
        SignalInput = new Eingang(this);
        MainOutput = new Ausgang(this);
        AddNewModule(kOctaveType);
        ModuleName = QStringLiteral("OCTAVE");
        SetCaption(ModuleName);
        DeleteButton = new DeleteKnopf(this);
        DeleteButton->move(5, 62);
        AttachMeters();
    }
    SpiegelDescriptor SaveToSpiegel() override {
        SpiegelDescriptor d;
        d.image = ThruSaveImage{StoredPanelPosition(y()), StoredPanelPosition(x())}.Write();
        return d;
    }
    void LoadFromSpiegel(std::span<const uint8_t> image) override {
        const ThruSaveImage s = ThruSaveImage::Read(image);
        move(s.left, s.top);
    }
};

void RegisterOctaveType(ModuleTypeRegistry& types) {
    ModuleTypeInfo t;
    t.code = kOctaveType;
    t.menuCaption = "Octave Up";
    t.makeModule = [](ZelvoEngine& e) -> MidiModul* { return new OctaveModule(e); };
    t.makePanel = [](TSchnappschuss& room) -> GUIModul* { return new OctavePanel(&room); };
    t.imageProblem = ThruSaveImage::Problem;
    t.ownParameters = 0;
    types.Register(std::move(t));
}

class OctaveModuleTest : public RoomFixture {
protected:
    void RegisterTypes(ModuleTypeRegistry& types) override {
        RoomFixture::RegisterTypes(types);
        if (registered) RegisterOctaveType(types);
    }
    // A new run of the program in the same folder, with or without the octave type.
    void Restart(bool withOctave) {
        registered = withOctave;
        Start(0);
    }
    // In -> Octave -> Out, made from the menu and wired with the mouse.
    void BuildRoom() {
        Choose("Audio/Midi In");
        Choose("Octave Up");
        Choose("Audio/Midi Out");
        auto* octave = dynamic_cast<OctavePanel*>(desk->PanelOf(2));
        ASSERT_NE(octave, nullptr);
        octave->move(200, 100);
        DragWire(desk->PanelOf(1)->MainOutput, octave->SignalInput);
        DragWire(octave->MainOutput, desk->PanelOf(3)->SignalInput);
    }
    // What the open output sends for a key pressed and released.
    std::vector<uint32_t> PlayKey(int pitch) {
        for (auto& o : devices.outputs) o->sent.clear();
        EXPECT_TRUE(devices.Feed(NoteOn(1, pitch, 100)));
        EXPECT_TRUE(devices.Feed(NoteOff(1, pitch)));
        desk->Engine().OutputSchedule.ProcessDue();
        for (const auto& o : devices.outputs)
            if (o->open) return o->sent;
        return {};
    }
    static std::vector<uint32_t> Octave(int pitch) {
        return {NoteOn(1, pitch + 12, 100), NoteEnd(1, pitch + 12)};
    }

    bool registered = true;
};

TEST_F(OctaveModuleTest, IsMadeFromTheMenuWiredAndPlays) {
    QMenu* modules = desk->TopMenu(2);
    ASSERT_NE(modules, nullptr);
    EXPECT_EQ(modules->actions().back()->text(), QStringLiteral("Octave Up"));  // after the menu's own items
    BuildRoom();
    EXPECT_EQ(desk->ModuleTypeCount(kOctaveType), 1);
    EXPECT_EQ(PlayKey(60), Octave(60));
}

TEST_F(OctaveModuleTest, ComesBackFromARoomFileAndIsRefusedWhereItIsNotRegistered) {
    BuildRoom();
    const std::string file = RoomPath("Octave.room");
    SaveAs(file);

    Restart(true);
    Open(file);
    ASSERT_EQ(ModuleCount(), 3);
    auto* octave = dynamic_cast<OctavePanel*>(desk->PanelOf(2));
    ASSERT_NE(octave, nullptr);
    EXPECT_EQ(octave->pos(), QPoint(200, 100));
    EXPECT_EQ(PlayKey(62), Octave(62));

    Restart(false);
    EXPECT_EQ(desk->MenuItem(QStringLiteral("Octave Up")), nullptr);
    dialogs.shown.clear();
    Open(file);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find("module type 77 is not known"), std::string::npos)
        << dialogs.shown[0].text;
    EXPECT_EQ(ModuleCount(), 0);
}

}  // namespace
}  // namespace zelvo::test

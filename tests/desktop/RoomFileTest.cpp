// The room file and the module clipboard through the menu: save, open into a new room and
// save again gives the same bytes, and the opened room plays like the first; copy and
// paste keep the wires among the copied modules; bad images are refused whole.
#include <QApplication>
#include <algorithm>
#include <cstdlib>

#include "Connectors.h"
#include "GroupPanel.h"
#include "ListenerTables.h"
#include "MidiMessages.h"
#include "ModulNameMemo.h"
#include "RoomFixture.h"
#include "RoomImage.h"

namespace zelvo::test {
namespace {

class RoomFileTest : public RoomFixture {
protected:
    // In -> Thru -> Out, Thru -> the parameter module's control input, an audio wire, a
    // real-time assignment, In and Out in a labelled group, a note, Thru in front.
    void BuildRoom() {
        Choose("Audio/Midi In");
        in = desk->PanelOf(1);
        thru = Make<GUIThruModul>(kTypeThru);
        Choose("Audio/Midi Out");
        out = desk->PanelOf(3);
        params = dynamic_cast<ParameterPanel*>(desk->CreateModulePanel(kTypeModifier, desk->ActiveRoom));
        ASSERT_NE(params, nullptr);
        params->move(300, 60);
        Connect(in, thru);
        Connect(in, thru, kKindAudioFromIn, kInputSignal);
        Connect(thru, out);
        Connect(thru, params, kKindNotes, kInputControl);
        AReceiveParameter& p = *params->Engine().Parameters()[0];
        p.channel = 3;
        p.controller = 7;
        p.on = 1;
        params->Engine().AddReceiverAt(0);
        Select(in);
        Select(out);
        Choose("Create Group of Selected Modules");
        thru->Front = 1;
        desk->ActiveRoom->RoomNote = QStringLiteral("INFO for 'Set.room':\r\n\r\nHello");
        dialogs.shown.clear();
    }

    struct Played {
        std::vector<uint32_t> sent;
        int parameter = 0;
    };
    // A note and a controller through the MIDI input into the active room.
    Played Play() {
        VirtualMidiOutput* port = nullptr;
        for (auto& o : devices.outputs)
            if (o->open) port = o.get();
        EXPECT_NE(port, nullptr);
        if (port == nullptr) return {};
        const size_t before = port->sent.size();
        desk->Engine().MidiInCallback(NoteOn(1, 60, 100));
        desk->Engine().MidiInCallback(Controller(3, 7, 99));
        for (int i = 0; i < 3; ++i) {
            clock.Advance(1);
            desk->Engine().TimerCallback();
        }
        Played p;
        p.sent.assign(port->sent.begin() + static_cast<std::ptrdiff_t>(before), port->sent.end());
        for (GUIModul* g : desk->PanelsOfRoom(desk->ActiveRoom))
            if (auto* pp = dynamic_cast<ParameterPanel*>(g)) p.parameter = pp->Engine().values[0];
        return p;
    }

    GUIModul* in = nullptr;
    GUIModul* thru = nullptr;
    GUIModul* out = nullptr;
    ParameterPanel* params = nullptr;
};

TEST_F(RoomFileTest, SavedRoomOpensInANewRoomSavesTheSameBytesAndPlaysTheSame) {
    BuildRoom();
    const std::string first = RoomPath("Set.room");
    SaveAs(first);
    EXPECT_EQ(Room(1)->windowTitle(), QStringLiteral("Set"));
    const Played played = Play();
    ASSERT_FALSE(played.sent.empty());
    EXPECT_EQ(played.parameter, 99);
    const QPoint outPlace = out->pos();

    // The next run of the program opens it into its first room (a group name of this run
    // would be taken already and get a "+").
    Restart();
    Open(first);
    ASSERT_EQ(ModuleCount(), 4);
    EXPECT_EQ(Room(1)->windowTitle(), QStringLiteral("Set"));
    EXPECT_EQ(Room(1)->RoomNote, QStringLiteral("INFO for 'Set.room':\r\n\r\nHello"));
    EXPECT_EQ(desk->ActiveInModule(), 1);
    const std::string second = RoomPath("Again.room");
    SaveAs(second);
    EXPECT_EQ(FileBytes(first), FileBytes(second));
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;

    // Same places, the group with its label, the front panel, the wires and assignment.
    GUIModul* out2 = desk->PanelOf(3);
    EXPECT_EQ(out2->pos(), outPlace);
    EXPECT_EQ(out2->GroupName, QStringLiteral("Group 1"));
    EXPECT_EQ(out2->GroupState, 1);
    ASSERT_NE(out2->GroupLabel, nullptr);
    EXPECT_EQ(desk->PanelOf(2)->Front, 1);
    const Played again = Play();
    EXPECT_EQ(again.sent, played.sent);
    EXPECT_EQ(again.parameter, 99);
}

TEST_F(RoomFileTest, RoomsOfTheFuzzCorpusOpenAndSaveUnchanged) {
    const std::filesystem::path corpus =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz" / "corpus" /
        "room";
    if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    // The value tables the repository ships are installed, as the seed script installs them.
    const std::filesystem::path tables = corpus.parent_path().parent_path().parent_path() / "Tables";
    if (std::filesystem::is_directory(tables)) {
        std::filesystem::copy(tables, base / "Tables", std::filesystem::copy_options::recursive);
    }
    // The Listener's rooms: its tables are in the store, as installed.
    ASSERT_TRUE(SeedListenerTables(base));
    Restart();
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(corpus)) {
        // Here the Modifier's code is a stand-in with an 8-byte image: a room with a real
        // Modifier in it is the Modifier's own tests' to open.
        const std::vector<uint8_t> bytes = FileBytes(e.path().string());
        RoomImageRules rules = desk.Rig().Types().ImageRules(true);
        rules.parameterCount = nullptr;  // the real one has more parameters than the stand-in
        const RoomImageResult read = ParseRoomImage(bytes, rules);
        if (read.image &&
            std::any_of(read.image->modules.begin(), read.image->modules.end(), [](const auto& m) {
                return m.type == kTypeModifier && m.image.size() > ThruSaveImage::kSize;
            }))
            continue;
        Choose("New Room (Ctr+N)");
        Open(e.path().string());
        const std::string again = RoomPath("Again.room");
        SaveAs(again);
        EXPECT_EQ(FileBytes(again), FileBytes(e.path().string())) << e.path();
        ++files;
    }
    EXPECT_GE(files, 4);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
}

// The largest room of the fuzz corpus is a full room as the program saves it: an In, four
// Outs, ninety Thrus and sixteen modules with assigned real-time parameters, wired, two
// labelled groups, a front panel and a long note. The stored file must be what the
// program saves now; ZELVO_WRITE_FUZZ_CORPUS rewrites it.
TEST_F(RoomFileTest, AFullRoomSavesAsTheLargestRoomOfTheFuzzCorpus) {
    std::vector<GUIModul*> panels;
    auto add = [&](int type, int count) {
        for (int i = 0; i < count; ++i) {
            GUIModul* g = desk->CreateModulePanel(type, desk->ActiveRoom);
            ASSERT_NE(g, nullptr);
            const int n = static_cast<int>(panels.size());
            g->move(20 + n % 12 * 110, 20 + n / 12 * 90);
            panels.push_back(g);
        }
    };
    add(kTypeIn, 1);
    add(kTypeThru, 90);
    add(kTypeModifier, 16);
    add(kTypeOut, 4);
    const int n = static_cast<int>(panels.size());
    // Notes, control and audio wires forward over the room, each module fed by a few.
    for (int i = 0; i < n - 1; ++i) {
        for (int step = 1; step <= 3 && i + step < n; ++step) {
            GUIModul* from = panels[static_cast<size_t>(i)];
            GUIModul* to = panels[static_cast<size_t>(i + step)];
            if (step == 3) {
                Connect(from, to, from->Module()->AudioOutputKind(), kInputSignal);
            } else {
                Connect(from, to, kKindNotes, step == 2 ? kInputControl : kInputSignal);
            }
        }
    }
    int k = 0;
    for (GUIModul* g : panels) {
        auto* p = dynamic_cast<ParameterPanel*>(g);
        if (p == nullptr) continue;
        for (int i = 0; i < 2; ++i, ++k) {
            AReceiveParameter& r = *p->Engine().Parameters()[static_cast<size_t>(i)];
            r.channel = 1 + k % 16;
            r.controller = k;
            r.on = 1;
            p->Engine().AddReceiverAt(i);
        }
    }
    for (int first : {10, 40}) {
        desk->DeselectAll();
        for (int i = first; i < first + 6; ++i) Select(panels[static_cast<size_t>(i)]);
        dialogs.answers = {DialogAnswer::Yes, DialogAnswer::Yes};
        Choose("Create Group of Selected Modules");
    }
    desk->DeselectAll();
    panels[5]->Front = 1;
    QString note = QStringLiteral("INFO for 'Full.room':\r\n\r\n");
    for (int line = 1; line <= 60; ++line)
        note += QStringLiteral("Song %1: In to the Thrus, the controllers on channel %2.\r\n")
                    .arg(line)
                    .arg(line % 16 + 1);
    desk->ActiveRoom->RoomNote = note;
    dialogs.shown.clear();

    const std::string saved = RoomPath("Full.room");
    SaveAs(saved);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
    const std::filesystem::path stored =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz" / "corpus" /
        "room" / "full.room";
    ExpectCorpusRoom(saved, stored);
}

TEST_F(RoomFileTest, CopyAndPasteKeepTheWiresAmongTheCopiedModules) {
    BuildRoom();
    desk->DeselectAll();
    Select(thru);
    Select(params);
    Choose("Copy Selected Modules (Ctr+C)");
    ASSERT_GT(desk->CopyPosition, 0u);
    const QString caption = Room(1)->windowTitle();
    for (int paste = 0; paste < 2; ++paste) {
        Choose("Paste (Ctr+V)");
        const int n = ModuleCount();
        GUIModul* thru2 = desk->PanelOf(n - 1);
        GUIModul* params2 = desk->PanelOf(n);
        ASSERT_NE(dynamic_cast<GUIThruModul*>(thru2), nullptr);
        ASSERT_NE(dynamic_cast<ParameterPanel*>(params2), nullptr);
        // Only the wire between the two copied modules comes along.
        const OutputLists& w = thru2->Module()->Wires();
        ASSERT_EQ(w.main.size(), 1u);
        EXPECT_EQ(w.main[0].target, params2->Module());
        EXPECT_EQ(w.main[0].input, kInputControl);
        // Shifted 40 pixels right and down together, then, as that covers the copied
        // modules, moved on together to a free place: not onto the first paste either.
        EXPECT_EQ(params2->pos() - thru2->pos(), params->pos() - thru->pos());
        for (const GUIModul* other : desk->PanelsOfRoom(Room(1))) {
            if (other == thru2 || other == params2) continue;
            EXPECT_FALSE(thru2->geometry().intersects(other->geometry())) << other->Tag();
            EXPECT_FALSE(params2->geometry().intersects(other->geometry())) << other->Tag();
        }
        EXPECT_EQ(thru2->Selected, 1);
        EXPECT_EQ(params->Engine().Parameters()[0]->channel.load(), 3);
    }
    EXPECT_EQ(ModuleCount(), 8);
    EXPECT_EQ(Room(1)->windowTitle(), caption);
    // The note came twice, each time under a heading without a room name.
    EXPECT_TRUE(Room(1)->RoomNote.endsWith(QStringLiteral("Hello")));
}

TEST_F(RoomFileTest, PasteWithNothingCopiedDoesNothingAndTheNextOpenReadsItsFile) {
    Choose("Paste (Ctr+V)");
    EXPECT_EQ(ModuleCount(), 0);
    Choose("Audio/Midi Out");
    const std::string file = RoomPath("One.room");
    SaveAs(file);
    Choose("New Room (Ctr+N)");
    Open(file);
    EXPECT_EQ(ModuleCount(), 2);
}

TEST_F(RoomFileTest, ACopyThatCannotGrowLeavesTheClipboardEmpty) {
    Choose("Audio/Midi In");
    desk->ToggleSelectAll();
    desk->CopyBufferLimit = 100;  // the image of an In module is larger
    Choose("Copy Selected Modules (Ctr+C)");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Copy Memory Problem");
    EXPECT_EQ(dialogs.shown[0].title, "COPY");
    EXPECT_EQ(desk->CopyPosition, 0u);
    Choose("Paste (Ctr+V)");
    EXPECT_EQ(ModuleCount(), 1);
}

TEST_F(RoomFileTest, SaveSelectedNumbersTheSelectedModulesAndCountsWiresToThemOnly) {
    Choose("Audio/Midi In");
    GUIModul* a = desk->PanelOf(1);
    GUIModul* b = Make<GUIThruModul>(kTypeThru);
    GUIModul* c = Make<GUIThruModul>(kTypeThru);
    Connect(a, b);
    Connect(a, c);
    Select(a);
    Select(c);
    const std::string file = RoomPath("Part.room");
    dialogs.files.push_back(file);
    Choose("Save selected Modules");
    const RoomImageResult read = ParseRoomImage(FileBytes(file), desk->Types().ImageRules(true));
    ASSERT_TRUE(read.image) << read.problem;
    ASSERT_EQ(read.image->modules.size(), 2u);
    EXPECT_EQ(read.image->modules[0].type, kTypeIn);
    EXPECT_EQ(read.image->modules[1].type, kTypeThru);
    ASSERT_EQ(read.image->modules[0].wires.size(), 1u);
    EXPECT_EQ(read.image->modules[0].wires[0].records, (std::vector<RoomWireRecord>{{2, 0, 0, -1}}));

    desk->DeselectAll();
    Choose("Save selected Modules");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Nothing selected");
    EXPECT_EQ(dialogs.shown[0].title, "");
}

TEST_F(RoomFileTest, CancelledDialogsChangeNothingButTheRememberedName) {
    Choose("Audio/Midi In");
    EXPECT_TRUE(desk->LastRoomFileName.empty());
    Choose("Save Room as...  (Ctr+S)");  // no file: cancelled, holding the name it was given
    EXPECT_EQ(Room(1)->windowTitle(), QStringLiteral("ROOM 1"));
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].title, "Save as...");
    EXPECT_EQ(dialogs.fileRequests[0].filter, "Room Files (*.room)|*.room");
    EXPECT_EQ(dialogs.fileRequests[0].initialFolder, Rooms().string());
    EXPECT_EQ(dialogs.fileRequests[0].proposedName, "Default.room");  // a room name, not the folder's
    EXPECT_EQ(desk->LastRoomFileName, RoomPath("Default.room"));
    EXPECT_FALSE(std::filesystem::exists(RoomPath("Default.room")));
    Choose("Open Room (Ctr+O)");  // cancelled, holding the name it was given
    EXPECT_EQ(dialogs.fileRequests[1].title, "Open");
    EXPECT_EQ(dialogs.fileRequests[1].proposedName, "Default.room");
    EXPECT_EQ(desk->LastRoomFileName, RoomPath("Default.room"));
    EXPECT_EQ(ModuleCount(), 1);

    // A name typed before cancelling is remembered, and the next dialog of either kind
    // starts with it.
    const std::string typed = RoomPath("Typed.room");
    dialogs.files.push_back({typed, true});
    Choose("Save Room as...  (Ctr+S)");
    EXPECT_EQ(desk->LastRoomFileName, typed);
    EXPECT_FALSE(std::filesystem::exists(typed));
    EXPECT_EQ(Room(1)->windowTitle(), QStringLiteral("ROOM 1"));
    dialogs.files.push_back({RoomPath("Other.room"), true});
    Choose("Open Room (Ctr+O)");
    EXPECT_EQ(dialogs.fileRequests[3].proposedName, "Typed.room");
    EXPECT_EQ(dialogs.fileRequests[3].initialFolder, Rooms().string());
    EXPECT_EQ(desk->LastRoomFileName, RoomPath("Other.room"));
    EXPECT_EQ(ModuleCount(), 1);
    Choose("Save Room as...  (Ctr+S)");
    EXPECT_EQ(dialogs.fileRequests[4].proposedName, "Other.room");
    EXPECT_EQ(desk->LastRoomFileName, RoomPath("Other.room"));
    EXPECT_EQ(Room(1)->windowTitle(), QStringLiteral("ROOM 1"));
}

TEST_F(RoomFileTest, AFailedSaveIsReportedAndTheRoomKeepsItsCaption) {
    Choose("Audio/Midi Out");
    const std::string good = RoomPath("Good.room");
    SaveAs(good);
    const std::vector<uint8_t> before = FileBytes(good);
    const std::string locked = RoomPath("Locked.room");
    SaveAs(locked);
    std::filesystem::permissions(locked, std::filesystem::perms(0444));  // refused for root too
    Choose("Audio/Midi In");
    // A target the rename cannot replace, a folder that does not exist and a write-protected file.
    std::filesystem::create_directories(Rooms() / "Busy.room");
    const struct {
        std::string file;
        const char* says;
    } cases[] = {
        {RoomPath("Busy.room"), "disk may be full"},
        {RoomPath("Missing/New.room"), "disk may be full"},
        {locked, "The file is write-protected."},
    };
    for (const auto& c : cases) {
        dialogs.shown.clear();
        SaveAs(c.file);
        ASSERT_EQ(dialogs.shown.size(), 1u) << c.file;
        EXPECT_NE(dialogs.shown[0].text.find(c.file), std::string::npos);
        EXPECT_NE(dialogs.shown[0].text.find(c.says), std::string::npos) << dialogs.shown[0].text;
        EXPECT_EQ(dialogs.shown[0].title, "Save Room");
        EXPECT_EQ(Room(1)->windowTitle(), QStringLiteral("Locked"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(Rooms() / "Busy.room"));
    EXPECT_FALSE(std::filesystem::exists(RoomPath("Busy.room.tmp~")));
    EXPECT_FALSE(std::filesystem::exists(locked + ".tmp~"));
    EXPECT_EQ(FileBytes(good), before);
    EXPECT_EQ(FileBytes(locked), before);
    EXPECT_EQ(std::filesystem::status(locked).permissions(), std::filesystem::perms(0444));
}

// A room made on a machine with other MIDI outputs keeps its Out device when it is opened
// and saved again here, where that device does not exist.
TEST_F(RoomFileTest, AnOutDeviceMissingHereIsSavedAgainAsStored) {
    Choose("Audio/Midi Out");
    const std::string file = RoomPath("Elsewhere.room");
    SaveAs(file);
    RoomImageResult read = ParseRoomImage(FileBytes(file), desk->Types().ImageRules(true));
    ASSERT_TRUE(read.image) << read.problem;
    InOutSaveImage stored = InOutSaveImage::Read(read.image->modules[0].image);
    stored.device = 7;  // three devices here
    stored.deviceName = "Synth Elsewhere";
    read.image->modules[0].image = stored.Write();
    WriteBytes(file, RoomImageBytes(*read.image));

    Restart();
    Open(file);
    ASSERT_EQ(ModuleCount(), 1);
    SaveAs(file);
    read = ParseRoomImage(FileBytes(file), desk->Types().ImageRules(true));
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_EQ(InOutSaveImage::Read(read.image->modules[0].image).device, 7);
    EXPECT_EQ(InOutSaveImage::Read(read.image->modules[0].image).deviceName, "Synth Elsewhere");
}

struct BadFile {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* says;
};

class BadRoomFileTest : public RoomFixture, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadRoomFileTest, IsRefusedWithAMessageAndChangesNothing) {
    Choose("Audio/Midi In");
    Choose("Audio/Midi Out");
    Connect(desk->PanelOf(1), desk->PanelOf(2));
    const std::string file = RoomPath("Bad.room");
    SaveAs(file);
    std::vector<uint8_t> b = FileBytes(file);
    GetParam().spoil(b);
    WriteBytes(file, b);
    Choose("New Room (Ctr+N)");
    Room(2)->RoomNote = QStringLiteral("mine");
    dialogs.shown.clear();
    Open(file);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Open Room");
    EXPECT_NE(dialogs.shown[0].text.find(GetParam().says), std::string::npos) << dialogs.shown[0].text;
    EXPECT_EQ(ModuleCount(), 2);
    EXPECT_EQ(Room(2)->windowTitle(), QStringLiteral("ROOM 2"));
    EXPECT_EQ(Room(2)->RoomNote, QStringLiteral("mine"));
    EXPECT_EQ(desk->ActiveInModule(), 0);
}

void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
// The wire record of the In module (one "Ausgaenge" block) lies after both images.
constexpr size_t kWireRecord =
    4 + 16 + (14 + InOutSaveImage::kSize) + (14 + InOutSaveImage::kOutSize) + 10 + 8;

const BadFile kBadFiles[] = {
    {"Truncated", [](auto& b) { b.resize(b.size() / 2); }, "ends too early"},
    {"Garbage", [](auto& b) { std::fill(b.begin(), b.end(), 0x5A); }, "header size"},
    {"UnknownType", [](auto& b) { PutI32(b, 12, 5); }, "module type 5"},
    // The Out's image, far shorter than a Player's, is checked as a Player's image.
    {"PlayerImage", [](auto& b) { PutI32(b, 12, 7); }, "module 2 has a Player image of 548 bytes"},
    {"WireToNoModule", [](auto& b) { PutI32(b, kWireRecord, 3); }, "leads to module 3"},
    {"KindOutOfRange", [](auto& b) { PutI32(b, kWireRecord + 4, 1300); }, "kind 1300"},
    {"InputOutOfRange", [](auto& b) { PutI32(b, kWireRecord + 8, 4); }, "unknown input 4"},
    {"SizeOutOfRange", [](auto& b) { PutI32(b, 30, -8); }, "image of -8 bytes"},
    // The In module's image starts at byte 34: top, left, device, left and top before its group.
    {"PanelFarOutsideTheRoom", [](auto& b) { PutI32(b, 38, INT32_MAX); },
     "module 1 is placed outside any room (left 2147483647)"},
    {"GroupPlaceFarOutsideTheRoom", [](auto& b) { PutI32(b, 50, -kMaxPanelPosition - 1); },
     "top before its group -10001"},
    {"ImageEndsInsideAPosition",
     [](auto& b) {
         PutI32(b, 30, 6);
         b.erase(b.begin() + 40, b.begin() + 34 + 228);
     },
     "ends inside a position"},
};

INSTANTIATE_TEST_SUITE_P(Files, BadRoomFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(RoomFileTest, APanelMovedOutOfReachIsSavedAtTheEdgeAndOpensAgain) {
    Choose("Audio/Midi In");
    desk->PanelOf(1)->move(50000, -50000);
    desk->PanelOf(1)->LeftBeforeGroup = -70000;
    const std::string file = RoomPath("Far.room");
    SaveAs(file);
    Choose("New Room (Ctr+N)");
    dialogs.shown.clear();
    Open(file);
    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_EQ(ModuleCount(), 2);
    EXPECT_EQ(desk->PanelOf(2)->pos(), QPoint(kMaxPanelPosition, -kMaxPanelPosition));
    EXPECT_EQ(desk->PanelOf(2)->LeftBeforeGroup, -kMaxPanelPosition);
}

TEST_F(RoomFileTest, AFileLargerThanAnyRoomIsRefusedUnread) {
    const std::string file = RoomPath("Huge.room");
    WriteBytes(file, {1, 2, 3});
    std::filesystem::resize_file(file, kMaxRoomFileBytes + 1);  // sparse: costs no disk
    Open(file);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find("larger than any room"), std::string::npos);
    EXPECT_EQ(ModuleCount(), 0);
}

// A wire the rules refuse is left out with its message, in file order; the rest is read.
TEST_F(RoomFileTest, RefusedWiresOfAnOpenedRoomSayWhyAndTheRestIsRead) {
    RoomImage r;
    r.modules.resize(3);
    r.modules[0].type = kTypeThru;
    r.modules[1].type = kTypeThru;
    r.modules[2].type = kTypeModifier;
    r.modules[0].wires = {{false, 1, {{3, kKindMetronomeSync, kInputControl, -1}}}};
    r.modules[1].wires = {
        {false, 2, {{3, kKindMetronomeSync, kInputControl, -1}, {3, kKindNotes, kInputSignal, -1}}}};
    const std::string file = RoomPath("TwoMetronomes.room");
    WriteBytes(file, RoomImageBytes(r));
    Open(file);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Only one metronome for each sync-input!");
    EXPECT_EQ(dialogs.shown[0].title, "Message");
    ASSERT_EQ(ModuleCount(), 3);
    const MidiModul* second = desk->PanelOf(2)->Module();
    EXPECT_EQ(desk->PanelOf(3)->Module()->linkedMetronome.load(), desk->PanelOf(1)->Module());
    EXPECT_TRUE(second->Wires().sync.empty());
    EXPECT_EQ(second->Wires().main.size(), 1u);
}

TEST_F(RoomFileTest, ASecondInModuleIsAskedForOncePerInModule) {
    Choose("Audio/Midi In");
    Choose("Audio/Midi In");  // refused: one per room
    ASSERT_EQ(ModuleCount(), 1);
    Choose("New Room (Ctr+N)");
    Choose("Audio/Midi In");
    Make<GUIInModul>(kTypeIn);  // a room with two, through the factory
    const std::string file = RoomPath("TwoIns.room");
    SaveAs(file);
    Activate(Room(1));
    dialogs.shown.clear();

    dialogs.answers = {DialogAnswer::No, DialogAnswer::No, DialogAnswer::Ok};
    Open(file);
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[0].title, "Two Midi/Audio In Modules");
    EXPECT_EQ(dialogs.shown[1].title, "Two Midi/Audio In Modules");
    EXPECT_EQ(dialogs.shown[2].text, "Added Modules are selected.\nYou can De-Select with Ctr-A");
    EXPECT_EQ(ModuleCount(), 5);
    EXPECT_EQ(desk->PanelOf(5)->Selected, 1);

    dialogs.shown.clear();
    dialogs.answers = {DialogAnswer::Cancel};
    Open(file);
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(ModuleCount(), 5);

    // Yes opens a new room and reads again, with the file chosen again.
    dialogs.answers = {DialogAnswer::Yes};
    dialogs.files.push_back(file);
    Open(file);
    EXPECT_EQ(desk->RoomCounter, 3);
    EXPECT_EQ(desk->ActiveRoom, Room(3));
    EXPECT_EQ(desk->PanelsOfRoom(Room(3)).size(), 2u);
}

TEST_F(RoomFileTest, OpenedNotesAreAddedUnderARoomHeadingAndTheCaptionFollowsTheFolder) {
    Choose("Audio/Midi Out");
    Room(1)->RoomNote = QStringLiteral("Hello");
    std::filesystem::create_directories(Rooms() / "Live");
    const std::string file = RoomPath("Live/Set 1.room");
    SaveAs(file);
    EXPECT_EQ(Room(1)->windowTitle(), QStringLiteral("Live/Set 1"));

    Choose("New Room (Ctr+N)");
    Open(file);
    EXPECT_EQ(Room(2)->RoomNote, QStringLiteral("INFO for 'Live/Set 1.room':\r\n\r\nHello"));
    Choose("New Room (Ctr+N)");
    Room(3)->RoomNote = QStringLiteral("x");
    Open(file);
    EXPECT_EQ(Room(3)->RoomNote,
              QStringLiteral("x\r\n\r\n - - - - - - - - - - - - - - - - - \r\n\r\nINFO for "
                             "'Live/Set 1.room':\r\n\r\nHello"));
    Activate(Room(2));
    desk->ToggleSelectAll();
    Choose("Copy Selected Modules (Ctr+C)");
    Choose("New Room (Ctr+N)");
    Choose("Paste (Ctr+V)");
    // Pasted into an empty room: "INFO" already begins the copied note.
    EXPECT_EQ(Room(4)->RoomNote, Room(2)->RoomNote);
    EXPECT_EQ(Room(4)->windowTitle(), QStringLiteral("ROOM 4"));
}

TEST_F(RoomFileTest, PastedGroupOfATakenNameIsRenamedWithItsLabel) {
    Choose("Audio/Midi In");
    Choose("Audio/Midi Out");
    desk->ToggleSelectAll();
    Choose("Create Group of Selected Modules");
    Choose("Copy Selected Modules (Ctr+C)");
    Choose("New Room (Ctr+N)");
    Choose("Paste (Ctr+V)");
    GUIModul* in2 = desk->PanelOf(3);
    GUIModul* out2 = desk->PanelOf(4);
    EXPECT_EQ(in2->GroupName, QStringLiteral("Group 1+"));
    EXPECT_EQ(out2->GroupName, QStringLiteral("Group 1+"));
    ASSERT_NE(out2->GroupLabel, nullptr);
    EXPECT_EQ(out2->GroupLabel->GroupName, QStringLiteral("Group 1+"));
    EXPECT_EQ(out2->GroupLabel->NameMemo()->toPlainText(), QStringLiteral("Group 1+"));
    EXPECT_EQ(desk->PanelOf(2)->GroupName, QStringLiteral("Group 1"));
}

TEST_F(RoomFileTest, SavingWithAnExpandedGroupAsksToRestoreFirst) {
    Choose("Audio/Midi In");
    Choose("Audio/Midi Out");
    desk->ToggleSelectAll();
    Choose("Create Group of Selected Modules");
    Room(1)->GroupExpanded = 1;
    dialogs.shown.clear();
    dialogs.answers = {DialogAnswer::No};
    SaveAs(RoomPath("Never.room"));
    EXPECT_EQ(dialogs.shown.at(0).text,
              "There is an EXPAND operation pending. OK to restore the Room first?");
    EXPECT_EQ(dialogs.shown.at(0).title, "Group Modules?");
    EXPECT_FALSE(std::filesystem::exists(RoomPath("Never.room")));
}

// The rooms shipped beside the program open without a word into a room of a program whose
// output was chosen elsewhere: their Out module shows the program's own port, as a new one
// does, and moves no connection; played, they answer; saved again, they are unchanged.
TEST_F(RoomFileTest, TheShippedRoomsOpenPlayAndLeaveTheChosenOutputWhereItIs) {
    const struct {
        const char* file;
        int32_t middle;      // the type between In and Out
        size_t notesPerKey;  // Note-Ons a played key sends out
    } cases[] = {{"Midi Thru.room", kTypeThru, 1}, {"Harmony.room", kTypeHarmony, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Restart();
        Choose("Audio/Midi Out");
        auto* chosen = dynamic_cast<GUIOutModul*>(desk->PanelOf(1));
        ASSERT_NE(chosen, nullptr);
        chosen->DeviceList->setCurrentIndex(1);
        chosen->DeviceList->activated(1);
        ASSERT_EQ(OutputDevice(), 1);
        VirtualMidiOutput* output = devices.LastOutput();

        Choose("New Room (Ctr+N)");
        const std::string shipped = RoomPath(c.file);
        std::filesystem::copy_file(std::string(ZELVO_SOURCE_DIR "/RoomsAndTracks/") + c.file, shipped,
                                   std::filesystem::copy_options::overwrite_existing);
        dialogs.shown.clear();
        Open(shipped);
        ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
        ASSERT_EQ(ModuleCount(), 4);
        EXPECT_EQ(desk->PanelOf(2)->Module()->type, kTypeIn);
        EXPECT_EQ(desk->PanelOf(3)->Module()->type, c.middle);
        auto* outPanel = dynamic_cast<GUIOutModul*>(desk->PanelOf(4));
        ASSERT_NE(outPanel, nullptr);
        EXPECT_EQ(outPanel->DeviceList->currentText(), QStringLiteral("Zelvo2"));
        EXPECT_EQ(OutputDevice(), 1);
        EXPECT_EQ(devices.LastOutput(), output);

        const Played played = Play();
        const size_t noteOns =
            static_cast<size_t>(std::count_if(played.sent.begin(), played.sent.end(), [](uint32_t m) {
                return (m & 0xF0) == 0x90 && (m >> 16) != 0;
            }));
        EXPECT_EQ(noteOns, c.notesPerKey);
        const std::string again = RoomPath("Again.room");
        SaveAs(again);
        EXPECT_EQ(FileBytes(again), FileBytes(shipped));
    }
}

// A Thru module has no menu item: the room shipped beside the program is where a new user
// copies one from.
TEST_F(RoomFileTest, TheShippedThruRoomPlaysThroughItsThruAndGivesACopyOfIt) {
    const std::string shipped = RoomPath("Midi Thru.room");
    std::filesystem::copy_file(ZELVO_SOURCE_DIR "/RoomsAndTracks/Midi Thru.room", shipped);
    Open(shipped);
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
    ASSERT_EQ(ModuleCount(), 3);
    EXPECT_EQ(desk->PanelOf(1)->Module()->type, kTypeIn);
    GUIModul* shippedThru = desk->PanelOf(2);
    ASSERT_NE(dynamic_cast<GUIThruModul*>(shippedThru), nullptr);
    EXPECT_EQ(shippedThru->ModuleName, QStringLiteral("THRU 1"));
    EXPECT_EQ(desk->PanelOf(3)->Module()->type, kTypeOut);
    EXPECT_EQ(Play().sent, (std::vector<uint32_t>{NoteOn(1, 60, 100), Controller(3, 7, 99)}));

    Choose("New Room (Ctr+N)");
    Room(1)->FormActivate();
    Select(shippedThru);
    Choose("Copy Selected Modules (Ctr+C)");
    Room(2)->FormActivate();
    Choose("Paste (Ctr+V)");
    const std::vector<GUIModul*> pasted = desk->PanelsOfRoom(Room(2));
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0]->ModuleName, QStringLiteral("THRU 2"));
}

}  // namespace
}  // namespace zelvo::test

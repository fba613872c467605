// The room image: its stored layout, round trips, and the reader's refusals. A refused
// image names what is wrong; nothing of it is taken.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

#include "EngineFixture.h"
#include "InOutSaveImage.h"
#include "ModuleTypeRegistry.h"
#include "ReceiveParameter.h"
#include "RoomImage.h"
#include "Wiring.h"

namespace zelvo::test {
namespace {

// Builds one receiver record by passing an AReceiveParameter through WriteReceiverRecord, so the
// blocks that Parameters puts together use the program's own record layout. Nothing here checks
// the ranges, which lets the refusal cases ask for channel 17 or controller 128.
std::vector<uint8_t> Record(int channel, int controller, int on) {
    AReceiveParameter p;
    p.channel = channel;
    p.controller = controller;
    p.on = on;
    ByteWriter w;
    WriteReceiverRecord(w, p);
    return w.Data();
}

// Joins the records end to end and counts them as it goes, so count and bytes agree. The owner is
// a module number starting at 1 and is not tied to a place in the room: the caller must pass 2 for
// modules[1].
RoomParameterBlock Parameters(int32_t owner, std::initializer_list<std::vector<uint8_t>> records) {
    RoomParameterBlock b;
    b.tag = RoomParameterTag::Current;
    b.owner = owner;
    for (const auto& r : records) {
        b.records.insert(b.records.end(), r.begin(), r.end());
        ++b.count;
    }
    return b;
}

// In -> Thru -> Out, with an audio wire, real-time records on the Thru and a note.
RoomImage Sample() {
    RoomImage r;
    r.modules.resize(3);
    r.modules[0].type = 1;
    InOutSaveImage in;
    in.top = 155;
    in.left = 2;
    in.groupName = "Pile";
    r.modules[0].image = in.Write();
    // A wire block holds its track flag, the source module and the wires, each with target, kind,
    // input and slot. Module numbers start at 1, so modules[0] is source 1 and both wires lead to
    // modules[1]. Slot -1 marks a wire outside a track block.
    r.modules[0].wires = {{false, 1, {{2, kKindNotes, kInputSignal, -1}, {2, kKindAudio, kInputSignal, -1}}}};
    r.modules[1].type = 0;
    r.modules[1].image = ThruSaveImage{40, 300}.Write();
    r.modules[1].wires = {
        {false, 2, {{3, kKindNotes, kInputSignal, -1}, {3, kKindNotes, kInputControl, -1}}}};
    // Two records are as many as the refusal cases allow a type 0 module, so this module passes
    // there unless a case changes it.
    r.modules[1].parameters = Parameters(2, {Record(3, 7, 1), Record(0, 0, 0)});
    r.modules[2].type = 2;
    InOutSaveImage out;
    out.top = -kMaxPanelPosition;  // the edges are in reach
    out.left = kMaxPanelPosition;
    out.device = 1;
    r.modules[2].image = out.Write();
    r.note = "INFO for 'x':\r\n\r\nHello";
    // The front module is also numbered from 1: 3 is the last module of this room and the highest
    // number taken, as the case with 4 shows.
    r.front = 3;
    return r;
}

// The program's own types, a Player stand-in beside them, and the Thru standing in for a
// type whose modules decide their own parameter count.
RoomImageRules Rules() {
    // The types are registered and adjusted before ImageRules is called, so the rules come from
    // the finished registry. The Thru entry can only be looked up and changed once the engine
    // types are in.
    ModuleTypeRegistry types;
    RegisterEngineModuleTypes(types);
    types.Find(kTypeThru)->ownParameters = -1;
    ModuleTypeInfo player;
    player.code = kTypePlayer;
    player.makeModule = [](ZelvoEngine& e) -> MidiModul* { return new ProbeModule(e, kTypePlayer); };
    types.Register(std::move(player));
    return types.ImageRules(false);
}

// The default argument is evaluated at each call, so every call without rules gets a freshly built
// set. Tests that need a changed rule pass their own.
RoomImageResult Parse(const std::vector<uint8_t>& b, const RoomImageRules& rules = Rules()) {
    return ParseRoomImage(b, rules);
}

// Overwrites four bytes in place and leaves the length alone, so everything after them keeps its
// offset. The caller must make sure that at + 4 lies within the bytes, as there is no check here.
void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    ByteWriter w;
    w.I32(v);
    std::copy(w.Data().begin(), w.Data().end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Returns the offset of the first match, so with a tag that occurs once per module it finds the
// earliest one. The test i + n <= b.size() also covers bytes shorter than the tag, where a
// subtraction of unsigned sizes would wrap.
size_t Find(const std::vector<uint8_t>& b, const char* tag) {
    const size_t n = std::strlen(tag);
    for (size_t i = 0; i + n <= b.size(); ++i)
        if (std::memcmp(b.data() + i, tag, n) == 0) return i;
    // ADD_FAILURE marks the test as failed but lets it run on, so a value is still needed; a
    // caller then works from offset 0.
    ADD_FAILURE() << tag << " not found";
    return 0;
}

// Stores a tag in a field of n bytes, filled up with zeros: "Daten" takes 6 bytes and the
// nine-letter tags take 10. A tag longer than n would be cut.
void WriteTag(ByteWriter& w, const char* tag, size_t n) {
    std::string t(tag);
    t.resize(n, '\0');
    w.Bytes(t.data(), n);
}

TEST(RoomImageTest, SavedRoomReadsBackUnchanged) {
    const RoomImage room = Sample();
    const RoomImageResult read = Parse(RoomImageBytes(room));
    // The assertion must come before the image is dereferenced, since a refused room leaves it
    // empty. It also prints the reader's reason.
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_EQ(*read.image, room);
    // Writing the room that was read must give the same bytes again, so the stored form is
    // compared as well as the fields.
    EXPECT_EQ(RoomImageBytes(*read.image), RoomImageBytes(room));
}

TEST(RoomImageTest, ThreeModulesWithWiresHaveTheStoredLayout) {
    // Module 2 has two wires to module 3 and one to module 1; the note is empty.
    RoomImage room;
    room.modules.resize(3);
    for (auto& m : room.modules) {
        m.type = 0;
        m.image.assign(8, 0);
    }
    room.modules[1].wires = {{false, 2, {{3, 0, 0, -1}, {3, 0, 1, -1}, {1, 0, 0, -1}}}};
    const std::vector<uint8_t> b = RoomImageBytes(room);

    // The expected bytes are put together by hand, without the room writer, in stored order:
    // header, the images of all modules, the wires of all modules, the real-time assignments of
    // all modules, front entry.
    ByteWriter w;
    // The header size counts the bytes after itself: five words, -1, three types and -1, make 4 *
    // 5 = 20. The first image block therefore starts at byte 24, on which the fixed offsets of the
    // refusal cases rest.
    w.I32(20);
    for (int32_t v : {-1, 0, 0, 0, -1}) w.I32(v);
    for (int32_t i = 1; i <= 3; ++i) {
        // Each image block is the tag, the module number from 1, the image length and the image.
        // With the first tag at 24, the number is at 30, the length at 34 and the image at 38.
        WriteTag(w, "Daten", 6);
        w.I32(i);
        w.I32(8);
        for (int k = 0; k < 8; ++k) w.Bytes("\0", 1);
    }
    // "NextModul" closes the wires of a module and is written even when it has none, so module 1
    // is this tag alone.
    WriteTag(w, "NextModul", 10);
    WriteTag(w, "Ausgaenge", 10);
    w.I32(2);
    w.I32(3);
    // A wire in an "Ausgaenge" block is three words: target, kind and input. Its slot of -1 is not
    // stored, which makes 12 bytes a wire.
    for (int32_t v : {3, 0, 0, 3, 0, 1, 1, 0, 0}) w.I32(v);
    WriteTag(w, "NextModul", 10);
    WriteTag(w, "NextModul", 10);
    // A module without real-time records still has its own tag here, so the reader can go through
    // the modules in step.
    for (int i = 0; i < 3; ++i) WriteTag(w, "NoRemtPar", 10);
    // An empty note leaves out the "Kommentar" block altogether. The front entry names its own
    // length, 4, before the number, which is 0 for a room that sets none.
    WriteTag(w, "VorderesM", 10);
    w.I32(4);
    w.I32(0);
    EXPECT_EQ(b, w.Data());
}

TEST(RoomImageTest, TrackWiresAndNoteAreStoredAsTheirBlocksSay) {
    RoomImage room;
    room.modules.resize(1);
    room.modules[0].type = 7;
    room.modules[0].image.assign(4, 9);
    // The only module is wired to itself, which is allowed. The flag true selects the "AusgaeEXT"
    // block, where a wire has its slot as a fourth word.
    room.modules[0].wires = {{true, 1, {{1, 22, 0, 5}}}};
    room.note = "ab";
    const std::vector<uint8_t> b = RoomImageBytes(room);
    const size_t ext = Find(b, "AusgaeEXT");
    // Skips the ten tag bytes, so the next words are the source module, the wire count and then
    // the wire itself.
    ByteReader r(std::span<const uint8_t>(b).subspan(ext + 10));
    EXPECT_EQ(r.I32(), 1);
    EXPECT_EQ(r.I32(), 1);
    for (int32_t v : {1, 22, 0, 5}) EXPECT_EQ(r.I32(), v);
    // The words after the one wire are filled with -1; the first hundred of them are checked.
    for (int k = 0; k < 100; ++k) ASSERT_EQ(r.I32(), -1);
    const size_t note = Find(b, "Kommentar");
    ByteReader n(std::span<const uint8_t>(b).subspan(note + 10));
    // The stored length includes the closing zero, so "ab" has the length 3, while the text that
    // comes back has two characters.
    EXPECT_EQ(n.I32(), 3);
    EXPECT_EQ(n.FixedString(3), "ab");
    ASSERT_TRUE(Parse(b).image);
    EXPECT_EQ(*Parse(b).image, room);
}

TEST(RoomImageTest, OlderLayoutsAreRead) {
    // Track wires in "Ausgaenge" blocks take slots 0, 1, 2 from block to block; 64-byte
    // "RemotePar" records; a note with bytes after its zero.
    ByteWriter w;
    // One module makes three header words, -1, its type and -1, so the size is 12.
    w.I32(12);
    for (int32_t v : {-1, 7, -1}) w.I32(v);
    WriteTag(w, "Daten", 6);
    w.I32(1);
    w.I32(0);
    // Each wire gets a block of its own, so the slot has to be carried from one block to the next.
    // Kinds 21, 21, 0 and 23 must give slots 0, 1, -1 and 0: the second 21 moves on, kind 0 takes
    // no slot and 23 starts at 0.
    for (int32_t kind : {21, 21, 0, 23}) {
        WriteTag(w, "Ausgaenge", 10);
        w.I32(1);
        w.I32(1);
        for (int32_t v : {1, kind, 1}) w.I32(v);
    }
    WriteTag(w, "NextModul", 10);
    WriteTag(w, "RemotePar", 10);
    w.I32(1);
    w.I32(1);
    const std::vector<uint8_t> record = Record(5, 64, 1);
    // Only the first kOldReceiverRecordBytes of a current record are written, so the old record is
    // the beginning of the new one. The reader keeps that length and the Old tag instead of
    // widening the record.
    w.Bytes(record.data(), kOldReceiverRecordBytes);
    WriteTag(w, "Kommentar", 10);
    w.I32(5);
    w.Bytes("hi\0zz", 5);
    WriteTag(w, "VorderesM", 10);
    w.I32(4);
    w.I32(1);
    const RoomImageResult read = Parse(w.Data());
    ASSERT_TRUE(read.image) << read.problem;
    const RoomModuleImage& m = read.image->modules[0];
    ASSERT_EQ(m.wires.size(), 4u);
    EXPECT_EQ(m.wires[0].records[0].slot, 0);
    EXPECT_EQ(m.wires[1].records[0].slot, 1);
    EXPECT_EQ(m.wires[2].records[0].slot, -1);
    EXPECT_EQ(m.wires[3].records[0].slot, 0);
    EXPECT_EQ(m.parameters.tag, RoomParameterTag::Old);
    EXPECT_EQ(m.parameters.records.size(), kOldReceiverRecordBytes);
    EXPECT_EQ(read.image->note, "hi");
    EXPECT_TRUE(m.image.empty());
}

TEST(RoomImageTest, APanelImageOfAnotherLengthIsTakenUnlessItEndsInsideAPosition) {
    InOutSaveImage in;
    in.top = 155;
    in.left = 2;
    std::vector<uint8_t> longer = in.Write();
    longer.resize(300, 0xEE);  // a later layout's fields: cut when read
    // Each size is the number of bytes kept from the front of the longer image. For example, 4 and
    // 8 end between positions and are taken, while 2 and 6 end inside one and are refused.
    const struct {
        size_t size;
        bool taken;
    } cases[] = {{4, true},   {8, true},  {10, true}, {20, true},  {228, true},
                 {300, true}, {2, false}, {6, false}, {13, false}, {18, false}};
    for (const auto& c : cases) {
        RoomImage room = Sample();
        // The room writer stores the length of the image it is given, so the block stays well
        // formed and only the panel image itself is unusual.
        room.modules[0].image.assign(longer.begin(), longer.begin() + static_cast<std::ptrdiff_t>(c.size));
        const RoomImageResult read = Parse(RoomImageBytes(room));
        EXPECT_EQ(read.image.has_value(), c.taken) << c.size << ": " << read.problem;
    }
}

// A cut image says where it ends: the part being read, its module, and the bytes it lacks.
TEST(RoomImageTest, ATruncatedImageNamesThePartAndTheBytesMissing) {
    const std::vector<uint8_t> b = RoomImageBytes(Sample());
    // Finds the n-th occurrence of a tag by searching again from one byte past the last match. The
    // added 1 makes up for that skipped byte, so the result is an offset into the whole image.
    const auto nth = [&b](const char* tag, int n) {
        size_t at = Find(b, tag);
        for (int i = 1; i < n; ++i) {
            const std::vector<uint8_t> rest(b.begin() + static_cast<std::ptrdiff_t>(at) + 1, b.end());
            at += 1 + Find(rest, tag);
        }
        return at;
    };
    const std::string note = Sample().note;
    const struct {
        // The number of bytes kept. The missing count refers to the piece being read, not to the
        // whole image: at 22 the header of 4 + 20 bytes lacks 2, and 4 bytes into a "Daten" block
        // its start of 6 + 4 + 4 bytes lacks 10.
        size_t cut;
        std::string says;
    } cases[] = {
        {0, "the image ends too early, 4 bytes short, in the header"},
        {22, "the image ends too early, 2 bytes short, in the header"},
        {nth("Daten", 2) + 4, "the image ends too early, 10 bytes short, in the image block of module 2"},
        {nth("Daten", 2) + 14 + 3, "the image ends too early, 5 bytes short, in the image of module 2"},
        {nth("NextModul", 3) + 3, "the image ends too early, 7 bytes short, in the wires of module 3"},
        {Find(b, "Ausgaenge") + 12, "the image ends too early, 6 bytes short, in the wires of module 1"},
        {Find(b, "RemParExt") + 20, "ends too early, " + std::to_string(2 * 136 - 2) +
                                        " bytes short, in the real-time assignments of module 2"},
        {Find(b, "Kommentar") + 14 + 2, "the image ends too early, " + std::to_string(note.size() + 1 - 2) +
                                            " bytes short, in the room note"},
        {b.size() - 1, "the image ends too early, 1 byte short, in the front module entry"},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> cut(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(c.cut));
        const RoomImageResult r = Parse(cut);
        ASSERT_FALSE(r.image) << c.says;
        EXPECT_NE(r.problem.find(c.says), std::string::npos) << r.problem;
    }
}

// Tries every length from 0 to one byte below the full one. Each must be refused with a reason, so
// no shorter beginning of the image may pass for a complete room.
TEST(RoomImageTest, EveryShortenedImageIsRefused) {
    const std::vector<uint8_t> b = RoomImageBytes(Sample());
    for (size_t n = 0; n < b.size(); ++n) {
        const std::vector<uint8_t> cut(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
        const RoomImageResult r = Parse(cut);
        ASSERT_FALSE(r.image) << n;
        ASSERT_FALSE(r.problem.empty()) << n;
    }
}

// An edit goes through the room writer, so lengths and counts still fit the changed room. A patch
// damages the finished bytes, for faults in tags, lengths and counts. Either may be nullptr, and
// says is a part of the expected message, not all of it.
struct BadCase {
    const char* name;
    std::function<void(RoomImage&)> edit;              // applied before writing
    std::function<void(std::vector<uint8_t>&)> patch;  // applied to the bytes
    const char* says;
};

class RoomImageRefusal : public ::testing::TestWithParam<BadCase> {};

// Starts from a room that reads well and makes one case's change, so the message must come from
// that change. The edit has to run before the bytes are made and the patch after, because patches
// look up offsets in the bytes.
TEST_P(RoomImageRefusal, NamesTheFault) {
    RoomImage room = Sample();
    if (GetParam().edit) GetParam().edit(room);
    std::vector<uint8_t> b = RoomImageBytes(room);
    if (GetParam().patch) GetParam().patch(b);
    RoomImageRules rules = Rules();
    // Fixes the limits for the record cases: type 0 has two parameters and the others none. The
    // Thru's two records just fit, a single record on module 3 is one too many, and a count of
    // 2000000 is refused by this limit before the missing bytes matter.
    rules.parameterCount = [](int32_t type) { return type == 0 ? 2 : 0; };
    const RoomImageResult r = Parse(b, rules);
    ASSERT_FALSE(r.image);
    EXPECT_NE(r.problem.find(GetParam().says), std::string::npos) << r.problem;
}

// Fixed offsets follow the header of a three-module room: 0 is its size, 4 and 20 its -1 marks, 24
// the first image block. The rest are found by tag, with counts at +14 and the note length at +10.
// A size of 4 * (kMaxRoomModules + 3) holds one module too many, as two words are marks. INT_MAX
// wires of 12 bytes exceed 32 bits and must still be reported as missing bytes.
const BadCase kBadCases[] = {
    {"Empty", nullptr, [](auto& b) { b.clear(); }, "ends too early"},
    {"HeaderTooSmall", nullptr, [](auto& b) { PutI32(b, 0, 4); }, "header size 4"},
    {"HeaderNotWords", nullptr, [](auto& b) { PutI32(b, 0, 22); }, "header size 22"},
    {"HeaderNegative", nullptr, [](auto& b) { PutI32(b, 0, INT_MIN); }, "header size"},
    {"TooManyModules", nullptr, [](auto& b) { PutI32(b, 0, 4 * (kMaxRoomModules + 3)); },
     "lists 10001 modules"},
    {"HeaderPastTheEnd", nullptr, [](auto& b) { PutI32(b, 0, 4000); }, "ends too early"},
    {"HeaderStart", nullptr, [](auto& b) { PutI32(b, 4, 0); }, "does not start with -1"},
    {"HeaderEnd", nullptr, [](auto& b) { PutI32(b, 20, 0); }, "does not end with -1"},
    {"TypeFive", [](RoomImage& r) { r.modules[1].type = 5; }, nullptr, "module type 5"},
    {"TypeNegative", [](RoomImage& r) { r.modules[1].type = -1; }, nullptr, "module type -1"},
    {"TypeEleven", [](RoomImage& r) { r.modules[2].type = 11; }, nullptr, "module type 11"},
    {"NoDatenTag", nullptr, [](auto& b) { b[24] = 'X'; }, "module 1 has no image"},
    {"WrongIndex", nullptr, [](auto& b) { PutI32(b, 30, 2); }, "module 1 is stored as module 2"},
    {"NegativeSize", nullptr, [](auto& b) { PutI32(b, 34, -1); }, "image of -1 bytes"},
    {"SizePastTheEnd", nullptr, [](auto& b) { PutI32(b, 34, 1 << 20); }, "ends too early"},
    {"SizeAboveMaximum", nullptr, [](auto& b) { PutI32(b, 34, INT_MAX); }, "image of 2147483647 bytes"},
    {"PanelOutOfReach",
     [](RoomImage& r) {
         // Reads the stored image, changes one position and writes it back, so the other fields
         // stay valid and the message can only name left.
         InOutSaveImage in = InOutSaveImage::Read(r.modules[0].image);
         in.left = INT_MIN;
         r.modules[0].image = in.Write();
     },
     nullptr, "module 1 is placed outside any room (left -2147483648)"},
    {"GroupPlaceOutOfReach",
     [](RoomImage& r) {
         InOutSaveImage out = InOutSaveImage::Read(r.modules[2].image);
         // The limit itself is allowed, as Sample places module 3 right on it, so one more is the
         // smallest value refused. The place from before a group is held to the same range as the
         // present one.
         out.leftBeforeGroup = kMaxPanelPosition + 1;
         r.modules[2].image = out.Write();
     },
     nullptr, "module 3 is placed outside any room (left before its group 10001)"},
    {"ThruOutOfReach",
     [](RoomImage& r) {
         // One step past the limit on the negative side; the check applies to the Thru's own image
         // layout too.
         r.modules[1].image = ThruSaveImage{-kMaxPanelPosition - 1, 0}.Write();
     },
     nullptr, "module 2 is placed outside any room (top -10001)"},
    // A short image is read over the new panel's own, which must not fill half a position.
    {"ImageEndsInsideAPosition", [](RoomImage& r) { r.modules[0].image.resize(14); }, nullptr,
     "module 1 has an image that ends inside a position"},
    {"WireToNothing", [](RoomImage& r) { r.modules[0].wires[0].records[0].target = 0; }, nullptr,
     "leads to module 0"},
    {"WireBeyondN", [](RoomImage& r) { r.modules[0].wires[0].records[0].target = 4; }, nullptr,
     "leads to module 4"},
    {"UnknownKind", [](RoomImage& r) { r.modules[0].wires[0].records[0].kind = 4; }, nullptr,
     "unknown kind 4"},
    {"KindBetweenRanges", [](RoomImage& r) { r.modules[0].wires[0].records[0].kind = 1300; }, nullptr,
     "kind 1300"},
    {"KindAboveNumbers", [](RoomImage& r) { r.modules[0].wires[0].records[0].kind = 2300; }, nullptr,
     "kind 2300"},
    {"UnknownInput", [](RoomImage& r) { r.modules[0].wires[0].records[0].input = 2; }, nullptr,
     "unknown input 2"},
    {"WiresOfAnother", [](RoomImage& r) { r.modules[0].wires[0].source = 2; }, nullptr,
     "stored for module 2"},
    {"SlotTooHigh",
     [](RoomImage& r) {
         r.modules[0].wires = {{true, 1, {{2, 21, 0, 300}}}};
     },
     nullptr, "slot 300"},
    {"SlotNegative",
     [](RoomImage& r) {
         // In a track block the slot is stored, so -1 is read as a real value and refused,
         // although it is the normal value for a wire in a plain block.
         r.modules[0].wires = {{true, 1, {{2, 22, 0, -1}}}};
     },
     nullptr, "slot -1"},
    {"TrackBlockOtherKind",
     [](RoomImage& r) {
         // A track block takes only track kinds. Kind 0 is valid in a plain block, so the refusal
         // comes from the block and not from the kind alone.
         r.modules[0].wires = {{true, 1, {{2, 0, 0, 1}}}};
     },
     nullptr, "track wire of module 1 has the kind 0"},
    {"OldTrackBlocksPastTheSlots",
     [](RoomImage& r) {
         // Plain blocks store no slot, so the reader counts them for kind 21: 301 blocks get slots
         // 0 to 300, and the last is refused just like a stored slot 300.
         r.modules[0].wires.assign(301, RoomWireBlock{false, 1, {{2, 21, 0, -1}}});
     },
     nullptr, "slot 300"},
    {"WireCountHuge", nullptr, [](auto& b) { PutI32(b, Find(b, "Ausgaenge") + 14, INT_MAX); },
     "ends too early"},
    {"WireCountNegative", nullptr, [](auto& b) { PutI32(b, Find(b, "Ausgaenge") + 14, -1); }, "has -1 wires"},
    {"RecordCountNegative", nullptr, [](auto& b) { PutI32(b, Find(b, "RemParExt") + 14, -1); },
     "negative count"},
    {"UnknownWireTag", nullptr, [](auto& b) { b[Find(b, "NextModul") + 8] = 'X'; },
     "wires of module 1 hold an unknown entry"},
    {"ParametersOfNobody", [](RoomImage& r) { r.modules[1].parameters.owner = 0; }, nullptr, "for module 0"},
    {"ParametersBeyondN", [](RoomImage& r) { r.modules[1].parameters.owner = 9; }, nullptr, "for module 9"},
    {"MoreRecordsThanParameters",
     [](RoomImage& r) { r.modules[2].parameters = Parameters(3, {Record(1, 1, 1)}); }, nullptr,
     "module 3 has 1 real-time"},
    {"ChannelOutOfRange", [](RoomImage& r) { r.modules[1].parameters = Parameters(2, {Record(17, 1, 1)}); },
     nullptr, "channel or controller out of range"},
    {"ControllerOutOfRange",
     [](RoomImage& r) { r.modules[1].parameters = Parameters(2, {Record(1, 128, 1)}); }, nullptr,
     "channel or controller out of range"},
    {"RecordCountPastTheEnd", nullptr, [](auto& b) { PutI32(b, Find(b, "RemParExt") + 14, 2000000); },
     "more than it has parameters"},
    {"UnknownParameterTag", nullptr, [](auto& b) { b[Find(b, "NoRemtPar") + 1] = 'X'; },
     "real-time assignments of module 1 hold an unknown entry"},
    {"NoteLengthZero", nullptr, [](auto& b) { PutI32(b, Find(b, "Kommentar") + 10, 0); },
     "note has the length 0"},
    {"NoteLengthHuge", nullptr, [](auto& b) { PutI32(b, Find(b, "Kommentar") + 10, INT_MAX); },
     "note has the length"},
    {"NotePastTheEnd", nullptr, [](auto& b) { PutI32(b, Find(b, "Kommentar") + 10, 1000); },
     "ends too early"},
    {"FrontLength", nullptr, [](auto& b) { PutI32(b, Find(b, "VorderesM") + 10, 8); },
     "front module entry names the length 8, not 4"},
    {"FrontBeyondN", [](RoomImage& r) { r.front = 4; }, nullptr, "front module 4"},
    {"FrontNegative", [](RoomImage& r) { r.front = -1; }, nullptr, "front module -1"},
    {"NoFrontEntry", nullptr, [](auto& b) { b[Find(b, "VorderesM")] = 'X'; }, "no front module entry"},
};

// The case name becomes part of the test name, so names in the table must be unique and use only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, RoomImageRefusal, ::testing::ValuesIn(kBadCases),
                         [](const auto& c) { return std::string(c.param.name); });

// The reader stops after the front module entry, so whatever follows changes neither the result
// nor the room. One and three extra bytes do not even fill a word.
TEST(RoomImageTest, BytesAfterACompleteImageAreIgnored) {
    std::vector<uint8_t> b = RoomImageBytes(Sample());
    for (const size_t extra : {size_t{1}, size_t{3}, size_t{4096}}) {
        std::vector<uint8_t> longer = b;
        longer.resize(b.size() + extra, 0xA5);
        const RoomImageResult r = Parse(longer);
        ASSERT_TRUE(r.image) << r.problem;
        EXPECT_EQ(*r.image, Sample());
    }
}

TEST(RoomImageTest, TypesWithoutAPanelAndExtraDataFollowTheRules) {
    RoomImageRules rules;
    // Type 2 is module 3 of the sample, so a type that cannot be built refuses the whole room,
    // even though the two modules before it are fine.
    rules.canBuild = [](int32_t type) { return type != 2; };
    EXPECT_NE(Parse(RoomImageBytes(Sample()), rules).problem.find("module type 2"), std::string::npos);

    // A type that writes extra data after its image: the rule reads its length there.
    RoomImage room = Sample();
    room.modules[1].extra = {1, 2, 3};
    rules = Rules();
    // The length of the extra data comes from the rule and not from a length field. It must match
    // what was written, here 3 bytes for type 0 and none for the others, or the next block would
    // be looked for in the wrong place.
    rules.extraBytes = [](int32_t type, std::span<const uint8_t>) -> std::optional<size_t> {
        return type == 0 ? 3 : 0;
    };
    const RoomImageResult read = Parse(RoomImageBytes(room), rules);
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_EQ(read.image->modules[1].extra, (std::vector<uint8_t>{1, 2, 3}));
    // No value means that the length cannot be told, which is not the same as 0 for no extra data:
    // the reader then refuses the room as damaged.
    rules.extraBytes = [](int32_t, std::span<const uint8_t>) -> std::optional<size_t> {
        return std::nullopt;
    };
    EXPECT_NE(Parse(RoomImageBytes(room), rules).problem.find("damaged image"), std::string::npos);
}

}  // namespace
}  // namespace zelvo::test

/*
 * Writes a Modifier's state to a save image of fixed size, reads it back, and checks single bytes,
 * whole round trips and the handling of damaged input. Written() fills a Modifier with values that
 * stand out, and most tests start from its bytes, patching them at known offsets before reading.
 * TakeFrom and Write lead from module to bytes; Read, ApplyTo and ApplyTablesTo lead back, with
 * values and tables applied in separate steps. The offsets are literal numbers on purpose, so a
 * shift in the layout shows up as a failure instead of moving along with the code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ModifierFixture.h"
#include "ModifierSaveImage.h"
#include "Table.h"

namespace zelvo::test {
namespace {

// Copying the bytes avoids any alignment demand on the offset. Nothing checks the range, so the
// four bytes from `at` must lie inside the vector.
int32_t I32At(const std::vector<uint8_t>& b, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);  // the test host is little-endian, as the image
    return v;
}
float F32At(const std::vector<uint8_t>& b, size_t at) {
    float v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
double F64At(const std::vector<uint8_t>& b, size_t at) {
    double v = 0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}
// Overwrites in place and never grows the image, so a patched image keeps its length and all later
// offsets.
void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}
// Reads up to the first zero byte, so it suits only texts that are terminated within the image.
std::string TextAt(const std::vector<uint8_t>& b, size_t at) {
    return std::string(reinterpret_cast<const char*>(b.data() + at));
}

// A Modifier whose save image is written and read.
class ModifierSaveImageTest : public ::testing::Test, public ModifierFixture {
protected:
    // A Modifier with something in every part of the image.
    std::vector<uint8_t> Written() {
        // Must come first: the lines below rename and change tables through pointers that binding
        // fills.
        mod->BindTables();
        mod->Slots[3].Operation = kOpPlus;
        mod->Slots[3].PlusValue = 7;
        mod->Slots[15].SetValue = 55;
        mod->Filters[14].Right = -9;
        mod->Filters[2].Comparison = kCmpInside;
        mod->RestThreshold = 140;
        mod->FilterGrid = 5;
        mod->SoftQuantizeGrid = 19;
        mod->FilterStatusItem = 6;
        mod->SlotVars[9].ints[0] = 1;
        mod->SlotDoubles[4].doubles[0] = 2.5;
        mod->tables1[3]->name = "PT_MO P3 own";
        mod->tables1[3]->SetScaled(5, 77);
        mod->tables2[0]->name = "PT_MO Rem Channel Set";
        mod->tables3[1]->name = "PT_MO Rem Mute";
        mod->SetMute(true);
        ModifierSaveImage image;
        image.TakeFrom(*mod);
        // Position and names are set by hand here, as the round-trip test does again after its own
        // TakeFrom.
        image.top = 30;
        image.left = 40;
        image.name = "Modifier 1";
        image.groupName = "G";
        return image.Write();
    }
};

TEST_F(ModifierSaveImageTest, GoldenOffsets) {
    const std::vector<uint8_t> b = Written();
    // The parts add up: 8 bytes of position, 20 slot records of 84 reach 1688, 20 filters of 204
    // reach 5768, nine integers reach 5804, then tables, names, variables and doubles follow.
    ASSERT_EQ(b.size(), 204104u);
    EXPECT_EQ(I32At(b, 0), 30);
    EXPECT_EQ(I32At(b, 4), 40);
    // 8 + 3 * 84 = 260. A record is 21 words of four bytes, so word 7, PlusValue, sits at 288.
    const size_t slot3 = 8 + 3 * 84;
    EXPECT_EQ(I32At(b, slot3 + 2 * 4), 3);  // slot index
    EXPECT_EQ(I32At(b, slot3 + 3 * 4), kOpPlus);
    EXPECT_EQ(I32At(b, slot3 + 5 * 4), 144);
    EXPECT_EQ(I32At(b, slot3 + 7 * 4), 7);
    EXPECT_EQ(F32At(b, slot3 + 9 * 4), 1.0f);
    EXPECT_EQ(F32At(b, slot3 + 10 * 4), 1.0f);
    EXPECT_EQ(I32At(b, slot3 + 17 * 4), 1);  // use source
    EXPECT_EQ(I32At(b, slot3 + 20 * 4), 0);  // owner
    EXPECT_EQ(I32At(b, 8 + 15 * 84 + 6 * 4), 55);
    // Only records 0 to 15 belong to slots; the image has room for 20.
    EXPECT_EQ(I32At(b, 8 + 16 * 84 + 1 * 4), 0);  // spare records are zeros
    EXPECT_EQ(I32At(b, 1688 + 2 * 204), kCmpInside);
    EXPECT_EQ(I32At(b, 1688 + 14 * 204 + 8), -9);
    EXPECT_EQ(I32At(b, 5768), 100);
    EXPECT_EQ(I32At(b, 5772), 140);
    EXPECT_EQ(I32At(b, 5776), 5);
    EXPECT_EQ(I32At(b, 5780), 19);
    EXPECT_EQ(I32At(b, 5784), 6);
    EXPECT_EQ(I32At(b, 5788), 0);
    EXPECT_EQ(I32At(b, 5792), 20);
    EXPECT_EQ(I32At(b, 5796), 2);
    EXPECT_EQ(I32At(b, 5800), 130);
    // Parameter entries in slot order 1, 2, 3, ...: the third is slot 3's.
    const size_t entry3 = 5804 + 2 * 1236;
    EXPECT_EQ(I32At(b, entry3), 0);
    // A table entry is one word, 128 floats from +4, 128 scaled integers from +516, a word at
    // +1028, the name at +1032 and the index at +1232. SetScaled(5, 77) changed only the scaled
    // half, so the float still reads 5.
    EXPECT_EQ(F32At(b, entry3 + 4 + 5 * 4), 5.0f);
    EXPECT_EQ(I32At(b, entry3 + 516 + 5 * 4), 77);
    EXPECT_EQ(I32At(b, entry3 + 1028), 0);
    EXPECT_EQ(TextAt(b, entry3 + 1032), "PT_MO P3 own");
    EXPECT_EQ(I32At(b, entry3 + 1232), 3);
    // Slots 1 to 9 and 11 to 13 fill twelve entries, positions 0 to 11, so position 12 is the
    // first empty one.
    EXPECT_EQ(I32At(b, 5804 + 12 * 1236 + 1232), 0);  // after slot 13: nothing
    EXPECT_EQ(TextAt(b, 30524 + 1032), "PT_MO Rem Channel Set");
    // 128 parameters less Active and Mute leave 126 tables, with indices 0 to 125; those two have
    // their own pair of entries at 191204.
    EXPECT_EQ(I32At(b, 30524 + 125 * 1236 + 1232), 125);
    EXPECT_EQ(TextAt(b, 30524 + 126 * 1236 + 1032), "");  // the spare four stay zeros
    EXPECT_EQ(TextAt(b, 191204 + 1236 + 1032), "PT_MO Rem Mute");
    EXPECT_EQ(I32At(b, 191204 + 1236 + 1232), 1);
    EXPECT_EQ(I32At(b, 193676), 1);
    EXPECT_EQ(I32At(b, 193680), 1);
    EXPECT_EQ(TextAt(b, 193684), "Modifier 1");
    EXPECT_EQ(I32At(b, 193884 + 9 * 404), 1);
    // The 20 records of 404 bytes before the doubles end at 201964; four bytes of padding bring
    // the doubles to 201968, a multiple of 8.
    EXPECT_EQ(F64At(b, 201968 + 4 * 96), 2.5);
    EXPECT_EQ(F64At(b, 201968 + 4 * 96 + 8), 1.0);
    EXPECT_EQ(I32At(b, 203888), -1);
    EXPECT_EQ(I32At(b, 203892), -1);
    EXPECT_EQ(I32At(b, 203896), 0);
    EXPECT_EQ(TextAt(b, 203900), "G");
}

TEST_F(ModifierSaveImageTest, ReadingAndWritingAgainGivesTheSameBytes) {
    const std::vector<uint8_t> b = Written();
    // Comparing all bytes also covers the fields that have no check of their own above.
    EXPECT_EQ(ModifierSaveImage::Read(b).Write(), b);
    // Onto a new Modifier and back.
    Modifier other(*engine);
    other.BindTables();
    const ModifierSaveImage read = ModifierSaveImage::Read(b);
    read.ApplyTo(other);
    read.ApplyTablesTo(other);
    ModifierSaveImage again;
    again.TakeFrom(other);
    again.top = read.top;
    again.left = read.left;
    again.name = read.name;
    again.groupName = read.groupName;
    // Equality here shows that the module itself carries everything except the four fields copied
    // by hand.
    EXPECT_EQ(again.Write(), b);
    EXPECT_EQ(other.tables1[3]->name, "PT_MO P3 own");
    EXPECT_EQ(other.tables1[3]->Scaled(5), 77);
    EXPECT_EQ(other.mute.load(), 1);
}

// A stored value that would index or divide badly, and what it reads as.
struct BadValueCase {
    // Names the case in failure output and also selects the extra patch for the infinity case, so
    // the two texts must stay the same.
    const char* what;
    size_t at;
    // Always 32 bits: a float goes in as its bit pattern, and a double takes a second write.
    int32_t stored;
    std::function<bool(const ModifierSaveImage&)> reset;
};

TEST_F(ModifierSaveImageTest, OutOfRangeStoredValuesComeBackAsDefaults) {
    const size_t slot = 8 + 3 * 84;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    int32_t nanBits = 0;
    std::memcpy(&nanBits, &nan, 4);
    // Several values sit just past the last good one: Written() stores filter status item 6 and a
    // remote count of 130, and these cases use 7 and 131.
    const BadValueCase cases[] = {
        {"operation", slot + 3 * 4, 12, [](const auto& s) { return s.slotRecords[3].Operation == kOpKeep; }},
        {"status item", slot + 4 * 4, 8, [](const auto& s) { return s.slotRecords[3].StatusItem == 0; }},
        {"use source", slot + 17 * 4, 13, [](const auto& s) { return s.slotRecords[3].UseSource == 1; }},
        {"slot index", slot + 2 * 4, -4, [](const auto& s) { return s.slotRecords[3].SlotIndex == 3; }},
        {"word 9 NaN", slot + 9 * 4, nanBits,
         [](const auto& s) { return s.slotRecords[3].LegacyFactor == 1.0f; }},
        {"comparison", 1688 + 5 * 204, 7,
         [](const auto& s) { return s.filters[5].Comparison == kCmpIgnore; }},
        {"filter grid", 5776, 20, [](const auto& s) { return s.filterGrid == 2; }},
        {"soft-quantize grid", 5780, -1, [](const auto& s) { return s.softQuantizeGrid == 2; }},
        {"filter status item", 5784, 7, [](const auto& s) { return s.filterStatusItem == 0; }},
        {"remote count", 5800, 131, [](const auto& s) { return s.remoteTables[0].table == nullptr; }},
        {"parameter entry index", 5804 + 1232, 10,
         [](const auto& s) { return s.parameterTables[0].index == 2; }},  // skipped, the next moves up
        {"Active/Mute entry index", 191204 + 1232, 5,
         [](const auto& s) { return s.activeMuteTables[0].table == nullptr; }},
        {"group state", 203896, 3, [](const auto& s) { return s.groupState == 0; }},
        {"double stored as infinity", 201968 + 4 * 96 + 4, 0x7ff00000,
         [](const auto& s) { return s.doubles[4].doubles[0] == 1.0; }},
    };
    const std::vector<uint8_t> good = Written();
    for (const BadValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps one bad value from hiding or causing the result of
        // another.
        std::vector<uint8_t> b = good;
        PutI32(b, c.at, c.stored);
        // The high word 0x7ff00000 means infinity only when the low word is zero; with other low
        // bits the double would be a NaN.
        if (std::string(c.what) == "double stored as infinity") PutI32(b, c.at - 4, 0);
        EXPECT_TRUE(c.reset(ModifierSaveImage::Read(b)));
    }
}

// Entries whose index names no table slot, or a slot an earlier entry named: open, save and
// open again keeps the same tables.
TEST_F(ModifierSaveImageTest, BadAndRepeatedTableEntriesReadTheSameAfterASave) {
    constexpr size_t kEntries = ModifierSaveImage::kParameterEntriesAt;
    constexpr size_t kIndex = 1232;
    std::vector<uint8_t> b = Written();
    PutI32(b, kEntries + 1 * ModifierSaveImage::kEntryBytes + kIndex, 10);  // slot 2's entry: no slot
    PutI32(b, kEntries + 4 * ModifierSaveImage::kEntryBytes + kIndex, 3);   // slot 5's entry: slot 3 again
    PutI32(b, kEntries + 4 * ModifierSaveImage::kEntryBytes + 516, 555);    // its first scaled value
    // Position 11 belongs to slot 13 because there is no entry for slot 10. Its value shows
    // whether the last entry survives when an earlier one is dropped.
    PutI32(b, kEntries + 11 * ModifierSaveImage::kEntryBytes + 516, 1313);  // slot 13's, the last entry
    const ModifierSaveImage opened = ModifierSaveImage::Read(b);
    const std::vector<uint8_t> saved = opened.Write();
    const ModifierSaveImage again = ModifierSaveImage::Read(saved);
    // One save settles the entries, so saving again must change no byte.
    EXPECT_EQ(again.Write(), saved);
    std::vector<int32_t> slots;
    for (const ModifierTableEntry& e : again.parameterTables)
        if (e.table != nullptr) slots.push_back(e.index);
    // Of twelve entries, slot 2's is dropped and slot 5's now names slot 3, which is listed once.
    // That leaves ten.
    EXPECT_EQ(slots, (std::vector<int32_t>{1, 3, 4, 6, 7, 8, 9, 11, 12, 13}));
    // Slot 3 takes the later entry, as applying the entries in order gives it.
    Modifier other(*engine);
    other.BindTables();
    again.ApplyTablesTo(other);
    EXPECT_EQ(other.tables1[3]->Scaled(0), 555);
    EXPECT_EQ(other.tables1[13]->Scaled(0), 1313);
}

TEST_F(ModifierSaveImageTest, LegacyFactorsShortImagesAndUnterminatedNames) {
    std::vector<uint8_t> b = Written();
    const float two = 2.0f;
    // Words 9 and 10 of slot 2 hold factors as floats. Written() sets no double for this slot, and
    // ApplyTo must bring both factors into its doubles.
    std::memcpy(b.data() + 8 + 2 * 84 + 9 * 4, &two, 4);
    std::memcpy(b.data() + 8 + 2 * 84 + 10 * 4, &two, 4);
    // Fills all 200 bytes of the name, leaving no terminator. Reading keeps 199 characters, so it
    // cannot run on into the data that follows.
    std::fill(b.begin() + 193684, b.begin() + 193884, 'x');
    const ModifierSaveImage s = ModifierSaveImage::Read(b);
    EXPECT_EQ(s.name, std::string(199, 'x'));
    s.ApplyTo(*mod);
    EXPECT_EQ(mod->SlotDoubles[2].doubles[0], 2.0);
    EXPECT_EQ(mod->SlotDoubles[2].doubles[1], 2.0);
    // An older, shorter image leaves the rest as a new panel holds it.
    const ModifierSaveImage shortImage = ModifierSaveImage::Read(std::span(b).first(1700));
    // 1700 bytes hold all slot records, which end at 1688, but not the filter grid at 5776. So
    // PlusValue is the stored 7 while the grid reads 2, not the 5 that was written.
    EXPECT_EQ(shortImage.slotRecords[3].PlusValue, 7);
    EXPECT_EQ(shortImage.filterGrid, 2);
    EXPECT_EQ(shortImage.active, 1);
    // Input longer than the image is accepted, and writing gives the normal length again.
    EXPECT_EQ(ModifierSaveImage::Read(std::vector<uint8_t>(300000, 0)).Write().size(), 204104u);
}

TEST(ModifierSaveImageProblem, PositionsOutOfReachAreRefused) {
    ModifierSaveImage s;
    // An empty text means the image is acceptable; otherwise the text tells what is wrong.
    EXPECT_EQ(ModifierSaveImage::Problem(s.Write()), "");
    s.left = 20000;
    EXPECT_NE(ModifierSaveImage::Problem(s.Write()), "");
    // Top and left take four bytes each, so 6 bytes cannot hold a position, while 8 zero bytes are
    // just enough.
    EXPECT_NE(ModifierSaveImage::Problem(std::vector<uint8_t>(6, 0)), "");
    EXPECT_EQ(ModifierSaveImage::Problem(std::vector<uint8_t>(8, 0)), "");
}

}  // namespace
}  // namespace zelvo::test

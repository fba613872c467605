// What each modification row offers and accepts: ranges, operation items, value areas and
// the rules for typed values.
#include <gtest/gtest.h>

#include "ModificationRowRules.h"

namespace zelvo::test {
namespace {

TEST(ModificationRowRulesTest, RangesOfTheSlots) {
    struct Case {
        int slot;
        int32_t min, max;
        const char* name;
    };
    // Each element spells out its struct name because a range-for over a braced list can only
    // deduce the element type when the elements have one. Slot 0 expects a minimum of 1 above a
    // maximum of -1, so no number lies in its range.
    for (const Case& c : {Case{0, 1, -1, "Status/Mute"}, Case{1, 1, 16, "Channel (1...16)"},
                          Case{6, -127, 127, "Velocity/Contr.Value (0...127)"},
                          Case{8, 1, 2147483646, "Length ms. (1 ms...24 Days)"},
                          Case{14, -64, 63, "Note Detune (PBend. +/-1 Semitone)"},
                          Case{15, -1000, 1000, "Audio-Pitch-Range % ..-100..0..100.."}}) {
        const ModParameterRange& r = ModificationRangeTable()[static_cast<size_t>(c.slot)];
        EXPECT_EQ(r.min, c.min) << c.slot;
        EXPECT_EQ(r.max, c.max) << c.slot;
        EXPECT_EQ(r.name, c.name) << c.slot;
    }
}

TEST(ModificationRowRulesTest, ItemsOfferedPerSlot) {
    // Turns the operation codes a slot offers into their texts, keeping the order, so the
    // comparisons below check the sequence of the items as well as their presence.
    auto texts = [](int slot) {
        std::vector<std::string> t;
        for (int op : OfferedOperations(slot))
            t.push_back(ModificationOperationTexts()[static_cast<size_t>(op)]);
        return t;
    };
    using V = std::vector<std::string>;
    // The match is exact, including the five spaces in front of KEEP.
    EXPECT_EQ(texts(0), (V{"     KEEP", "set"}));
    EXPECT_EQ(texts(13), (V{"     KEEP", "to Contr Out"}));
    EXPECT_EQ(texts(14), (V{"     KEEP", "set", "rand set"}));
    EXPECT_EQ(texts(10), (V{"     KEEP", "set", "rand set", "use instead:"}));
    EXPECT_EQ(texts(8).size(), 10u);
    EXPECT_EQ(texts(5).size(), 12u);
    // An operation a slot does not offer shows as item -1; an unknown item counts as KEEP.
    EXPECT_EQ(ItemOfOperation(14, 10), -1);
    // An item is a position in the slot's own list, not an operation code: operation 11 is item 7
    // in slot 12 but item 1 in slot 13.
    EXPECT_EQ(ItemOfOperation(12, 11), 7);
    EXPECT_EQ(OperationOfItem(13, 1), 11);
    // Slot 13 has only items 0 and 1, so item 5 falls back to operation 0.
    EXPECT_EQ(OperationOfItem(13, 5), 0);
    EXPECT_TRUE(RefusesTableTransform(5, 9));
    EXPECT_FALSE(RefusesTableTransform(2, 9));
}

TEST(ModificationRowRulesTest, ValueAreaPerOperation) {
    struct Case {
        int slot, op;
        const char* text;
        int32_t lo, hi;
        int width, left, var, var2;
    };
    for (const Case& c : {
             // Operation 2 expects the signed distance between the ends of the slot's range:
             // channels 1 to 16 give 16 - 1 = 15, hence -15 to 15, and slot 8 gives 2147483646 - 1
             // = 2147483645 either way. The remote variable depends on the slot too: operation 8
             // expects 9 in slot 2 but -1 in slot 12.
             Case{1, 1, "1 ... 16", 1, 16, 33, 370, 0, -1},
             Case{8, 1, "1...", 1, 2147483646, 80, 370, 0, -1},
             Case{8, 2, "- ..Millisecs.. +", -2147483645, 2147483645, 80, 370, 1, -1},
             Case{1, 2, "-15 ... 15", -15, 15, 33, 370, 1, -1},
             Case{2, 6, "0 ... 127", 0, 127, 40, 370, 5, 6},
             Case{2, 7, "-1000...1000", -1000, 1000, 40, 370, 7, 8},
             Case{2, 8, "127...0  Center:", 0, 127, 33, 420, 9, -1},
             Case{12, 8, "127...0  Center:", 0, 127, 33, 420, -1, -1},
             Case{13, 11, "Contr. 6 on Channel:", 1, 16, 20, 395, -1, -1},
         }) {
        const ValueArea a = ValueAreaOf(c.slot, c.op);
        SCOPED_TRACE(std::to_string(c.slot) + "/" + std::to_string(c.op));
        EXPECT_EQ(a.rangeText, c.text);
        EXPECT_EQ(a.lo, c.lo);
        EXPECT_EQ(a.hi, c.hi);
        EXPECT_EQ(a.width, c.width);
        EXPECT_EQ(a.left, c.left);
        EXPECT_EQ(a.remoteVar, c.var);
        EXPECT_EQ(a.remoteVar2, c.var2);
    }
    // The divisor's lower bound is a floating-point field of its own, apart from the integer lo
    // and hi.
    EXPECT_EQ(ValueAreaOf(2, 5).floatLo, kSmallestDivisor);
}

TEST(ModificationRowRulesTest, TypedTexts) {
    using K = TypedVerdict::Kind;
    struct IntCase {
        const char* text;
        int32_t min, max;
        K kind;
    };
    // Wait marks text that may still become valid: "-" can grow into "-7" when the range reaches
    // below zero, but is refused for 0 to 127. 2147483647 is refused even where it is the given
    // maximum.
    for (const IntCase& c :
         {IntCase{"-", -15, 15, K::Wait}, IntCase{"-", 0, 127, K::Reject}, IntCase{"", 0, 127, K::Wait},
          IntCase{"128", 0, 127, K::Reject}, IntCase{"12a", 0, 127, K::Reject},
          IntCase{"-7", -15, 15, K::Store}, IntCase{"2147483647", 1, 2147483647, K::Reject}})
        EXPECT_EQ(JudgeIntegerText(c.text, c.min, c.max).kind, c.kind) << c.text;

    struct FloatCase {
        const char* text;
        char sep;
        K kind;
        double value;
    };
    // Only the separator passed in counts, and it needs a digit before it; "2." waits for the
    // digit after it. Unlike an integer out of range, which is rejected, a number below the
    // minimum is replaced by it.
    for (const FloatCase& c : {FloatCase{"2.5", '.', K::Store, 2.5}, FloatCase{"2,5", ',', K::Store, 2.5},
                               FloatCase{"2,5", '.', K::Reject, 0}, FloatCase{"2.", '.', K::Wait, 0},
                               FloatCase{".5", '.', K::Reject, 0}, FloatCase{"1.2.3", '.', K::Reject, 0},
                               FloatCase{"1-", '.', K::Reject, 0},
                               // A divisor never holds 0: it falls to the smallest divisor.
                               FloatCase{"0", '.', K::ReplaceWithMinimum, kSmallestDivisor},
                               FloatCase{"-3", '.', K::ReplaceWithMinimum, kSmallestDivisor}}) {
        const TypedVerdict v = JudgeFloatText(c.text, kSmallestDivisor, c.sep);
        EXPECT_EQ(v.kind, c.kind) << c.text;
        // Rejected and waiting texts yield no value to compare, so the 0 in their rows is only a
        // filler.
        if (c.kind != K::Reject && c.kind != K::Wait) {
            EXPECT_DOUBLE_EQ(v.floatValue, c.value) << c.text;
        }
    }
}

TEST(ModificationRowRulesTest, SourceItemsNameTheGrid) {
    const auto items = UseSourceItems("1/16");
    // Stops the test here if the count is wrong, since the indexing below would otherwise read
    // past the end of a shorter list.
    ASSERT_EQ(items.size(), 13u);
    EXPECT_EQ(items[0], "Channel (1...16)");
    EXPECT_EQ(items[11], "Quantized (0-127) to 1/16");
}

}  // namespace
}  // namespace zelvo::test

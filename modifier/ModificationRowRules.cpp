/*
 * Holds the rules of a modification row as plain functions: which range a parameter has, which
 * operations it offers, which entry fields an operation needs and whether typed text can be
 * stored. The slot number of the row and the operation number are the keys that tie them together.
 * Combo box positions are a third numbering, translated by ItemOfOperation and OperationOfItem.
 * The tables are built on first use and not changed afterwards.
 */
#include "ModificationRowRules.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace zelvo {

// The index is the slot number, so the order must not change: OfferedOperations, ValueAreaOf and
// UseSourceItems rely on it. Slot 16 is an empty row.
const std::array<ModParameterRange, 17>& ModificationRangeTable() {
    static const std::array<ModParameterRange, 17> table = {{
        {1, -1, "Status/Mute"},
        {1, 16, "Channel (1...16)"},
        {0, 127, "Pitch/Contr. Number (0...127)"},
        {0, 127, "Scaled Pitch (0...127)"},
        {-127, 127, "Interval (orig.Direction -127..127)"},
        {0, 127, "Scaled Interval (0...127)"},
        {-127, 127, "Velocity/Contr.Value (0...127)"},
        {-127, 127, "Vel-Interval (-127...127)"},
        {1, 2147483646, "Length ms. (1 ms...24 Days)"},
        {0, 127, "Scaled Length (0...127)"},
        {1, 2147483646, "Delay ms. (1 ms...24 Days)"},
        {0, 127, "Scaled Delay (0...127)"},
        {0, 127, "Soft-Quantize (0-127) to"},
        {0, 127, "Scaled Rest before(0-127)"},
        {-64, 63, "Note Detune (PBend. +/-1 Semitone)"},
        {-1000, 1000, "Audio-Pitch-Range % ..-100..0..100.."},
        {0, 0, ""},
    }};
    return table;
}

// The index is the operation number used in all the functions below.
const std::array<std::string, 12>& ModificationOperationTexts() {
    static const std::array<std::string, 12> texts = {
        "     KEEP", "set",      "plus",    "minus",         "multiply",     "divide",
        "rand set",  "rd offst", "reverse", "table transf.", "use instead:", "to Contr Out"};
    return texts;
}

// Lists operation numbers in the order they are offered. The references point to static lists and
// stay valid. Slot 8 has its own case, so the default gives the full list to slots 1 to 7 and 9;
// an unknown slot gets only 0, "KEEP".
const std::vector<int>& OfferedOperations(int slot) {
    static const std::vector<int> statusOnly = {0, 1};
    static const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    static const std::vector<int> length = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10};
    static const std::vector<int> delay = {0, 1, 6, 10};
    static const std::vector<int> softQuantize = {0, 1, 6, 7, 8, 9, 10, 11};
    static const std::vector<int> rest = {0, 11};
    static const std::vector<int> detune = {0, 1, 6};
    static const std::vector<int> none = {0};
    switch (slot) {
        case 0:
            return statusOnly;
        case 8:
            return length;
        case 10:
        case 11:
            return delay;
        case 12:
            return softQuantize;
        case 13:
            return rest;
        case 14:
        case 15:
            return detune;
        default:
            return slot >= 1 && slot <= 9 ? all : none;
    }
}

// Position and operation number differ as soon as a list has gaps: in slot 12 operation 7 is item
// 3. An operation the slot does not offer gives -1.
int ItemOfOperation(int slot, int op) {
    const auto& ops = OfferedOperations(slot);
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i] == op) return static_cast<int>(i);
    return -1;
}

// The way back. An item outside the list, such as -1 for no selection, becomes operation 0,
// "KEEP".
int OperationOfItem(int slot, int item) {
    const auto& ops = OfferedOperations(slot);
    return item >= 0 && item < static_cast<int>(ops.size()) ? ops[static_cast<size_t>(item)] : 0;
}

// These slots do have operation 9 in their offered list, so a caller has to ask here as well.
bool RefusesTableTransform(int slot, int op) {
    return op == 9 && (slot == 3 || slot == 5 || slot == 9);
}

ValueArea ValueAreaOf(int slot, int op) {
    // The slot is not tested: it must lie in 0 to 16.
    const ModParameterRange& r = ModificationRangeTable()[static_cast<size_t>(slot)];
    const std::string L = std::to_string(r.min), H = std::to_string(r.max);
    const bool wide = slot == 8 || slot == 10;
    ValueArea a;
    a.left = 370;
    // Differences of the widest ranges reach past int32; they are clamped.
    auto diff = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min() + 1,
                                                        std::numeric_limits<int32_t>::max() - 1));
    };
    switch (op) {
        case 1:
            // For slots 8 and 10 only the lower limit is shown, as the upper one has ten digits.
            a.rangeText = wide ? L + "..." : L + " ... " + H;
            a.fields = slot == 0 ? ValueArea::Fields::Status : ValueArea::Fields::Int;
            a.lo = r.min, a.hi = r.max, a.width = wide ? 80 : 33, a.remoteVar = slot == 0 ? -1 : 0;
            if (slot == 0) a.left = 290;
            break;
        case 2:
        case 3:
            // An offset must be able to reach from one end of the range to the other: 0 to 127
            // gives -127 to 127, and -127 to 127 gives -254 to 254. The subtraction is done in 64
            // bits.
            a.lo = diff(int64_t{r.min} - r.max), a.hi = diff(int64_t{r.max} - r.min);
            a.rangeText =
                slot == 8 ? "- ..Millisecs.. +" : std::to_string(a.lo) + " ... " + std::to_string(a.hi);
            // The real-time variables are numbered on through the operations: 0 for set, 1 to 4
            // for operations 2 to 5, then the pairs 5/6 and 7/8, and 9 for the centre.
            a.fields = ValueArea::Fields::Int, a.width = slot == 8 ? 80 : 33, a.remoteVar = op - 1;
            break;
        case 4:
        case 5:
            a.rangeText = op == 4 ? "-1000...1000" : "0.0000001...";
            a.fields = ValueArea::Fields::Float, a.floatLo = op == 4 ? -1000.0 : kSmallestDivisor,
            a.floatHi = 1000.0;
            a.width = 55, a.remoteVar = op - 1;
            break;
        case 6:
        case 7:
            a.rangeText = op == 6 ? L + " ... " + H : "-1000...1000";
            a.fields = ValueArea::Fields::IntPair;
            a.lo = op == 6 ? r.min : -1000, a.hi = op == 6 ? r.max : 1000;
            a.width = 40, a.secondLeft = 453, a.remoteVar = op == 6 ? 5 : 7, a.remoteVar2 = op == 6 ? 6 : 8;
            break;
        case 8:
            a.rangeText = H + "..." + L + "  Center:";
            a.fields = ValueArea::Fields::Int, a.lo = r.min, a.hi = r.max, a.width = wide ? 80 : 33,
            a.left = 420;
            // The soft-quantize row has no real-time parameter for its centre.
            a.remoteVar = slot == 12 ? -1 : 9;
            break;
        case 9:
            a.fields = ValueArea::Fields::TableButton, a.width = 50, a.left = 290;
            break;
        case 10:
            // The limits 0 to 12 match the thirteen items of UseSourceItems and must follow if
            // that list grows.
            a.fields = ValueArea::Fields::Source, a.lo = 0, a.hi = 12, a.width = 170, a.left = 290;
            break;
        case 11:
            a.rangeText = "Contr. 6 on Channel:";
            a.fields = ValueArea::Fields::Channel, a.lo = 1, a.hi = 16, a.width = 20, a.left = 395;
            break;
        default:
            a.left = 0;
            break;
    }
    return a;
}

// Wait means the text may still become a number, as an empty field or a lone sign does. A minus
// only waits where negative values are allowed.
TypedVerdict JudgeIntegerText(const std::string& text, int32_t min, int32_t max) {
    TypedVerdict v;
    if (text.empty() || (text == "-" && min < 0) || text == "+") {
        v.kind = TypedVerdict::Kind::Wait;
        return v;
    }
    // strtoll sets errno on overflow but does not clear it, so an old error would spoil the test.
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be used up, so "12a" fails. strtoll would skip a leading space, so that
    // is excluded by hand.
    const bool number = errno == 0 && end != text.c_str() && *end == '\0' && text.front() != ' ';
    if (number && n != 2147483647LL && n >= min && n <= max) {
        v.kind = TypedVerdict::Kind::Store;
        v.value = static_cast<int32_t>(n);
    }
    return v;
}

TypedVerdict JudgeFloatText(const std::string& text, double min, char separator) {
    TypedVerdict v;
    if (text.empty() || (text == "-" && min < 0) || text == "+") {
        v.kind = TypedVerdict::Kind::Wait;
        return v;
    }
    bool seenSeparator = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= '0' && c <= '9') || c == '-') continue;
        // A second separator, one in first place or any other character ends the test.
        if (c != separator || seenSeparator || i == 0) return v;
        seenSeparator = true;
        // A separator at the end waits for its decimals: "0," may become "0,5".
        if (i + 1 == text.size()) {
            v.kind = TypedVerdict::Kind::Wait;
            return v;
        }
    }
    std::string plain = text;
    for (char& c : plain)
        if (c == separator) c = '.';
    char* end = nullptr;
    const double d = std::strtod(plain.c_str(), &end);
    if (end == plain.c_str() || *end != '\0') return v;  // a minus after a digit: no number
    // Only the lower limit is judged here. With a positive minimum, a typed 0 is replaced by that
    // minimum.
    if (d <= min) {
        v.kind = TypedVerdict::Kind::ReplaceWithMinimum;
        v.floatValue = min;
        return v;
    }
    v.kind = TypedVerdict::Kind::Store;
    v.floatValue = d;
    return v;
}

std::vector<std::string> UseSourceItems(const std::string& gridText) {
    std::vector<std::string> items;
    // Items 0 to 8 are slots 1 to 9, so the slot is the item plus one; the four items after them
    // have no slot of their own.
    for (int s = 1; s <= 9; ++s) items.push_back(ModificationRangeTable()[static_cast<size_t>(s)].name);
    items.push_back("Rest before this Note ms.");
    items.push_back("Scaled R.bef this Note");
    items.push_back("Quantized (0-127) to " + gridText);
    items.push_back("Contr.6 IN (0..127) Any Chan.");
    return items;
}

}  // namespace zelvo

// What a modification row of the Modifier's editor offers and accepts, without widgets:
// the slots' ranges, the operations each slot offers, the value area of each operation and
// the rules for typed values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvo {

// One slot's range entry (Parameter-Range of a modification row): limits and row name.
struct ModParameterRange {
    int32_t min = 0;
    int32_t max = 0;
    std::string name;
};

// The seventeen range entries; entries 0..15 are used.
const std::array<ModParameterRange, 17>& ModificationRangeTable();

// The captions of the twelve operations, by operation number.
const std::array<std::string, 12>& ModificationOperationTexts();

// The operations slot `slot` offers, item by item (item i selects entry i).
const std::vector<int>& OfferedOperations(int slot);
// The item showing operation `op` on `slot`, or -1 when the slot does not offer it.
int ItemOfOperation(int slot, int op);
// The operation of item `item` on `slot`; an item the slot does not have counts as 0.
int OperationOfItem(int slot, int item);

// The scaled rows that use tables around their modification refuse "table transf.".
bool RefusesTableTransform(int slot, int op);
inline constexpr const char* kScaledTableMessage =
    "Scaled parameters use tables before and after the modification. No point in transforming again!";
inline constexpr const char* kSoftQuantizeMessage =
    "You need a metronome with sync-connection to this modifier. Its tempo must be running to get an effect.";

// What the value area of a row shows for an operation.
struct ValueArea {
    std::string rangeText;
    // The value fields' kind and place.
    enum class Fields {
        None,
        Int,
        Float,
        IntPair,
        Status,
        TableButton,
        Source,
        Channel
    } fields = Fields::None;
    int32_t lo = 0;
    int32_t hi = 0;
    double floatLo = 0.0;
    double floatHi = 0.0;
    int width = 0;
    int left = 0;
    int secondLeft = 0;   // the second field of a pair
    int remoteVar = -1;   // remote variable of the first field (id = 10 x slot + var), -1: none
    int remoteVar2 = -1;  // of the second field
};
ValueArea ValueAreaOf(int slot, int op);

// The answer to a typed text: wait for more typing, return to the last valid text, store.
struct TypedVerdict {
    enum class Kind { Wait, Reject, Store, ReplaceWithMinimum } kind = Kind::Reject;
    int32_t value = 0;
    double floatValue = 0.0;
};
// An integer field's text within min..max.
TypedVerdict JudgeIntegerText(const std::string& text, int32_t min, int32_t max);
// A float field's text; `separator` is the locale's decimal separator. A value at or below
// `min` is never stored as typed.
TypedVerdict JudgeFloatText(const std::string& text, double min, char separator);
// The smallest divisor a divisor field holds.
inline constexpr double kSmallestDivisor = 0.0000001;

// The items of the "use instead:" source combo; `gridText` is the soft-quantize grid shown.
std::vector<std::string> UseSourceItems(const std::string& gridText);

}  // namespace zelvo

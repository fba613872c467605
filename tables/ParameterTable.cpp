/*
 * Looks up a module's table with a bounds check and returns a plain pointer; the module's array
 * keeps ownership.
 */
#include "ParameterTable.h"

#include "MidiModul.h"
#include "Table.h"

namespace zelvo {

Table* ParameterTable(MidiModul& module, int index) {
    auto entry = [](auto& array, int i) -> Table* {
        if (i < 0 || static_cast<size_t>(i) >= array.size()) return nullptr;
        return array[static_cast<size_t>(i)].get();
    };
    if (module.type == kTypeTempo) return entry(module.tables2, index);
    // Negative indexes also come this way and yield null.
    if (index < 2) return entry(module.tables3, index);
    return entry(module.tables2, index - 2);
}

}  // namespace zelvo

#pragma once
// The straight-line fill between two entries of a table. GUI thread (the editor).
#include <functional>

#include "Table.h"

namespace zelvo {

// For a < b at least 2 apart: every entry strictly between them gets its true value on
// the straight line through the true values of a and b (single precision), and its
// scaled value rounded; then the scaled values of a and b are rounded again from their
// true values. `rewritten` hears of every entry a..b. Nothing for closer or invalid indexes.
void FillLinear(Table& table, int a, int b, const std::function<void(int)>& rewritten);

}  // namespace zelvo

/*
 * Fills a stretch of a table in place, computing each entry from the start value so that rounding
 * errors do not add up.
 */
#include "TableInterpolation.h"

namespace zelvo {

void FillLinear(Table& table, int a, int b, const std::function<void(int)>& rewritten) {
    if (a < 0 || b >= kTableSize || b - a < 2) return;
    const float from = table.TrueValue(a);
    // True values 10 at index 4 and 30 at index 8 give step 5, hence 15, 20 and 25 between.
    const float step = (table.TrueValue(b) - from) / static_cast<float>(b - a);
    for (int k = 1; k <= b - a - 1; ++k) {
        const float v = from + static_cast<float>(k) * step;
        table.SetTrueValue(a + k, v);
        table.SetScaled(a + k, ScaledFromTrue(v));
        if (rewritten) rewritten(a + k);
    }
    for (const int end : {a, b}) {
        table.SetScaled(end, ScaledFromTrue(table.TrueValue(end)));
        if (rewritten) rewritten(end);
    }
}

}  // namespace zelvo

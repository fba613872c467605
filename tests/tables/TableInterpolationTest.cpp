/*
 * Checks that FillLinear puts the true values between two entries on a straight line, renews the
 * scaled values and reports the rewritten rows to its callback.
 */
#include "TableInterpolation.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelvo::test {
namespace {

TEST(FillLinearTest, FillsBetweenOnTheStraightLineAndRoundsTheEnds) {
    Table t;
    t.SetTrueValue(10, 2.6f);
    t.SetTrueValue(20, 7.6f);
    std::vector<int> rewritten;
    FillLinear(t, 10, 20, [&](int k) { rewritten.push_back(k); });
    const float step = (7.6f - 2.6f) / 10.0f;
    for (int k = 1; k < 10; ++k) {
        EXPECT_EQ(t.TrueValue(10 + k), 2.6f + static_cast<float>(k) * step) << k;
        EXPECT_EQ(t.Scaled(10 + k), ScaledFromTrue(2.6f + static_cast<float>(k) * step)) << k;
    }
    EXPECT_EQ(t.Scaled(10), 3);
    EXPECT_EQ(t.Scaled(20), 8);
    // Nine rows between plus both ends, whose scaled values are rounded anew: 2.6 gives 3.
    EXPECT_EQ(rewritten.size(), 11u);
    EXPECT_EQ(t.TrueValue(21), 21.0f);
}

TEST(FillLinearTest, NeighboursAndInvalidIndexesChangeNothing) {
    Table t;
    t.SetTrueValue(5, 9.7f);
    int calls = 0;
    for (const auto& [a, b] : {std::pair{5, 6}, {5, 5}, {-1, 30}, {100, 128}})
        FillLinear(t, a, b, [&](int) { ++calls; });
    EXPECT_EQ(calls, 0);
    // Still the default 5, not 10 from 9.7: a call without rows between does not round its ends
    // either.
    EXPECT_EQ(t.Scaled(5), 5);
}

}  // namespace
}  // namespace zelvo::test

#include <gtest/gtest.h>

#include "NumericHelpers.h"

namespace zelvo {
namespace {

TEST(NumericHelpers, ClampAndMinMaxFollowTheirDefinitions) {
    EXPECT_EQ(IClamp(0, 127, 130), 127);
    EXPECT_EQ(IClamp(1, 3, 0), 1);
    EXPECT_EQ(IClamp(5, 3, 4), 5);  // a wins when a > b
    EXPECT_EQ(IAbs(-7), 7);
    EXPECT_EQ(IMax(2, 9), 9);
    EXPECT_EQ(IMin(2, 9), 2);
    EXPECT_EQ(FClamp(0.0f, 1.0f, 1.5f), 1.0f);
    // FMax and FMin return their first argument on a tie: it matters for -0.0.
    EXPECT_TRUE(std::signbit(FMax(-0.0f, 0.0f)));
    EXPECT_TRUE(std::signbit(FMin(-0.0f, 0.0f)));
    EXPECT_EQ(DAbs(-2.5), 2.5);
    ProbeMemory(1 << 20);
    ProbeMemory(0);
}

}  // namespace
}  // namespace zelvo

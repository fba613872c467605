#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "ASIOConvertSamples.h"
#include "AudioRig.h"

namespace zelvo::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each float becomes its integer in the type's width, least significant byte first, packed
// from the start of the buffer it was read from; inside -1.0..1.0 as the scale gives it,
// beyond it held at the type's limits, never wrapped round to the other sign.
TEST(ConvertSamplesTest, FloatsBecomeIntegersInPlaceByteForByteAndSaturateBeyondFullScale) {
    struct Case {
        const char* name;
        void (*convert)(float*, int);
        std::vector<float> in;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"16-bit",
         ASIOConvertSamples::FloatToInt16,
         {0.5f, 1.0f, -1.0f, 1.5f, -1.5f, kNaN},
         {0xFF, 0x3F, 0xFF, 0x7F, 0x01, 0x80, 0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00}},
        {"24-bit",
         ASIOConvertSamples::FloatToInt24,
         {0.5f, 1.0f, -1.0f, 2.0f, -2.0f},
         {0xFF, 0xFF, 0x3F, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80}},
        {"32-bit",
         ASIOConvertSamples::FloatToInt32,
         {0.5f, 1.0f, -1.0f, 3.0f, -3.0f},
         {0xFF, 0xFF, 0xFF, 0x3F, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00,
          0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> buffer = c.in;
        c.convert(buffer.data(), static_cast<int>(buffer.size()));
        std::vector<uint8_t> packed(c.bytes.size());
        std::memcpy(packed.data(), buffer.data(), packed.size());
        EXPECT_EQ(packed, c.bytes);
    }
}

// One input channel of each type reaches the In module as floats in the left places of
// its block, the right places silent; a type without a conversion is silence, and so is a
// float that is no number. (Full scale itself is an overload, tested with the guard.)
TEST(ConvertSamplesTest, EachInputTypeReachesTheInModuleAsFloatsInTheLeftPlaces) {
    struct Case {
        int32_t type;
        std::vector<double> raw;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {kSampleInt16,
         {32767, -32767, 16384},
         {static_cast<float>(32767 / 32767.49999), static_cast<float>(-32767 / 32767.49999),
          static_cast<float>(16384 / 32767.49999)}},
        // The largest 3-byte sample reads just below 1.0.
        {kSampleInt24,
         {8388607, -8388607, 1},
         {static_cast<float>(2147483392 / 2147483647.49999),
          static_cast<float>(-2147483392.0 / 2147483647.49999), static_cast<float>(256 / 2147483647.49999)}},
        {kSampleInt32,
         {1073741824, -1073741824, 0},
         {static_cast<float>(1073741824 / 2147483647.49999),
          static_cast<float>(-1073741824 / 2147483647.49999), 0}},
        {kSampleFloat32, {0.25, -0.75, std::nan("")}, {0.25f, -0.75f, 0.0f}},
        {kSampleFloat64, {0.25, 0.5, 0.75}, {0, 0, 0}},
        {kSampleInt32Lsb24, {100, 200, 300}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto setup = AudioRig::DefaultSetup();
        setup.preferredSize = 3;
        setup.inputTypes = {c.type};
        AudioRig rig(setup);
        AudioSource* in = rig.AddSource();
        rig.driver->SetInput(0, c.raw);
        rig.driver->Step();
        ASSERT_EQ(in->blocks.size(), 1u);
        EXPECT_EQ(in->Left(0), c.expected);
        for (size_t i = 1; i < in->blocks[0].size(); i += 2) EXPECT_EQ(in->blocks[0][i], 0.0f);
    }
}

// What reaches the output half leaves in the first two channels' own type: integers at
// full scale, floats unchanged (beyond 1.0 too), integers held at their limits beyond it.
TEST(ConvertSamplesTest, TheOutputHalfLeavesInTheFirstTwoChannelsOwnType) {
    struct Case {
        int32_t type;
        std::vector<double> left, right;
    };
    // Left places 0.5, 1.5, -2.0; right places -0.5, -1.0, 0.25.
    const std::vector<float> half = {0.5f, -0.5f, 1.5f, -1.0f, -2.0f, 0.25f};
    const Case cases[] = {
        {kSampleInt16, {16383, 32767, -32768}, {-16383, -32767, 8191}},
        {kSampleInt24, {4194303, 8388607, -8388608}, {-4194303, -8388607, 2097151}},
        {kSampleInt32, {1073741823, 2147483647, -2147483648.0}, {-1073741823, -2147483647, 536870911}},
        {kSampleFloat32, {0.5, 1.5, -2.0}, {-0.5, -1.0, 0.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto setup = AudioRig::DefaultSetup();
        setup.preferredSize = 3;
        setup.outputTypes = {c.type, c.type};
        AudioRig rig(setup);
        rig.AddSource()->emit = half;
        rig.driver->Step(2);
        EXPECT_EQ(rig.Played(1, 0), c.left);
        EXPECT_EQ(rig.Played(1, 1), c.right);
    }
}

}  // namespace
}  // namespace zelvo::test

#include "SteppingAsioDriver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zelvo {
namespace {

// Values written in a type's bytes read back the same, in the type's width and byte order.
TEST(SteppingAsioDriverTest, SamplesRoundTripThroughEveryTypeInItsWidthAndByteOrder) {
    struct Case {
        int32_t type;
        double value;
        std::vector<uint8_t> bytes;
    };
    for (const Case& c : {Case{kSampleInt16, -2, {0xFE, 0xFF}}, Case{kSampleInt16Big, 258, {0x01, 0x02}},
                          Case{kSampleInt24, -8388608, {0x00, 0x00, 0x80}},
                          Case{kSampleInt32, 0x01020304, {0x04, 0x03, 0x02, 0x01}},
                          Case{kSampleFloat32, 0.5, {0x00, 0x00, 0x00, 0x3F}},
                          Case{kSampleFloat64Big, 1.0, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}}}) {
        SCOPED_TRACE(c.type);
        std::vector<uint8_t> bytes(c.bytes.size());
        SteppingAsioDriver::Encode(c.value, c.type, bytes.data());
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(SteppingAsioDriver::Decode(bytes, c.type), std::vector<double>{c.value});
    }
    EXPECT_EQ(AsioSampleBytes(5), 0);
}

// A switch hands the host its half with the input written into it, the halves alternate,
// the clock moves one buffer per switch without drifting, and both output halves are kept.
TEST(SteppingAsioDriverTest, StepsAlternateHalvesMoveTheClockAndCaptureTheOutput) {
    ManualClock clock;
    SteppingAsioDriver::Setup setup;
    setup.preferredSize = 3;
    setup.sampleRate = 44100.0;
    setup.inputTypes = {kSampleInt16};
    setup.outputTypes = {kSampleInt16};
    SteppingAsioDriver driver(setup, &clock);

    struct Seen {
        std::vector<int32_t> halves;
        std::vector<int64_t> micros;
        std::vector<int16_t> firstInput;
        AsioBufferInfo infos[2];
        ManualClock* clock;
    } seen{{}, {}, {}, {}, &clock};
    seen.infos[0].isInput = 1;
    seen.infos[1].isInput = 0;
    AsioCallbacks callbacks;
    callbacks.context = &seen;
    callbacks.bufferSwitchTimeInfo = [](void* context, AsioTime*, int32_t half, int32_t) -> AsioTime* {
        auto* s = static_cast<Seen*>(context);
        s->halves.push_back(half);
        s->micros.push_back(s->clock->EngineMicros());
        s->firstInput.push_back(static_cast<int16_t*>(s->infos[0].buffers[half])[0]);
        static_cast<int16_t*>(s->infos[1].buffers[half])[2] = static_cast<int16_t>(100 + half);
        return nullptr;
    };
    ASSERT_EQ(driver.CreateBuffers(seen.infos, 2, 3, callbacks), kAsioOk);
    driver.SetInput(0, {7});
    const int64_t start = clock.EngineMicros();
    driver.Step(3);
    driver.SetInput(0, {});
    driver.Step(1);

    EXPECT_EQ(seen.halves, (std::vector<int32_t>{0, 1, 0, 1}));
    EXPECT_EQ(seen.firstInput, (std::vector<int16_t>{7, 7, 7, 0}));
    // 3 frames at 44100 Hz: 68.03 us per buffer, counted from the start, not per step.
    EXPECT_EQ(seen.micros, (std::vector<int64_t>{start, start + 68, start + 136, start + 204}));
    ASSERT_EQ(driver.history.size(), 4u);
    EXPECT_EQ(driver.Played(1, 0), (std::vector<double>{0, 0, 101}));
    EXPECT_EQ(SteppingAsioDriver::Decode(driver.history[1].halves[0][0], kSampleInt16),
              (std::vector<double>{0, 0, 100}));
}

// An operation told to fail says so until it is healed; Init fails as false.
TEST(SteppingAsioDriverTest, InjectedFailuresHoldUntilHealed) {
    SteppingAsioDriver driver(SteppingAsioDriver::Setup{});
    int32_t inputs = 0, outputs = 0;
    driver.Fail(SteppingAsioDriver::Op::GetChannels, -7);
    driver.Fail(SteppingAsioDriver::Op::Init);
    EXPECT_EQ(driver.GetChannels(inputs, outputs), -7);
    EXPECT_FALSE(driver.Init());
    driver.Fail(SteppingAsioDriver::Op::GetChannels, kAsioOk);
    EXPECT_EQ(driver.GetChannels(inputs, outputs), kAsioOk);
    EXPECT_EQ(inputs, 1);
    EXPECT_EQ(outputs, 2);
}

}  // namespace
}  // namespace zelvo

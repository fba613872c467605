// The host over the RtAudio devices of this machine: each listed device either starts,
// calls back in alternating halves and stops, or fails and leaves no driver loaded; a
// device that has gone fails with a message. Without devices only the last part runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "AsioHost.h"
#include "RtAudioDriver.h"

namespace zelvo::test {
namespace {

std::atomic<int> rtCalls{0};
std::atomic<int> halfRepeats{0};
std::atomic<int32_t> lastHalf{-1};

AsioTime* Count(void* /*context*/, AsioTime* /*time*/, int32_t half, int32_t /*directProcess*/) {
    if (lastHalf.exchange(half) == half) halfRepeats.fetch_add(1);
    rtCalls.fetch_add(1);
    return nullptr;
}

TEST(AsioHostOnRtAudio, EveryDeviceStartsAndStopsOrLeavesNoDriverLoaded) {
    RtAudioDriverCatalog catalog;
    AsioHost host(catalog, &Count);
    for (const std::string& name : host.DriverNames()) {
        SCOPED_TRACE(name);
        rtCalls = 0;
        halfRepeats = 0;
        lastHalf = -1;
        if (host.StartAsioSession(name, {}) == 0) {
            EXPECT_EQ(host.GetAsioDrivers().CurrentDriver(), nullptr);
            continue;
        }
        EXPECT_EQ(host.State().channelInfos[0].type, kSampleFloat32);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (rtCalls.load() < 10 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        host.StopAsioSession();
        const int after = rtCalls.load();
        EXPECT_GE(after, 10);
        EXPECT_EQ(halfRepeats.load(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(rtCalls.load(), after) << "a call after the stop";
    }
}

TEST(AsioHostOnRtAudio, ADeviceThatHasGoneFailsWithAMessage) {
    RtAudioDriver driver(RtAudioDriver::kAlsa, "No such device here", "ALSA: No such device here");
    EXPECT_FALSE(driver.Init());
    EXPECT_FALSE(driver.ErrorMessage().empty());
    int32_t inputs = 5, outputs = 5;
    EXPECT_EQ(driver.GetChannels(inputs, outputs), kAsioNotPresent);
    EXPECT_EQ(inputs + outputs, 0);
    double rate = 1.0;
    EXPECT_EQ(driver.GetSampleRate(rate), kAsioNotPresent);
    AsioBufferInfo buffer;
    EXPECT_EQ(driver.CreateBuffers(&buffer, 1, 256, {}), kAsioNotPresent);
    EXPECT_EQ(driver.Start(), kAsioNotPresent);
    EXPECT_EQ(driver.Stop(), kAsioOk);
    EXPECT_EQ(driver.DisposeBuffers(), kAsioOk);
}

}  // namespace
}  // namespace zelvo::test

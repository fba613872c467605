#include "RtMidiDevices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zelvo {
namespace {

// No sequencer device and a JACK server name nobody runs: the machine has no MIDI system.
RtMidiSetup NoSystem() {
    const std::string server = "zelvo-none-" + std::to_string(getpid());
    // Set before any thread starts.
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    setenv("JACK_NO_START_SERVER", "1", 1);            // NOLINT(concurrency-mt-unsafe)
    RtMidiSetup s;
    s.sequencerDevice = "/nonexistent/snd/seq";
    return s;
}

// With no MIDI system even the program's own port has nowhere to live, so the lists are
// empty and nothing opens; the engine then sends nowhere.
TEST(RtMidiDevices, NoSystemMeansNoDevicesAndNothingOpens) {
    RtMidiDevices devices(NoSystem());
    EXPECT_TRUE(devices.InputNames().empty());
    EXPECT_TRUE(devices.OutputNames().empty());
    EXPECT_FALSE(devices.JackAvailable());
    EXPECT_FALSE(devices.AlsaAvailable());
    EXPECT_EQ(devices.OpenOutput(0), nullptr);
    EXPECT_FALSE(devices.OpenInput(0, [](uint32_t) {}));
    devices.CloseInput();
    devices.CloseOutput(nullptr);
}

}  // namespace
}  // namespace zelvo

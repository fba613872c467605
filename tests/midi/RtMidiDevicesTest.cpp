#include "JackMidiDevices.h"
#include "RtMidiDevices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zelvo {
namespace {

// No sequencer device and a JACK server name nobody runs: the machine has no MIDI system.
JackMidiDevices::Setup NoSystem() {
    const std::string server = "zelvo-none-" + std::to_string(getpid());
    // Set before any thread starts.
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    setenv("JACK_NO_START_SERVER", "1", 1);            // NOLINT(concurrency-mt-unsafe)
    JackMidiDevices::Setup s;
    s.alsa.sequencerDevice = "/nonexistent/snd/seq";
    return s;
}

// With no MIDI system even the program's own port has nowhere to live, so the lists are
// empty and nothing opens; the engine then sends nowhere. The user is told what to start
// or load.
TEST(MidiDevicesOfTheSystem, NoSystemMeansNoDevicesAndNothingOpens) {
    JackMidiDevices devices(NoSystem());
    const std::string missing = devices.MissingSystem();
    EXPECT_EQ(missing.rfind("No MIDI system found.\n", 0), 0u) << missing;
    EXPECT_NE(missing.find("Start a JACK server"), std::string::npos) << missing;
    EXPECT_NE(missing.find("load the ALSA sequencer (sudo modprobe snd-seq)"), std::string::npos) << missing;
    EXPECT_TRUE(devices.InputNames().empty());
    EXPECT_TRUE(devices.OutputNames().empty());
    EXPECT_FALSE(devices.JackRunning());
    EXPECT_EQ(devices.OpenOutput(0), nullptr);
    EXPECT_FALSE(devices.OpenInput(0, [](uint32_t, int64_t) {}));
    devices.CloseInput();
    devices.CloseOutput(nullptr);
}

// A sequencer device that is there but cannot be used (not ours to open, or not a
// sequencer at all) wants permission, not a kernel module.
TEST(MidiDevicesOfTheSystem, ASequencerThatIsThereButUnusableAsksForAccess) {
    if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
    JackMidiDevices::Setup setup = NoSystem();
    char path[] = "/tmp/zelvo-seq-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    chmod(path, 0);
    setup.alsa.sequencerDevice = path;
    {
        JackMidiDevices devices(setup);
        EXPECT_TRUE(devices.OutputNames().empty());
        const std::string missing = devices.MissingSystem();
        EXPECT_NE(missing.find(std::string("let your user open ") + path), std::string::npos) << missing;
        EXPECT_EQ(missing.find("modprobe"), std::string::npos) << missing;
    }
    unlink(path);
}

// A device keeps its listed name when it comes back under other sequencer numbers, so a
// saved input or a room's output still finds it.
TEST(RtMidiDevices, AlsaPortsAreListedWithoutTheirClientAndPortNumbers) {
    const struct {
        std::string port;
        std::string listed;
    } cases[] = {
        {"USB Keys:USB Keys MIDI 1 24:0", "USB Keys:USB Keys MIDI 1"},
        {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
        {"X:Out 1:2 128:15", "X:Out 1:2"},  // only the last numbers go
        {"Synth:Port 24:", "Synth:Port 24:"},
        {"Synth:Port :0", "Synth:Port :0"},
        {"Synth:Port 2a:0", "Synth:Port 2a:0"},
        {"Synth:Port-24:0", "Synth:Port-24:0"},
        {" 24:0", " 24:0"},  // nothing would be left
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(ListedPortName(c.port), c.listed);
    }
    // Plugged in again after another device: other numbers, the same name.
    EXPECT_EQ(ListedPortName("USB Keys:USB Keys MIDI 1 24:0"),
              ListedPortName("USB Keys:USB Keys MIDI 1 28:0"));
}

// The sequencer reports the gap since the message before arrived; how long a message
// waited for the input thread follows from when the thread takes it. A thread that keeps up
// sees no wait, one that falls behind sees it grow, and once it catches up the count starts
// afresh, so the two clocks never drift apart while the input is quiet.
TEST(RtMidiDevices, AMessageWaitsAsLongAsTheThreadTakesLongerThanTheGapsBetweenArrivals) {
    struct Step {
        int64_t takenMicros;
        double gapSeconds;
        int64_t waited;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"kept up", {{1'000, 0.0, 0}, {3'000, 0.002, 0}, {3'500, 0.0005, 0}}},
        {"falls behind", {{0, 0.0, 0}, {3'000, 0.001, 2'000}, {6'000, 0.001, 4'000}, {6'100, 0.0, 4'100}}},
        {"catches up and starts afresh",
         {{0, 0.0, 0}, {5'000, 0.001, 4'000}, {5'100, 0.5, 0}, {9'100, 0.001, 3'000}}},
        {"a gap the clock cannot hold", {{0, 0.0, 0}, {1'000, -1.0, 1'000}, {2'000, 1e300, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputWaits waits;
        for (const Step& s : c.steps) EXPECT_EQ(waits.Taken(s.takenMicros, s.gapSeconds), s.waited);
        waits.Reset();
        EXPECT_EQ(waits.Taken(100'000, 0.001), 0) << "the first message after a reset";
    }
}

}  // namespace
}  // namespace zelvo

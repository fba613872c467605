// The audio driver list against a running JACK server: the program's own JACK client comes
// first, the other systems' devices follow (JACK is never listed again through RtAudio),
// and listing starts no stream and makes no client of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "JackAudioDriver.h"
#include "JackMidiClient.h"
#include "JackMidiDevices.h"
#include "JackPorts.h"
#include "JackTestServer.h"
#include "JoinedDriverCatalog.h"
#include "RtAudioDriver.h"

namespace zelvo::test {
namespace {

TEST(AudioDriverList, TheProgramsOwnClientComesFirstAndListingOpensNothing) {
    ZELVO_REQUIRE_JACK_SERVER();
    JackMidiDevices devices;
    JackAudioDriverCatalog jack(devices);
    RtAudioDriverCatalog others;
    JoinedDriverCatalog drivers({&jack, &others});
    const std::vector<std::string> names = drivers.DriverNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "JACK: Zelvo2");
    for (size_t i = 1; i < names.size(); ++i) {
        EXPECT_NE(names[i].find(": "), std::string::npos) << names[i];
        EXPECT_NE(names[i].rfind("Jack", 0), 0u) << names[i];
        EXPECT_NE(names[i].rfind("JACK", 0), 0u) << names[i];
    }
    EXPECT_EQ(drivers.DriverNames(), names);
    // The program's one client, with its MIDI ports only: no driver has opened yet.
    EXPECT_EQ(PortsOf("Zelvo2"), (std::set<std::string>{"Zelvo2:midi_in", "Zelvo2:midi_out"}));
}

}  // namespace
}  // namespace zelvo::test

// The audio driver list against a running JACK server: its devices are listed under the
// JACK API, and listing starts no stream (the server sees no new client afterwards).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "JackMidiClient.h"
#include "RtAudioDrivers.h"

namespace zelvo::test {
namespace {

TEST(AudioDriverList, ListsTheJackServersDevicesWithoutOpeningAStream) {
    setenv("JACK_NO_START_SERVER", "1", 1);  // NOLINT(concurrency-mt-unsafe): no thread yet
    if (!JackServerAnswers()) {
        if (std::getenv("JACK_DEFAULT_SERVER") != nullptr) FAIL() << "the JACK test server does not answer";
        GTEST_SKIP() << "no JACK server; CTest starts one with scripts/jack-test-server.sh";
    }
    RtAudioDrivers drivers;
    const std::vector<std::string> names = drivers.DriverNames();
    EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                            [](const std::string& n) { return n.rfind("Jack: ", 0) == 0; }))
        << "no JACK device among " << names.size();
    for (const std::string& n : names) EXPECT_NE(n.find(": "), std::string::npos) << n;
    EXPECT_EQ(drivers.DriverNames(), names);  // nothing was left open that would show up
}

}  // namespace
}  // namespace zelvo::test

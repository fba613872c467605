#pragma once
// The JACK server the tests of the `jack` label share. CTest's fixture starts it and names
// it in JACK_DEFAULT_SERVER, so there a server that does not answer fails the test; run by
// hand without one, the test is skipped. No test ever starts a server by accident.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "JackMidiClient.h"

// At the top of a test or of its fixture's SetUp, before any thread starts.
#define ZELVO_REQUIRE_JACK_SERVER()                                                                \
    do {                                                                                           \
        setenv("JACK_NO_START_SERVER", "1", 1); /* NOLINT(concurrency-mt-unsafe): no thread yet */ \
        if (!::zelvo::test::JackServerAnswers()) {                                                 \
            if (std::getenv("JACK_DEFAULT_SERVER") != nullptr)                                     \
                FAIL() << "the JACK test server does not answer";                                  \
            GTEST_SKIP() << "no JACK server; CTest starts one with scripts/jack-test-server.sh";   \
        }                                                                                          \
    } while (false)

namespace zelvo::test {

// Whether a check of timing is to be made: it held, or none of the server's late cycles
// (the xruns its clients counted) fell in what it times, since one moves everything after
// it. Otherwise the test's output says which check was left out, and the test goes on.
inline bool TimingToCheck(bool held, const char* check, int xruns) {
    if (held || xruns == 0) return true;
    std::printf("[ SKIPPED  ] %s: the server reported %d xruns\n", check, xruns);
    std::fflush(stdout);
    return false;
}

}  // namespace zelvo::test

#pragma once
// The JACK server the tests of the `jack` label share. CTest's fixture starts it and names
// it in JACK_DEFAULT_SERVER, so there a server that does not answer fails the test; run by
// hand without one, the test is skipped. No test ever starts a server by accident.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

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

// What can move the times at which the program takes played notes, beside the test's own
// timing: the server's late cycles (the xruns its clients counted), or a machine with more
// than twice the work its cores can take (the test command alone keeps it near one), whose
// threads then take the notes late. Empty when neither.
inline std::string TimingDisturbance(int xruns) {
    if (xruns > 0) return "the server reported " + std::to_string(xruns) + " xruns";
    double load = 0.0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0.0;
        std::fclose(f);
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (load > 2.0 * cores)
        return "the machine is busy (load " + std::to_string(load).substr(0, 5) + " on " +
               std::to_string(cores) + " cores)";
    return {};
}

// Whether a check of timing is to be made: it held, or nothing disturbed what it times
// (one late cycle moves everything after it). Otherwise the test's output says which
// check was left out and why, and the test goes on.
inline bool TimingToCheck(bool held, const char* check, int xruns) {
    const std::string why = held ? std::string() : TimingDisturbance(xruns);
    if (why.empty()) return true;
    std::printf("[ SKIPPED  ] %s: %s\n", check, why.c_str());
    std::fflush(stdout);
    return false;
}

}  // namespace zelvo::test

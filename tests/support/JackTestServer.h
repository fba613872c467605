#pragma once
// The JACK server the tests of the `jack` label share. CTest's fixture starts it and names
// it in JACK_DEFAULT_SERVER, so there a server that does not answer fails the test; run by
// hand without one, the test is skipped. No test ever starts a server by accident.
#include <gtest/gtest.h>

#include <cstdlib>

#include "JackMidiClient.h"
#include "TimingDisturbance.h"

// At the top of a test or of its fixture's SetUp, before any thread of its own starts; the
// late-wake watch starts afresh there.
#define ZELVO_REQUIRE_JACK_SERVER()                                                                \
    do {                                                                                           \
        setenv("JACK_NO_START_SERVER", "1", 1); /* NOLINT(concurrency-mt-unsafe): none reads it */ \
        ::zelvo::test::LateWakeWatch::Instance().Restart();                                        \
        if (!::zelvo::test::JackServerAnswers()) {                                                 \
            if (std::getenv("JACK_DEFAULT_SERVER") != nullptr)                                     \
                FAIL() << "the JACK test server does not answer";                                  \
            GTEST_SKIP() << "no JACK server; CTest starts one with scripts/jack-test-server.sh";   \
        }                                                                                          \
    } while (false)

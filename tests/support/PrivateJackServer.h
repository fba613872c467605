#pragma once
// A JACK server of a test's own (dummy backend, through the test script), for tests that
// stop and start it without touching the server the other tests share.
#include <cstdlib>
#include <string>
#include <utility>

#include "TimingDisturbance.h"

// Starts the test's own server; one a busy machine did not start in time skips the test
// with a word.
#define ZELVO_START_PRIVATE_SERVER(server)                                                                   \
    do {                                                                                                     \
        const bool zelvoStarted_ = (server).Start();                                                         \
        ZELVO_SKIP_UNLESS_TIMING_HELD(zelvoStarted_, "the test's own JACK server did not start in time", 0); \
        ASSERT_TRUE(zelvoStarted_) << "the test's own JACK server did not start";                            \
    } while (false)

namespace zelvo::test {

// A JACK server a test can stop and start by itself.
class PrivateJackServer {
public:
    // Named after the shared test server, so parallel build trees never meet.
    explicit PrivateJackServer(const std::string& suffix)
        : name_(std::string(std::getenv("JACK_DEFAULT_SERVER") != nullptr ? std::getenv("JACK_DEFAULT_SERVER")
                                                                          : "zelvo-test") +
                "-" + suffix),
          state_("/tmp/" + name_) {}
    ~PrivateJackServer() { Stop(); }
    PrivateJackServer(const PrivateJackServer&) = delete;
    PrivateJackServer& operator=(const PrivateJackServer&) = delete;

    bool Start() { return Run("start") == 0; }
    // As a musician's jackd ends: its clients are told and lose it.
    void Stop() { Run("stop"); }
    const std::string& Name() const { return name_; }

private:
    int Run(const char* action) const {
        const std::string command = "JACK_DEFAULT_SERVER='" + name_ + "' '" + ZELVO_JACK_SCRIPT + "' " +
                                    action + " '" + state_ + "' >/dev/null 2>&1";
        return std::system(
            command.c_str());  // NOLINT(concurrency-mt-unsafe): the caller's thread alone forks
    }
    std::string name_;
    std::string state_;
};

}  // namespace zelvo::test

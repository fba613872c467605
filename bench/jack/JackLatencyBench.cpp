// MIDI through the program over JACK (RtMidi input -> In -> Thru -> Out -> schedule ->
// RtMidi output), as latency in JACK frames from the sender's event to the receiver's,
// beside a bare thru client measured in the same run on the same server. RtMidi writes
// what it sends at the start of a cycle, so an event can leave "before" its offset in the
// cycle it came in: the minimum can be negative, and the spread is about one period. Needs a JACK
// server: it uses the one JACK_DEFAULT_SERVER names, or starts a private dummy server with
// the test script, or skips.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "JackMidiClient.h"
#include "JackRig.h"
#include "MidiMessages.h"

namespace zelvo::test {
namespace {

constexpr size_t kMessages = 10000;
constexpr int kPerCycle = 8;

// Starts a private server when none answers, and stops it when the program ends.
class BenchServer {
public:
    static bool Ready() {
        static BenchServer server;
        return server.ready_;
    }

private:
    BenchServer() {
        setenv("JACK_NO_START_SERVER", "1", 1);  // NOLINT(concurrency-mt-unsafe): no thread yet
        if (std::getenv("JACK_DEFAULT_SERVER") != nullptr && JackServerAnswers()) {
            ready_ = true;
            return;
        }
        const std::string name = "zelvo-bench-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);  // NOLINT(concurrency-mt-unsafe): no thread yet
        state_ = "/tmp/" + name;
        started_ = std::system((std::string(ZELVO_JACK_SCRIPT) + " start " + state_ + " >&2").c_str()) == 0;
        ready_ = started_ && JackServerAnswers();
    }
    ~BenchServer() {
        if (started_) std::system((std::string(ZELVO_JACK_SCRIPT) + " stop " + state_).c_str());
    }
    bool ready_ = false;
    bool started_ = false;
    std::string state_;
};

// Controllers whose (channel, number, value) names the message: lost ones can be told
// apart from late ones, and no value is 127, so no controller gesture adds messages.
RawMidi Numbered(size_t i) {
    return Bytes(Controller(static_cast<int>(i % 16) + 1, static_cast<int>((i / 16) % 120),
                            static_cast<int>((i / 1920) % 127)));
}

struct Figures {
    double p50 = 0, p99 = 0, max = 0, min = 0;
    size_t lost = 0;
    int xruns = 0;
    jack_nframes_t period = 0;
};

// Plays kMessages through `in` -> ... -> `out` and matches what arrives.
bool Measure(const std::string& in, const std::string& out, Figures& f, std::string& error) {
    JackMidiClient sender("zelvo-bench-sender", true, false);
    JackMidiClient receiver("zelvo-bench-receiver", false, true, kMessages + 100);
    if (!sender.Ok() || !receiver.Ok() || !sender.Connect(sender.OutputPort(), in) ||
        !receiver.Connect(out, receiver.InputPort())) {
        error = "could not connect " + in + " and " + out;
        return false;
    }
    std::vector<RawMidi> messages;
    std::unordered_map<uint32_t, size_t> index;
    for (size_t i = 0; i < kMessages; ++i) {
        messages.push_back(Numbered(i));
        index[messages.back().Packed()] = i;
    }
    sender.Play(messages, kPerCycle);
    WaitFor([&] { return sender.DonePlaying(); }, std::chrono::seconds(120));
    WaitFor([&] { return receiver.ReceivedCount() >= kMessages; }, std::chrono::seconds(2));

    std::vector<double> latency;
    std::vector<bool> seen(kMessages, false);
    for (size_t r = 0, n = receiver.ReceivedCount(); r < n; ++r) {
        const StampedMidi& s = receiver.Received(r);
        const auto it = index.find(s.message.Packed());
        if (it == index.end() || seen[it->second]) continue;
        seen[it->second] = true;
        latency.push_back(
            static_cast<double>(static_cast<int32_t>(s.frame - sender.SentFrames()[it->second])));
    }
    f.lost = kMessages - latency.size();
    f.xruns = receiver.Xruns();
    f.period = receiver.BufferSize();
    if (latency.empty()) {
        error = "nothing arrived";
        return false;
    }
    std::sort(latency.begin(), latency.end());
    const auto at = [&](double q) {
        return latency[static_cast<size_t>(q * static_cast<double>(latency.size() - 1))];
    };
    f.p50 = at(0.5);
    f.p99 = at(0.99);
    f.max = latency.back();
    f.min = latency.front();
    return true;
}

void Report(benchmark::State& state, const Figures& f) {
    state.counters["p50_frames"] = f.p50;
    state.counters["p99_frames"] = f.p99;
    state.counters["max_frames"] = f.max;
    state.counters["min_frames"] = f.min;
    state.counters["jitter_frames"] = f.max - f.min;
    state.counters["lost"] = static_cast<double>(f.lost);
    state.counters["xruns"] = f.xruns;
    state.counters["period"] = f.period;
}

void BM_JackBareThruClient(benchmark::State& state) {
    if (!BenchServer::Ready()) {
        state.SkipWithError("no JACK server could be started");
        return;
    }
    for (auto _ : state) {
        JackThruClient thru("zelvo-bench-thru");
        Figures f;
        std::string error;
        if (!thru.Ok() || !Measure(thru.InputPort(), thru.OutputPort(), f, error)) {
            state.SkipWithError(error.empty() ? "thru client did not start" : error.c_str());
            return;
        }
        Report(state, f);
    }
}

void BM_JackThroughProgram(benchmark::State& state) {
    if (!BenchServer::Ready()) {
        state.SkipWithError("no JACK server could be started");
        return;
    }
    for (auto _ : state) {
        JackRig rig;
        JackMidiClient finder("zelvo-bench-finder", false, false);
        const std::string in = finder.FindPort("^Zelvo2:midi_in$", JackPortIsInput);
        const std::string out = finder.FindPort("^Zelvo2:midi_out$", JackPortIsOutput);
        Figures f;
        std::string error;
        if (!Measure(in, out, f, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        Report(state, f);
    }
}

BENCHMARK(BM_JackBareThruClient)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JackThroughProgram)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelvo::test

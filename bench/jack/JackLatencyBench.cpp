// MIDI through the program over JACK (its own input port -> MIDI-in thread -> In -> Out ->
// output schedule -> its own output port, stamped one period after the input) beside the
// bare same-cycle thru client, both fed by one sender in the same cycles. Latency is in
// frames from the sender's event to the receiver's; jitter is p99 - p1. What to hope for:
// p99 at most one period above the thru client's, jitter under 1/8 period, nothing lost
// while the server has no xrun, and under 0.1 % of the answers later than one period (the
// thru client's own share of late ones, which only a late cycle makes, beside it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "JackBench.h"
#include "MidiMessages.h"

namespace zelvo::test {
namespace {

constexpr size_t kMessages = 6000;
constexpr int kPerCycle = 8;

// Controllers whose (channel, number, value) names the message: lost ones can be told
// apart from late ones, and no value is 127, so no controller gesture adds messages.
RawMidi Numbered(size_t i) {
    return Bytes(Controller(static_cast<int>(i % 16) + 1, static_cast<int>((i / 16) % 120),
                            static_cast<int>((i / 1920) % 127)));
}

// Latency figures of one path, in frames.
struct Latency {
    double p1 = 0, p50 = 0, p99 = 0, max = 0;
    double lost = 0;
    double lateShare = 0;       // of the matched ones, those later than `onTime` frames
    double lateShareClear = 0;  // the same of those that left away from an xrun
};

// Matches what `receiver` got with what `sender` played.
Latency Match(const JackMidiClient& sender, const JackMidiClient& receiver,
              const std::unordered_map<uint32_t, size_t>& index, double onTime) {
    std::vector<double> frames;
    std::vector<bool> seen(index.size(), false);
    // Away from an xrun: from 100 ms before the receiver was told of one to 10 ms after.
    const std::vector<jack_time_t> xruns = receiver.XrunTimes();
    double clear = 0;
    double lateClear = 0;
    for (size_t r = 0, n = receiver.ReceivedCount(); r < n; ++r) {
        const StampedMidi& s = receiver.Received(r);
        const auto it = index.find(s.message.Packed());
        if (it == index.end() || seen[it->second]) continue;
        seen[it->second] = true;
        frames.push_back(
            static_cast<double>(static_cast<int32_t>(s.frame - sender.SentFrames()[it->second])));
        const jack_time_t at = s.frameUsecs;
        if (std::none_of(xruns.begin(), xruns.end(),
                         [at](jack_time_t x) { return x + 10000 >= at && x <= at + 100000; })) {
            clear += 1;
            lateClear += frames.back() > onTime ? 1 : 0;
        }
    }
    Latency l;
    l.lateShareClear = clear > 0 ? lateClear / clear : 0;
    l.lost = static_cast<double>(index.size() - frames.size());
    if (frames.empty()) return l;
    l.lateShare = static_cast<double>(std::count_if(frames.begin(), frames.end(),
                                                    [onTime](double f) { return f > onTime; })) /
                  static_cast<double>(frames.size());
    std::sort(frames.begin(), frames.end());
    const auto at = [&frames](double q) {
        return frames[static_cast<size_t>(q * static_cast<double>(frames.size() - 1))];
    };
    l.p1 = at(0.01);
    l.p50 = at(0.5);
    l.p99 = at(0.99);
    l.max = frames.back();
    return l;
}

void BM_JackLatencyBesideThruClient(benchmark::State& state) {
    if (!HaveServer(state)) return;
    for (auto _ : state) {
        SideBySide s;
        if (!s.Ok()) {
            state.SkipWithError(s.error.c_str());
            return;
        }
        std::vector<RawMidi> messages;
        std::unordered_map<uint32_t, size_t> index;
        for (size_t i = 0; i < kMessages; ++i) {
            messages.push_back(Numbered(i));
            index[messages.back().Packed()] = i;
        }
        const int xrunsBefore = s.fromThru.Xruns();
        const int programXrunsBefore = s.room.Client()->Xruns();
        s.sender.Play(messages, kPerCycle);
        WaitFor([&] { return s.sender.DonePlaying(); }, std::chrono::seconds(60));
        WaitFor(
            [&] {
                return s.fromProgram.ReceivedCount() >= kMessages && s.fromThru.ReceivedCount() >= kMessages;
            },
            std::chrono::seconds(2));

        const double period = s.sender.BufferSize();
        const Latency thru = Match(s.sender, s.fromThru, index, 0);
        const Latency program = Match(s.sender, s.fromProgram, index, period);
        state.counters["period"] = period;
        state.counters["thru_p1"] = thru.p1;
        state.counters["thru_p50"] = thru.p50;
        state.counters["thru_p99"] = thru.p99;
        state.counters["thru_jitter"] = thru.p99 - thru.p1;
        state.counters["thru_lost"] = thru.lost;
        state.counters["p1"] = program.p1;
        state.counters["p50"] = program.p50;
        state.counters["p99"] = program.p99;
        state.counters["max"] = program.max;
        state.counters["jitter"] = program.p99 - program.p1;
        state.counters["lost"] = program.lost;
        state.counters["late_share"] = program.lateShare;
        state.counters["thru_late_share"] = thru.lateShare;
        state.counters["late_share_away_from_xruns"] = program.lateShareClear;
        state.counters["midi_in_realtime"] = s.room.Client()->MidiInRealTime() ? 1 : 0;
        // The goals as ratios to the thru client and the period: <= 1 and < 0.125.
        state.counters["p99_over_thru_periods"] = (program.p99 - thru.p99) / period;
        state.counters["jitter_periods"] = (program.p99 - program.p1) / period;
        state.counters["xruns"] = s.fromThru.Xruns() - xrunsBefore;
        state.counters["program_xruns"] = s.room.Client()->Xruns() - programXrunsBefore;
    }
}
BENCHMARK(BM_JackLatencyBesideThruClient)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelvo::test

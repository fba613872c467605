// A piece played at four times its speed into the program's In -> Out room and, in the
// same cycles, into the bare same-cycle thru client: what each lost, and what the program
// says it lost (its ring, parser and xrun counts). What to hope for: the program loses no
// more than the thru client, and every loss shows in its counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <random>
#include <vector>

#include "JackBench.h"
#include "MidiMessages.h"

namespace zelvo::test {
namespace {

constexpr int kBars = 16;
constexpr double kBarMs = 2000;  // 4/4 at 120 beats a minute
constexpr double kBeatMs = kBarMs / 4;
constexpr double kSpeed = 4;

// One message of the piece at its time.
struct TimedMessage {
    double ms = 0;
    uint32_t packed = 0;
};

// A piano on channel 1 (pedal, block chords, left-hand chords, a fast melody with runs and
// pitch bends), a string pad on channel 2 (mod wheel and expression swells) and drums on
// channel 10, humanised a little. A key is struck again only after its release.
class Piece {
public:
    Piece() {
        const std::array<int, 4> roots = {48, 45, 41, 43};  // I vi IV V
        const std::array<int, 7> scale = {0, 2, 4, 5, 7, 9, 11};
        int melody = 3;  // scale step above C5
        for (int bar = 0; bar < kBars; ++bar) {
            const double t0 = bar * kBarMs;
            const int root = roots[static_cast<size_t>(bar % 4)];
            const int third = bar % 4 == 1 ? 3 : 4;
            Control(1, 64, 127, t0 + 25);
            Control(1, 64, 0, t0 + kBarMs - 40);

            // Both hands on beat 1, then the left hand alone on the other beats.
            for (int key : {root - 12, root, root + third, root + 7, root + 12, root + 24, root + 24 + third,
                            root + 31, root + 36})
                Note(1, key, t0 + Pick(0, 12), kBeatMs * 0.9, Pick(80, 110));
            for (int beat = 1; beat < 4; ++beat)
                for (int key : {root, root + third, root + 7})
                    Note(1, key, t0 + beat * kBeatMs + Pick(0, 8), kBeatMs * 0.8, Pick(55, 80));

            // Sixteenths, and a run of thirty-seconds on the last beat of every other bar.
            const int steps = bar % 2 == 1 ? 20 : 16;
            double t = t0;
            for (int i = 0; i < steps; ++i) {
                const double step = bar % 2 == 1 && i >= 12 ? kBeatMs / 8 : kBeatMs / 4;
                melody = std::clamp(melody + Pick(-2, 2), 0, 13);
                const int key = 72 + 12 * (melody / 7) + scale[static_cast<size_t>(melody % 7)];
                Note(1, key, t + Pick(0, 6), step * 0.85, Pick(60, 105));
                t += step;
            }
            if (bar % 2 == 0) {
                // A bend up a tone and back on beat 3, a point every 10 ms.
                for (int i = 0; i <= 40; ++i) {
                    const int up = i <= 20 ? i : 40 - i;
                    Bend(1, 8192 + up * 4096 / 20, t0 + 2 * kBeatMs + i * 10);
                }
            }

            // The pad: one chord a bar, an expression swell, the mod wheel on every other bar.
            for (int key : {root + 12, root + 12 + third, root + 19, root + 24})
                Note(2, key, t0 + Pick(0, 20), kBarMs - 60, Pick(50, 70));
            for (double at = 0; at < kBarMs; at += 40)
                Control(2, 11, 40 + static_cast<int>(60 * std::sin(std::numbers::pi * at / kBarMs)), t0 + at);
            if (bar % 2 == 1)
                for (double at = 0; at < 1000; at += 15)
                    Control(2, 1, 57 + static_cast<int>(57 * std::sin(2 * std::numbers::pi * at / 1000)),
                            t0 + 500 + at);

            for (int eighth = 0; eighth < 8; ++eighth) {
                const double at = t0 + eighth * kBeatMs / 2 + Pick(0, 5);
                Note(10, 42, at, 40, Pick(50, 90));
                if (eighth % 4 == 0) Note(10, 36, at, 60, Pick(90, 120));
                if (eighth % 4 == 2) Note(10, 38, at, 60, Pick(80, 115));
            }
        }
        // In time order; at one moment a release before a strike, so a key struck again
        // right after it ends is a new note.
        std::stable_sort(messages_.begin(), messages_.end(),
                         [](const TimedMessage& a, const TimedMessage& b) {
                             if (a.ms != b.ms) return a.ms < b.ms;
                             return !StartsNote(a.packed) && StartsNote(b.packed);
                         });
    }

    const std::vector<TimedMessage>& Messages() const { return messages_; }

private:
    int Pick(int lo, int hi) { return lo + static_cast<int>(random_() % static_cast<uint32_t>(hi - lo + 1)); }
    void Note(int channel, int key, double at, double length, int velocity) {
        double& free = freeAt_[static_cast<size_t>(channel - 1) * 128 + static_cast<size_t>(key)];
        if (at < free) return;
        free = at + length;
        messages_.push_back({at, NoteOn(channel, key, velocity)});
        messages_.push_back({at + length, NoteOff(channel, key)});
    }
    void Control(int channel, int number, int value, double at) {
        messages_.push_back({at, Controller(channel, number, value)});
    }
    void Bend(int channel, int value, double at) {
        const int v = std::clamp(value, 0, 16383);
        messages_.push_back({at, PitchBend(channel, v & 0x7F, v >> 7)});
    }

    std::mt19937 random_{20240611};
    std::array<double, size_t{16} * 128> freeAt_{};
    std::vector<TimedMessage> messages_;
};

// What one path lost of the piece.
struct Losses {
    double all = 0;      // messages sent and not received
    double noteOns = 0;  // of them, Note-Ons
    double extra = 0;    // received and never sent
};

Losses Compare(const std::map<uint32_t, int>& sent, const JackMidiClient& receiver) {
    std::map<uint32_t, int> left = sent;
    Losses l;
    for (size_t r = 0, n = receiver.ReceivedCount(); r < n; ++r) {
        // The thru client hands a Note-Off on as it is, the program as a Note-On with
        // velocity 0: both are compared as the program sends them.
        const auto it = left.find(AsSent(receiver.Received(r).message));
        if (it == left.end() || it->second == 0) {
            l.extra += 1;
        } else {
            --it->second;
        }
    }
    for (const auto& [packed, count] : left) {
        l.all += count;
        if (StartsNote(packed)) l.noteOns += count;
    }
    return l;
}

void BM_JackSongAtFourTimesSpeed(benchmark::State& state) {
    if (!HaveServer(state)) return;
    const Piece piece;
    for (auto _ : state) {
        SideBySide s;
        if (!s.Ok()) {
            state.SkipWithError(s.error.c_str());
            return;
        }
        const double framesPerMs = s.sender.SampleRate() / 1000.0;
        std::vector<RawMidi> messages;
        std::vector<jack_nframes_t> at;
        std::map<uint32_t, int> sent;
        double noteOns = 0;
        for (const TimedMessage& m : piece.Messages()) {
            messages.push_back(Bytes(m.packed));
            at.push_back(static_cast<jack_nframes_t>(std::lround(m.ms / kSpeed * framesPerMs)));
            ++sent[AsSent(messages.back())];
            noteOns += StartsNote(m.packed) ? 1 : 0;
        }
        const size_t count = messages.size();
        JackMidiDevices& devices = s.room.rig.devices;
        const int lostInputBefore = devices.LostInput();
        const int lostOutputBefore = devices.LostOutput();
        const int droppedBefore = devices.DroppedInput();
        const int programXrunsBefore = s.room.Client()->Xruns();
        const int xrunsBefore = s.fromThru.Xruns();

        s.sender.PlayAt(std::move(messages), std::move(at));
        WaitFor([&] { return s.sender.DonePlaying(); }, std::chrono::seconds(60));
        WaitFor([&] { return s.fromProgram.ReceivedCount() >= count && s.fromThru.ReceivedCount() >= count; },
                std::chrono::seconds(2));

        const Losses thru = Compare(sent, s.fromThru);
        const Losses program = Compare(sent, s.fromProgram);
        const double lostInput = devices.LostInput() - lostInputBefore;
        const double lostOutput = devices.LostOutput() - lostOutputBefore;
        const double dropped = devices.DroppedInput() - droppedBefore;
        state.counters["events"] = static_cast<double>(count);
        state.counters["note_ons"] = noteOns;
        state.counters["seconds"] = kBars * kBarMs / kSpeed / 1000;
        state.counters["thru_lost_note_ons"] = thru.noteOns;
        state.counters["thru_lost"] = thru.all;
        state.counters["lost_note_ons"] = program.noteOns;
        state.counters["lost"] = program.all;
        state.counters["extra"] = program.extra;
        state.counters["lost_input"] = lostInput;
        state.counters["lost_output"] = lostOutput;
        state.counters["dropped_input"] = dropped;
        // Losses of the program that none of its counters shows: 0 is the goal.
        state.counters["uncounted"] = std::max(0.0, program.all - (lostInput + lostOutput + dropped));
        state.counters["lost_over_thru"] = program.noteOns - thru.noteOns;
        state.counters["program_xruns"] = s.room.Client()->Xruns() - programXrunsBefore;
        state.counters["xruns"] = s.fromThru.Xruns() - xrunsBefore;
    }
}
BENCHMARK(BM_JackSongAtFourTimesSpeed)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zelvo::test

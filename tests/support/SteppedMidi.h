#pragma once
// Messages played at the program's MIDI input device on a hand-stepped clock, and what the
// program sends to its MIDI output device, recorded with the tick it went out at.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Clock.h"
#include "MidiDevices.h"
#include "ZelvoEngine.h"

namespace zelvo::test {

// One message the program sent to its MIDI output device, and the tick it went out at.
struct SentMessage {
    int32_t at = 0;
    uint32_t packed = 0;
};

// Plays messages at the program's MIDI input on a hand-stepped clock and records its output.
class SteppedMidi {
public:
    SteppedMidi(ManualClock& clock, VirtualMidiDevices& devices) : clock_(clock), devices_(devices) {}

    // Records from now on what goes to the output device the program has open.
    void Listen() {
        device = nullptr;
        for (auto& o : devices_.outputs)
            if (o->open) device = o.get();
        ASSERT_NE(device, nullptr);
        recorded_ = device->sent.size();
    }
    int32_t Now() const { return clock_.EngineTick(); }

    // A message arriving at the input device at tick `at`.
    void Feed(int32_t at, uint32_t packed) {
        const auto later = std::upper_bound(pending_.begin(), pending_.end(), at,
                                            [](int32_t t, const SentMessage& m) { return t < m.at; });
        pending_.insert(later, SentMessage{at, packed});
    }

    // Steps the engine as its threads would: the input's messages due, the timer pass each
    // tick, the slow thread's pass every fourth; the GUI thread handles what they posted.
    void Step(ZelvoEngine& engine, int32_t ticks) {
        for (int32_t i = 0; i < ticks; ++i) {
            clock_.Advance(1);
            const int32_t t = Now();
            while (!pending_.empty() && pending_.front().at <= t) {
                ASSERT_TRUE(devices_.Feed(pending_.front().packed));
                pending_.erase(pending_.begin());
            }
            engine.TimerCallback();
            if (t % 4 == 0) engine.SlowTick();
            Record(t);
            if (t % 20 == 0) QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }

    std::vector<SentMessage> sent;  // what the program sent since Listen
    VirtualMidiOutput* device = nullptr;

private:
    void Record(int32_t t) {
        if (device == nullptr) return;
        for (; recorded_ < device->sent.size(); ++recorded_) sent.push_back({t, device->sent[recorded_]});
    }

    ManualClock& clock_;
    VirtualMidiDevices& devices_;
    std::vector<SentMessage> pending_;  // messages for the input device, by tick
    size_t recorded_ = 0;
};

}  // namespace zelvo::test

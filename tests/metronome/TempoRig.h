#pragma once
// A Metronome on a hand-stepped engine, with a probe on its click output, for the clock's
// tests.
#include <algorithm>
#include <vector>

#include "DatTempo.h"
#include "EngineFixture.h"

namespace zelvo::test {

// One click as the probe received it.
struct HeardClick {
    int32_t tick = 0;
    int32_t value = 0;
    bool operator==(const HeardClick&) const = default;
};

// A Metronome wired to a probe, and the ticks that drive it.
struct TempoRig : EngineFixture {
    explicit TempoRig(int32_t tempo = 120, int32_t numerator = 4, int32_t denominator = 4) {
        metronome = Add<DatTempo>(clock.EngineTick(), tempo, numerator, denominator);
        probe = Add<ProbeModule>();
        Wire(metronome, probe, kKindControl, kInputSignal);
    }
    // One fast tick at engine tick t.
    void TickAt(int32_t t) {
        clock.Set(t);
        metronome->FastTick(t);
    }
    // A fast tick at every engine tick after the current one, up to t.
    void RunTo(int32_t t) {
        for (int32_t now = clock.EngineTick() + 1; now <= t; ++now) TickAt(now);
    }
    std::vector<HeardClick> Clicks() const {
        std::vector<HeardClick> heard;
        for (const MidiChannelMessage& e : probe->signal) heard.push_back({e.dueTick, e.data2});
        return heard;
    }
    // Notifications the Metronome posted with this code, drained from the queue.
    int Posted(int code) {
        int n = 0;
        notifier.Drain([&](const Notification& x) {
            if (x.code == code) ++n;
        });
        return n;
    }
    int32_t Now() const { return clock.EngineTick(); }

    DatTempo* metronome = nullptr;
    ProbeModule* probe = nullptr;
};

}  // namespace zelvo::test

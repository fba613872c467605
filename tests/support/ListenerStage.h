#pragma once
// A Listener module on a headless engine with a hand-stepped clock, and note lists to play
// into it: each engine tick the notes due are delivered through Receive, the fast pass
// runs, and every fourth tick the Listener's slow tick, as the engine's threads would.
// Also a generator of humanised performances at a known tempo and meter.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "DatListener.h"
#include "EngineFixture.h"
#include "GracePeriod.h"
#include "ListenerRig.h"

namespace zelvo::test {

// One note of a performance: onset and length in ticks, pitch and velocity.
struct PlayedNote {
    int32_t onset = 0;
    int32_t pitch = 60;
    int32_t velocity = 90;
    int32_t length = 20;
};

// Notes `spacing` ticks apart from `first`, cycling through `pitches`; velocities vary, so
// that no note repeats the one before.
inline std::vector<PlayedNote> EvenNotes(int32_t first, int32_t count, int32_t spacing,
                                         const std::vector<int32_t>& pitches, int32_t length = 20) {
    std::vector<PlayedNote> notes;
    for (int32_t i = 0; i < count; ++i)
        notes.push_back({first + i * spacing, pitches[static_cast<size_t>(i) % pitches.size()],
                         80 + (i * 7) % 23, length});
    return notes;
}

// A Listener module and what it is wired to, on a clock that the stage steps.
struct ListenerStage : EngineFixture {
    static constexpr int32_t kStageStart = 1'000'000;

    explicit ListenerStage(int32_t notes = kDefaultMemoryNotes) {
        clock.Set(kStageStart);
        listener = Add<DatListener>(notes, 20000);
        listener->roomNumber = engine->ActiveRoom();
    }
    ~ListenerStage() { GracePeriod::Instance().Synchronize(); }

    Evaluation& eval() { return *listener->Analysis(); }
    Memory& memory() { return *listener->CurrentMemory(); }
    int32_t Now() const { return clock.EngineTick(); }

    // A module on the Listener's sync output, ticked by the fast pass.
    template <class M>
    M* AddSynced() {
        M* m = Add<M>();
        m->roomNumber = engine->ActiveRoom();
        engine->AddFastModule(m);
        engine->PublishTickLists();
        Wire(listener, m, kKindListenerSync, kInputListenerSync);
        return m;
    }

    // Queues the notes' Note-On and Note-Off events, to be delivered when due.
    void Queue(const std::vector<PlayedNote>& notes) {
        for (const PlayedNote& n : notes) {
            const int32_t id = nextId_++;
            events_.push_back(ListenerEvent(n.onset, kNoteOn, n.pitch, n.velocity, id));
            // Release velocities differ, so that no Note-Off looks like a repeat of the last.
            events_.push_back(
                ListenerEvent(n.onset + std::max(1, n.length), kNoteOff, n.pitch, 1 + id % 97, id));
        }
        std::stable_sort(
            events_.begin(), events_.end(),
            [](const MidiChannelMessage& a, const MidiChannelMessage& b) { return a.dueTick < b.dueTick; });
    }

    // Steps the clock tick by tick up to `until`.
    void RunTo(int32_t until) {
        for (int32_t t = Now() + 1; t <= until; ++t) {
            clock.Set(t);
            while (next_ < events_.size() && events_[next_].dueTick <= t) {
                MidiChannelMessage e = events_[next_++];
                listener->Receive(&e);
                if (afterEvent) afterEvent(e);
            }
            engine->TimerCallback();
            if (t % 4 == 0) listener->SlowTick(t);
        }
    }

    // Plays the notes and runs on until `after` ticks past the last event.
    void Play(const std::vector<PlayedNote>& notes, int32_t after = 30) {
        Queue(notes);
        RunTo(events_.empty() ? Now() + after : events_.back().dueTick + after);
    }

    DatListener* listener = nullptr;
    std::function<void(const MidiChannelMessage&)> afterEvent;

private:
    std::vector<MidiChannelMessage> events_;
    size_t next_ = 0;
    int32_t nextId_ = 1;
};

// What a generated performance plays.
struct PerformanceShape {
    double bpm = 120.0;     // quarter notes per minute
    int32_t numerator = 4;  // the meter
    int32_t denominator = 4;
    int32_t bars = 16;
    int32_t notesPerPulse = 1;  // 2: each pulse split in two (eighths in x/4)
    // Pitches of one bar's pulses, repeated every bar (an ostinato); empty: a melody
    // wanders through a scale.
    std::vector<int32_t> ostinato;
    bool chords = false;        // a chord on each bar's downbeat
    bool rests = false;         // every fourth bar leaves its last pulse out
    bool randomOnsets = false;  // onsets anywhere, no pulse at all
    int32_t jitterMs = 20;      // onset jitter, at most
    uint32_t seed = 1;
};

// A humanised performance: one note per pulse of the meter (quarters in x/4, eighths in
// x/8) or per half pulse, the downbeat accented, onsets jittered by up to jitterMs and velocities varied,
// all from the seed.
inline std::vector<PlayedNote> GeneratePerformance(const PerformanceShape& shape, int32_t firstTick) {
    std::mt19937 random(shape.seed);
    std::uniform_int_distribution<int32_t> jitter(-shape.jitterMs, shape.jitterMs);
    std::uniform_int_distribution<int32_t> velocity(-12, 12);
    const double quarterMs = 60000.0 / shape.bpm;
    const int32_t split = std::max(1, shape.notesPerPulse);
    const double pulseMs = (shape.denominator == 8 ? quarterMs / 2.0 : quarterMs) / split;
    const int32_t perBar = shape.numerator * split;
    const int32_t pulses = perBar * shape.bars;
    const double totalMs = pulseMs * pulses;
    static const int32_t scale[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76};
    std::vector<PlayedNote> notes;
    std::uniform_real_distribution<double> anywhere(0.0, totalMs);
    std::vector<double> randomTimes;
    if (shape.randomOnsets) {
        for (int32_t i = 0; i < pulses; ++i) randomTimes.push_back(anywhere(random));
        std::sort(randomTimes.begin(), randomTimes.end());
    }
    int32_t step = 0;
    for (int32_t i = 0; i < pulses; ++i) {
        const int32_t inBar = i % perBar;
        const int32_t bar = i / perBar;
        if (shape.rests && bar % 4 == 3 && inBar == perBar - 1) continue;
        const double ms =
            shape.randomOnsets ? randomTimes[static_cast<size_t>(i)] : pulseMs * i + jitter(random);
        const int32_t onset = firstTick + static_cast<int32_t>(std::lround(std::max(0.0, ms) / 5.0));
        int32_t pitch = 0;
        if (!shape.ostinato.empty()) {
            pitch = shape.ostinato[static_cast<size_t>(inBar) % shape.ostinato.size()];
        } else {
            step += static_cast<int32_t>(random() % 5) - 2;
            step = std::clamp(step, 0, 9);
            pitch = scale[step];
        }
        const int32_t accent = inBar == 0 ? 110 : inBar % split == 0 ? 85 : 65;
        const int32_t length = std::max(4, static_cast<int32_t>(pulseMs * 0.6 / 5.0));
        notes.push_back({onset, pitch, std::clamp(accent + velocity(random), 1, 127), length});
        if (shape.chords && inBar == 0 && !shape.randomOnsets) {
            // The chord's lower notes follow within a tick or two.
            notes.push_back(
                {onset + 1, pitch - 4, std::clamp(accent - 20 + velocity(random), 1, 127), length});
            notes.push_back(
                {onset + 2, pitch - 7, std::clamp(accent - 25 + velocity(random), 1, 127), length});
        }
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const PlayedNote& a, const PlayedNote& b) { return a.onset < b.onset; });
    return notes;
}

}  // namespace zelvo::test

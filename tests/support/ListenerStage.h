#pragma once
// A Listener module on a headless engine with a hand-stepped clock, and note lists to play
// into it: each engine tick the notes due are delivered through Receive, the fast pass
// runs, and every fourth tick the Listener's slow tick, as the engine's threads would.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "DatListener.h"
#include "EngineFixture.h"
#include "Evaluation.h"
#include "GracePeriod.h"
#include "ListenerRig.h"
#include "Memory.h"
#include "Performance.h"

namespace zelvo::test {

// A Listener module and what it is wired to, on a clock that the stage steps.
struct ListenerStage : EngineFixture {
    static constexpr int32_t kStageStart = 1'000'000;
    // The tick the tests' first note plays at.
    static constexpr int32_t kFirstNote = kStageStart + 100;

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
            // Release velocity 0, as a keyboard's Note-On of velocity 0 arrives.
            events_.push_back(ListenerEvent(n.onset + std::max(1, n.length), kNoteOff, n.pitch, 0, id));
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

}  // namespace zelvo::test

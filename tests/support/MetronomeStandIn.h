#pragma once
// A Metronome as a Listener's sync output sees it: a module of type 4 ticked by the
// engine's fast pass whose fast tick takes the start words through the tempo hand-over
// port in exactly the Metronome's four steps, and records what it took and when.
#include <atomic>
#include <mutex>
#include <vector>

#include "MidiModul.h"
#include "SerialFastTick.h"
#include "TempoHandOver.h"
#include "ZelvoEngine.h"

namespace zelvo::test {

// What the stand-in took from the Listener at one fast tick.
struct MetronomeStart {
    int32_t tick = 0;
    int32_t tempo = 0;
    int32_t numerator = 0;
    int32_t denominator = 0;
};

// A Metronome stand-in: the four start-word steps of its fast tick, recorded.
class MetronomeStandIn : public MidiModul, public SerialFastTick {
public:
    explicit MetronomeStandIn(ZelvoEngine& engine) : MidiModul(engine) { type = kTypeTempo; }
    int32_t SyncOutputKind() const override { return kKindMetronomeSync; }

    void FastTick(int32_t tick) override {
        std::lock_guard lock(TickLock());
        if (inside_.fetch_add(1) != 0) overlaps.fetch_add(1);
        Steps(tick);
        inside_.fetch_sub(1);
        ticks.fetch_add(1);
    }

    // Recorded under the tick lock; read them once no thread ticks any more.
    std::vector<int32_t> armedAt;    // ticks at which the start window was armed
    std::vector<int32_t> deadlines;  // the deadlines armed
    std::vector<MetronomeStart> starts;
    std::vector<int32_t> expiredAt;  // ticks at which an armed window expired
    std::vector<int32_t> stopsAt;    // ticks at which a stop request was taken
    bool running = false;
    int32_t tempo = 120;
    int32_t numerator = 4;
    int32_t denominator = 4;
    std::atomic<int> overlaps{0};  // fast ticks that began while another ran
    std::atomic<int> ticks{0};

private:
    void Steps(int32_t tick) {
        auto* finder = dynamic_cast<TempoHandOver*>(linkedListener.load(std::memory_order_acquire));
        if (finder == nullptr) return;
        if (const int32_t beat = finder->PredictedBeat(); beat != 0) {
            if (tick < beat) return;
            const int32_t deadline = tick + 2 * finder->BeatTolerance() + 10;
            finder->ArmStartWindow(deadline);
            armedAt.push_back(tick);
            deadlines.push_back(deadline);
        } else if (int32_t start = finder->StartWindow(); start == 0) {
            if (finder->TakeStopRequest()) {
                running = false;
                stopsAt.push_back(tick);
            }
        } else if (start != kTempoStartMarker) {
            // A producer may claim the start meanwhile: only an unclaimed deadline expires.
            if (tick > start && finder->CloseStartWindow(start)) {
                finder->ResetTempo();
                expiredAt.push_back(tick);
            }
        } else {
            const TempoHandOver::Found found = finder->FoundTempo();
            const MetronomeStart taken{tick, found.tempo, found.numerator, found.denominator};
            denominator = taken.denominator;
            numerator = taken.numerator;
            tempo = taken.tempo;
            if (taken.tempo != 0) running = true;
            starts.push_back(taken);
        }
    }

    std::atomic<int> inside_{0};
};

}  // namespace zelvo::test

#pragma once
// A Modifier on a hand-stepped engine: a source that plays into it, a sink that records
// what leaves it, and a test clock with beat grids on fake time for its control input.
#include <array>
#include <vector>

#include "BeatGrid.h"
#include "EineAudioNote.h"
#include "EngineFixture.h"
#include "Modifier.h"

namespace zelvo::test {

// A Metronome stand-in: grid points the test sets, running or not.
class TestClock : public ProbeModule, public BeatGrid {
public:
    explicit TestClock(ZelvoEngine& e) : ProbeModule(e, kTypeTempo) {}
    bool GridRunning() const override { return running; }
    int32_t NextGridPoint(int g) const override { return next[static_cast<size_t>(g)]; }
    int32_t PreviousGridPoint(int g) const override { return previous[static_cast<size_t>(g)]; }
    // Every grid gets the same pair.
    void SetAll(int32_t prev, int32_t nxt) {
        previous.fill(prev);
        next.fill(nxt);
    }
    bool running = true;
    std::array<int32_t, kBeatGrids> next{};
    std::array<int32_t, kBeatGrids> previous{};
};

// Records the audio-note requests that reach it as well.
class RequestSink : public ProbeModule {
public:
    using ProbeModule::ProbeModule;
    void ReceiveAudioNoteRequest(AudioNoteRequest* r) override { requests.push_back(*r); }
    std::vector<AudioNoteRequest> requests;
};

// Source -> Modifier -> sink, with the Modifier's random generator seeded.
struct ModifierFixture : EngineFixture {
    ModifierFixture() {
        source = Add<ProbeModule>();
        mod = Add<Modifier>();
        sink = Add<RequestSink>();
        Wire(source, mod);
        Wire(mod, sink);
        MidiModul::ConnectOutput(mod, sink, kKindAudio, kInputAudio, 0);
        mod->Seed(12345);
    }
    // One event into the Modifier, due now unless given.
    void Play(int status, int data1, int data2 = 100, int32_t length = -1, int channel = 1, int noteId = -1) {
        MidiChannelMessage e(clock.EngineTick(), status, channel, data1, data2, length);
        e.noteId = noteId;
        source->SendToOutput(&e);
    }
    // Operation `op` in slot `slot` with the set value given.
    void SetSlot(int slot, int op, int32_t setValue = 0) {
        mod->Slots[static_cast<size_t>(slot)].Operation = op;
        mod->Slots[static_cast<size_t>(slot)].SetValue = setValue;
    }
    void SetFilter(int n, int cmp, int32_t left, int32_t right = 0) {
        auto& f = mod->Filters[static_cast<size_t>(n)];
        f.Comparison = cmp;
        f.Left = left;
        f.Right = right;
    }
    TestClock* AddClock() {
        auto* c = Add<TestClock>();
        Wire(c, mod, kKindMetronomeSync, kInputControl);
        return c;
    }
    std::vector<int> Data1Sent() const {
        std::vector<int> v;
        for (const auto& e : sink->signal) v.push_back(e.data1);
        return v;
    }

    ProbeModule* source = nullptr;
    Modifier* mod = nullptr;
    RequestSink* sink = nullptr;
};

}  // namespace zelvo::test

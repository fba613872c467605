// One Modifier delivered to from three engine threads at once: notes with delay and
// soft-quantize from the MIDI-in and timer threads, audio requests from the slow thread,
// and controllers that keep changing the slots, while the GUI thread switches them.
#include <gtest/gtest.h>

#ifdef ZELVO_WITH_MODIFIER
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "BeatGrid.h"
#include "EineAudioNote.h"
#include "EngineFixture.h"
#include "Modifier.h"
#include "ModifierProbe.h"

namespace zelvo::test {
namespace {

// A running clock whose grids never move.
class FixedClock : public ProbeModule, public BeatGrid {
public:
    explicit FixedClock(ZelvoEngine& e) : ProbeModule(e, kTypeTempo) {}
    bool GridRunning() const override { return true; }
    int32_t NextGridPoint(int /*g*/) const override { return next; }
    int32_t PreviousGridPoint(int /*g*/) const override { return next - 100; }
    int32_t next = 0;
};

// Counts what leaves the Modifier, per note id; any thread.
class ModifiedCountingSink : public MidiModul {
public:
    explicit ModifiedCountingSink(ZelvoEngine& e) : MidiModul(e) {}
    void Receive(MidiChannelMessage* e) override {
        std::lock_guard lock(mutex);
        if (e->status == kNoteOn) ++starts[e->noteId];
        if (e->status == kNoteOff) ++ends[e->noteId];
    }
    void ReceiveAudioNoteRequest(AudioNoteRequest* /*r*/) override {
        std::lock_guard lock(mutex);
        ++requests;
    }
    std::mutex mutex;
    std::map<int, int> starts, ends;
    int requests = 0;
};

TEST(ModifierStress, EveryNoteThatLeavesEndsOnceAndNoPairIsLost) {
    EngineFixture f;
    auto* source = f.Add<ProbeModule>();
    auto* mod = f.Add<Modifier>();
    auto* sink = f.Add<ModifiedCountingSink>();
    auto* clock = f.Add<FixedClock>();
    clock->next = f.clock.EngineTick() + 5000000;
    f.Wire(source, mod);
    f.Wire(mod, sink);
    MidiModul::ConnectOutput(mod, sink, kKindAudio, kInputAudio, 0);
    f.Wire(clock, mod, kKindMetronomeSync, kInputControl);
    mod->Slots[10].Operation = kOpSet;
    mod->Slots[10].SetValue = 100;
    mod->Slots[12].Operation = kOpSet;
    mod->Slots[12].SetValue = 64;

    constexpr int kNotes = 3000;
    std::atomic<bool> stop{false};
    const auto player = [&](int firstId) {
        for (int n = 0; n < kNotes; ++n) {
            const int id = firstId + n;
            MidiChannelMessage on(f.clock.EngineTick(), kNoteOn, 1, 40 + n % 50, 100, -1);
            on.noteId = id;
            mod->Receive(&on);
            f.clock.Advance(1);
            MidiChannelMessage off(f.clock.EngineTick(), kNoteOff, 1, 40 + n % 50, 0, 0);
            off.noteId = id;
            mod->Receive(&off);
        }
    };
    std::thread midiIn(player, 0);
    std::thread timer(player, 100000);
    std::thread slow([&] {
        // At least a few passes, also when a busy machine runs this thread late.
        for (int pass = 0; pass < 20 || !stop.load(); ++pass) {
            AudioNoteRequest r;
            r.dueTick = f.clock.EngineTick();
            r.pitch = 60;
            r.velocity = 90;
            r.length = 40;
            mod->ReceiveAudioNoteRequest(&r);
            // A player's pace.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::thread controllers([&] {
        // At least a few passes, also when a busy machine runs this thread late.
        for (int i = 0; i < 20 || !stop.load(); ++i) {
            mod->SetRemoteParameterByTable(i % 500 + 1, 100, 0, nullptr);  // delay set
            mod->SetRemoteParameterByTable(i % 128, 120, 0, nullptr);      // soft-quantize set
            if (i % 20 == 0) {  // muted now and then, for a moment: a late thread leaves no mute behind
                mod->SetRemoteParameterByTable(1, 1, 0, nullptr);
                mod->SetRemoteParameterByTable(0, 1, 0, nullptr);
            }
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 200; ++i) {  // the GUI thread switches the delay on and off
        Modifier::Put(mod->Slots[10].Operation, i % 2 == 0 ? kOpKeep : kOpSet);
        std::this_thread::yield();
    }
    midiIn.join();
    timer.join();
    stop.store(true);
    slow.join();
    controllers.join();

    {
        std::lock_guard lock(sink->mutex);
        for (const auto& [id, count] : sink->starts) {
            EXPECT_EQ(count, 1) << id;
            EXPECT_EQ(sink->ends[id], 1) << id;
        }
        EXPECT_GT(sink->starts.size(), 0u);
    }
    // Every pair is free again: a map's worth of notes, played in after a grid line, all move.
    f.Unwire(mod, sink);
    ModifierProbe probe(*f.engine, *mod);
    EXPECT_EQ(probe.FreeNotePairs(10, clock->next - 50), kModifierMapPairs);
    EXPECT_EQ(probe.FreeNotePairs(12, clock->next - 50), kModifierMapPairs);
    f.notifier.Drain([](const Notification&) {});
}

}  // namespace
}  // namespace zelvo::test
#endif

// An Audio to Midi module's queue under its three threads at once: the audio thread
// queueing a monophonic line with its controllers, the timer dispatching, and the GUI
// thread flushing and switching rooms. Nothing may race, and every Note-On that reaches
// the device must be ended by the time everything queued has gone out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "DatPitchToMidi.h"
#include "EngineFixture.h"
#include "MidiInOut.h"

namespace zelvo::test {
namespace {

TEST(PitchToMidiStress, FlushesAndRoomSwitchesLoseNoNoteOff) {
    EngineFixture f;
    ZelvoEngine& engine = *f.engine;
    engine.SetActiveRoom(1);
    auto* module = f.Add<DatPitchToMidi>();
    auto* out = f.Add<MidiOutModul>();
    f.Wire(module, out, kKindNotes);
    f.Wire(module, out, kKindControl);
    engine.AddFastModule(module);

    std::atomic<bool> producing{true};
    std::atomic<bool> timing{true};
    std::atomic<int64_t> passes{0};
    std::atomic<int> queued{0};         // notes the audio thread has queued
    std::atomic<int32_t> lastStart{0};  // the tick the last of them begins at

    // The timer: one tick per pass.
    std::thread timer([&] {
        while (timing.load()) {
            f.clock.Advance();
            engine.TimerCallback();
            passes.fetch_add(1);
            std::this_thread::yield();
        }
    });

    // The audio thread: a monophonic line, each note ended by its note-off before the next
    // begins, with breath and bend values between, now and then lengthened. Like a tracker
    // it hears nothing while its room is not active, and it dates no further ahead than a
    // tracker does, so the queue never has to overwrite an event.
    std::thread audio([&] {
        int32_t free = 0;  // the first tick the next note may begin at
        for (int k = 0; k < 3000; ++k) {
            while (passes.load() * 4 < k || engine.ActiveRoom() != 1 || free > f.clock.EngineTick() + 40)
                std::this_thread::yield();
            GracePeriod::ReadSection section;
            const int32_t pitch = 40 + k % 40;
            const int32_t on = std::max(f.clock.EngineTick() + 2, free);
            int32_t off = on + 2 + k % 3;
            module->QueueTimedNote(on, 1, pitch, 60 + k % 60, 32000);
            module->QueueTimedControl(on + 1, kController, 1, 2, k % 128);
            module->QueueTimedControl(on + 1, kPitchBend, 1, 0, k % 64 - 32);
            module->QueueTimedNote(off, 1, pitch, 0, 0);
            if (k % 7 == 0) {
                module->QueueTimedNote(off, 1, 0, 0, -2);
                off += 2;
            }
            free = off + 1;
            lastStart.store(on);
            queued.fetch_add(1);
        }
        producing.store(false);
    });

    // The GUI thread: flushes asked for, rooms left and entered again.
    int switches = 0;
    while (producing.load()) {
        module->Queue().Flush();
        std::this_thread::yield();
        engine.LeaveRoom(1);
        engine.SetActiveRoom(2);
        std::this_thread::yield();
        engine.SetActiveRoom(1);
        ++switches;
        // Between switches the line plays on, so notes sound before the next flush, however
        // late a busy machine runs each thread: once the timer has served the flushes asked
        // for, the audio thread queues one more note and the timer passes its start.
        const int64_t asked = passes.load();
        while (producing.load() && passes.load() < asked + 2) std::this_thread::yield();
        const int before = queued.load();
        while (producing.load() && queued.load() == before) std::this_thread::yield();
        const int32_t start = lastStart.load();
        while (producing.load() && f.clock.EngineTick() <= start + 2) std::this_thread::yield();
    }
    audio.join();
    timing.store(false);
    timer.join();
    // Everything queued goes out: the queue's last notes, then the schedule's note-offs.
    for (int k = 0; k < 200; ++k) {
        f.clock.Advance();
        engine.TimerCallback();
    }
    EXPECT_GT(switches, 0);

    // Replays what the device received: no key may still sound.
    std::map<int, int> sounding;
    int noteOns = 0;
    for (const uint32_t packed : f.out.sent) {
        const int status = static_cast<int>(packed & 0xF0);
        const int key = static_cast<int>((packed >> 8) & 0x7F);
        const int velocity = static_cast<int>((packed >> 16) & 0x7F);
        if (status == kNoteOn && velocity > 0) {
            ++sounding[key];
            ++noteOns;
        } else if (status == kNoteOn || status == kNoteOff) {
            if (sounding[key] > 0) --sounding[key];
        }
    }
    EXPECT_GT(noteOns, 0);
    for (const auto& [key, count] : sounding) EXPECT_EQ(count, 0) << "key " << key;
}

}  // namespace
}  // namespace zelvo::test

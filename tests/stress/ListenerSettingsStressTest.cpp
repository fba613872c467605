#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "AudioStreamFormat.h"
#include "DatListener.h"
#include "DatPitchToMidi.h"
#include "EngineFixture.h"
#include "GracePeriod.h"
#include "ListenerRig.h"
#include "Memory.h"
#include "ThreadPasses.h"

namespace zelvo::test {
namespace {

// The GUI thread rebuilds a Listener's memory step after step, as a drag of the sample
// field does (each step 1,000 samples more), while the MIDI-in thread plays notes, the
// audio thread sings into the Listener's own pitch tracker, the timer thread sends the
// tracker's notes into the Listener and the slow thread takes input in and evaluates:
// nothing is reached after it was freed, and the last step's sizes stand.
TEST(ListenerSettingsStress, TheSampleFieldsDragRebuildsTheMemoryWhileMidiAndAudioFlow) {
    EngineFixture fixture;
    fixture.clock.Set(kRigStart);
    auto* listener = fixture.Add<DatListener>(300, 20000);
    fixture.engine->PrepareAudioStream(AudioStreamFormat::FromDriver(64, 44100.0));
    ASSERT_GT(listener->Tracker()->DelayPlaces(), 0);
    constexpr int kSteps = 120;

    std::atomic<bool> done{false};
    std::atomic<int64_t> blocks{0};
    ThreadPasses passes(4);  // each engine thread's, in the order below
    // Started in place: growing a vector of threads trips a false array-bounds warning of
    // GCC's optimiser.
    std::vector<std::thread> threads(4);
    threads[0] = std::thread([&] {  // MIDI-in
        int32_t id = 1;
        while (!done.load()) {
            MidiChannelMessage on = ListenerEvent(fixture.clock.EngineTick(), kNoteOn, 40 + id % 40, 90, id);
            listener->Receive(&on);
            MidiChannelMessage off =
                ListenerEvent(fixture.clock.EngineTick() + 1, kNoteOff, 40 + id % 40, 0, id);
            listener->Receive(&off);
            ++id;
            passes.Count(0);
            std::this_thread::yield();
        }
    });
    threads[1] = std::thread([&] {  // audio: a tone that comes and goes, one driver buffer at a time
        std::vector<float> block(2 * 64, 0.0f);
        int64_t sample = 0;
        while (!done.load()) {
            const bool sounding = (sample / 8000) % 2 == 0;
            for (size_t f = 0; f < block.size(); f += 2, ++sample)
                block[f] = sounding
                               ? 0.4f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 442.0 *
                                                                    static_cast<double>(sample) / 44100.0))
                               : 0.0f;
            fixture.engine->AudioCallCounter.fetch_add(1);
            GracePeriod::ReadSection section;
            listener->ReceiveAudio(block.data(), static_cast<int>(block.size()));
            blocks.fetch_add(1);
            passes.Count(1);
        }
    });
    threads[2] = std::thread([&] {  // timer: the tracker's notes into the Listener
        while (!done.load()) {
            GracePeriod::ReadSection section;
            listener->Tracker()->FastTick(fixture.clock.EngineTick());
            passes.Count(2);
            std::this_thread::yield();
        }
    });
    threads[3] = std::thread([&] {  // slow
        while (!done.load()) {
            fixture.clock.Advance(1);
            {
                GracePeriod::ReadSection section;
                listener->SlowTick(fixture.clock.EngineTick());
            }
            passes.Count(3);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });

    // The GUI thread: one rebuild per step of the drag.
    for (int step = 1; step <= kSteps; ++step) {
        while (blocks.load() < step * 3) std::this_thread::yield();
        listener->ResizeMemory(300, 20000 + step * 1000);
        fixture.notifier.Drain([&](const Notification& n) { fixture.engine->DeliverNotification(n); });
        fixture.engine->Reclaim();
    }
    // Each engine thread has done its share before it is stopped, however late a busy
    // machine runs it.
    passes.AwaitEach(20);
    done.store(true);
    for (std::thread& t : threads) t.join();
    GracePeriod::Instance().Synchronize();

    EXPECT_EQ(listener->CurrentMemory()->Audio->Capacity(), 20000 + kSteps * 1000);
    EXPECT_EQ(listener->CurrentMemory()->RequestedCapacity, 300);
    EXPECT_TRUE(listener->Listening());
}

}  // namespace
}  // namespace zelvo::test

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "AudioRig.h"
#include "AudioThreadCounters.h"
#include "MidiInOut.h"

namespace zelvo::test {
namespace {

// The counters see what they count, and only on a watched thread.
TEST(CallbackAllocationTest, TheCountersSeeAWatchedThreadAllocateFreeLockAndWait) {
    std::mutex m;
    std::condition_variable c;
    const auto everything = [&] {
        auto p = std::make_unique<int>(1);
        p.reset();
        std::unique_lock<std::mutex> lock(m);
        c.wait_for(lock, std::chrono::microseconds(1));
    };
    TakeAudioThreadCounts();
    std::thread([&] {
        WatchThisThread(true);
        everything();
        WatchThisThread(false);
    }).join();
    EXPECT_EQ(TakeAudioThreadCounts(), (AudioThreadCounts{1, 1, 1, 1}));
    std::thread(everything).join();
    EXPECT_EQ(TakeAudioThreadCounts(), AudioThreadCounts{});
}

// The whole callback at 64 frames with notes starting, playing and ending, input through
// In and Out modules, the output stage and meters: nothing allocated, freed, locked or
// waited for.
TEST(CallbackAllocationTest, TheCallbackNeitherAllocatesNorFreesNorLocks) {
    auto setup = AudioRig::DefaultSetup();
    setup.preferredSize = 64;
    setup.sampleRate = 48000;
    setup.capture = false;
    AudioRig rig(setup);
    auto* in = rig.Add<MidiInModul>();
    auto* out = rig.Add<MidiOutModul>();
    rig.Wire(in, out, kKindAudioFromIn, kInputSignal);
    rig.engine->SetActiveInModule(rig.engine->NumberOf(in));
    rig.driver->SetInput(0, {0.5, -0.25});
    rig.driver->Step();  // this thread takes its reader slot once
    for (int i = 0; i < 32; ++i) {
        EineAudioNote* note = AudioRig::MakeNote(64 * (i % 4 + 1), 0.01f);
        note->fadeIn = note->fadeOut = 1;
        note->start = rig.clock.EngineTick() + i % 3;
        rig.audio->AudioVoices.AddNote(note);
    }
    TakeAudioThreadCounts();
    WatchThisThread(true);
    rig.driver->Step(40);
    WatchThisThread(false);
    EXPECT_EQ(TakeAudioThreadCounts(), AudioThreadCounts{});
    EXPECT_EQ(rig.audio->FreeParkedAudioNotes(), 32u);
}

}  // namespace
}  // namespace zelvo::test

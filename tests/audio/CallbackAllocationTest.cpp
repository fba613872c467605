#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "AudioRig.h"
#include "AudioThreadCounters.h"
#include "MidiInOut.h"

namespace zelvo::test {
namespace {

// A pointer the compiler must store and load: an allocation made through it cannot be
// removed as unused, in an optimised build too.
int* volatile keptInt = nullptr;
void* volatile keptBlock = nullptr;

// A thread_local with a destructor: the first touch on a thread registers the destructor,
// which allocates in the C++ runtime.
struct WithDestructor {
    int touched = 0;
    ~WithDestructor() { touched = -1; }
};
thread_local WithDestructor perThread;

// The counters see what they count, and only on a watched thread.
TEST(CallbackAllocationTest, TheCountersSeeAWatchedThreadAllocateFreeLockAndWait) {
    std::mutex m;
    std::condition_variable c;
    struct Case {
        const char* name;
        std::function<void()> run;
        AudioThreadCounts counts;
    };
    const std::vector<Case> cases = {
        {"new, delete, a lock and a wait",
         [&] {
             keptInt = new int(1);
             delete keptInt;
             std::unique_lock<std::mutex> lock(m);
             c.wait_for(lock, std::chrono::microseconds(1));
         },
         {1, 1, 1, 1}},
        {"malloc, calloc, realloc and free",
         [] {
             keptBlock = std::malloc(16);
             std::free(keptBlock);
             keptBlock = std::calloc(4, 4);
             keptBlock = std::realloc(keptBlock, 4096);
             std::free(keptBlock);
         },
         {3, 3, 0, 0}},
        {"a thread_local with a destructor, first touched", [] { perThread.touched = 1; }, {1, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TakeAudioThreadCounts();
        std::thread([&] {
            WatchThisThread(true);
            k.run();
            WatchThisThread(false);
        }).join();
        EXPECT_EQ(TakeAudioThreadCounts(), k.counts);
        std::thread(k.run).join();
        EXPECT_EQ(TakeAudioThreadCounts(), AudioThreadCounts{});
    }
}

// The whole callback at 64 frames with notes starting, playing and ending, input through
// In and Out modules, the output stage and meters: nothing allocated, freed, locked or
// waited for.
TEST(CallbackAllocationTest, TheCallbackNeitherAllocatesNorFreesNorLocks) {
    AudioRig rig(AudioRig::SmallBufferSetup());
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

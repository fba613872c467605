// The audio callback with a Listener behind the room's In module, recording what it hears
// while notes arrive and the memory is forgotten: nothing allocated, freed, locked or
// waited for on the audio thread.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "AudioRig.h"
#include "AudioThreadCounters.h"
#include "DatListener.h"
#include "Memory.h"
#include "MidiInOut.h"

namespace zelvo::test {
namespace {

TEST(ListenerAudioCallbackTest, RecordingNeitherAllocatesNorFreesNorLocks) {
    AudioRig rig(AudioRig::SmallBufferSetup());
    auto* in = rig.Add<MidiInModul>();
    auto* listener = rig.Add<DatListener>(200, 200000);
    rig.Wire(in, listener, kKindAudioFromIn, kInputSignal);
    rig.Wire(in, listener, kKindNotes);
    rig.engine->SetActiveInModule(rig.engine->NumberOf(in));

    // Tones of 100 ms with 50 ms gaps, each buffer's input made beforehand.
    const int switches = 2000;
    std::vector<std::vector<double>> inputs(static_cast<size_t>(switches));
    double phase = 0.0;
    for (int k = 0; k < switches; ++k) {
        const bool gap = k % 112 >= 75;
        auto& block = inputs[static_cast<size_t>(k)];
        for (int i = 0; i < 64; ++i) {
            phase += 2.0 * std::numbers::pi * 440.0 / 48000.0;
            block.push_back(gap ? 0.0 : 0.5 * std::sin(phase));
        }
    }
    rig.driver->Step();  // this thread takes its reader slot once

    TakeAudioThreadCounts();
    for (int k = 0; k < switches; ++k) {
        rig.driver->SetInput(0, std::move(inputs[static_cast<size_t>(k)]));
        WatchThisThread(true);
        rig.driver->Step();
        WatchThisThread(false);
        // The other threads' work, not counted: played notes, the slow tick, a forget.
        if (k % 112 == 0) rig.engine->MidiInCallback(0x7F3C90);
        if (k % 112 == 75) rig.engine->MidiInCallback(0x003C80);
        if (k % 8 == 0) {
            rig.clock.Advance(1);
            listener->SlowTick(rig.clock.EngineTick());
        }
        if (k == switches / 2) listener->Forget();
    }
    EXPECT_EQ(TakeAudioThreadCounts(), AudioThreadCounts{});
    EXPECT_GT(listener->CurrentMemory()->Audio->WritePosition(), 0);
}

// The Listener takes the audio engine's stream record through its module base; without an
// audio engine it keeps a record of its own.
TEST(ListenerStreamRecordTest, TheListenerReadsTheAudioEnginesRecordThroughItsModuleBase) {
    AudioRig rig;
    auto* listener = rig.Add<DatListener>(200, 20000);
    EXPECT_EQ(listener->AudioStreamRecord(), &rig.audio->Stream);
    EXPECT_EQ(listener->AudioStream(), &rig.audio->Stream);
    EXPECT_EQ(listener->AudioStream()->frames.load(), 512);

    EngineFixture bare;
    auto* alone = bare.Add<DatListener>(200, 20000);
    EXPECT_EQ(alone->AudioStreamRecord(), nullptr);
    ASSERT_NE(alone->AudioStream(), nullptr);
    EXPECT_NE(alone->AudioStream(), &rig.audio->Stream);
}

}  // namespace
}  // namespace zelvo::test

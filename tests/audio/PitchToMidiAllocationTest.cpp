// The audio callback with an Audio to Midi module behind the room's In module, through a
// melody with restarts of tracking: nothing allocated, freed, locked or waited for.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "AudioRig.h"
#include "AudioThreadCounters.h"
#include "DatPitchToMidi.h"
#include "MidiInOut.h"

namespace zelvo::test {
namespace {

TEST(PitchToMidiAllocationTest, TrackingAMelodyNeitherAllocatesNorFreesNorLocks) {
    AudioRig rig(AudioRig::SmallBufferSetup());
    auto* in = rig.Add<MidiInModul>();
    auto* module = rig.Add<DatPitchToMidi>();
    auto* out = rig.Add<MidiOutModul>();
    rig.Wire(in, module, kKindAudioFromIn, kInputSignal);
    rig.Wire(module, out, kKindAudioFromIn, kInputSignal);
    rig.Wire(module, out, kKindNotes);
    rig.Wire(module, out, kKindControl);
    rig.engine->SetActiveInModule(rig.engine->NumberOf(in));

    // Notes of 200 ms with 30 ms gaps, each buffer's input made beforehand.
    const double frequencies[] = {220.0, 330.0, 440.0, 392.0, 261.6, 523.3, 110.0, 880.0};
    const int switches = 3000;
    std::vector<std::vector<double>> inputs(static_cast<size_t>(switches));
    double phase = 0.0;
    for (int k = 0; k < switches; ++k) {
        const int note = k / 172;  // 230 ms per note and gap
        const bool gap = k % 172 >= 150;
        const double f = frequencies[static_cast<size_t>(note) % std::size(frequencies)];
        auto& block = inputs[static_cast<size_t>(k)];
        for (int i = 0; i < 64; ++i) {
            phase += 2.0 * std::numbers::pi * f / 48000.0;
            block.push_back(gap ? 0.0 : 0.5 * std::sin(phase));
        }
    }
    rig.driver->Step();  // this thread takes its reader slot once

    TakeAudioThreadCounts();
    for (int k = 0; k < switches; ++k) {
        // Restarts: a missed call now and then, and once a gap of 300 ms between calls.
        if (k % 700 == 350) rig.engine->AudioCallCounter.fetch_add(1);
        if (k == 1500) rig.clock.Advance(60);
        rig.driver->SetInput(0, std::move(inputs[static_cast<size_t>(k)]));
        WatchThisThread(true);
        rig.driver->Step();
        WatchThisThread(false);
        // The timer thread's work, not counted.
        module->FastTick(rig.clock.EngineTick());
        rig.engine->OutputSchedule.ProcessDue();
    }
    EXPECT_EQ(TakeAudioThreadCounts(), AudioThreadCounts{});
    EXPECT_EQ(module->TrackerResets(), 4);
    // The melody was tracked: its notes reached the device.
    std::set<uint32_t> keys;
    for (const uint32_t packed : rig.out.sent)
        if ((packed & 0xF0) == kNoteOn && (packed >> 16) > 0) keys.insert((packed >> 8) & 0x7F);
    EXPECT_GE(keys.size(), 5u);
}

}  // namespace
}  // namespace zelvo::test

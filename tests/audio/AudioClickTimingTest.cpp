#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "AudioRig.h"
#include "ClickSounds.h"

namespace zelvo::test {
namespace {

// The shipped clicks, queued at ticks that fall anywhere inside a buffer: each is heard
// (its first sample above -40 dB) within 1 ms of its tick plus the mixer's constant delay:
// the voice starts one buffer and one tick after its tick, and what a switch mixes is
// written out by the next one.
TEST(AudioClickTimingTest, TheShippedClicksAreHeardAtTheirTicksToTheMillisecond) {
    AudioRig rig;
    ASSERT_TRUE(rig.prepared);
    const ClickSounds sounds =
        LoadMetronomeSounds(std::filesystem::path(ZELVO_SOURCE_DIR) / "Accessories", rig.dialogs);
    ASSERT_FALSE(sounds.click.empty());
    ASSERT_FALSE(sounds.accent.empty());
    ClickNotes clicks;
    clicks.Fill(sounds);

    const double rate = 44100.0;
    const int64_t delayTicks = rig.audio->Stream.bufferDuration.load() / 5 + 1;
    const int switches = static_cast<int>(kClickNoteSamples) / rig.Frames() + 4;
    const double bufferUs = rig.Frames() * 1e6 / rate;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        EineAudioNote& note = round % 2 == 0 ? clicks.click : clicks.accent;
        const int32_t tick = rig.clock.EngineTick() + 1 + round % 3;
        ASSERT_TRUE(QueueClickNote(*rig.audio, note, tick));
        double heardUs = -1;
        for (int k = 0; k < switches; ++k) {
            const int64_t callUs = rig.clock.EngineMicros();
            const size_t at = rig.driver->history.size();
            rig.driver->Step();
            const std::vector<double> played = rig.Played(at);
            for (size_t i = 0; i < played.size() && heardUs < 0; ++i)
                if (std::abs(played[i]) > 0.01)
                    heardUs = static_cast<double>(callUs) + static_cast<double>(i) * 1e6 / rate;
        }
        ASSERT_GE(heardUs, 0) << "never heard";
        const double dueUs = static_cast<double>((tick + delayTicks) * kMicrosPerTick) + bufferUs;
        EXPECT_NEAR(heardUs, dueUs, 1000.0) << "heard " << (heardUs - dueUs) / 1000 << " ms after its time";
        EXPECT_EQ(note.playState.load(), kNoteFinished);
    }
}

}  // namespace
}  // namespace zelvo::test

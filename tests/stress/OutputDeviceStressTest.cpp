// Another output device chosen while MIDI leaves the program: the timer pass and a player
// thread send through the schedule as the port changes under them. Every message must
// arrive whole on one device or another, none lost, none twice.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <thread>

#include "EngineFixture.h"
#include "MidiDevicesControl.h"
#include "MidiMessages.h"

namespace zelvo::test {
namespace {

TEST(OutputDeviceStress, SwitchingDevicesWhileSendingLosesAndTearsNothing) {
    EngineFixture f;
    VirtualMidiDevices devices({"Zelvo2"}, {"Zelvo2", "Synth", "Pads"});
    std::optional<MidiDevicesControl> control;
    control.emplace(*f.engine, devices);
    ASSERT_TRUE(control->SelectOutputDevice(0));
    T2Fahrplan& schedule = f.engine->OutputSchedule;

    constexpr int kBatches = 600;
    constexpr int kEventsEach = 24;
    std::atomic<bool> done{false};
    std::atomic<int> batchesStarted{0};
    std::atomic<int> switches{0};
    std::atomic<int> passes{0};
    std::map<uint32_t, int> expected;  // player thread until joined

    // The GUI thread: another device for every batch the player starts.
    std::thread chooser([&] {
        int seen = 0;
        while (!done) {
            const int started = batchesStarted.load();
            if (started == seen) {
                std::this_thread::yield();
                continue;
            }
            seen = started;
            EXPECT_TRUE(control->SelectOutputDevice((switches.load() + 1) % 3));
            ++switches;
        }
    });
    // The timer pass: one tick forward, then what is due.
    std::thread timer([&] {
        while (!done) {
            f.clock.Advance(1);
            schedule.ProcessDue();
            ++passes;
        }
    });
    std::thread player([&] {
        for (int b = 0; b < kBatches; ++b) {
            const int switchesBefore = switches.load();
            ++batchesStarted;
            const int channel = b % 16 + 1;
            for (int j = 0; j < kEventsEach; ++j) {
                const int32_t now = f.clock.EngineTick();
                // Sent at once on this thread, or left to the timer pass a tick later.
                const int32_t due = now + j % 2;
                const int value = (b / 16 + j) % 128;
                if (j % 3 == 0) {
                    const int pitch = 1 + (b + j) % 127;
                    schedule.Add(
                        MidiChannelMessage(due, kNoteOn, channel, pitch, 1 + value % 127, 1 + j % 3));
                    ++expected[NoteOn(channel, pitch, 1 + value % 127)];
                    ++expected[NoteEnd(channel, pitch)];  // its note-off, later
                } else {
                    schedule.Add(MidiChannelMessage(due, kController, channel, j, value, 0));
                    ++expected[Controller(channel, j, value)];
                }
            }
            // Keep the ring short and let the device change while this batch drains.
            const int p = passes.load();
            while (passes.load() < p + 2 || switches.load() == switchesBefore) std::this_thread::yield();
        }
        done = true;
    });
    player.join();
    chooser.join();
    timer.join();

    // The last note-offs become due; they go to the device chosen last.
    f.clock.Advance(10);
    schedule.ProcessDue();

    std::map<uint32_t, int> arrived;
    int devicesUsed = 0;
    for (const auto& o : devices.outputs) {
        devicesUsed += o->sent.empty() ? 0 : 1;
        for (uint32_t m : o->sent) ++arrived[m];
    }
    for (const auto& [m, n] : expected) EXPECT_EQ(arrived[m], n) << std::hex << "message 0x" << m;
    EXPECT_EQ(arrived.size(), expected.size()) << "messages that were never sent arrived";
    EXPECT_GT(devicesUsed, 1);
    EXPECT_EQ(devices.OpenOutputCount(), 1);
    control.reset();
}

}  // namespace
}  // namespace zelvo::test

// Several threads feed the one output schedule while the timer pass drains it: nothing may be
// lost, doubled or torn, and a note held all the while ends only when it is released.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "FixedNoteSource.h"
#include "MidiMessages.h"
#include "T2Fahrplan.h"

namespace zelvo::test {
namespace {

constexpr int kScheduleProducers = 4;
constexpr int kChannelsEach = 3;  // producer p plays channels 3p+1..3p+3
constexpr int kScheduledEach = 2000;
constexpr int kDirectChannel = 16;
constexpr int kDirectCount = 500;

TEST(ScheduleStressTest, ProducersAndTimerPassLoseAndTearNothing) {
    ManualClock clock;
    EngineSettings settings;
    RecordingMidiOutput out;
    T2Fahrplan schedule(clock, settings, nullptr);
    schedule.SetOutput(&out);
    RememberedNoteSources sources;
    FixedNoteSource memory(sources);
    memory.curve.referenceLength = 20;
    memory.curve.controllers = {{4, 0, 20}, {8, 0, 20}};
    schedule.SetRememberedNoteSources(&sources);

    std::atomic<int> running{kScheduleProducers + 1};
    std::atomic<int> idMismatches{0};
    std::vector<std::map<uint32_t, int>> expected(kScheduleProducers + 1);

    // Held from before the first producer note to after the last: the ring comes round to
    // its note-off many times.
    const int32_t heldId = schedule.NoteOn(kDirectChannel, 1);
    MidiChannelMessage held(clock.EngineTick(), kNoteOn, kDirectChannel, 1, 99, kOpenLength);
    held.noteId = heldId;
    schedule.Add(held);

    // The timer pass: one tick forward, then what is due.
    std::thread drainer([&] {
        while (running.load() > 0) {
            clock.Advance();
            schedule.ProcessDue();
            std::this_thread::yield();
        }
    });

    std::vector<std::thread> producers;
    producers.reserve(kScheduleProducers);
    for (int p = 0; p < kScheduleProducers; ++p) {
        producers.emplace_back([&, p] {
            auto& mine = expected[static_cast<size_t>(p)];
            for (int k = 0; k < kScheduledEach; ++k) {
                const int ch = p * kChannelsEach + 1 + k % kChannelsEach;
                const int pitch = 1 + (k / kChannelsEach) % 127;
                const int vel = 100 + p;
                const int32_t id = schedule.NoteOn(ch, pitch);
                const int32_t now = clock.EngineTick();

                MidiChannelMessage note(now + k % 3, kNoteOn, ch, pitch, vel, kOpenLength);
                note.noteId = id;
                if (k % 2 == 0) {
                    // An open note ended by its Note-Off, now, soon or a little later.
                    schedule.Add(note);
                    schedule.Add(MidiChannelMessage(now + k % 5, kController, ch, 20 + p, k % 128, 0));
                    MidiChannelMessage off(now + k % 15, kNoteOff, ch, pitch, 0, 0);
                    off.noteId = id;
                    schedule.Add(off);
                    ++mine[Controller(ch, 20 + p, k % 128)];
                } else if (k % 4 == 1) {
                    // A note of 20 ticks that replays two controller marks.
                    note.length = 20;
                    note.rememberedNote = FixedNoteSource::Note();
                    note.replayControllerMarks = 1;
                    note.markController = 100 + p;
                    schedule.Add(note);
                    mine[Controller(ch, 100 + p, 20)] += 2;
                } else {
                    note.length = 1 + k % 7;
                    schedule.Add(note);
                }
                ++mine[NoteOn(ch, pitch, vel)];
                ++mine[NoteEnd(ch, pitch)];
                if (schedule.NoteOff(ch, pitch) != id) ++idMismatches;

                // One note per tick keeps a pitch's next note well after its last note-off.
                while (clock.EngineTick() == now) std::this_thread::yield();
            }
            --running;
        });
    }
    producers.emplace_back([&] {
        for (int k = 0; k < kDirectCount; ++k) {
            schedule.SendDirect(Controller(kDirectChannel, 127, k % 128));
            ++expected[kScheduleProducers][Controller(kDirectChannel, 127, k % 128)];
            std::this_thread::yield();
        }
        --running;
    });
    for (auto& t : producers) t.join();
    drainer.join();
    for (uint32_t msg : out.sent) ASSERT_NE(msg, NoteEnd(kDirectChannel, 1)) << "the held note was cut";
    MidiChannelMessage release(clock.EngineTick(), kNoteOff, kDirectChannel, 1, 0, 0);
    release.noteId = schedule.NoteOff(kDirectChannel, 1);
    EXPECT_EQ(release.noteId, heldId);
    schedule.Add(release);
    EXPECT_EQ(out.sent.back(), NoteEnd(kDirectChannel, 1));
    ++expected[kScheduleProducers][NoteOn(kDirectChannel, 1, 99)];
    ++expected[kScheduleProducers][NoteEnd(kDirectChannel, 1)];

    // Everything scheduled is due within a few dozen ticks.
    for (int i = 0; i < 100; ++i) {
        clock.Advance();
        schedule.ProcessDue();
    }
    schedule.FlushAll();

    EXPECT_EQ(idMismatches.load(), 0);

    std::map<uint32_t, int> all;
    for (const auto& part : expected)
        for (const auto& [msg, n] : part) all[msg] += n;
    // The flush releases every channel's pedal and turns its sound and notes off.
    for (int ch = 1; ch <= 16; ++ch)
        for (const int controller : {64, 120, 123}) ++all[Controller(ch, controller, 0)];
    std::map<uint32_t, int> got;
    for (uint32_t msg : out.sent) ++got[msg];
    EXPECT_EQ(got, all);

    // Per channel and pitch the notes alternate: every Note-On is followed by its one note-off.
    std::map<uint32_t, int> open;
    int unbalanced = 0;
    for (uint32_t msg : out.sent) {
        if (!StartsNote(msg) && !EndsNote(msg)) continue;
        int& n = open[NoteKey(msg)];
        n += StartsNote(msg) ? 1 : -1;
        if (n < 0 || n > 1) ++unbalanced;
    }
    EXPECT_EQ(unbalanced, 0);
    for (const auto& [key, n] : open) EXPECT_EQ(n, 0) << std::hex << key;
}

}  // namespace
}  // namespace zelvo::test

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AudioThreadCounters.h"
#include "ListenerRig.h"
#include "Memory.h"
#include "NumericHelpers.h"

namespace zelvo::test {
namespace {

constexpr int kFrames = 64;
constexpr int32_t kRate = 44100;

// A memory with a 20000-sample audio ring on a stream record of 64-frame buffers; blocks
// go straight to StoreBlock, each call 64 frames later on the clock.
struct AudioMemoryRig : EngineFixture {
    explicit AudioMemoryRig(int32_t samples = 20000, bool prepared = true) {
        clock.Set(kRigStart);
        if (prepared) PrepareStreamRecord(stream, kFrames, kRate);
        listener = std::make_unique<TestListener>(*engine, kDefaultMemoryNotes, samples, &stream, &dialogs);
    }
    AudioMemory& audio() { return *listener->memory->Audio; }
    Memory& memory() { return *listener->memory; }
    // `blocks` driver buffers whose left channel is `value` throughout.
    void Feed(float value, int blocks = 1) {
        std::vector<float> block(2 * kFrames, 0.0f);
        for (int f = 0; f < kFrames; ++f) block[static_cast<size_t>(2 * f)] = value;
        for (int b = 0; b < blocks; ++b) {
            clock.AdvanceMicros(int64_t{kFrames} * 1000000 / kRate);
            stream.callTimeMicros.store(clock.EngineMicros());
            audio().StoreBlock(block.data(), static_cast<int>(block.size()));
        }
    }
    // A tracker note of `ticks` ticks ending now: its Note-Off attaches the current segment.
    void TrackerNote(int32_t pitch, int32_t ticks) {
        const int32_t now = clock.EngineTick();
        MidiChannelMessage on = ListenerEvent(now - ticks, kNoteOn, pitch, 100, pitch);
        MidiChannelMessage off = ListenerEvent(now, kNoteOff, pitch, 0, pitch);
        on.fromAudioToMidi = off.fromAudioToMidi = 1;
        memory().QueueMidiEvent(on);
        memory().QueueMidiEvent(off);
        memory().ProcessDueBufferNotes();
    }
    Asio_IO_Info stream;
    std::unique_ptr<TestListener> listener;
};

// One row: a level held for 640 samples and what becomes of its segment.
struct SegmentCase {
    const char* name;
    float level;
    bool kept;
    int32_t position;  // the write position once the release has run out
};

// 640 samples above the gate, then quiet: the segment closes after 8000 quiet samples,
// and is kept unless its peak reached 0.92.
TEST(AudioMemory, GateStartsASegmentAndTheReleaseClosesIt) {
    const std::vector<SegmentCase> cases = {
        {"a clean segment is kept", 0.5f, true, 640 + 8000},
        {"a peak of 0.92 discards it", 0.92f, false, 0},
        {"a clipped one is discarded", 1.0f, false, 0},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        AudioMemoryRig rig;
        rig.Feed(0.001f, 2);  // below the gate: nothing recorded
        EXPECT_EQ(rig.audio().WritePosition(), 0);
        rig.Feed(c.level, 10);
        EXPECT_EQ(rig.audio().WritePosition(), 640);
        rig.Feed(0.0f, 124);  // 7936 quiet samples: still recording
        EXPECT_EQ(rig.audio().CurrentSegmentIndex(), 0);
        rig.Feed(0.0f, 1);
        EXPECT_EQ(rig.audio().WritePosition(), c.position);
        EXPECT_EQ(rig.audio().Kept(), c.kept);
        EXPECT_EQ(rig.audio().CurrentSegmentIndex(), c.kept ? 1 : 0);
        if (c.kept) {
            EXPECT_EQ(rig.audio().Segment(0).length, 640 + 8000 - 1);
            EXPECT_FLOAT_EQ(rig.audio().Segment(0).peak, c.level);
            EXPECT_EQ(rig.audio().Segment(1).start, 640 + 8000);
        }
    }
}

// The audio gate changed while the stream runs is the gate of the next block on.
TEST(AudioMemory, TheGateFollowsTheStreamRecordWhileItRuns) {
    AudioMemoryRig rig;
    rig.stream.inputGate = 0.2f;
    rig.Feed(0.1f, 2);
    EXPECT_EQ(rig.audio().WritePosition(), 0);
    EXPECT_FLOAT_EQ(rig.audio().OnsetGate(), 0.2f);
    rig.stream.inputGate = 0.05f;
    rig.Feed(0.1f, 1);
    EXPECT_EQ(rig.audio().WritePosition(), kFrames);
}

TEST(AudioMemory, ATrackerNoteGetsTheSoundOfItsOnset) {
    AudioMemoryRig rig;
    rig.Feed(0.5f, 1);
    const int32_t segmentTime = rig.audio().Segment(0).timeMs;
    rig.Feed(0.5f, 100);
    rig.TrackerNote(60, 20);
    const EineMemoryNote& note = rig.memory().Notes[1];
    // Arrival less 30 ms, two buffers and 5 ms, from the segment's start, in samples.
    const int32_t expected = (note.TimeMs - 30 - (2 * 1 + 5) - segmentTime) * kRate / 1000;
    EXPECT_EQ(note.AudioStart, expected);
    EXPECT_EQ(rig.audio().Segment(0).noteIndex, 1);
    EXPECT_EQ(rig.memory().OldestAudioNote, 1);
    std::vector<float> copy(100, 0.0f);
    EXPECT_EQ(rig.memory().CopyNoteAudio(1, copy.data(), 100), 100);
    EXPECT_FLOAT_EQ(copy[50], 0.5f);
}

// A note whose sound starts near the end of the ring is copied up to the end, never past it.
TEST(AudioMemory, CopyingANotesAudioStopsAtTheEndOfTheRing) {
    AudioMemoryRig rig;
    rig.Feed(0.5f, 40);
    rig.TrackerNote(60, 2);
    EineMemoryNote& note = rig.memory().Notes[1];
    ASSERT_TRUE(note.HasAudio());
    note.Length = 1000;  // far longer than what is left of the ring
    note.AudioStart = rig.audio().Capacity() - 10;
    std::vector<float> copy(5000, 0.0f);
    EXPECT_EQ(rig.memory().CopyNoteAudio(1, copy.data(), 5000), 10);
    note.AudioStart = rig.audio().Capacity();  // outside: nothing
    EXPECT_EQ(rig.memory().CopyNoteAudio(1, copy.data(), 5000), 0);
    EXPECT_EQ(rig.memory().CopyNoteAudio(-1, copy.data(), 5000), 0);
    EXPECT_EQ(rig.memory().CopyNoteAudio(kDefaultMemoryNotes, copy.data(), 5000), 0);
}

TEST(AudioMemory, DiscardingASegmentReleasesItsNotesAudio) {
    AudioMemoryRig rig;
    rig.Feed(0.5f, 100);
    rig.TrackerNote(60, 20);
    ASSERT_TRUE(rig.memory().Notes[1].HasAudio());
    rig.Feed(0.95f, 1);
    rig.Feed(0.0f, 126);  // the release runs out: the clipped segment is discarded
    EXPECT_EQ(rig.audio().WritePosition(), 0);
    std::vector<float> copy(100, 0.0f);
    EXPECT_EQ(rig.memory().CopyNoteAudio(1, copy.data(), 100), 0);  // readers see it at once
    rig.memory().ProcessDueBufferNotes();
    EXPECT_FALSE(rig.memory().Notes[1].HasAudio());
}

TEST(AudioMemory, WrapAroundReleasesTheOldNotesAudio) {
    AudioMemoryRig rig;
    rig.Feed(0.5f, 40);
    rig.TrackerNote(60, 2);
    ASSERT_TRUE(rig.memory().Notes[1].HasAudio());
    rig.Feed(0.0f, 125);  // segment 0: 10560 samples
    rig.Feed(0.5f, 10);
    rig.Feed(0.0f, 125);  // segment 1: 8640 more
    rig.memory().ProcessDueBufferNotes();
    EXPECT_TRUE(rig.memory().Notes[1].HasAudio());
    EXPECT_EQ(rig.audio().OldestSegmentIndex(), 0);
    rig.Feed(0.5f, 60);  // reaches the end of the ring and starts again at its beginning
    EXPECT_LT(rig.audio().WritePosition(), 60 * kFrames);
    EXPECT_EQ(rig.audio().OldestSegmentIndex(), 1);
    std::vector<float> copy(100, 0.0f);
    EXPECT_EQ(rig.memory().CopyNoteAudio(1, copy.data(), 100), 0);
    rig.memory().ProcessDueBufferNotes();
    EXPECT_FALSE(rig.memory().Notes[1].HasAudio());
    EXPECT_EQ(rig.memory().OldestAudioNote, -1);  // it was the newest note
}

TEST(AudioMemory, AMemoryBuiltBeforeAnyDriverStartedWorksOnceOneIsPrepared) {
    AudioMemoryRig rig(20000, false);
    rig.Feed(0.5f, 10);
    EXPECT_EQ(rig.audio().WritePosition(), 0);  // no rate yet: nothing recorded

    PrepareStreamRecord(rig.stream, kFrames, kRate);
    rig.memory().PrepareAudioStream(rig.stream);
    rig.Feed(0.5f, 40);
    EXPECT_EQ(rig.audio().WritePosition(), 40 * kFrames);
    EXPECT_EQ(rig.audio().SampleRate(), kRate);
    rig.TrackerNote(60, 2);
    EXPECT_TRUE(rig.memory().Notes[1].HasAudio());

    // Another driver: what was recorded is gone, and the notes learn it.
    rig.memory().PrepareAudioStream(rig.stream);
    EXPECT_EQ(rig.audio().WritePosition(), 0);
    rig.memory().ProcessDueBufferNotes();
    EXPECT_FALSE(rig.memory().Notes[1].HasAudio());
}

// Segments kept, discarded and overwritten on every lap of the ring: the audio thread
// allocates, frees, locks and waits for none of it.
TEST(AudioMemory, StoreBlockNeitherAllocatesNorFrees) {
    AudioMemoryRig rig;
    rig.Feed(0.5f, 40);
    rig.TrackerNote(60, 2);
    std::vector<float> loud(2 * kFrames, 0.5f), clipped(2 * kFrames, 0.95f), quiet(2 * kFrames, 0.0f);
    WatchThisThread(true);
    for (int lap = 0; lap < 20; ++lap) {
        for (int b = 0; b < 20; ++b) rig.audio().StoreBlock(loud.data(), 2 * kFrames);
        rig.audio().StoreBlock(lap % 3 == 0 ? clipped.data() : loud.data(), 2 * kFrames);
        for (int b = 0; b < 130; ++b) rig.audio().StoreBlock(quiet.data(), 2 * kFrames);
    }
    WatchThisThread(false);
    EXPECT_EQ(TakeAudioThreadCounts(), AudioThreadCounts{});
    rig.memory().ProcessDueBufferNotes();
    EXPECT_FALSE(rig.memory().Notes[1].HasAudio());  // long overwritten
}

// One row: the largest ring that can be had, and the ring and messages that follow.
struct AllocationCase {
    const char* name;
    int32_t largestThatFits;  // 0: nothing fits
    int32_t capacity;
    size_t messages;
};

TEST(AudioMemory, FailedAllocationHalvesTheRingDownToItsMinimum) {
    const std::vector<AllocationCase> cases = {
        {"fits at once", 1 << 30, 20000, 0},
        {"fits at a quarter", 5000, 5000, 2},
        {"nothing fits", 0, 0, 6},  // 20000, 10000, 5000, 2500, 1250, 1000
    };
    for (const AllocationCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture fixture;
        const auto allocate = [&c](int32_t n) {
            return n <= c.largestThatFits
                       ? AudioMemory::Samples(new std::atomic<float>[static_cast<size_t>(n)])
                       : AudioMemory::Samples();
        };
        TestListener listener(*fixture.engine, 100, 20000, nullptr, &fixture.dialogs, allocate);
        EXPECT_EQ(listener.memory->Audio->Capacity(), c.capacity);
        ASSERT_EQ(fixture.dialogs.shown.size(), c.messages);
        for (const auto& shown : fixture.dialogs.shown) {
            EXPECT_EQ(shown.text, "Not enough RAM for audio-memory, I try again with 50%");
            EXPECT_EQ(shown.title, "Message");
        }
    }
}

// A ring larger than what the machine has free is refused as a failed allocation is, so a
// damaged sample count halves down to what fits, with the same message, instead of being
// taken and zeroed whole.
TEST(AudioMemory, ARingLargerThanTheFreeMemoryHalvesDownToWhatFits) {
    const std::vector<AllocationCase> cases = {
        {"free memory unknown", 0, 20000, 0},
        {"room for 20000 samples", 20000, 20000, 0},
        {"room for 6000 samples", 6000, 5000, 2},
    };
    for (const AllocationCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture fixture;
        const uint64_t free = static_cast<uint64_t>(c.largestThatFits) * sizeof(std::atomic<float>);
        TestListener listener(*fixture.engine, 100, 20000, nullptr, &fixture.dialogs,
                              AudioMemory::WithinFreeMemory(free));
        EXPECT_EQ(listener.memory->Audio->Capacity(), c.capacity);
        EXPECT_EQ(fixture.dialogs.shown.size(), c.messages);
    }
    EXPECT_GT(AvailableMemoryBytes(), 0u) << "this machine tells what it has free";
}

}  // namespace
}  // namespace zelvo::test

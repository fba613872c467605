#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "DatListener.h"
#include "Evaluation.h"
#include "GracePeriod.h"
#include "ListenerRig.h"
#include "Memory.h"
#include "PhraseSource.h"
#include "ThreadPasses.h"

namespace zelvo::test {
namespace {

constexpr int kMemoryProducers = 4;  // MIDI-in, timer, a Player on the slow side, the audio thread
constexpr int32_t kPerProducer = 4000;
constexpr int kInFlight = 700;  // below the 1000 entries a push may overwrite

// Four threads push into one Listener memory while the slow thread takes entries in and
// evaluates, the audio thread also records, and a reader copies remembered audio and the
// texts: every entry arrives exactly once and whole. Each entry is a Player note whose
// length names it (producer, number) and whose pitch and velocity repeat that name.
TEST(ListenerMemoryStress, EveryPushIsTakenInOnceAndWhole) {
    EngineFixture fixture;
    fixture.clock.Set(kRigStart + 1000);
    fixture.engine->Settings.DebugAlerts = true;
    Asio_IO_Info stream;
    PrepareStreamRecord(stream);
    TestListener listener(*fixture.engine, kMemoryProducers * kPerProducer + 10, 20000, &stream);
    listener.chordDelta = 0;
    Memory& memory = *listener.memory;
    Evaluation& evaluation = *listener.evaluation;

    std::atomic<int32_t> pushed{0};
    std::atomic<bool> producersDone{false};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    threads.reserve(kMemoryProducers);
    for (int p = 0; p < kMemoryProducers; ++p) {
        threads.emplace_back([&, p] {
            std::vector<float> block(2 * 64, 0.0f);
            for (int32_t k = 0; k < kPerProducer; ++k) {
                // The queue keeps the last 1000 pushes; a producer stalled inside a push holds
                // the reading index, so waiting on it keeps every entry.
                while (memory.Backlog() > kInFlight) std::this_thread::yield();
                const int32_t name = p * kPerProducer + k;
                MidiChannelMessage e =
                    ListenerEvent(kRigStart + k % 500, kNoteOn, p, 1 + k % 127, -1, name + 1);
                e.fromPlayerTrack = 1;
                memory.QueueMidiEvent(e);
                pushed.fetch_add(1);
                if (p == kMemoryProducers - 1) {  // the audio thread records as well
                    for (size_t f = 0; f < block.size(); f += 2) block[f] = (k / 50) % 2 == 0 ? 0.3f : 0.0f;
                    memory.Audio->StoreBlock(block.data(), static_cast<int>(block.size()));
                }
            }
        });
    }
    std::thread slow([&] {
        int32_t tick = kRigStart + 1000;
        // A lost entry would keep this loop waiting: give up and say so instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!producersDone.load() || memory.WriteIndex.Load() < pushed.load()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "entries lost: taken in " << memory.WriteIndex.Load() << " of "
                              << pushed.load();
                break;
            }
            memory.ProcessDueBufferNotes();
            evaluation.Tick(tick++);
            evaluation.GeneralTonalRegion.Set(tick % 2 == 0 ? "C Maj " : "Abm   ");
        }
        done.store(true);
    });
    std::atomic<int64_t> torn{0};
    std::thread reader([&] {
        std::vector<float> copy(256);
        while (!done.load()) {
            const int32_t newest = memory.WriteIndex.Load();
            memory.CopyNoteAudio(newest, copy.data(), 256);
            const std::string text = evaluation.GeneralTonalRegion.Get();
            // The cycle's tonality writes key names too: any whole one will do.
            bool whole = text == " - -";
            for (const std::string& name : evaluation.KeyNames) whole = whole || text == name;
            if (!whole) torn.fetch_add(1);
            (void)(*evaluation.Main)[EvalWord::PitchAverage];
        }
    });
    for (int p = 0; p < kMemoryProducers; ++p) threads[static_cast<size_t>(p)].join();
    producersDone.store(true);
    slow.join();
    reader.join();

    const int32_t total = kMemoryProducers * kPerProducer;
    EXPECT_EQ(listener.Alerted(ListenerAlert::DuplicateDropped), 0);
    EXPECT_EQ(memory.WriteIndex, total);
    std::vector<int> seen(static_cast<size_t>(total), 0);
    int64_t bad = 0;
    for (int32_t i = 1; i <= memory.WriteIndex; ++i) {
        const EineMemoryNote& note = memory.Notes[static_cast<size_t>(i)];
        const int32_t name = note.Length - 1;
        if (name < 0 || name >= total) {
            ++bad;
            continue;
        }
        ++seen[static_cast<size_t>(name)];
        if (note.Pitch != name / kPerProducer || note.Velocity != 1 + (name % kPerProducer) % 127) ++bad;
    }
    EXPECT_EQ(bad, 0);
    for (int32_t name = 0; name < total; ++name) EXPECT_EQ(seen[static_cast<size_t>(name)], 1) << name;
    EXPECT_EQ(torn.load(), 0);
}

// The GUI thread forgets and resizes a Listener's memory again and again while producers
// push notes and audio-note requests, the audio thread records, the slow thread takes
// input in and evaluates, and a Player reads remembered notes and their audio: every
// thread reaches the memory only through the published pointer inside its read section,
// so nothing is read after it was freed and nothing races.
TEST(ListenerMemoryStress, ForgettingAndResizingWhileEveryThreadUsesTheMemory) {
    EngineFixture fixture;
    fixture.clock.Set(kRigStart);
    auto* listener = fixture.Add<DatListener>(300, 20000);
    listener->PrepareAudioStream(AudioStreamFormat::FromDriver(64, 44100.0));
    constexpr int kReplacements = 200;

    std::atomic<bool> done{false};
    std::atomic<int64_t> pushes{0};
    // The producers', the audio thread's and the slow thread's passes.
    constexpr size_t kAudioThread = 3, kSlowThread = 4;
    ThreadPasses passes(5);
    std::vector<std::thread> threads;
    threads.reserve(3);
    for (int p = 0; p < 3; ++p) {  // MIDI-in, timer and slow-side producers
        threads.emplace_back([&, p] {
            int32_t id = p * 1'000'000;
            while (!done.load()) {
                const int32_t tick = fixture.clock.EngineTick();
                MidiChannelMessage on = ListenerEvent(tick, kNoteOn, 40 + id % 40, 90, id);
                listener->Receive(&on);
                MidiChannelMessage off = ListenerEvent(tick + 1, kNoteOff, 40 + id % 40, 0, id);
                listener->Receive(&off);
                if (p == 2) {
                    AudioNoteRequest request;
                    request.dueTick = tick;
                    request.pitch = 60;
                    request.velocity = 80;
                    request.length = 10;
                    listener->ReceiveAudioNoteRequest(&request);
                }
                ++id;
                pushes.fetch_add(1);
                passes.Count(static_cast<size_t>(p));
                std::this_thread::yield();
            }
        });
    }
    threads.emplace_back([&] {  // the audio thread
        std::vector<float> block(2 * 64, 0.0f);
        int32_t k = 0;
        while (!done.load()) {
            for (size_t f = 0; f < block.size(); f += 2) block[f] = (k / 40) % 2 == 0 ? 0.4f : 0.0f;
            GracePeriod::ReadSection section;
            listener->ReceiveAudio(block.data(), static_cast<int>(block.size()));
            ++k;
            passes.Count(kAudioThread);
        }
    });
    threads.emplace_back([&] {  // the slow thread
        while (!done.load()) {
            fixture.clock.Advance(1);
            listener->SlowTick(fixture.clock.EngineTick());
            passes.Count(kSlowThread);
            // The slow thread rests between its ticks, which is when a forget gets its turn.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    std::atomic<int64_t> reads{0};
    std::atomic<int> badPhraseReads{0};
    threads.emplace_back([&] {  // a Player reading remembered notes and their audio
        std::vector<float> copy(512);
        while (!done.load()) {
            GracePeriod::ReadSection section;
            Memory* memory = listener->CurrentMemory();
            const uint64_t generation = memory->Generation();
            // A search walks the ring from the newest note back, copying what it finds.
            int32_t slot = memory->WriteIndex.Load();
            for (int k = 0; k < 50; ++k) {
                slot = slot <= 0 || slot > memory->LastIndex ? memory->LastIndex : slot - 1;
                (void)memory->Notes[static_cast<size_t>(slot)].Pitch.Load();
                memory->CopyNoteAudio(slot, copy.data(), static_cast<int32_t>(copy.size()));
            }
            // The same walk through the phrase source, by handle, and its groups and words.
            PhraseSource& phrases = *listener;
            const PhraseRing ring = phrases.Ring();
            RememberedNoteWords words;
            for (int32_t back = 0; back < 20; ++back) {
                const int32_t at =
                    ring.capacity > 0 ? (ring.writeIndex - back + ring.capacity) % ring.capacity : 0;
                if (phrases.ReadNote(phrases.NoteRef(at), words) && (words.pitch < 0 || words.pitch > 127))
                    badPhraseReads.fetch_add(1);
            }
            (void)phrases.GroupBack(0);
            for (int w = 0; w < kEvaluationWords; w += 5) (void)phrases.EvaluationValue(PhraseBlock::Main, w);
            if (memory->Generation() == generation) reads.fetch_add(1);
        }
    });

    // The GUI thread: forget, resize, deliver what was posted, free what no thread holds.
    const uint64_t firstGeneration = listener->MemoryGeneration();
    for (int r = 0; r < kReplacements; ++r) {
        // Before the last one the reader has had one whole read of a memory, which a busy
        // machine may not give it between two replacements.
        while (pushes.load() < (r + 1) * 5 || (r == kReplacements - 1 && reads.load() == 0))
            std::this_thread::yield();
        if (r % 2 == 0)
            listener->Forget();
        else
            listener->ResizeMemory(r % 4 == 1 ? 200 : 400, r % 4 == 1 ? 12000 : 24000);
        fixture.notifier.Drain([&](const Notification& n) { fixture.engine->DeliverNotification(n); });
        fixture.engine->Reclaim();
    }
    // Each engine thread has done its share before it is stopped, however late a busy
    // machine runs it.
    passes.AwaitEach(20);
    done.store(true);
    for (std::thread& t : threads) t.join();
    fixture.notifier.Drain([&](const Notification& n) { fixture.engine->DeliverNotification(n); });
    GracePeriod::Instance().Synchronize();
    // Each forget restarts the evaluation cycle, and how many ticks the slow thread made
    // between them depends on the machine: after the storm it evaluates on its cycle.
    for (int t = 0; t < 60 && listener->EvaluationCount() == 0; ++t) {
        fixture.clock.Advance(1);
        listener->SlowTick(fixture.clock.EngineTick());
    }

    EXPECT_GE(listener->MemoryGeneration(), firstGeneration + kReplacements);
    EXPECT_TRUE(listener->Listening());
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(badPhraseReads.load(), 0);
    EXPECT_GT(listener->EvaluationCount(), 0);
    // The last resize (400 notes) or a later forget keeps its sizes.
    EXPECT_EQ(listener->CurrentMemory()->RequestedCapacity, 400);
    EXPECT_EQ(listener->CurrentMemory()->Audio->Capacity(), 24000);
}

}  // namespace
}  // namespace zelvo::test

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ListenerRig.h"

namespace zelvo::test {
namespace {

constexpr int32_t kStart = 2'000'000;
constexpr int kProducers = 4;  // MIDI-in, timer, a Player on the slow side, the audio thread
constexpr int32_t kPerProducer = 4000;
constexpr int kInFlight = 700;  // below the 1000 entries a push may overwrite

// Four threads push into one Listener memory while the slow thread takes entries in and
// evaluates, the audio thread also records, and a reader copies remembered audio and the
// texts: every entry arrives exactly once and whole. Each entry is a Player note whose
// length names it (producer, number) and whose pitch and velocity repeat that name.
TEST(ListenerMemoryStress, EveryPushIsTakenInOnceAndWhole) {
    EngineFixture fixture;
    fixture.clock.Set(kStart + 1000);
    fixture.engine->Settings.DebugAlerts = true;
    Asio_IO_Info stream;
    PrepareStreamRecord(stream);
    TestListener listener(*fixture.engine, kProducers * kPerProducer + 10, 20000, &stream);
    listener.chordDelta = 0;
    Memory& memory = *listener.memory;
    Evaluation& evaluation = *listener.evaluation;

    std::atomic<int32_t> pushed{0};
    std::atomic<bool> producersDone{false};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            std::vector<float> block(2 * 64, 0.0f);
            for (int32_t k = 0; k < kPerProducer; ++k) {
                // The queue keeps the last 1000 pushes; a producer stalled inside a push holds
                // the reading index, so waiting on it keeps every entry.
                while (memory.Backlog() > kInFlight) std::this_thread::yield();
                const int32_t name = p * kPerProducer + k;
                MidiChannelMessage e = ListenerEvent(kStart + k % 500, kNoteOn, p, 1 + k % 127, -1, name + 1);
                e.fromPlayerTrack = 1;
                memory.QueueMidiEvent(e);
                pushed.fetch_add(1);
                if (p == kProducers - 1) {  // the audio thread records as well
                    for (size_t f = 0; f < block.size(); f += 2) block[f] = (k / 50) % 2 == 0 ? 0.3f : 0.0f;
                    memory.Audio->StoreBlock(block.data(), static_cast<int>(block.size()));
                }
            }
        });
    }
    std::thread slow([&] {
        int32_t tick = kStart + 1000;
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
            (void)(*evaluation.Main)[4];
        }
    });
    for (int p = 0; p < kProducers; ++p) threads[static_cast<size_t>(p)].join();
    producersDone.store(true);
    slow.join();
    reader.join();

    const int32_t total = kProducers * kPerProducer;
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

}  // namespace
}  // namespace zelvo::test

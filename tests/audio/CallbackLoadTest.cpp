// The audio callback under the program's other threads: while a stepping driver runs the
// engine's callback on a thread of its own, a timer, a MIDI input and a slow thread add,
// stream, release and free notes, and the GUI thread rewires the room, deletes Out modules
// (the current output module among them) and restarts the driver with another buffer size
// and sample type. The callback allocates, frees, locks and waits for nothing throughout.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "AsioHost.h"
#include "AudioEngine.h"
#include "AudioRig.h"
#include "AudioThreadCounters.h"
#include "GracePeriod.h"
#include "MidiInOut.h"
#include "MidiMessages.h"
#include "SteppingDriverCatalog.h"

namespace zelvo::test {
namespace {

std::atomic<long> watchedCalls{0};

// The engine's callback, watched from its first instruction to its last.
AsioTime* WatchedSwitch(void* context, AsioTime* time, int32_t half, int32_t directProcess) {
    WatchThisThread(true);
    AsioBufferSwitchTimeInfo(context, time, half, directProcess);
    WatchThisThread(false);
    watchedCalls.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
}

// A producer queues about a note per call, so that its ring never fills.
void NextCall(const std::atomic<bool>& running) {
    const long from = watchedCalls.load();
    while (running.load() && watchedCalls.load() == from) std::this_thread::yield();
}

SteppingDriverCatalog::Entry Card(const char* name, int32_t frames, int32_t type) {
    SteppingDriverCatalog::Entry e;
    e.name = name;
    e.setup.name = name;
    e.setup.preferredSize = frames;
    e.setup.sampleRate = 48000;
    e.setup.inputTypes = {type};
    e.setup.outputTypes = {type, type};
    e.setup.capture = false;
    return e;
}

// A note that frees itself once played; its producer frees it when nothing took it.
EineAudioNote* RandomNote(std::mt19937& random, int32_t owner, int32_t start) {
    EineAudioNote* note = AudioRig::MakeNote(static_cast<int>(random() % 400) + 1, 0.01f);
    note->fadeIn = note->fadeOut = static_cast<int32_t>(random() % 2);
    note->owner = owner;
    note->start = start + static_cast<int32_t>(random() % 3);
    return note;
}

TEST(CallbackLoadTest, UnderEveryOtherThreadTheCallbackNeitherAllocatesFreesLocksNorWaits) {
    constexpr int kRounds = 400;  // of the GUI thread
    EngineFixture f;
    AudioEngine audio(*f.engine);
    SteppingDriverCatalog catalog;
    catalog.entries = {Card("Card A", 64, kSampleFloat32), Card("Card B", 128, kSampleInt32)};
    AsioHost host(catalog, &WatchedSwitch);
    host.State().audio = &audio;
    const auto start = [&](const char* name) {
        return host.StartAsioSession(
            name, [&](const AudioStreamFormat&) { return audio.PrepareStream(host.State()); });
    };

    auto* in = f.Add<MidiInModul>();
    auto* thru = f.Add<MidiThruModul>();
    MidiModul* out = f.Add<MidiOutModul>();
    f.Wire(in, thru, kKindNotes);
    f.Wire(in, thru, kKindAudioFromIn);
    f.Wire(thru, out, kKindNotes);
    f.Wire(thru, out, kKindAudio);
    f.engine->SetActiveInModule(f.engine->NumberOf(in));
    ASSERT_EQ(start("Card A"), 1);
    const auto input = [&](bool integers) {
        if (integers) catalog.Open()->SetInput(0, {1 << 29, -(1 << 30), 1 << 27});
        if (!integers) catalog.Open()->SetInput(0, {0.25, -0.5, 0.125});
    };
    input(false);
    TakeAudioThreadCounts();
    watchedCalls = 0;

    // The driver's thread steps whatever driver is open, and stands still while the GUI
    // thread restarts it.
    std::atomic<bool> running{true};
    std::atomic<bool> holdDriver{false};
    std::atomic<bool> driverHeld{false};
    std::atomic<long> freed{0};
    std::atomic<long> made{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        // As a driver's thread does before its first call (JACK's thread-init callback).
        GracePeriod::Instance().TakeReaderSlot();
        while (running.load()) {
            if (holdDriver.load()) {
                driverHeld = true;
                while (holdDriver.load()) std::this_thread::yield();
                driverHeld = false;
                continue;
            }
            if (SteppingAsioDriver* d = catalog.Open()) {
                d->Step();
                f.clock.AdvanceMicros(int64_t{host.State().preferredSize} * 1000000 / 48000);
            }
        }
    });
    // The slow thread.
    threads.emplace_back([&] {
        std::mt19937 random(7);
        while (running.load()) {
            freed += static_cast<long>(audio.FreeParkedAudioNotes());
            audio.AudioVoices.ReleaseOwner(static_cast<int32_t>(random() % 3));
            std::this_thread::yield();
        }
    });
    // The timer: whole notes through the Out module the room's wires reach now.
    threads.emplace_back([&] {
        std::mt19937 random(11);
        while (running.load()) {
            EineAudioNote* note = RandomNote(random, 1, f.clock.EngineTick());
            ++made;
            GracePeriod::ReadSection section;
            MidiModul* target = thru->AudioTarget(0);
            if (target != nullptr) {
                target->ReceiveAudioNote(note);
            } else {
                delete note;
                ++freed;
            }
            NextCall(running);
        }
    });
    // The MIDI input: notes through the room, and streamed notes handed over to the mixer.
    threads.emplace_back([&] {
        std::mt19937 random(13);
        for (int k = 0; running.load(); ++k) {
            f.engine->MidiInCallback(k % 2 == 0 ? NoteOn(1, 60 + k % 12, 90) : NoteOff(1, 60 + k % 12));
            EineAudioNote* note = RandomNote(random, 2, f.clock.EngineTick());
            note->freeWhenFinished = 0;
            ++made;
            const int32_t whole = note->sampleCount;
            if (!audio.AudioVoices.AddNoteWithSamples(note, note->samples.data())) {
                delete note;
                ++freed;
                continue;
            }
            note->sampleCount = whole / 2 + 1;
            audio.AudioVoices.UpdateLength(note);
            while (!audio.AudioVoices.HandOver(note)) std::this_thread::yield();
            NextCall(running);
        }
    });

    // The GUI thread.
    for (int round = 0; round < kRounds; ++round) {
        const long calls = watchedCalls.load();
        // A new Out module takes the place of the current one, which the audio reached last.
        auto* next = f.Add<MidiOutModul>();
        f.Wire(thru, next, kKindAudio);
        f.Wire(thru, next, kKindNotes);
        f.engine->DeleteModule(f.engine->NumberOf(out));
        out = next;
        // Now and then the input is rewired, and the driver restarts on the other card.
        if (round % 10 == 5) {
            f.Unwire(in, thru, kKindAudioFromIn);
            f.Wire(in, thru, kKindAudioFromIn);
        }
        if (round % 20 == 10) {
            holdDriver = true;
            while (!driverHeld.load()) std::this_thread::yield();
            host.StopAsioSession();
            const bool b = round % 40 == 10;
            EXPECT_EQ(start(b ? "Card B" : "Card A"), 1);
            if (catalog.Open() != nullptr) input(b);
            holdDriver = false;
            if (catalog.Open() == nullptr) break;
        }
        f.engine->Reclaim();
        while (watchedCalls.load() < calls + 2) std::this_thread::yield();
    }
    running = false;
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(TakeAudioThreadCounts(), AudioThreadCounts{});
    EXPECT_GT(watchedCalls.load(), 2 * kRounds);

    // Whatever is still queued or playing ends and is freed: every note once.
    // This thread is the audio thread now: what is queued is taken, then every voice ends.
    SteppingAsioDriver* driver = catalog.Open();
    ASSERT_NE(driver, nullptr);
    driver->Step();
    audio.AudioVoices.Clear();
    driver->Step();
    freed += static_cast<long>(audio.FreeParkedAudioNotes());
    EXPECT_EQ(freed.load(), made.load());
    host.StopAsioSession();
    GracePeriod::Instance().Synchronize();
}

}  // namespace
}  // namespace zelvo::test

// Structure changes while MIDI flows: wiring and unwiring, creating and deleting modules,
// switching the active In module off and on, a player thread holding keys across all that,
// the timer draining the schedule and ticking, and the slow thread ticking the modules that
// are deleted under it.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "EngineFixture.h"
#include "MidiInOut.h"
#include "MidiMessages.h"

namespace zelvo::test {
namespace {

// Output that tolerates being called from the timer and MIDI threads (the schedule's
// mutex serialises them) and is read after they stop.
class CollectingOutput final : public MidiOutPort {
public:
    void SendShortMessage(uint32_t packed) override { sent.push_back(packed); }
    std::vector<uint32_t> sent;
};

// Keys are held while the room changes under them: the path to the Out module is cut and
// made again, modules on it are deleted and built, and the room's In module comes and goes.
// Every Note-On that leaves must be ended by the time its key is up, by its own Note-Off or
// at once by the engine, well inside the hour an open note is given; nothing is flushed.
TEST(RoutingStress, EveryNoteOnThatLeavesIsEndedWhenItsKeyIsReleased) {
    ManualClock clock;
    QueueNotifier notifier;
    ScriptedDialogs dialogs;
    CollectingOutput out;
    ZelvoEngine engine(clock, notifier, dialogs);
    engine.OutputSchedule.SetOutput(&out);
    const int32_t start = clock.EngineTick();

    // The GUI thread's structural work is split over two threads here; they take turns,
    // as they would as one thread.
    std::mutex gui;
    MidiModul* in = nullptr;
    MidiModul* outModule = nullptr;
    std::vector<MidiModul*> chain;  // In, Thru..., Out; guarded by `gui`
    {
        std::lock_guard lock(gui);
        in = new MidiInModul(engine);
        engine.AddModule(in);
        outModule = new MidiOutModul(engine);
        engine.AddModule(outModule);
        chain.push_back(in);
        for (int i = 0; i < 4; ++i) {
            auto* t = new MidiThruModul(engine);
            engine.AddModule(t);
            engine.AddFastModule(t);
            engine.AddSlowModule(t);
            chain.push_back(t);
        }
        chain.push_back(outModule);
        for (size_t i = 0; i + 1 < chain.size(); ++i)
            MidiModul::ConnectOutput(chain[i], chain[i + 1], kKindNotes, 0, 0);
        engine.SetActiveInModule(engine.NumberOf(in));
    }

    std::atomic<bool> done{false};
    std::atomic<int> changes{0};  // structure changes made so far
    constexpr int kRounds = 500;
    constexpr int kHeldKeys = 16;
    // The timer steps the clock, but never near the hour: a note left open would then end
    // by its own note-off and hide the fault.
    constexpr int32_t kMaxElapsed = T2Fahrplan::kOpenNoteTicks / 10;

    std::thread player([&] {
        for (int round = 0; round < kRounds; ++round) {
            const auto key = [round](int j) {
                const int k = (round * kHeldKeys + j) % (16 * 128);
                return std::pair{k / 128 + 1, k % 128};  // channel, pitch
            };
            for (int j = 0; j < kHeldKeys; ++j) {
                const auto [channel, pitch] = key(j);
                engine.MidiInCallback(NoteOn(channel, pitch, 1 + (round + j) % 127));
                if (j % 7 == 0) engine.MidiInCallback(Controller(channel, 7, j));
            }
            // Hold the keys until the room has changed under them.
            const int seen = changes.load();
            while (changes.load() < seen + 2) std::this_thread::yield();
            for (int j = kHeldKeys - 1; j >= 0; --j) {
                const auto [channel, pitch] = key(j);
                // A Note-On with velocity 0 releases a key as well.
                engine.MidiInCallback(j % 3 == 0 ? NoteOn(channel, pitch, 0) : NoteOff(channel, pitch));
            }
        }
        done = true;
    });
    std::thread timer([&] {
        // At least a few passes, also when a busy machine runs this thread late.
        for (int pass = 0; pass < 20 || !done; ++pass) {
            if (clock.EngineTick() - start < kMaxElapsed) clock.Advance(1);
            engine.TimerCallback();
        }
    });
    std::thread slow([&] {
        // At least a few passes, also when a busy machine runs this thread late.
        for (int pass = 0; pass < 20 || !done; ++pass) engine.SlowTick();
    });
    std::thread wirer([&] {
        std::mt19937 rng(1);
        while (!done) {
            std::lock_guard lock(gui);
            if (rng() % 4 == 0) {
                // Another room made active, one without an In module, or back to this one.
                const bool inActive = engine.ActiveInModule() != 0;
                engine.SetActiveInModule(inActive ? 0 : engine.NumberOf(in));
            } else {
                const size_t i = rng() % (chain.size() - 1);
                MidiModul::DisconnectOutput(chain[i], chain[i + 1], kKindNotes, 0, 0);
                MidiModul::ConnectOutput(chain[i], chain[i + 1], kKindNotes, 0, 0);
            }
            engine.Reclaim();
            ++changes;
        }
    });
    std::thread builder([&] {
        std::mt19937 rng(2);
        while (!done) {
            std::lock_guard lock(gui);
            if (chain.size() > 3 && rng() % 2 == 0) {
                const size_t i = 1 + rng() % (chain.size() - 2);
                MidiModul* victim = chain[i];
                chain.erase(chain.begin() + static_cast<long>(i));
                engine.DeleteModule(engine.NumberOf(victim));
                MidiModul::ConnectOutput(chain[i - 1], chain[i], kKindNotes, 0, 0);
            } else if (chain.size() < 10) {
                const size_t i = 1 + rng() % (chain.size() - 1);
                // Keep one path: a second one would rightly play every note twice.
                MidiModul::DisconnectOutput(chain[i - 1], chain[i], kKindNotes, 0, 0);
                auto* t = new MidiThruModul(engine);
                engine.AddModule(t);
                engine.AddFastModule(t);
                engine.AddSlowModule(t);
                MidiModul::ConnectOutput(t, chain[i], kKindNotes, 0, 0);
                chain.insert(chain.begin() + static_cast<long>(i), t);
                MidiModul::ConnectOutput(chain[i - 1], t, kKindNotes, 0, 0);
            }
            ++changes;
        }
    });
    player.join();
    timer.join();
    slow.join();
    wirer.join();
    builder.join();

    // What is due now goes out (a release whose note never left is sent as a velocity-0
    // note at the next pass); nothing else may be waiting.
    clock.Advance(1);
    engine.OutputSchedule.ProcessDue();
    ASSERT_LT(clock.EngineTick() - start, T2Fahrplan::kOpenNoteTicks);
    for (int i = 0; i < T2Fahrplan::kSize; ++i) {
        const MidiChannelMessage slot = engine.OutputSchedule.Slot(i);
        EXPECT_EQ(slot.dueTick, 0) << "still waiting: status " << slot.status << " channel " << slot.channel
                                   << " key " << slot.data1;
    }
    engine.OutputSchedule.SetOutput(nullptr);

    // Per key: a Note-On is never followed by another before its note-off, and none stays
    // open. A stray note-off (its Note-On took a path that was cut) is harmless.
    std::map<uint32_t, bool> open;
    int ons = 0;
    int offs = 0;
    for (uint32_t m : out.sent) {
        if (!StartsNote(m) && !EndsNote(m)) continue;
        const uint32_t key = NoteKey(m);
        if (StartsNote(m)) {
            ++ons;
            EXPECT_FALSE(open[key]) << "second Note-On before the note-off, key " << key;
            open[key] = true;
        } else {
            ++offs;
            open[key] = false;
        }
    }
    for (const auto& [key, isOpen] : open) EXPECT_FALSE(isOpen) << "hanging note, key " << key;
    EXPECT_GT(ons, 0);
    EXPECT_GE(offs, ons);
}

}  // namespace
}  // namespace zelvo::test

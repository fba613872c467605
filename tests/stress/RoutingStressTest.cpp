// Structure changes while MIDI flows: wiring and unwiring, creating and deleting modules,
// a player thread delivering notes, the timer draining the schedule and ticking, and the
// slow thread ticking the modules that are deleted under it.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "EngineFixture.h"
#include "MidiInOut.h"

namespace zelvo::test {
namespace {

// Output that tolerates being called from the timer and MIDI threads (the schedule's
// mutex serialises them) and is read after they stop.
class CollectingOutput final : public MidiOutPort {
public:
    void SendShortMessage(uint32_t packed) override { sent.push_back(packed); }
    std::vector<uint32_t> sent;
};

TEST(RoutingStress, EveryNoteOnThatLeavesGetsExactlyOneNoteOff) {
    ManualClock clock;
    QueueNotifier notifier;
    ScriptedDialogs dialogs;
    CollectingOutput out;
    ZelvoEngine engine(clock, notifier, dialogs);
    engine.OutputSchedule.SetOutput(&out);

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
        for (size_t i = 0; i + 1 < chain.size(); ++i) MidiModul::ConnectOutput(chain[i], chain[i + 1], kKindNotes, 0, 0);
        engine.SetActiveInModule(engine.NumberOf(in));
    }

    std::atomic<bool> done{false};
    constexpr int kNotes = 20000;

    std::thread player([&] {
        for (int k = 0; k < kNotes; ++k) {
            const int channel = (k / 128) % 16 + 1;
            const int pitch = k % 128;
            engine.MidiInCallback(EngineFixture::Msg(0x90, channel, pitch, 1 + k % 127));
            if (k % 7 == 0) engine.MidiInCallback(EngineFixture::Msg(0xB0, channel, 7, k % 128));
            engine.MidiInCallback(EngineFixture::Msg(0x80, channel, pitch, 0));
        }
        done = true;
    });
    std::thread timer([&] {
        while (!done) {
            clock.Advance(1);
            engine.TimerCallback();
        }
    });
    std::thread slow([&] {
        while (!done) engine.SlowTick();
    });
    std::thread wirer([&] {
        std::mt19937 rng(1);
        while (!done) {
            std::lock_guard lock(gui);
            const size_t i = rng() % (chain.size() - 1);
            engine.WireDeleteMode = true;
            MidiModul::ConnectOutput(chain[i], chain[i + 1], kKindNotes, 0, 0);
            MidiModul::ConnectOutput(chain[i], chain[i + 1], kKindNotes, 0, 0);
            engine.Reclaim();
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
                engine.WireDeleteMode = true;
                MidiModul::ConnectOutput(chain[i - 1], chain[i], kKindNotes, 0, 0);
                auto* t = new MidiThruModul(engine);
                engine.AddModule(t);
                engine.AddFastModule(t);
                engine.AddSlowModule(t);
                MidiModul::ConnectOutput(t, chain[i], kKindNotes, 0, 0);
                chain.insert(chain.begin() + static_cast<long>(i), t);
                MidiModul::ConnectOutput(chain[i - 1], t, kKindNotes, 0, 0);
            }
        }
    });
    player.join();
    timer.join();
    slow.join();
    wirer.join();
    builder.join();

    engine.OutputSchedule.FlushAll();
    engine.OutputSchedule.SetOutput(nullptr);

    // Per key: a Note-On is never followed by another before its note-off, and none stays
    // open. A stray note-off (its Note-On took a path that was cut) is harmless.
    std::map<int, bool> open;
    int ons = 0;
    for (uint32_t m : out.sent) {
        const int status = static_cast<int>(m & 0xF0);
        if (status != 0x90) continue;
        const int key = static_cast<int>(m & 0xFFFF);
        const bool on = ((m >> 16) & 0x7F) != 0;
        if (on) {
            ++ons;
            EXPECT_FALSE(open[key]) << "second Note-On before the note-off, key " << key;
            open[key] = true;
        } else {
            open[key] = false;
        }
    }
    for (const auto& [key, isOpen] : open) EXPECT_FALSE(isOpen) << "hanging note, key " << key;
    EXPECT_GT(ons, 0);
}

}  // namespace
}  // namespace zelvo::test

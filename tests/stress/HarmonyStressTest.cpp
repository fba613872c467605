// Two Harmony modules, each played from two engine threads at once, share one progression,
// while the GUI thread keeps taking their status lines. Every chord that starts ends, five
// notes each, under the note's id.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "DatHarmony.h"
#include "EngineFixture.h"

namespace zelvo::test {
namespace {

// Counts what leaves the modules, per note id; any thread.
class CountingSink : public MidiModul {
public:
    explicit CountingSink(ZelvoEngine& e) : MidiModul(e) {}
    void Receive(MidiChannelMessage* e) override {
        std::lock_guard lock(mutex);
        if (e->status == kNoteOn) ++starts[e->noteId];
        if (e->status == kNoteOff) ++ends[e->noteId];
        if (e->data1 < 42 || e->data1 > 65) ++outOfRange;
    }
    std::mutex mutex;
    std::map<int, int> starts, ends;
    int outOfRange = 0;
};

TEST(HarmonyStress, TwoModulesFromTwoThreadsEndEveryChordTheyStart) {
    EngineFixture f;
    DatHarmony* modules[2] = {f.Add<DatHarmony>(), f.Add<DatHarmony>()};
    auto* sink = f.Add<CountingSink>();
    // Counts the lines shown that end within their text.
    struct LineCounter : HarmonyView {
        std::atomic<int> shown{0};
        void ShowStatusLine(const HarmonyStatusLine& line) override {
            if (std::memchr(line.text.data(), '\0', line.text.size()) != nullptr) ++shown;
        }
    } lines;
    for (DatHarmony* h : modules) {
        f.Wire(h, sink);
        h->View = &lines;
    }

    constexpr int kNotes = 4000;
    // Each thread plays into both modules in turn; a note ends at the module it started at.
    const auto player = [&](int firstId, int first) {
        for (int n = 0; n < kNotes; ++n) {
            DatHarmony* h = modules[(first + n) % 2];
            MidiChannelMessage on(f.clock.EngineTick(), kNoteOn, 1, 60, 1 + n % 127, -1);
            on.noteId = firstId + n;
            h->Receive(&on);
            MidiChannelMessage off(f.clock.EngineTick(), kNoteOff, 1, 60, 0, 0);
            off.noteId = firstId + n;
            h->Receive(&off);
        }
    };
    std::atomic<bool> stop{false};
    std::thread midiIn(player, 0, 0);
    std::thread slow(player, 100000, 1);
    std::thread gui([&] {
        // At least a few passes, also when a busy machine runs this thread late.
        for (int pass = 0; pass < 20 || !stop.load(); ++pass) {
            for (DatHarmony* h : modules) h->HandleNotification(kHarmonyShowStatus);
            f.notifier.Drain([](const Notification&) {});
            std::this_thread::yield();
        }
    });
    midiIn.join();
    slow.join();
    stop.store(true);
    gui.join();

    std::lock_guard lock(sink->mutex);
    EXPECT_EQ(sink->starts.size(), 2u * kNotes);
    for (const auto& [id, count] : sink->starts) {
        EXPECT_EQ(count, 5) << id;
        EXPECT_EQ(sink->ends[id], 5) << id;
    }
    EXPECT_EQ(sink->outOfRange, 0);
    EXPECT_GT(lines.shown.load(), 0);
    std::lock_guard progression(HarmonyLock());
    EXPECT_GE(HarmonyScaleRoot, 0);
    EXPECT_LT(HarmonyScaleRoot, 12);
    EXPECT_GE(HarmonyScaleDegree, 0);
    EXPECT_LT(HarmonyScaleDegree, 7);
}

}  // namespace
}  // namespace zelvo::test

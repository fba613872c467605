#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Evaluation.h"
#include "ListenerStage.h"
#include "MetronomeStandIn.h"

namespace zelvo::test {
namespace {

// Starts its threads together and stops them on request.
struct StartLine {
    std::atomic<int> waiting{0};
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    void Arrive() {
        waiting.fetch_add(1);
        while (!go.load()) std::this_thread::yield();
    }
};

TEST(ListenerHandOverStress, TwoProducersFireTheLinkedMetronomesOnceWhileTheTimerTicksThem) {
    ListenerStage stage;
    auto* metronome = stage.AddSynced<MetronomeStandIn>();
    Evaluation& e = stage.eval();
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        // Armed far ahead, so the timer's ticks neither expire nor take it.
        e.TempoStart = stage.Now() + 100000;
        StartLine line;
        std::vector<std::thread> threads;
        threads.reserve(2);
        for (int producer = 0; producer < 2; ++producer) {
            threads.emplace_back([&, producer] {
                line.Arrive();
                for (int k = 0; k < 4; ++k) {
                    MidiChannelMessage note =
                        ListenerEvent(stage.Now(), kNoteOn, 60 + producer * 12 + k, 90, -1);
                    stage.listener->Receive(&note);
                }
            });
        }
        threads.emplace_back([&] {
            line.Arrive();
            // At least a few ticks, also when a busy machine runs this thread late.
            for (int pass = 0; pass < 20 || !line.stop.load(); ++pass) stage.engine->TimerCallback();
        });
        while (line.waiting.load() < 3) std::this_thread::yield();
        line.go = true;
        threads[0].join();
        threads[1].join();
        line.stop = true;
        threads[2].join();
        ASSERT_EQ(metronome->starts.size(), static_cast<size_t>(round + 1)) << round;
        ASSERT_EQ(e.TempoStart, 0);
    }
    EXPECT_EQ(metronome->overlaps.load(), 0);
}

TEST(ListenerHandOverStress, ResetsFromOtherThreadsWhileTheSlowThreadVotesTearNothingAndAreNeverLost) {
    ListenerStage stage;
    Evaluation& e = stage.eval();
    const std::vector<PlayedNote> notes =
        EvenNotes(ListenerStage::kFirstNote, 200, 100, {60, 62, 64, 65, 67});
    StartLine line;
    std::atomic<int> badWords{0};
    // The slow thread's side: the whole performance, with the clock.
    std::thread slow([&] {
        line.Arrive();
        stage.Play(notes);
        line.stop = true;
    });
    // A Metronome's side on the timer and a producer thread: resets, and reads of the words.
    std::vector<std::thread> resetters;
    resetters.reserve(2);
    for (int r = 0; r < 2; ++r) {
        resetters.emplace_back([&] {
            line.Arrive();
            // At least a few resets each, also when a busy machine runs this thread late.
            for (int n = 0; n < 256 || !line.stop.load();) {
                if (++n % 64 == 0) e.ResetPulseSensor();
                const int32_t tempo = e.PerceivedTempo;
                const int32_t stop = e.StopRequest;
                if (tempo < 0 || tempo > 240 || (stop != 0 && stop != 1)) badWords.fetch_add(1);
                std::this_thread::yield();
            }
        });
    }
    while (line.waiting.load() < 3) std::this_thread::yield();
    line.go = true;
    slow.join();
    for (std::thread& t : resetters) t.join();
    EXPECT_EQ(badWords.load(), 0);

    // A reset from another thread while a tempo stands is applied before the next update:
    // its votes start from an empty histogram.
    for (const PlayedNote& n : EvenNotes(stage.Now() + 100, 30, 100, {60, 62, 64, 65, 67})) {
        if (e.PerceivedTempo == 120) break;
        stage.Play({n});
    }
    ASSERT_EQ(e.PerceivedTempo, 120);
    std::thread([&] { e.ResetPulseSensor(); }).join();
    EXPECT_EQ(e.PerceivedTempo, 0);
    EXPECT_EQ(e.StopRequest, 1);
    stage.Play(EvenNotes(stage.Now() + 50, 1, 100, {69}));
    EXPECT_EQ(e.TempoHistogram[120], 3);
    EXPECT_EQ(e.PerceivedTempo, 0);
    EXPECT_EQ(e.TempoWindow, 200);
}

}  // namespace
}  // namespace zelvo::test

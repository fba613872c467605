// The engine's own timer and slow thread on the system clock, in a room In -> Out with
// nothing playing: they sleep, and what comes in or is scheduled wakes them at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Clock.h"
#include "GuiNotifier.h"
#include "MidiInOut.h"
#include "MidiMessages.h"
#include "MidiOutPort.h"
#include "UserDialogs.h"
#include "ZelvoEngine.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

// Counts what leaves; sends come from the timer and from the test's own thread.
struct CountingOutput final : MidiOutPort {
    void SendShortMessage(uint32_t packed) override {
        last.store(packed);
        sent.fetch_add(1);
    }
    std::atomic<int> sent{0};
    std::atomic<uint32_t> last{0};
};

template <class F>
bool Within(std::chrono::milliseconds bound, F&& done) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(200us);
    }
    return true;
}

class EngineIdleTest : public ::testing::Test {
protected:
    EngineIdleTest() : engine(clock, notifier, dialogs) {
        engine.OutputSchedule.SetOutput(&out);
        auto* in = new MidiInModul(engine);
        auto* o = new MidiOutModul(engine);
        engine.AddModule(in);
        engine.AddModule(o);
        MidiModul::ConnectOutput(in, o, kKindNotes, kInputSignal, 0);
        engine.SetActiveInModule(engine.NumberOf(in));
        engine.StartEngineTimer();
    }
    ~EngineIdleTest() override {
        engine.StopSlowThread();
        engine.StopEngineTimer();
        engine.OutputSchedule.SetOutput(nullptr);
    }

    // The GUI thread's answer to a refresh request: the meters refreshed (each finished at
    // once here) and what the engine threads left behind reclaimed.
    void RefreshAsTheGuiDoes() {
        notifier.Drain([](const Notification&) {});
        engine.MeterQueue.UpdateMeters([](MeterId) { return true; }, [](MeterId) {});
        engine.Reclaim();
    }

    // Passes of the timer and the slow thread over 300 ms of nothing to do (after what
    // was under way has settled).
    std::pair<long, long> IdlePasses() {
        std::this_thread::sleep_for(100ms);
        RefreshAsTheGuiDoes();
        std::this_thread::sleep_for(50ms);
        const long timer = engine.TimerPasses();
        const long slow = engine.SlowPasses();
        std::this_thread::sleep_for(300ms);
        return {engine.TimerPasses() - timer, engine.SlowPasses() - slow};
    }

    bool RefreshPosted(std::chrono::milliseconds bound) {
        return Within(bound, [&] {
            bool posted = false;
            notifier.Drain([&](const Notification& n) { posted = posted || n.code == kRefreshMeters; });
            return posted;
        });
    }

    SystemClock clock;
    QueueNotifier notifier;
    ScriptedDialogs dialogs;
    CountingOutput out;
    ZelvoEngine engine;
};

TEST_F(EngineIdleTest, NothingPlayingBothSleepAndInputOrAScheduledEventWakesThem) {
    const auto [timer, slow] = IdlePasses();
    EXPECT_LE(timer, 1) << "timer passes in 300 ms of nothing to do";
    EXPECT_LE(slow, 1) << "slow passes in 300 ms of nothing to do";

    // An event scheduled 100 ms ahead leaves when due, though the timer slept when it came.
    MidiChannelMessage later;
    later.status = kController;
    later.channel = 1;
    later.data1 = 7;
    later.data2 = 99;
    later.dueTick = engine.Now() + 20;
    const auto scheduled = std::chrono::steady_clock::now();
    engine.OutputSchedule.Add(later);
    ASSERT_TRUE(Within(700ms, [&] { return out.sent.load() == 1; })) << "the scheduled event stayed";
    EXPECT_GE(std::chrono::steady_clock::now() - scheduled, 90ms) << "it left before it was due";
    EXPECT_EQ(out.last.load(), PackShortMessage(kController, 1, 7, 99));

    // A note played in: it passes at once, its meter is refreshed, and a held note (its
    // note-off an hour ahead) keeps nobody awake.
    engine.MidiInCallback(NoteOn(1, 60, 100));
    EXPECT_EQ(out.sent.load(), 2);
    EXPECT_TRUE(RefreshPosted(500ms)) << "the input meter waited for the idle slow thread";
    const auto [timerHeld, slowHeld] = IdlePasses();
    EXPECT_LE(timerHeld, 1);
    EXPECT_LE(slowHeld, 1);
    engine.MidiInCallback(NoteOff(1, 60));
    EXPECT_TRUE(Within(500ms, [&] { return out.sent.load() == 3; }));
}

}  // namespace
}  // namespace zelvo::test

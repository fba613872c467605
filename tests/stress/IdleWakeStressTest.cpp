// The engine's own timer and slow thread on the system clock, going to sleep and waking
// while other threads schedule events and queue meters at any moment: nothing scheduled
// is left waiting, and every meter queued gets its refresh request.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "Clock.h"
#include "GuiNotifier.h"
#include "MeterFahrplan.h"
#include "MidiOutPort.h"
#include "TimingDisturbance.h"
#include "UserDialogs.h"
#include "WaitFor.h"
#include "ZelvoEngine.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

struct CountingOutput final : MidiOutPort {
    void SendShortMessage(uint32_t /*packed*/) override { sent.fetch_add(1); }
    std::atomic<int> sent{0};
};

TEST(IdleWakeStress, EventsScheduledAndMetersQueuedFromManyThreadsWakeTheSleepers) {
    SystemClock clock;
    QueueNotifier notifier;
    ScriptedDialogs dialogs;
    CountingOutput out;
    LateWakeWatch::Instance().Restart();
    ZelvoEngine engine(clock, notifier, dialogs);
    engine.OutputSchedule.SetOutput(&out);
    engine.StartEngineTimer();

    constexpr int kThreads = 3;
    constexpr int kEvents = 150;  // each thread's
    std::vector<std::thread> threads;
    std::atomic<int> refreshes{0};
    std::atomic<bool> running{true};
    // The GUI thread: answers refresh requests as the desktop does.
    std::thread gui([&] {
        while (running.load()) {
            // Meters are taken only when a refresh was asked for: taking them on its own,
            // the thread could empty the queue before the slow thread ever saw it busy.
            bool asked = false;
            notifier.Drain([&](const Notification& n) {
                if (n.code == kRefreshMeters) {
                    refreshes.fetch_add(1);
                    asked = true;
                }
            });
            if (asked) engine.MeterQueue.UpdateMeters([](MeterId) { return true; }, [](MeterId) {});
            std::this_thread::sleep_for(2ms);
        }
    });
    std::vector<MeterRequest> requests(kThreads);
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t) + 11u);
            for (int k = 0; k < kEvents; ++k) {
                // Pauses from none to past the timer's period, so the adds meet it awake,
                // going to sleep and asleep.
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 6000));
                MidiChannelMessage e;
                e.status = kController;
                e.channel = t + 1;
                e.data1 = 7;
                e.data2 = k % 128;
                e.dueTick = engine.Now() + static_cast<int32_t>(random() % 4);
                engine.OutputSchedule.Add(e);
                if (k % 10 == 0) {
                    requests[static_cast<size_t>(t)].queued.store(false);
                    engine.MeterQueue.AddMeter(static_cast<MeterId>(t + 1), requests[static_cast<size_t>(t)]);
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    // Everything goes out, and a refresh was asked for and answered, however late a busy
    // machine runs the threads.
    const auto joined = std::chrono::steady_clock::now();
    const bool sent = WaitFor([&] { return out.sent.load() == kThreads * kEvents; }, 20s);
    const auto tookToSend = std::chrono::steady_clock::now() - joined;
    EXPECT_TRUE(sent) << out.sent.load() << " of " << kThreads * kEvents << " sent";
    EXPECT_TRUE(WaitFor([&] { return refreshes.load() > 0; }, 20s));
    running.store(false);
    gui.join();
    // The last ones are due within 4 ticks: a sleeper that missed its wake would hold them
    // for its longest sleep, a second.
    if (TimingToCheck(tookToSend < 500ms, "the last events within half a second", 0)) {
        EXPECT_LT(tookToSend, 500ms);
    }
    engine.StopSlowThread();
    engine.StopEngineTimer();
    engine.OutputSchedule.SetOutput(nullptr);
}

}  // namespace
}  // namespace zelvo::test

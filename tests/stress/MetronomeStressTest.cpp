// A Metronome under all its threads at once: the timer's fast pass; the MIDI-in thread
// with a Listener's markers and controllers for Start/Stop and Cont./Stop; a third thread
// editing the master track and pressing Start and "Cont."; and a Modifier reading the
// grids. Its clicks go to a recorder and back into its own control input, where they
// press its Start/Stop: nothing may deadlock or race, every click is well formed, and the
// bar counter only advances or restarts.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "DatListener.h"
#include "DatTempo.h"
#include "EngineFixture.h"
#include "Evaluation.h"
#include "GracePeriod.h"
#include "ReceiveParameter.h"

namespace zelvo::test {
namespace {

// Keeps the clicks that reach it, from whichever thread sends them.
class ClickRecorder : public MidiModul {
public:
    explicit ClickRecorder(ZelvoEngine& engine) : MidiModul(engine) { type = kTypeThru; }
    void Receive(MidiChannelMessage* e) override {
        std::lock_guard lock(mutex);
        clicks.push_back(*e);
    }
    std::mutex mutex;
    std::vector<MidiChannelMessage> clicks;
};

TEST(MetronomeStress, TicksMarkersControllersEditsAndReadersAtOnce) {
    EngineFixture f;
    ZelvoEngine& engine = *f.engine;
    engine.SetActiveRoom(1);
    auto* metronome = f.Add<DatTempo>(f.clock.EngineTick(), 999, 4, 4);
    auto* listener = f.Add<DatListener>(100, 1000);
    auto* recorder = f.Add<ClickRecorder>();
    ASSERT_EQ(f.Wire(listener, metronome, kKindListenerSync, kInputControl), WireResult::Done);
    f.Wire(metronome, recorder, kKindControl, kInputSignal);
    // The clicks come back into the Metronome's own control input, where "Start/Stop (1/0)"
    // takes them (channel 1, controller 1, the click's own).
    f.Wire(metronome, metronome, kKindControl, kInputControl);
    metronome->Parameters()[0]->on = 1;
    metronome->AddReceiverAt(0);
    engine.AddFastModule(metronome);
    Evaluation& e = *listener->Analysis();
    e.PerceivedTempo = 300;
    e.Numerator = 3;
    e.Denominator = 4;
    metronome->MasterTrackOn = 1;
    metronome->LoopLength = 3;
    ASSERT_TRUE(metronome->Start());

    std::atomic<bool> running{true};
    std::thread timer([&] {
        // At least a few passes, also when a busy machine runs this thread late.
        for (int pass = 0; pass < 20 || running.load(); ++pass) {
            f.clock.Advance();
            engine.TimerCallback();
            std::this_thread::yield();
        }
    });
    std::thread midiIn([&] {
        for (int k = 0; k < 3000; ++k) {
            GracePeriod::ReadSection section;
            if (k % 3 == 0) {
                // A note inside the start window, as the Listener's memory fires it.
                e.TempoStart = kTempoStartMarker;
                metronome->FastTick(f.clock.EngineTick());
                e.TempoStart = 0;
            } else {
                MidiChannelMessage c(f.clock.EngineTick(), kController, 1, 1, k % 2 == 0 ? 127 : 0, 0);
                metronome->ReceiveControl(&c);
            }
            std::this_thread::yield();
        }
    });
    std::thread gui([&] {
        for (int k = 0; k < 1500; ++k) {
            metronome->EditMasterTrack([k](DAT_GUI_MasterTrack& mt) {
                if (mt.entries.size() < 4)
                    mt.entries.push_back({mt.entries.back().bar + 1 + k % 2, 2 + k % 5, 4, 100 + k % 200, 0});
                else
                    mt.entries.resize(1);
            });
            if (k % 2 == 0)
                metronome->Start();
            else
                metronome->Continue();
            metronome->PendingTempo = 50 + k % 900;
            metronome->SwingOn = k % 2;
            std::this_thread::yield();
        }
    });
    std::atomic<bool> barsOk{true};
    std::thread reader([&] {
        int32_t last = 0;
        for (int k = 0; k < 20000; ++k) {
            for (int g = 0; g < kBeatGrids; ++g) {
                (void)metronome->NextGridPoint(g);
                (void)metronome->PreviousGridPoint(g);
            }
            (void)metronome->GridRunning();
            const int32_t bar = metronome->BarCounter.load();
            if (bar < last && bar > 1) barsOk = false;
            last = bar;
        }
    });
    midiIn.join();
    gui.join();
    reader.join();
    running = false;
    timer.join();
    // How many ticks the storm lasted depends on the machine, and the controllers may have
    // stopped it last: started again, it still clicks.
    ASSERT_TRUE(metronome->Start());
    for (int t = 0; t < 400; ++t) {
        f.clock.Advance();
        engine.TimerCallback();
    }

    EXPECT_TRUE(barsOk.load());
    std::lock_guard lock(recorder->mutex);
    EXPECT_FALSE(recorder->clicks.empty());
    for (const MidiChannelMessage& c : recorder->clicks) {
        ASSERT_EQ(c.status, kController);
        ASSERT_EQ(c.channel, 1);
        ASSERT_EQ(c.data1, 1);
        ASSERT_TRUE(c.data2 == 64 || c.data2 == 127) << c.data2;
        ASSERT_EQ(c.length, 50);
    }
}

}  // namespace
}  // namespace zelvo::test

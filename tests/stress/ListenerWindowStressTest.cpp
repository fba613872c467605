// The Listener's parameter sends meet the engine threads: controllers go out while the
// MIDI-in and timer threads deliver to the same Out module, the slow thread's surprise
// update reads the parameters' switches while the GUI changes them, and the slow thread
// sends while the GUI thread edits the sends.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "DatListener.h"
#include "EngineFixture.h"
#include "Evaluation.h"
#include "GracePeriod.h"
#include "ListenerRig.h"
#include "MidiInOut.h"
#include "MidiMessages.h"
#include "ParameterSends.h"
#include "Table.h"

namespace zelvo::test {
namespace {

// Every controller the window sends and every note played arrives at the device once.
TEST(ListenerWindowStress, ParameterSendsMeetMidiAndTimerAtTheOutModule) {
    EngineFixture f;
    f.clock.Set(kRigStart);
    auto* in = f.Add<MidiInModul>();
    auto* out = f.Add<MidiOutModul>();
    auto* listener = f.Add<DatListener>(200, 20000);
    ASSERT_EQ(f.Wire(in, out), WireResult::Done);
    f.engine->SetActiveInModule(f.engine->NumberOf(in));
    constexpr int32_t kParameter = 5;
    const int32_t slot = listener->AddParameterOutput(kParameter, "Avg PITCH", 2, 7);
    ASSERT_EQ(slot, 0);
    ASSERT_EQ(f.Wire(listener, out, kKindIndexedBase + slot), WireResult::Done);

    constexpr int kSends = 3000;
    constexpr int kNotes = 3000;
    std::atomic<bool> done{false};
    std::thread gui([&] {
        for (int k = 0; k < kSends; ++k) {
            const MidiChannelMessage e(f.clock.EngineTick(), kController, 2, 7, k % 300, 0);
            listener->SendParameterValue(e, kParameter);
        }
    });
    std::thread midi([&] {
        for (int k = 0; k < kNotes; ++k) {
            f.engine->MidiInCallback(NoteOn(1, 40 + k % 40, 100));
            f.engine->MidiInCallback(NoteOff(1, 40 + k % 40));
        }
    });
    std::thread timer([&] {
        // At least a few passes, also when a busy machine runs this thread late.
        for (int pass = 0; pass < 20 || !done.load(); ++pass) {
            f.engine->TimerCallback();
            std::this_thread::yield();
        }
    });
    gui.join();
    midi.join();
    done.store(true);
    timer.join();
    f.engine->TimerCallback();

    int controllers = 0, above = 0, notes = 0;
    for (uint32_t packed : f.out.sent) {
        const uint32_t status = packed & 0xFF;
        const uint32_t value = (packed >> 16) & 0xFF;
        if (status == (kController | 1)) {
            ++controllers;
            if (value == 127) ++above;
        }
        if (status == kNoteOn && value != 0) ++notes;
    }
    EXPECT_EQ(controllers, kSends);
    EXPECT_EQ(above, kSends / 300 * 173) << "values 127..299 go out as 127";
    EXPECT_EQ(notes, kNotes);
    GracePeriod::Instance().Synchronize();
}

// The slow thread folds the marked parameters into the surprise word while the GUI switches
// them, types factors and publishes compared values, and builds copies meanwhile: it reads
// only the Listener's fixed records, never the window's growing list.
TEST(ListenerWindowStress, SurpriseUpdateRunsWhileParametersChangeAndCopiesGrow) {
    EngineFixture f;
    f.clock.Set(kRigStart);
    auto* listener = f.Add<DatListener>(200, 20000);
    listener->Surprise.Enabled = 1;
    LiveBlock& live = *listener->Analysis()->Live;

    std::atomic<bool> done{false};
    std::atomic<int32_t> outOfRange{0};
    std::thread slow([&] {
        int32_t tick = kRigStart;
        // At least a few passes, also when a busy machine runs this thread late.
        for (int pass = 0; pass < 20 || !done.load(); ++pass) {
            tick += kEvaluationInterval;
            f.clock.Set(tick);
            listener->SlowTick(tick);
            const int32_t s = live[LiveWord::Surprise];
            if (s < 0 || s > 127) outOfRange.fetch_add(1);
        }
    });
    // The window's own list: copies are appended and the vector reallocates under way.
    struct CopyRecord {
        SurpriseRecord surprise;
        int32_t slot = 0;
    };
    std::vector<std::unique_ptr<CopyRecord>> copies;
    for (int round = 0; round < 20000; ++round) {
        SurpriseRecord& r = listener->Surprise.Records[static_cast<size_t>(round % kEvalParameterSlots)];
        r.CanSurprise = round % 3 == 0 ? 1 : 0;
        r.SurpriseFactor = (round % 50) * 0.5;
        r.Compared = round % 128;
        if (round % 100 == 0) {
            copies.push_back(std::make_unique<CopyRecord>());
            copies.back()->slot = kEvalParameterSlots + static_cast<int32_t>(copies.size());
            copies.back()->surprise.CanSurprise = 1;
        }
    }
    done.store(true);
    slow.join();
    EXPECT_EQ(outOfRange.load(), 0);
    EXPECT_EQ(copies.size(), 200u);
    GracePeriod::Instance().Synchronize();
}

// The GUI thread switches sends on and off, makes and removes outputs, binds tables and
// types channels while the slow thread evaluates and sends from its tick.
TEST(ListenerWindowStress, SendSettingsChangeWhileTheSlowThreadSends) {
    EngineFixture f;
    f.clock.Set(kRigStart);
    auto* listener = f.Add<DatListener>(200, 20000);
    auto* sink = f.Add<ProbeModule>();
    ParameterSends& sends = listener->Sends();
    // LAST MELODIC PITCH sends throughout, on the first output, which never moves.
    ASSERT_EQ(sends.SwitchSend(58, 2, SendKind::Real, true), 0);
    ASSERT_EQ(f.Wire(listener, sink, kKindIndexedBase), WireResult::Done);
    std::atomic<bool> done{false};
    std::thread slow([&] {
        // A new melodic note every 250 ms (50 ticks), the slow thread's pass every 4 ticks.
        for (int32_t tick = kRigStart; !done.load(); ++tick) {
            f.clock.Set(tick);
            const int32_t k = (tick - kRigStart) / 50;
            if ((tick - kRigStart) % 50 == 0 || (tick - kRigStart) % 50 == 30) {
                const bool on = (tick - kRigStart) % 50 == 0;
                MidiChannelMessage e =
                    ListenerEvent(tick, on ? kNoteOn : kNoteOff, 40 + k % 40, on ? 90 : 0, k);
                listener->Receive(&e);
            }
            if (tick % 4 == 0) listener->SlowTick(tick);
        }
    });
    int copies = 0;
    for (int round = 0; round < 2000 || listener->EvaluationCount() < 40; ++round) {
        const int slot = round % 40;
        SendParameter& p = *sends.Parameter(slot);
        if (p.RowCount == 0) continue;
        p.Rows[0].RealChannel = 1 + round % 16;
        if (round % 50 == 0 && copies++ < 200) {
            const int32_t t = listener->AddTableCopy(std::make_unique<Table>());
            if (t >= 0) sends.BindTable(slot, listener->tables1[static_cast<size_t>(t)].get());
        }
        const SendKind kind = round % 2 == 0 ? SendKind::Real : SendKind::Scaled;
        const int32_t out = sends.SwitchSend(slot, p.AverageRow != nullptr ? 1 : 2, kind, round % 3 != 2);
        if (out >= 0 && round < 200) f.Wire(listener, sink, kKindIndexedBase + out);
        if (round % 100 == 99) listener->RemoveSwitchedOffOutputs();
        listener->ShowSentValues();
    }
    done.store(true);
    slow.join();
    EXPECT_FALSE(sink->signal.empty());
    GracePeriod::Instance().Synchronize();
}

}  // namespace
}  // namespace zelvo::test

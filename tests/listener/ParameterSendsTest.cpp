// A Listener without any window sends its evaluation parameters as controllers after each
// evaluation, and its surprise measure follows the parameters marked "Can Surprise".
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DatListener.h"
#include "EngineFixture.h"
#include "GracePeriod.h"
#include "ListenerRig.h"
#include "MidiInOut.h"
#include "ParameterSends.h"
#include "Table.h"

namespace zelvo::test {
namespace {

constexpr int kPitch = 0;       // PITCH, Main evaluation: Max, Average and Min rows
constexpr int kLastPitch = 58;  // LAST MELODIC PITCH: one row
constexpr int kOnlyRow = 2;
constexpr int kAverage = 1;

// A Listener and an Out module on a headless engine, the engine threads' turns taken by hand.
struct SendsRig : EngineFixture {
    SendsRig() {
        clock.Set(kRigStart);
        listener = Add<DatListener>(200, 20000);
        outModule = Add<MidiOutModul>();
    }
    ~SendsRig() { GracePeriod::Instance().Synchronize(); }

    // The parameter in `slot` scales through an identity table of the Listener's.
    void IdentityTable(int slot) {
        const int32_t i = listener->AddTableCopy(std::make_unique<Table>());
        ASSERT_GE(i, 0);
        listener->Sends().BindTable(slot, listener->tables1[static_cast<size_t>(i)].get());
    }
    // One melodic note of `ticks` ticks, released after three fifths of it; the slow thread
    // passes every 4 ticks, the timer every tick.
    void Play(int32_t pitch, int32_t ticks = 50) {
        for (int32_t t = 0; t < ticks; ++t, ++tick) {
            clock.Set(tick);
            if (t == 0 || t == ticks * 3 / 5) {
                MidiChannelMessage e =
                    ListenerEvent(tick, t == 0 ? kNoteOn : kNoteOff, pitch, t == 0 ? 90 : 0, noteId);
                listener->Receive(&e);
            }
            if (tick % 4 == 0) listener->SlowTick(tick);
            engine->TimerCallback();
        }
        ++noteId;
    }
    // The values of the controllers on `channel` and `number` the device received, in order.
    std::vector<int> Controllers(int channel, int number) const {
        std::vector<int> values;
        for (uint32_t packed : out.sent) {
            if ((packed & 0xFF) != static_cast<uint32_t>(kController | (channel - 1))) continue;
            if (((packed >> 8) & 0xFF) != static_cast<uint32_t>(number)) continue;
            values.push_back(static_cast<int>((packed >> 16) & 0xFF));
        }
        return values;
    }
    int32_t Surprise() { return (*listener->Analysis()->Live)[LiveWord::Surprise]; }

    DatListener* listener = nullptr;
    MidiOutModul* outModule = nullptr;
    int32_t tick = kRigStart;
    int32_t noteId = 0;
};

TEST(ParameterSends, TwoSendsSwitchedOnLeaveThroughAnOutModuleAfterEachEvaluation) {
    SendsRig rig;
    ParameterSends& sends = rig.listener->Sends();
    SendParameter& lastPitch = *sends.Parameter(kLastPitch);
    SendParameter& pitch = *sends.Parameter(kPitch);
    lastPitch.MinRow->RealChannel = 3;
    lastPitch.MinRow->RealController = 20;
    pitch.AverageRow->ScaledChannel = 4;
    pitch.AverageRow->ScaledController = 21;
    rig.IdentityTable(kPitch);
    ASSERT_EQ(sends.SwitchSend(kLastPitch, kOnlyRow, SendKind::Real, true), 0);
    ASSERT_EQ(sends.SwitchSend(kPitch, kAverage, SendKind::Scaled, true), 1);
    const ListenerParameterOutput& first = *rig.listener->ParameterOutput(0);
    EXPECT_EQ(first.parameter, lastPitch.MinRow->RealOutputId);
    EXPECT_EQ(first.channel, 3);
    EXPECT_NE(first.name.find(" - Real Value "), std::string::npos) << first.name;
    EXPECT_EQ(rig.listener->ParameterOutput(1)->name.rfind("Avg", 0), 0u) << "the row's short name first";
    for (int slot = 0; slot < 2; ++slot)
        ASSERT_EQ(rig.Wire(rig.listener, rig.outModule, kKindIndexedBase + slot), WireResult::Done);

    rig.Play(55);  // a note to begin the melody with
    for (const int32_t p : {60, 64, 67, 72}) rig.Play(p);
    EXPECT_EQ(rig.Controllers(3, 20), (std::vector<int>{60, 64, 67, 72}))
        << "each new value once, right after its evaluation";
    const std::vector<int> averages = rig.Controllers(4, 21);
    ASSERT_FALSE(averages.empty());
    EXPECT_EQ(averages.back(), pitch.AverageRow->Scaled.Load());
    EXPECT_EQ(rig.listener->ParameterOutput(0)->meter.target.load(), 72);

    // Switched off: the output stays for re-use but nothing more leaves.
    EXPECT_EQ(sends.SwitchSend(kLastPitch, kOnlyRow, SendKind::Real, false), 0);
    EXPECT_TRUE(rig.listener->ParameterOutput(0)->switchedOff);
    rig.Play(48);
    EXPECT_EQ(rig.Controllers(3, 20).size(), 4u);
}

TEST(ParameterSends, SurpriseRisesWhenAComparedValueJumps) {
    SendsRig rig;
    rig.IdentityTable(kLastPitch);
    rig.listener->Sends().SetSurprise(kLastPitch, true, 2.0);
    // Six seconds of one pitch: the jump of the first note from nothing has died away.
    for (int i = 0; i < 24; ++i) rig.Play(60);
    EXPECT_EQ(rig.Surprise(), 0);
    rig.Play(84, 100);
    EXPECT_GT(rig.Surprise(), 0) << "24 semitones at factor 2 in one step";
    // Without the switch the same jump surprises nobody.
    SendsRig quiet;
    quiet.IdentityTable(kLastPitch);
    for (int i = 0; i < 24; ++i) quiet.Play(60);
    quiet.Play(84, 100);
    EXPECT_EQ(quiet.Surprise(), 0);
}

}  // namespace
}  // namespace zelvo::test

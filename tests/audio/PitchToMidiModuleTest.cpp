// The Audio to Midi module in the audio callback, on stepping drivers: its audio leaves
// delayed by exactly its lag at every rate, a missed driver call restarts tracking, and a
// module made before any driver ran works once a driver starts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AudioHookUp.h"
#include "AudioRig.h"
#include "DatPitchToMidi.h"
#include "EngineRoot.h"
#include "MidiDevices.h"
#include "MidiInOut.h"
#include "SteppingDriverCatalog.h"
#include "TempBaseFolder.h"

namespace zelvo::test {
namespace {

// Keeps every place of every block that reaches it, one block after the other.
class AudioSink : public MidiModul {
public:
    explicit AudioSink(ZelvoEngine& engine) : MidiModul(engine) {}
    void ReceiveAudio(float* block, int count) override { stream.insert(stream.end(), block, block + count); }
    std::vector<float> stream;
};

SteppingAsioDriver::Setup Driver(double rate, int frames) {
    auto s = AudioRig::DefaultSetup();
    s.sampleRate = rate;
    s.preferredSize = frames;
    s.capture = false;
    return s;
}

// In -> audio wire -> Audio to Midi -> audio wire -> a sink.
struct ModuleRig : AudioRig {
    explicit ModuleRig(double rate, int frames = 512) : AudioRig(Driver(rate, frames)) {
        source = AddSource();
        module = Add<DatPitchToMidi>();
        sink = Add<AudioSink>();
        Wire(source, module, kKindAudioFromIn, kInputSignal);
        Wire(module, sink, kKindAudioFromIn, kInputSignal);
    }
    // Every place the In module received, one block after the other.
    std::vector<float> Input() const {
        std::vector<float> all;
        for (const auto& b : source->blocks) all.insert(all.end(), b.begin(), b.end());
        return all;
    }
    // n switches, each with a ramp of its own on the input: no two frames alike.
    void StepRamp(int n) {
        for (int k = 0; k < n; ++k, ++switches) {
            std::vector<double> ramp(static_cast<size_t>(Frames()));
            for (size_t i = 0; i < ramp.size(); ++i)
                ramp[i] = static_cast<double>(static_cast<size_t>(switches * Frames()) + i + 1) * 1e-6;
            driver->SetInput(0, ramp);
            driver->Step();
        }
    }
    AudioSource* source = nullptr;
    DatPitchToMidi* module = nullptr;
    AudioSink* sink = nullptr;
    int switches = 0;
};

// The passed-on audio is the input, lag places late, at every rate; an odd lag puts the
// left input in the right places. The right input is silence on every call, though the
// module delays the In module's block in place.
TEST(PitchToMidiModuleTest, AudioLeavesExactlyItsLagLate) {
    // A rate and the lag it gives.
    struct Case {
        double rate;
        int32_t lag;
    };
    for (const Case c : {Case{44100, 29700}, Case{32000, 21551}, Case{48000, 32326}, Case{96000, 64653}}) {
        SCOPED_TRACE(c.rate);
        ModuleRig rig(c.rate);
        ASSERT_TRUE(rig.prepared);
        EXPECT_EQ(rig.module->DelayPlaces(), c.lag);
        rig.StepRamp(c.lag / (2 * rig.Frames()) + 4);
        const std::vector<float> in = rig.Input();
        const std::vector<float>& out = rig.sink->stream;
        ASSERT_EQ(out.size(), in.size());
        for (size_t p = 1; p < in.size(); p += 2) ASSERT_EQ(in[p], 0.0f) << "right place " << p;
        size_t mismatches = 0;
        for (size_t p = 0; p < out.size(); ++p) {
            const float expected =
                p >= static_cast<size_t>(c.lag) ? in[p - static_cast<size_t>(c.lag)] : 0.0f;
            if (out[p] != expected) ++mismatches;
        }
        EXPECT_EQ(mismatches, 0u);
        // The ramp is never 0: it comes out in the left places, or with an odd lag in the
        // right places, the silent right input taking the left.
        size_t sounding[2] = {0, 0};
        for (size_t p = 0; p < out.size(); ++p)
            if (out[p] != 0.0f) ++sounding[p % 2];
        const size_t carrying = static_cast<size_t>(c.lag % 2);
        EXPECT_GT(sounding[carrying], 0u);
        EXPECT_EQ(sounding[1 - carrying], 0u);
    }
}

// A call the module did not see (the counter jumps by 2) restarts tracking before the
// block is tracked; calls in order do not.
TEST(PitchToMidiModuleTest, AMissedCallRestartsTracking) {
    ModuleRig rig(44100, 256);
    rig.StepRamp(3);
    EXPECT_EQ(rig.module->TrackerResets(), 0);
    rig.engine->AudioCallCounter.fetch_add(1);
    rig.StepRamp(1);
    EXPECT_EQ(rig.module->TrackerResets(), 1);
    rig.StepRamp(3);
    EXPECT_EQ(rig.module->TrackerResets(), 1);
}

// A module made before any driver ran is idle and harmless; the driver-start hook then
// prepares it for the driver's rate, and it runs.
TEST(PitchToMidiModuleTest, AModuleMadeBeforeAnyDriverRunsOnceOneStarts) {
    ManualClock clock;
    QueueNotifier notifier;
    ScriptedDialogs dialogs;
    VirtualMidiDevices devices;
    TempBaseFolder folder{"zelvo-a2m"};
    folder.SaveOwnMidiInput(dialogs);
    SteppingDriverCatalog catalog;
    SteppingDriverCatalog::Entry card{"Card48"};
    card.setup = Driver(48000, 128);
    catalog.entries = {card};
    AudioHookUp hookUp{catalog};
    EngineRoot::Options o;
    o.clock = &clock;
    o.notifier = &notifier;
    o.dialogs = &dialogs;
    o.devices = &devices;
    o.base = folder.Path();
    o.startEngineTimer = false;
    hookUp.Into(o);
    {
        EngineRoot root(o);
        ZelvoEngine& engine = root.Engine();
        ASSERT_FALSE(root.AsioDriverStarted);
        auto* module = new DatPitchToMidi(engine);
        engine.AddModule(module);
        EXPECT_EQ(module->DelayPlaces(), 0);
        std::vector<float> idle(256, 0.5f);
        module->ReceiveAudio(idle.data(), 256);  // no stream: nothing to do, nothing broken
        EXPECT_EQ(idle[0], 0.5f);

        auto* in = new MidiInModul(engine);
        engine.AddModule(in);
        engine.SetActiveInModule(engine.NumberOf(in));
        auto* sink = new AudioSink(engine);
        engine.AddModule(sink);
        MidiModul::ConnectOutput(in, module, kKindAudioFromIn, kInputSignal, 0);
        MidiModul::ConnectOutput(module, sink, kKindAudioFromIn, kInputSignal, 0);

        ASSERT_TRUE(root.StartAsioSession("Card48"));
        EXPECT_EQ(module->DelayPlaces(), 32326);
        SteppingAsioDriver* driver = catalog.Open();
        ASSERT_NE(driver, nullptr);
        driver->SetInput(0, {0.25});
        driver->Step(300);
        EXPECT_EQ(module->TrackerResets(), 0);
        ASSERT_EQ(sink->stream.size(), 300u * 256u);
        EXPECT_EQ(sink->stream[32325], 0.0f);
        EXPECT_EQ(sink->stream[32326], 0.25f);
        root.Shutdown();
    }
}

}  // namespace
}  // namespace zelvo::test

// The Audio to Midi module in the audio callback, on stepping drivers: its audio leaves
// delayed by exactly its lag at every rate, a missed driver call restarts tracking, and a
// module made before any driver ran works once a driver starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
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

// Keeps the events that reach it, with the tick they came at.
class EventSink : public MidiModul {
public:
    explicit EventSink(ZelvoEngine& engine) : MidiModul(engine) {}
    void Receive(MidiChannelMessage* e) override {
        events.push_back(*e);
        ticks.push_back(Engine().Now());
    }
    std::vector<MidiChannelMessage> events;
    std::vector<int32_t> ticks;
};

// One driver buffer of a sine of `freq` at half scale, going on from `sample`.
std::vector<double> SineBuffer(double freq, double rate, int frames, int64_t& sample) {
    std::vector<double> values(static_cast<size_t>(frames));
    for (double& v : values)
        v = 0.5 * std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(sample++) / rate);
    return values;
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

// A 442 Hz tone played into the room's In module leaves the module as note 69, 75 ticks
// after its onset and a buffer later, with a centred bend and breath values between its
// Note-On and its note-off, which the timer sends when they are due.
TEST(PitchToMidiModuleTest, AToneAtTheInputLeavesAsItsNote) {
    for (const double rate : {44100.0, 48000.0}) {
        SCOPED_TRACE(rate);
        ModuleRig rig(rate, 256);
        auto* notes = rig.Add<EventSink>();
        auto* data = rig.Add<EventSink>();
        rig.Wire(rig.module, notes, kKindNotes);
        rig.Wire(rig.module, data, kKindControl);
        int64_t sample = 0;
        const auto step = [&](int n, double freq) {
            for (int k = 0; k < n; ++k) {
                if (freq > 0) {
                    rig.driver->SetInput(0, SineBuffer(freq, rate, rig.Frames(), sample));
                } else {
                    rig.driver->SetInput(0, {0.0});
                }
                rig.driver->Step();
                rig.module->FastTick(rig.clock.EngineTick());
            }
        };
        step(20, 0);
        const int32_t onset = rig.clock.EngineTick();
        step(static_cast<int>(0.6 * rate / rig.Frames()), 442.0);
        step(static_cast<int>(1.0 * rate / rig.Frames()), 0.0);

        ASSERT_EQ(notes->events.size(), 2u);
        const MidiChannelMessage& on = notes->events[0];
        EXPECT_EQ(on.status, kNoteOn);
        EXPECT_EQ(on.data1, 69);
        EXPECT_GT(on.data2, 0);
        const int32_t buffer = rig.engine->BufferDurationMs.load() / kMsPerTick;
        // The onset reaches back over up to 3 slots (6 ticks) without data before it.
        EXPECT_NEAR(on.dueTick, onset + 75 + buffer, 8);
        const MidiChannelMessage& off = notes->events[1];
        EXPECT_EQ(off.status, kNoteOff);
        EXPECT_EQ(off.data1, 69);
        EXPECT_EQ(off.noteId, on.noteId);
        EXPECT_GT(off.dueTick, on.dueTick + 100);

        // The bend in force over the note's middle, and breath values while it sounds.
        const int32_t middle = (on.dueTick + off.dueTick) / 2;
        int bend = -1;
        int breaths = 0;
        for (const MidiChannelMessage& e : data->events) {
            EXPECT_EQ(e.channel, 1);
            if (e.status == kPitchBend && e.dueTick <= middle) bend = e.data2;
            if (e.status == kController && e.data1 == 2 && e.dueTick >= on.dueTick - 1 &&
                e.dueTick < off.dueTick)
                ++breaths;
        }
        EXPECT_EQ(bend, 64);
        EXPECT_GE(breaths, 1);
    }
}

// A tone of `freq` (0: silence) played into the rig for n driver calls, the queue sent
// after each; `sample` is where the tone goes on.
void PlayCalls(ModuleRig& rig, int n, double freq, int64_t& sample) {
    for (int k = 0; k < n; ++k) {
        if (freq > 0) {
            rig.driver->SetInput(0, SineBuffer(freq, rig.host.sampleRate, rig.Frames(), sample));
        } else {
            rig.driver->SetInput(0, {0.0});
            sample += rig.Frames();
        }
        rig.driver->Step();
        rig.module->FastTick(rig.clock.EngineTick());
    }
}

// Cycles the driver lost (an xrun) move every later note by their time and no more: each
// note still starts 75 ticks and a buffer after its sound, within a block, and sounds as
// long as it was played, however many cycles were lost before it.
TEST(PitchToMidiModuleTest, LostDriverCyclesMoveLaterNotesByTheirTimeOnly) {
    ModuleRig rig(44100, 256);
    auto* notes = rig.Add<EventSink>();
    rig.Wire(rig.module, notes, kKindNotes);
    const int32_t buffer = rig.engine->BufferDurationMs.load() / kMsPerTick;
    const int toneCalls = static_cast<int>(0.4 * 44100 / 256);
    const int32_t toneTicks = toneCalls * 256 * 200 / 44100;
    int64_t sample = 0;
    PlayCalls(rig, 20, 0, sample);
    std::vector<int32_t> onsets;
    for (int k = 0; k < 6; ++k) {
        onsets.push_back(rig.clock.EngineTick());
        PlayCalls(rig, toneCalls, k % 2 == 0 ? 442.0 : 330.0, sample);
        PlayCalls(rig, 10, 0, sample);
        rig.driver->Skip(8);  // 46 ms lost
        sample += 8 * rig.Frames();
        PlayCalls(rig, 40, 0, sample);
    }
    PlayCalls(rig, 200, 0, sample);

    ASSERT_EQ(notes->events.size(), 2 * onsets.size());
    std::vector<int32_t> delays;
    for (size_t k = 0; k < onsets.size(); ++k) {
        SCOPED_TRACE(k);
        const MidiChannelMessage& on = notes->events[2 * k];
        const MidiChannelMessage& off = notes->events[2 * k + 1];
        ASSERT_EQ(on.status, kNoteOn);
        ASSERT_EQ(off.status, kNoteOff);
        // Dated in the slot where the tone starts, the first note after silence too.
        EXPECT_NEAR(on.dueTick, onsets[k] + 75 + buffer, 2);
        EXPECT_NEAR(notes->ticks[2 * k + 1] - notes->ticks[2 * k], toneTicks, 8);
        delays.push_back(on.dueTick - onsets[k]);
    }
    // Every note keeps its delay within a block (1.2 ticks), however many losses before.
    EXPECT_LE(
        *std::max_element(delays.begin(), delays.end()) - *std::min_element(delays.begin(), delays.end()), 2);
}

// The marker of an overlong note goes to the output schedule and never out of the module,
// so nothing wired to it (a Listener's own tracker feeds its Listener) hears a note 35.
TEST(PitchToMidiModuleTest, TheMarkerOfAnOverlongNotePassesTheOutputsBy) {
    ModuleRig rig(32000, 512);
    auto* notes = rig.Add<EventSink>();
    rig.Wire(rig.module, notes, kKindNotes);
    int64_t sample = 0;
    PlayCalls(rig, 4, 0, sample);
    PlayCalls(rig, static_cast<int>(29.5 * 32000 / 512), 220.0, sample);

    ASSERT_GE(notes->events.size(), 2u);
    for (const MidiChannelMessage& e : notes->events) EXPECT_NE(e.data1, 35);
    const uint32_t marker = PackShortMessage(kNoteOn, 1, 35, 120);
    EXPECT_EQ(std::count(rig.out.sent.begin(), rig.out.sent.end(), marker), 1);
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
        // This driver leaves the clock alone: it moves on by a buffer after each call.
        const auto step = [&] {
            driver->Step();
            clock.AdvanceMicros(128 * 1000000 / 48000);
        };
        driver->SetInput(0, {0.25});
        for (int k = 0; k < 300; ++k) step();
        EXPECT_EQ(module->TrackerResets(), 0);
        ASSERT_EQ(sink->stream.size(), 300u * 256u);
        EXPECT_EQ(sink->stream[32325], 0.0f);
        EXPECT_EQ(sink->stream[32326], 0.25f);

        // And it tracks at that rate: a 330 Hz tone of 600 ms is note 64.
        auto* notes = new EventSink(engine);
        engine.AddModule(notes);
        MidiModul::ConnectOutput(module, notes, kKindNotes, kInputSignal, 0);
        int64_t sample = 0;
        for (int k = 0; k < 600; ++k) {
            if (k < 225) {
                driver->SetInput(0, SineBuffer(330.0, 48000.0, 128, sample));
            } else {
                driver->SetInput(0, {0.0});
            }
            step();
            module->FastTick(engine.Now());
        }
        ASSERT_EQ(notes->events.size(), 2u);
        EXPECT_EQ(notes->events[0].status, kNoteOn);
        EXPECT_EQ(notes->events[0].data1, 64);
        EXPECT_EQ(notes->events[1].status, kNoteOff);
        root.Shutdown();
    }
}

}  // namespace
}  // namespace zelvo::test

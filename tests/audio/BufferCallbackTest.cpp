#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "AudioRig.h"
#include "MidiInOut.h"

namespace zelvo::test {
namespace {

double Peak(const std::vector<double>& v) {
    double peak = 0;
    for (double x : v) peak = std::max(peak, std::fabs(x));
    return peak;
}

// The overload guard: a call whose input peak reaches 1.0 fades out over its first 100
// frames, the next 150 calls and every later call still at full scale are silent, and
// the first quiet call after them fades in over 100 frames.
TEST(BufferCallbackTest, AnOverloadFadesOutHoldsSilenceFor150CallsThenFadesIn) {
    enum Kind { kPass, kFadeOut, kSilent, kFadeIn };
    struct Run {
        float value;
        int calls;
    };
    struct Expect {
        Kind kind;
        int calls;
    };
    struct Case {
        const char* name;
        std::vector<Run> input;
        std::vector<Expect> expected;
    };
    const Case cases[] = {
        {"a peak of exactly 1.0, then quiet at once",
         {{0.5f, 1}, {-1.0f, 1}, {0.5f, 152}},
         {{kPass, 1}, {kFadeOut, 1}, {kSilent, 150}, {kFadeIn, 1}, {kPass, 1}}},
        {"full scale past the hold",
         {{1.0f, 161}, {0.5f, 2}},
         {{kFadeOut, 1}, {kSilent, 160}, {kFadeIn, 1}, {kPass, 1}}},
        {"just below full scale", {{0.9999f, 3}}, {{kPass, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRig rig(AudioRig::Shape(64, 48000));
        AudioSource* in = rig.AddSource();
        std::vector<float> values;
        for (const Run& r : c.input) values.insert(values.end(), static_cast<size_t>(r.calls), r.value);
        std::vector<Kind> kinds;
        for (const Expect& e : c.expected) kinds.insert(kinds.end(), static_cast<size_t>(e.calls), e.kind);
        ASSERT_EQ(values.size(), kinds.size());

        for (size_t k = 0; k < values.size(); ++k) {
            SCOPED_TRACE(k);
            const float v = values[k];
            rig.driver->SetInput(0, {v});
            rig.driver->Step();
            const std::vector<float> left = in->Left(k);
            for (int i : {0, 1, 50, 63}) {
                const auto at = static_cast<size_t>(i);
                switch (kinds[k]) {
                    case kPass:
                        EXPECT_EQ(left[at], v);
                        break;
                    case kSilent:
                        EXPECT_EQ(left[at], 0.0f);
                        break;
                    case kFadeOut:
                        EXPECT_FLOAT_EQ(left[at], v * static_cast<float>(1.0 - i * 0.01));
                        break;
                    case kFadeIn:
                        EXPECT_FLOAT_EQ(left[at], v * static_cast<float>(i * 0.01));
                        break;
                }
            }
            // A 64-frame block ends its fade-out at 0.37 of its level.
            if (kinds[k] == kFadeOut) {
                EXPECT_FLOAT_EQ(left[63], 0.37f * v);
            }
            const int overloaded = kinds[k] == kFadeOut || kinds[k] == kSilent ? 1 : 0;
            EXPECT_EQ(rig.audio->InputOverload.load(), overloaded);
            EXPECT_EQ(in->overloadMark.load(), overloaded);
        }
    }
}

// A peak below the input gate gives the In module an input level of 0; the block itself
// passes unchanged either way.
TEST(BufferCallbackTest, APeakBelowTheGateReadsAsLevelZeroWhileTheBlockPassesUnchanged) {
    struct Case {
        float gate;
        float peak;
        float level;
    };
    for (const Case& c : {Case{kDefaultInputGate, 0.0090f, 0.0f}, Case{kDefaultInputGate, 0.0091f, 0.0091f},
                          Case{kDefaultInputGate, -0.5f, 0.5f}, Case{0.6f, 0.5f, 0.0f}}) {
        SCOPED_TRACE(c.peak);
        AudioRig rig(AudioRig::Shape(64, 48000));
        AudioSource* in = rig.AddSource();
        rig.engine->Settings.AudioGate = c.gate;
        rig.driver->SetInput(0, {0.001, c.peak, 0.002});
        rig.driver->Step();
        EXPECT_EQ(in->inputLevel.load(), c.level);
        const std::vector<float> left = in->Left(0);
        EXPECT_EQ(left[0], 0.001f);
        EXPECT_EQ(left[1], c.peak);
        EXPECT_EQ(left[63], 0.002f);
    }
}

// What is mixed into the output half during one call reaches the outputs in the next:
// from a module writing the half, and from the input through an In and an Out module.
// The driver hears that each half is written.
TEST(BufferCallbackTest, AudioReachesTheOutputsOneBufferAfterItWasMixed) {
    struct Case {
        const char* name;
        bool throughModules;
    };
    for (const Case& c : {Case{"a module writes the half", false}, Case{"input -> In -> Out", true}}) {
        SCOPED_TRACE(c.name);
        AudioRig rig(AudioRig::Shape(64, 48000));
        AudioSource* source = nullptr;
        if (c.throughModules) {
            auto* in = rig.Add<MidiInModul>();
            auto* out = rig.Add<MidiOutModul>();
            rig.Wire(in, out, kKindAudioFromIn, kInputSignal);
            rig.engine->SetActiveInModule(rig.engine->NumberOf(in));
            rig.driver->SetInput(0, {0.25});
        } else {
            source = rig.AddSource();
            source->emit.assign(128, 0.25f);
        }
        rig.driver->Step();
        rig.driver->SetInput(0, {});
        if (source != nullptr) source->emit.clear();
        rig.driver->Step(2);

        EXPECT_EQ(Peak(rig.Played(0)), 0.0);
        EXPECT_EQ(rig.Played(1), std::vector<double>(64, 0.25));
        EXPECT_EQ(Peak(rig.Played(1, 1)), c.throughModules ? 0.0 : 0.25);  // the input has no right side
        EXPECT_EQ(Peak(rig.Played(2)), 0.0);
        EXPECT_EQ(rig.driver->outputReadyCalls, 3);
    }
}

// Bad shapes of driver: only channels that exist are read or written, an input of a type
// without a conversion is silence, and outputs are written only in their own width.
TEST(BufferCallbackTest, OnlyChannelsThatExistAreUsedAndEachOnlyInItsOwnWidth) {
    struct Case {
        const char* name;
        std::vector<int32_t> inputs, outputs;
        float inputPeak;               // what the In module hears of an input of 0.5
        std::vector<double> outPeaks;  // per output channel, of a note of 0.5
    };
    const Case cases[] = {
        {"no input channel", {}, {kSampleFloat32, kSampleFloat32}, 0.0f, {0.5, 0.5}},
        {"a single output", {kSampleFloat32}, {kSampleFloat32}, 0.5f, {0.5}},
        {"no output", {kSampleFloat32}, {}, 0.5f, {}},
        {"input of 64-bit floats", {kSampleFloat64}, {kSampleFloat32, kSampleFloat32}, 0.0f, {0.5, 0.5}},
        {"input of a type no driver reports", {5}, {kSampleFloat32, kSampleFloat32}, 0.0f, {0.5, 0.5}},
        {"outputs without a conversion",
         {kSampleFloat32},
         {kSampleFloat64, kSampleInt32Lsb16},
         0.5f,
         {0.0, 0.0}},
        {"a second output of another type",
         {kSampleFloat32},
         {kSampleInt32, kSampleInt16},
         0.5f,
         {1073741823, 0}},
        {"a first output of a type no driver reports",
         {kSampleFloat32},
         {14, kSampleFloat32},
         0.5f,
         {0.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto setup = AudioRig::Shape(64, 48000);
        setup.inputTypes = c.inputs;
        setup.outputTypes = c.outputs;
        AudioRig rig(setup);
        AudioSource* in = rig.AddSource();
        rig.driver->SetInput(0, {0.5});
        EineAudioNote* note = AudioRig::MakeNote(100);
        note->start = rig.StartForNextSwitch();
        rig.audio->AudioVoices.AddNote(note);
        rig.driver->Step(3);

        ASSERT_EQ(in->blocks.size(), 3u);
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(in->Left(k), std::vector<float>(64, c.inputPeak));
        ASSERT_EQ(rig.driver->history[0].halves[0].size(), c.outputs.size());
        for (size_t ch = 0; ch < c.outPeaks.size(); ++ch) {
            SCOPED_TRACE(ch);
            EXPECT_EQ(Peak(rig.PlayedRun(0, 2, ch)), c.outPeaks[ch]);
        }
        EXPECT_EQ(rig.audio->FreeParkedAudioNotes(), 1u);
    }
}

// A driver whose buffer size or rate cannot be used leaves the stream unprepared: its
// switches reach no module and write nothing but silence. A switch of a half that does
// not exist, or without a host, is ignored.
TEST(BufferCallbackTest, AnUnusableStreamOrSwitchDoesNothing) {
    struct Case {
        int frames;
        double rate;
    };
    for (const Case& c :
         {Case{0, 48000}, Case{-5, 48000}, Case{40000, 48000}, Case{64, 0}, Case{64, -44100}}) {
        SCOPED_TRACE(c.frames);
        SCOPED_TRACE(c.rate);
        AudioRig rig(AudioRig::Shape(c.frames, c.rate));
        EXPECT_FALSE(rig.prepared);
        AudioSource* in = rig.AddSource();
        rig.driver->SetInput(0, {0.5});
        rig.driver->Step(2);
        EXPECT_TRUE(in->blocks.empty());
        for (const SteppingAsioDriver::Switch& s : rig.driver->history)
            for (const auto& channel : s.halves[s.half])
                EXPECT_EQ(std::count(channel.begin(), channel.end(), 0), static_cast<long>(channel.size()));
    }
    AudioRig rig(AudioRig::Shape(64, 48000));
    AudioSource* in = rig.AddSource();
    EXPECT_EQ(AsioBufferSwitchTimeInfo(&rig.host, nullptr, 2, 1), nullptr);
    EXPECT_EQ(AsioBufferSwitchTimeInfo(nullptr, nullptr, 0, 1), nullptr);
    EXPECT_TRUE(in->blocks.empty());
    EXPECT_EQ(rig.engine->AudioCallCounter.load(), 0);
}

// A call that has already run two buffer durations when the mixer starts ends every
// voice; counted in microseconds, so a buffer shorter than a millisecond (32 frames at
// 48 kHz) is no stall in itself. The notes it ends are parked, not freed on the audio
// thread.
TEST(BufferCallbackTest, OnlyACallLateByTwoBuffersEndsTheVoices) {
    struct Case {
        int frames;
        double rate;
        int64_t lateMicros;
        bool ends;
    };
    for (const Case& c :
         {Case{32, 48000, 0, false}, Case{32, 48000, 1300, false}, Case{32, 48000, 1400, true},
          Case{512, 44100, 23000, false}, Case{512, 44100, 23300, true}}) {
        SCOPED_TRACE(c.frames);
        SCOPED_TRACE(c.lateMicros);
        AudioRig rig(AudioRig::Shape(c.frames, c.rate));
        AudioSource* in = rig.AddSource();
        EineAudioNote* note = AudioRig::MakeNote(c.frames * 10);
        note->start = rig.StartForNextSwitch();
        rig.audio->AudioVoices.AddNote(note);
        rig.driver->Step();
        in->onReceive = [&] { rig.clock.AdvanceMicros(c.lateMicros); };
        rig.driver->Step();
        in->onReceive = nullptr;
        EXPECT_EQ(!rig.audio->ParkedAudioNotes.Empty(), c.ends);
        rig.driver->Step();
        EXPECT_EQ(Peak(rig.Played(2)), c.ends ? 0.0 : 0.5);
        EXPECT_EQ(rig.audio->FreeParkedAudioNotes(), c.ends ? 1u : 0u);
    }
}

// The callback flushes denormal floats to zero while it runs and gives the thread back
// its own setting.
TEST(BufferCallbackTest, DenormalsAreZeroInsideTheCallbackOnly) {
    AudioRig rig(AudioRig::Shape(64, 48000));
    AudioSource* in = rig.AddSource();
    volatile float tiny = std::numeric_limits<float>::denorm_min();
    volatile float two = 2.0f;
    volatile float half = 0.5f;
    float read = -1, made = -1;
    in->onReceive = [&] {
        read = tiny * two;      // a denormal read as zero
        made = FLT_MIN * half;  // a denormal result flushed to zero
    };
    rig.driver->Step();
    EXPECT_EQ(read, 0.0f);
    EXPECT_EQ(made, 0.0f);
    EXPECT_NE(tiny * two, 0.0f);
    EXPECT_NE(FLT_MIN * half, 0.0f);
}

}  // namespace
}  // namespace zelvo::test

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "AudioOutputLink.h"
#include "Fundamental.h"
#include "MidiInOut.h"
#include "ModifierFixture.h"
#include "RememberedNoteLookup.h"

namespace zelvo::test {
namespace {

constexpr double kMiddleC = 261.63;  // Hz

// Sample i of a recorded middle C.
float Sample(int i) {
    return 0.25f * static_cast<float>(std::sin(2.0 * 3.141592653589793 * kMiddleC * i / 44100.0));
}

// The sound of a shaped note, as it leaves: the stretched copy when it was stretched.
std::vector<float> SoundOf(const EineAudioNote& n, const float* stretched) {
    const std::vector<float>& all = stretched != nullptr ? n.replacement : n.samples;
    return {all.begin(), all.begin() + std::min<ptrdiff_t>(n.sampleCount, std::ssize(all))};
}

// Stands as the audio engine: keeps the audio notes an Out module queues, as they leave it.
class NoteRecorder final : public AudioOutputLink {
public:
    void SetAudioOutModule(MidiModul* /*m*/) override {}
    void MixIntoOutputBuffer(const float* /*block*/, int /*count*/) override {}
    void AddNote(EineAudioNote* note) override { Keep(note); }
    void AddNoteWithSamples(EineAudioNote* note, const float* /*samples*/) override { Keep(note); }
    void UpdateLength(EineAudioNote* /*note*/) override {}
    void ForgetModule(const MidiModul* /*m*/) override {}
    int32_t SampleRate() const override { return 44100; }
    std::vector<std::unique_ptr<EineAudioNote>> notes;

private:
    void Keep(EineAudioNote* note) {
        if (note->freeWhenFinished != 0) notes.emplace_back(note);  // the mixer's, so ours
    }
};

// The Out module with its own Modifier.
class AudioNoteShapingTest : public ::testing::Test, public EngineFixture {
protected:
    void SetUp() override {
        outModule = Add<MidiOutModul>();
        own = dynamic_cast<Modifier*>(outModule->OwnModifier());
        ASSERT_NE(own, nullptr);
    }
    // A note made for a request from a recording of pitch 60, velocity 100, 50 ticks.
    static EineAudioNote RequestedNote(int32_t pitch, int32_t velocity, int32_t length) {
        EineAudioNote n;
        n.madeFromRequest = 1;
        n.recordedPitch = 60;
        n.recordedVelocity = 100;
        n.recordedLength = 50;
        n.pitch = pitch;
        n.velocity = velocity;
        n.length = length;
        n.sampleCount = 2000;
        for (int i = 0; i < 2000; ++i) n.samples.push_back(Sample(i));  // middle C
        return n;
    }
    // The whole note as one chunk through the Out module's own Modifier.
    float* Shape(EineAudioNote& n) {
        int start = 0;
        int count = n.sampleCount;
        return own->ProcessAudioNoteChunk(outModule, &n, n.samples.data(), start, count, true, true);
    }
    MidiOutModul* outModule = nullptr;
    Modifier* own = nullptr;
};

TEST_F(AudioNoteShapingTest, TheOutModulesOwnModifierIsTheRealOneWithoutPanel) {
    EXPECT_EQ(engine->ModuleTypeCount(kTypeModifier), 0);
    EXPECT_FALSE(own->HasPanel());
    EXPECT_EQ(own->Parameters().size(), 128u);
    EXPECT_EQ(own->Slots[6].Operation, kOpKeep);
    own->HandleNotification(kNoticeBindTables);
    EXPECT_EQ(own->SlotTable(3), nullptr);  // binds no tables
    int fromOwn = 0;
    notifier.Drain([&](const Notification& n) { fromOwn += n.module == own->Id() ? 1 : 0; });
    EXPECT_EQ(fromOwn, 0);
}

// A requested note against its recording: how the audio is to be shaped.
struct ShapeCase {
    const char* what;
    int32_t pitch, velocity, length, pitchOffset, percent;
    int32_t targetPitch;   // 1/64 semitone, -1 unchanged
    int32_t targetLength;  // ms, -1 unchanged
    float gain;
};

TEST_F(AudioNoteShapingTest, RequestedNotesSoundAtThePitchLengthAndVelocityAskedFor) {
    const ShapeCase cases[] = {
        {"a fifth above", 67, 100, 50, 0, 100, 67 * 64, -1, 1.0f},
        {"as recorded", 60, 100, 50, 0, 100, -1, -1, 1.0f},
        {"detuned", 60, 100, 50, 16, 100, 60 * 64 + 16, -1, 1.0f},
        {"longer", 60, 100, 80, 0, 100, -1, 400, 1.0f},
        {"softer", 60, 50, 50, 0, 100, -1, -1, 0.5f},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EineAudioNote n = RequestedNote(c.pitch, c.velocity, c.length);
        n.pitchOffset = c.pitchOffset;
        n.percent = c.percent;
        const std::vector<float> sound = SoundOf(n, Shape(n));
        // It sounds at the target pitch, and says so to the semitone.
        const int32_t heard = c.targetPitch >= 0 ? c.targetPitch : 60 * 64;
        EXPECT_EQ(n.pitch, heard / 64);
        const double expected = kMiddleC * std::pow(2.0, (heard - 60 * 64) / 768.0);
        EXPECT_NEAR(Fundamental(sound, sound.size() / 4, 3 * sound.size() / 4, 44100) / expected, 1.0, 0.003);
        // As long as the target length (ms at 44.1 samples each), or as recorded.
        if (c.targetLength >= 0) {
            EXPECT_NEAR(n.sampleCount, c.targetLength * 44.1, 1.0);
        } else {
            EXPECT_EQ(n.sampleCount, 2000);
        }
        // At the level the gain gives.
        float peak = 0.0f;
        for (const float x : sound) peak = std::max(peak, std::fabs(x));
        EXPECT_NEAR(peak, 0.25f * c.gain, 0.01f);
        EXPECT_EQ(n.velocity, c.velocity);
        if (c.targetPitch < 0 && c.targetLength < 0) {
            EXPECT_FLOAT_EQ(n.samples[1000], Sample(1000) * c.gain);  // scaled in place, nothing else
            EXPECT_EQ(n.sampleCount, 2000);
        }
        if (c.targetLength > 0) {
            EXPECT_GT(n.sampleCount, 2000);  // stretched
        }
    }
}

TEST_F(AudioNoteShapingTest, SilentRecordingsKeepTheirGainAndInactiveModifiersReturnNothing) {
    EineAudioNote silent = RequestedNote(60, 90, 50);
    silent.recordedVelocity = 0;
    Shape(silent);
    EXPECT_FLOAT_EQ(silent.samples[1000], Sample(1000));  // the level it has
    own->SetActive(false);
    EineAudioNote n = RequestedNote(67, 50, 80);
    EXPECT_EQ(Shape(n), nullptr);
    EXPECT_EQ(n.pitch, 67);
    EXPECT_FLOAT_EQ(n.samples[7], Sample(7));
}

// A note recorded off its pitch, by as much as its pitch-bend marks say at the range set in
// the settings ("Pitchbend Range (Semitones):"), and asked for with a percent: it sounds at
// its pitch plus that percent of the recorded deviation, whatever the range. The settings
// offer 1..12 semitones; 24 shows that the shift takes any range it is given.
TEST_F(AudioNoteShapingTest, TheRecordedDeviationIsTakenOutAtThePitchBendRangeSet) {
    struct Case {
        int32_t range;    // semitones
        int32_t mark;     // the recorded pitch bend, 64 = none
        int32_t percent;  // of the deviation kept
        double heard;     // semitones above the note
    };
    const Case cases[] = {
        {2, 112, 0, 0.0}, {2, 112, 50, 0.75}, {12, 96, 0, 0.0},  {12, 96, 50, 3.0},
        {12, 16, 0, 0.0}, {24, 80, 0, 0.0},   {24, 120, 0, 0.0}, {1, 32, 0, 0.0},
    };
    constexpr int kRate = 44100;
    constexpr int kSamples = 17640;  // 0.4 s
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "range " << c.range << ", mark " << c.mark << ", " << c.percent << " %");
        engine->Settings.PitchbendRange.store(c.range);
        const double recorded = 440.0 * std::pow(2.0, (c.mark - 64) * c.range / 64.0 / 12.0);
        EineAudioNote n;
        n.madeFromRequest = 1;
        n.recordedPitch = 69;
        n.pitch = 69;
        n.velocity = 100;
        n.length = 80;
        n.percent = c.percent;
        n.sampleCount = kSamples;
        for (int i = 0; i < kSamples; ++i)
            n.samples.push_back(0.25f *
                                static_cast<float>(std::sin(2.0 * std::numbers::pi * recorded * i / kRate)));
        n.marks.pitchBends = {{0, 0, c.mark}};
        Shape(n);
        const double expected = 440.0 * std::pow(2.0, c.heard / 12.0);
        const double heard = Fundamental(n.samples, kSamples / 4, 3 * kSamples / 4, kRate);
        EXPECT_NEAR(heard / expected, 1.0, 0.001) << heard << " Hz instead of " << expected;
    }
}

// Stands for a player's memory: one recorded note of pitch 60.
class RecordedNote : public RememberedNoteLookup {
public:
    RecordedNote() : ring_(3000, 0.1f) {}
    bool FindBestMemorySample(const AudioNoteRequest& /*request*/, RememberedNoteAudio& found) override {
        found.ring = ring_.data();
        found.ringSize = 3000;
        found.count = 3000;
        found.link = 3000;
        found.length = 50;
        found.pitch = 60;
        found.velocity = 100;
        return true;
    }

private:
    std::vector<float> ring_;
};

TEST_F(AudioNoteShapingTest, ARequestThroughTheOutModuleIsShiftedFromItsRecording) {
    RecordedNote memory;
    NoteRecorder mixer;
    engine->RememberedNotes.store(&memory);
    engine->AudioOutput.store(&mixer);
    AudioNoteRequest r;
    r.dueTick = clock.EngineTick() + 10;
    r.pitch = 67;
    r.velocity = 100;
    r.length = 50;
    outModule->ReceiveAudioNoteRequest(&r);
    ASSERT_EQ(mixer.notes.size(), 1u);
    EXPECT_EQ(mixer.notes[0]->pitch, 67);  // shifted up from the recorded 60
    r.pitch = 60;
    outModule->ReceiveAudioNoteRequest(&r);
    ASSERT_EQ(mixer.notes.size(), 2u);
    EXPECT_EQ(mixer.notes[1]->pitch, 60);
    // Not shifted: the recording as it was.
    EXPECT_TRUE(std::all_of(mixer.notes[1]->samples.begin(), mixer.notes[1]->samples.end(),
                            [](float x) { return x == 0.1f; }));
    engine->AudioOutput.store(nullptr);
    engine->RememberedNotes.store(nullptr);
}

// A Modifier module meeting audio notes that overlap or come back.
class SameSourceGuardTest : public ::testing::Test, public ModifierFixture {};

TEST_F(SameSourceGuardTest, OverlappingAndReturningNotesAreRefusedOncePerModule) {
    EineAudioNote a;
    a.sampleCount = 100;
    a.samples.assign(100, 0.5f);
    a.pitch = 60;
    a.velocity = 100;
    a.length = 20;
    EineAudioNote b(a);
    int start = 0;
    int count = 50;
    mod->ProcessAudioNoteChunk(nullptr, &a, a.samples.data(), start, count, true, false);
    for (int i = 0; i < 2; ++i) {
        start = 0;
        count = 50;
        EXPECT_EQ(mod->ProcessAudioNoteChunk(nullptr, &b, b.samples.data(), start, count, true, false),
                  nullptr);
        start = 0;
        count = 50;
        EXPECT_EQ(mod->ProcessAudioNoteChunk(nullptr, &a, a.samples.data(), start, count, true, false),
                  nullptr);
    }
    start = 50;
    count = 50;
    mod->ProcessAudioNoteChunk(nullptr, &a, a.samples.data(), start, count, false, true);
    std::vector<int> codes;
    notifier.Drain([&](const Notification& n) {
        if (n.module == mod->Id() && n.code != 3) codes.push_back(n.code);
    });
    EXPECT_EQ(codes, (std::vector<int>{0, 2}));
    // Free again once the note in progress is done.
    start = 0;
    count = 100;
    mod->ProcessAudioNoteChunk(nullptr, &b, b.samples.data(), start, count, true, true);
    notifier.Drain([&](const Notification& n) { EXPECT_NE(n.module, mod->Id()); });
}

}  // namespace
}  // namespace zelvo::test

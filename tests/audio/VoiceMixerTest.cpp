#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AudioRig.h"
#include "MidiInOut.h"

namespace zelvo::test {
namespace {

// A note sounds one buffer and one tick after its start tick, at the sample its tick
// gives within the buffer whose time span reaches it, counted from the call's time to the
// microsecond (not from the call's tick); a late note loses its late part and sounds at
// once; one later than its own length is over without a sound and parked.
TEST(VoiceMixerTest, ANoteSoundsAtTheSampleItsTickGivesAndALateOneSkipsItsLatePart) {
    struct Case {
        const char* name;
        int frames;
        double rate;
        int32_t start;       // ticks from the clock's tick at the first switch
        int32_t voiceStart;  // ticks from the same
        int firstFrame;      // of the played output; -1: never sounds
        int firstSample;     // the note's sample heard there
    };
    const Case cases[] = {
        // 11 ms buffers: 15 ms later, 149.5 samples into the second buffer, played in the third.
        {"an 11 ms buffer at 44100 Hz", 512, 44100, 0, 3, 2 * 512 + 150, 0},
        {"a start 10 ticks ago", 512, 44100, -10, -7, 512, 1544},
        // 5 ms later: 48 samples into the fourth buffer of 1.33 ms, played in the fifth.
        {"64 frames at 48000 Hz", 64, 48000, 0, 1, 4 * 64 + 48, 0},
        {"a start long past its length", 512, 44100, -100, -97, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRig rig(AudioRig::Shape(c.frames, c.rate));
        const int32_t now = rig.clock.EngineTick();
        EineAudioNote* note = AudioRig::MakeNote(3000, 0, true);
        note->start = now + c.start;
        rig.audio->AudioVoices.AddNote(note);
        rig.driver->Step();
        if (c.firstFrame >= 0) {
            EXPECT_EQ(rig.audio->AudioVoices.Voice(1).start, now + c.voiceStart);
        }
        rig.driver->Step(7);

        const std::vector<double> run = rig.PlayedRun(0, 7);
        const auto heard = std::find_if(run.begin(), run.end(), [](double x) { return x != 0; });
        if (c.firstFrame < 0) {
            EXPECT_EQ(heard, run.end());
        } else {
            ASSERT_NE(heard, run.end());
            EXPECT_EQ(heard - run.begin(), c.firstFrame);
            EXPECT_EQ(*heard, static_cast<float>(c.firstSample + 1) / 10000.0f);
        }
        if (c.firstFrame < 0) {
            EXPECT_EQ(rig.audio->FreeParkedAudioNotes(), 1u);
        }
    }
}

// Fades and pan: a fade-in lasts 100 frames with the right sample one step further in than
// the left; a fade-out runs over the last 200 samples and reaches 0 at the last one, but a
// note of 200 samples or fewer has none; pan 100 silences the left side, -50 halves the right.
TEST(VoiceMixerTest, FadesAndPanShapeEachFrame) {
    struct Frame {
        int at;
        float left, right;
    };
    struct Case {
        const char* name;
        int count;
        int fadeIn, fadeOut, pan;
        std::vector<Frame> frames;
    };
    const auto step = [](int n) { return static_cast<float>(n) / 200.0f; };
    const Case cases[] = {
        {"fade-in",
         1000,
         1,
         0,
         0,
         {{0, step(1), step(2)}, {1, step(3), step(4)}, {99, step(199), 1}, {100, 1, 1}}},
        {"fade-out", 1000, 0, 1, 0, {{800, 1, 1}, {801, step(198), step(198)}, {999, 0, 0}, {1000, 0, 0}}},
        {"150 samples", 150, 0, 1, 0, {{0, 1, 1}, {149, 1, 1}, {150, 0, 0}}},
        {"pan 100", 1000, 0, 0, 100, {{0, 0, 1}, {999, 0, 1}}},
        {"pan -50", 1000, 0, 0, -50, {{0, 1, 0.5f}, {999, 1, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRig rig;
        EineAudioNote* note = AudioRig::MakeNote(c.count, 1.0f);
        note->fadeIn = c.fadeIn;
        note->fadeOut = c.fadeOut;
        note->pan = c.pan;
        note->start = rig.StartForNextSwitch();
        rig.audio->AudioVoices.AddNote(note);
        rig.driver->Step(4);
        const std::vector<double> left = rig.PlayedRun(1, 3, 0);
        const std::vector<double> right = rig.PlayedRun(1, 3, 1);
        for (const Frame& f : c.frames) {
            SCOPED_TRACE(f.at);
            EXPECT_EQ(left[static_cast<size_t>(f.at)], f.left);
            EXPECT_EQ(right[static_cast<size_t>(f.at)], f.right);
        }
    }
}

// Releasing an owner lets each of its voices play at most 300 more samples, the last 200
// fading to 0; a voice with 50 left plays those 50; another owner's voice plays on.
TEST(VoiceMixerTest, ReleasingAnOwnerEndsItsVoicesSoftly) {
    struct Case {
        const char* name;
        int count;
        int fadeOut;
        int32_t released;
        int lastHeard;  // the last sample heard, counted from the note's start
        float lastGain;
    };
    const float lastOfFade = 1.0f / 200.0f;
    for (const Case& c :
         {Case{"50 samples left", 562, 0, 7, 561, 1.0f}, Case{"a long voice", 5000, 1, 7, 810, lastOfFade},
          Case{"another owner", 1300, 0, 8, 1299, 1.0f}}) {
        SCOPED_TRACE(c.name);
        AudioRig rig;
        EineAudioNote* note = AudioRig::MakeNote(c.count, 1.0f);
        note->fadeOut = c.fadeOut;
        note->owner = 7;
        note->start = rig.StartForNextSwitch();
        rig.audio->AudioVoices.AddNote(note);
        rig.driver->Step();  // the first 512 samples are mixed
        rig.audio->AudioVoices.ReleaseOwner(c.released);
        rig.driver->Step(3);
        const std::vector<double> run = rig.PlayedRun(1, 3);
        const auto last = static_cast<size_t>(c.lastHeard);
        EXPECT_EQ(run[last], c.lastGain);
        EXPECT_EQ(run[last + 1], 0.0);
        if (c.fadeOut != 0) {
            EXPECT_EQ(run[612], 1.0);  // 100 more at full level
            EXPECT_EQ(run[613], 198.0f / 200.0f);
        }
    }
}

// The 1001st note queued while 1000 play takes the oldest slot; the note it held is marked
// finished or, when it was to be freed, parked; the other 999 play on to their end.
TEST(VoiceMixerTest, The1001stNoteTakesTheOldestSlotAndTheRestPlayOn) {
    for (const int freeWhenFinished : {0, 1}) {
        SCOPED_TRACE(freeWhenFinished);
        std::vector<std::unique_ptr<EineAudioNote>> kept;  // outlives the mixer
        AudioRig rig;
        std::vector<EineAudioNote*> notes;
        for (int i = 0; i < AudioVoiceRing::kVoices + 1; ++i) {
            EineAudioNote* note = AudioRig::MakeNote(3 * 512, 0.001f);
            note->freeWhenFinished = freeWhenFinished;
            note->start = rig.StartForNextSwitch();
            if (freeWhenFinished == 0) kept.emplace_back(note);
            notes.push_back(note);
        }
        // The oldest already sounds when the others come.
        rig.audio->AudioVoices.AddNote(notes[0]);
        rig.driver->Step();
        for (size_t i = 1; i < notes.size(); ++i) rig.audio->AudioVoices.AddNote(notes[i]);
        rig.driver->Step();

        EXPECT_EQ(rig.audio->AudioVoices.Voice(1).note, notes.back());
        if (freeWhenFinished == 0) {
            EXPECT_EQ(kept[0]->playState.load(), kNoteFinished);
            EXPECT_EQ(kept[1]->playState.load(), kNoteQueued);
        } else {
            EXPECT_FALSE(rig.audio->ParkedAudioNotes.Empty());
        }
        // 1000 voices of 0.001, each late by one buffer (512 samples) and then heard whole.
        rig.driver->Step(3);
        EXPECT_NEAR(rig.Played(2)[0], 1.0, 1e-4);
        EXPECT_NEAR(rig.Played(3)[511], 1.0, 1e-4);
        EXPECT_EQ(rig.Played(4)[0], 0.0);
        if (freeWhenFinished == 0) {
            for (const auto& note : kept) EXPECT_EQ(note->playState.load(), kNoteFinished);
        } else {
            // More than 1000 finished notes wait at once; none is lost.
            EXPECT_EQ(rig.audio->FreeParkedAudioNotes(), static_cast<size_t>(AudioVoiceRing::kVoices + 1));
        }
    }
}

// A streamed note through the Out module: queued with its first chunk, it plays its
// separate samples to the length its last chunk settles, fading out over that length's
// last 200; the producer hands it over before or after it has played, and either way it is
// parked once, never while it still sounds.
TEST(VoiceMixerTest, AStreamedNotePlaysToItsSettledLengthAndIsParkedOnceHandedOver) {
    for (const int handOverAfter : {0, 4}) {
        SCOPED_TRACE(handOverAfter);
        AudioRig rig;
        auto* out = rig.Add<MidiOutModul>();
        const std::vector<float> chunk(1000, 1.0f);
        auto* note = new EineAudioNote;
        note->sampleCount = 1000;
        note->start = rig.StartForNextSwitch();
        int start = 0, count = 1000;
        out->ProcessAudioNoteChunk(nullptr, note, const_cast<float*>(chunk.data()), start, count, true,
                                   false);
        note->sampleCount = 600;
        out->ProcessAudioNoteChunk(nullptr, note, nullptr, start, count, false, true);
        EXPECT_EQ(rig.audio->AudioOutModule.load(), out);

        if (handOverAfter == 0) {
            EXPECT_TRUE(rig.audio->AudioVoices.HandOver(note));
        }
        rig.driver->Step(handOverAfter == 0 ? 2 : 4);
        EXPECT_EQ(rig.audio->ParkedAudioNotes.Empty(), handOverAfter != 0);
        if (handOverAfter != 0) {
            EXPECT_EQ(note->playState.load(), kNoteFinished);
            EXPECT_TRUE(rig.audio->AudioVoices.HandOver(note));
            rig.driver->Step();
        }
        EXPECT_EQ(rig.audio->FreeParkedAudioNotes(), 1u);
        rig.audio->SetAudioOutModule(nullptr);  // the level is the limiter's otherwise
    }
    // The length through the same path, with no limiter in the way.
    AudioRig rig;
    const std::vector<float> chunk(1000, 1.0f);
    auto* note = new EineAudioNote;
    note->sampleCount = 1000;
    note->start = rig.StartForNextSwitch();
    rig.audio->AudioVoices.AddNoteWithSamples(note, chunk.data());
    note->sampleCount = 600;
    rig.audio->AudioVoices.UpdateLength(note);
    rig.audio->AudioVoices.UpdateLength(note);  // again: nothing more is cut
    rig.driver->Step(3);
    const std::vector<double> run = rig.PlayedRun(1, 2);
    EXPECT_EQ(run[400], 1.0);
    EXPECT_EQ(run[401], 198.0f / 200.0f);
    EXPECT_EQ(run[599], 0.0);
    EXPECT_EQ(run[598], 1.0f / 200.0f);
    EXPECT_EQ(run[600], 0.0);
    rig.audio->AudioVoices.HandOver(note);
    rig.driver->Step();
    EXPECT_EQ(rig.audio->FreeParkedAudioNotes(), 1u);
}

// Clear ends every voice at once: a kept note is marked finished, one to be freed is
// parked, none is freed by the mixer. A producer whose ring is full is turned away the
// same safe way.
TEST(VoiceMixerTest, ClearAndAFullRingEndNotesWithoutFreeingThem) {
    EineAudioNote kept;  // outlives the mixer
    AudioRig rig;
    kept.samples.assign(5000, 0.5f);
    kept.sampleCount = 5000;
    kept.start = rig.StartForNextSwitch();
    EineAudioNote* freed = AudioRig::MakeNote(5000);
    freed->start = kept.start;
    rig.audio->AudioVoices.AddNote(&kept);
    rig.audio->AudioVoices.AddNote(freed);
    rig.driver->Step();
    rig.audio->AudioVoices.Clear();
    rig.driver->Step(2);
    EXPECT_EQ(rig.Played(2)[0], 0.0);
    EXPECT_EQ(kept.playState.load(), kNoteFinished);
    EXPECT_EQ(rig.audio->FreeParkedAudioNotes(), 1u);

    for (size_t i = 0; i < VoiceCommandRing::kCapacity; ++i) rig.audio->AudioVoices.ReleaseOwner(1);
    EXPECT_FALSE(rig.audio->AudioVoices.AddNote(&kept));
    EXPECT_EQ(kept.playState.load(), kNoteFinished);
    EXPECT_FALSE(rig.audio->AudioVoices.AddNote(AudioRig::MakeNote(10)));
    EXPECT_EQ(rig.audio->FreeParkedAudioNotes(), 1u);
}

}  // namespace
}  // namespace zelvo::test

// The Out module's look-ups into a track's Listener memory: the recorded sample for an
// audio request and the remembered note whose curves go with a MIDI note.
#include <gtest/gtest.h>

#include <mutex>

#include "EmissionStage.h"
#include "Random.h"

namespace zelvo::test {
namespace {

// Six single notes in slots 1..6 of a Listener that records sound.
struct LookupStage : EmissionStage {
    static constexpr int32_t kPitches[] = {60, 62, 64, 65, 67, 69};
    static constexpr int32_t kLengths[] = {20, 40, 60, 20, 30, 50};

    LookupStage() {
        RecordSound();
        std::vector<PlayedNote> notes;
        notes.reserve(6);
        for (int k = 0; k < 6; ++k)
            notes.push_back(
                {.onset = Now() + 20 + 100 * k, .pitch = kPitches[k], .velocity = 90, .length = kLengths[k]});
        Play(notes);
    }
    void SoundFor(std::initializer_list<int32_t> slots) {
        for (const int32_t s : slots) GiveSound(s);
    }
    AudioNoteRequest Request(int32_t pitch, int32_t length, int32_t hint = -1) const {
        AudioNoteRequest q;
        q.pitch = pitch;
        q.velocity = 90;
        q.length = length;
        q.memoryIndex = hint;
        q.sourceTrack = track->Id();
        return q;
    }
    int32_t Best(const AudioNoteRequest& q) {
        RememberedNoteAudio found;
        if (!track->Emission->FindBestMemorySample(q, found)) return -1;
        return found.note.index;
    }
    int32_t ForEvent(int32_t length, int32_t hint = -1) {
        MidiChannelMessage e(Now(), kNoteOn, 1, 60, 90, length);
        e.memoryIndex = hint;
        e.sourceTrack = track->Id();
        RememberedNoteRef found;
        if (!track->Emission->FindMemoryNoteForEvent(e, found)) return -1;
        return found.index;
    }
};

TEST(EmissionLookup, TheBestSampleIsTheHintElseTheLeastCost) {
    struct Case {
        const char* name;
        int32_t pitch, length, hint, expected;
    };
    const Case cases[] = {
        {"the hint first", 65, 20, 3, 3},
        {"the nearest pitch", 65, 20, -1, 4},
        {"a hint without sound is passed over", 64, 60, 7, 3},
        {"a longer request costs what the sample lacks", 61, 60, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookupStage stage;
        stage.SoundFor({1, 2, 3, 4, 5, 6});
        stage.track->LastSampleIndex = -1;
        EXPECT_EQ(stage.Best(stage.Request(c.pitch, c.length, c.hint)), c.expected);
    }
}

TEST(EmissionLookup, TheFoundSampleIsRememberedForTheNotesCurves) {
    LookupStage stage;
    stage.SoundFor({1, 2, 3, 4, 5, 6});
    RememberedNoteAudio found;
    ASSERT_TRUE(stage.emission().FindBestMemorySample(stage.Request(67, 30), found));
    EXPECT_EQ(found.pitch, 67);
    EXPECT_EQ(found.length, 30);
    EXPECT_GT(found.count, 0);
    EXPECT_FLOAT_EQ(found.At(0), 0.5f);
    EXPECT_EQ(stage.track->LastSampleIndex.Load(), 5);
    EXPECT_EQ(stage.track->CachedSample.index, 5);
    // The MIDI note of the same event takes the same memory note, whatever its length.
    EXPECT_EQ(stage.ForEvent(60), 5);
}

TEST(EmissionLookup, WithoutNotesWithSoundNothingIsFound) {
    LookupStage stage;
    EXPECT_EQ(stage.Best(stage.Request(60, 20)), -1);
    EXPECT_EQ(stage.ForEvent(20), -1);
}

// The sample picked last time is passed over in about four draws of five.
TEST(EmissionLookup, TheLastPickIsAvoidedInAboutEightyOfAHundredDraws) {
    LookupStage stage;
    stage.SoundFor({1, 2, 3, 4, 5, 6});
    Random::Seed(12345);
    int repeated = 0;
    for (int draw = 0; draw < 100; ++draw) {
        stage.track->LastSampleIndex = 4;
        const int32_t pick = stage.Best(stage.Request(65, 20));
        if (pick == 4)
            ++repeated;
        else
            EXPECT_EQ(pick, 3);  // the next cheapest
    }
    EXPECT_GT(repeated, 10);
    EXPECT_LT(repeated, 30);
}

// With the newest note the only one with sound it is taken every time.
TEST(EmissionLookup, TheOnlySampleIsNeverAvoided) {
    LookupStage stage;
    stage.SoundFor({6});
    for (int draw = 0; draw < 20; ++draw) {
        stage.track->LastSampleIndex = 6;
        EXPECT_EQ(stage.Best(stage.Request(60, 20)), 6);
    }
}

TEST(EmissionLookup, TheMemoryNoteForAnEventIsTheHintElseTheLengthAtOrBelow) {
    struct Case {
        const char* name;
        int32_t length, hint, expected;
    };
    const Case cases[] = {
        {"the hint", 45, 2, 2},
        {"closest at or below", 45, -1, 2},
        {"an exact length", 30, -1, 5},
        {"all longer: the first met", 10, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookupStage stage;
        stage.SoundFor({1, 2, 3, 4, 5, 6});
        EXPECT_EQ(stage.ForEvent(c.length, c.hint), c.expected);
    }
}

// A walk from the oldest note with sound ends at the write index, however the ring stands.
TEST(EmissionLookup, AWalkStaysInsideTheRing) {
    LookupStage stage;
    stage.SoundFor({2});
    stage.memory().OldestAudioNote = stage.memory().LastIndex;  // past the write index
    EXPECT_EQ(stage.Best(stage.Request(62, 40)), 2);
    EXPECT_EQ(stage.ForEvent(40), 2);
}

TEST(EmissionLookup, ADeletedTrackResolvesToNone) {
    LookupStage stage;
    // The Player's first track made the engine's Out modules ask the tracks.
    EXPECT_EQ(stage.engine->RememberedNotes.load(), &PlayerTrackLookup::Instance());
    stage.SoundFor({1, 2, 3, 4, 5, 6});
    auto* other = new DatOnePlayerTrack(*stage.player, nullptr);
    const StableId id = other->Id();
    AudioNoteRequest q = stage.Request(60, 20);
    q.sourceTrack = id;
    RememberedNoteAudio found;
    EXPECT_TRUE(PlayerTrackLookup::Instance().FindBestMemorySample(q, found));
    delete other;
    EXPECT_FALSE(PlayerTrackLookup::Instance().Knows(id));
    EXPECT_FALSE(PlayerTrackLookup::Instance().FindBestMemorySample(q, found));
    q.sourceTrack = stage.track->Id();
    EXPECT_TRUE(PlayerTrackLookup::Instance().FindBestMemorySample(q, found));
}

// The Out module asks the track for the note whose recorded curves go with a MIDI note,
// and schedules those curves with it.
TEST(EmissionLookup, TheOutModuleSendsTheRecordedCurvesWithTheNote) {
    LookupStage stage;
    stage.SoundFor({3});
    {
        std::lock_guard lock(stage.memory().MarksLock);
        // Marks at the note's start go into the schedule with it.
        stage.memory().Notes[3].Marks.pitchBends = {{0, 0, 80}, {1, 0, 90}};
    }
    stage.track->PbOn = 1;
    stage.track->AudioOn = 0;  // no request comes first: the look-up walks the memory
    stage.emission().EmitTrackNote(stage.Note(60), 0);
    int bends = 0;
    for (int i = 0; i < T2Fahrplan::kSize; ++i) {
        const MidiChannelMessage e = stage.engine->OutputSchedule.Slot(i);
        if (e.dueTick != 0 && e.status == kPitchBend) ++bends;
    }
    EXPECT_EQ(bends, 2);
}

// A Listener that records no sound of its own but took in the requests of a track playing
// from one that does links to that one: its own tracks' requests name the recording
// Listener and are served from its memory, as are their MIDI notes' curves.
TEST(EmissionLookup, AListenerThatLinksServesItsTracksFromTheLinkedMemory) {
    LookupStage stage;
    stage.SoundFor({1, 2, 3, 4, 5, 6});
    auto* linked = stage.Add<DatListener>(200, 20000);
    linked->roomNumber = stage.engine->ActiveRoom();
    stage.Wire(stage.player, linked, kKindAudioFromPlayer, kInputSignal);
    stage.emission().EmitTrackNote(stage.Note(65), 0);
    // The request becomes a note of the linked Listener when it is due.
    const int32_t until = stage.Now() + 40;
    for (int32_t t = stage.Now() + 1; t <= until; ++t) {
        stage.clock.Set(t);
        if (t % 4 == 0) linked->SlowTick(t);
    }
    PhraseSource* recording = stage.listener;
    ASSERT_EQ(linked->AudioState(), RecordedAudio::Linked);
    EXPECT_EQ(linked->LinkedSource(), recording);

    auto* second = stage.Add<DatPlayer>();
    second->roomNumber = stage.engine->ActiveRoom();
    stage.Wire(linked, second, kKindListenerToPlayer, kInputListener);
    auto* requests = stage.Add<EmissionProbe>();
    stage.Wire(second, requests, kKindAudioFromPlayer, kInputSignal);
    stage.Wire(second, stage.outModule, kKindAudioFromPlayer, kInputSignal);
    DatOnePlayerTrack* t = second->Tracks[0];
    t->Emission->EmitTrackNote(stage.Note(67), 0);
    ASSERT_EQ(requests->requests.size(), 1u);
    EXPECT_EQ(requests->requests[0].sourceReference, static_cast<const void*>(recording));
    // The Out module found the sample in the recording memory.
    EXPECT_EQ(t->LastSampleIndex.Load(), 5);
    EXPECT_TRUE(stage.listener->IsCurrent(t->CachedSample));
    t->CachedSample = {};
    MidiChannelMessage e(stage.Now(), kNoteOn, 1, 60, 90, 45);
    e.sourceTrack = t->Id();
    RememberedNoteRef found;
    ASSERT_TRUE(t->Emission->FindMemoryNoteForEvent(e, found));
    EXPECT_EQ(found.index, 2);
    EXPECT_TRUE(stage.listener->IsCurrent(found));

    // Once the recording Listener is deleted the link leads nowhere, and nothing is asked.
    stage.engine->DeleteModule(stage.engine->NumberOf(stage.listener));
    EXPECT_EQ(linked->LinkedSource(), nullptr);
    requests->requests.clear();
    t->Emission->EmitTrackNote(stage.Note(67), 0);
    EXPECT_TRUE(requests->requests.empty());
    EXPECT_FALSE(t->Emission->FindMemoryNoteForEvent(e, found));
}

}  // namespace
}  // namespace zelvo::test

// The sounding table: chords recorded under their note id and released by it, and the voice
// records carried over when the voice count changes.
#include <gtest/gtest.h>

#include "ChordsFixture.h"

namespace zelvo::test {
namespace {

std::vector<int32_t> Pitches(const std::vector<MidiChannelMessage>& events, int status) {
    std::vector<int32_t> v;
    for (const auto& e : events)
        if (e.status == status) v.push_back(e.data1);
    return v;
}

int SlotsInUse(const AkkordProduktionsRegeln& rules) {
    int n = 0;
    for (const auto& slot : rules.SoundingChordTable) n += slot.key != -1 ? 1 : 0;
    return n;
}

TEST(SoundingChords, AReleaseEndsTheChordRecordedUnderItsNoteId) {
    ChordsFixture f;
    const std::vector<int32_t> chord = f.Play(60, 5);
    const MidiChannelMessage off = f.Note(60, 0, 5, kNoteOff);
    f.rules->ReleaseChord(&off);
    EXPECT_EQ(Pitches(f.sink->signal, kNoteOff), chord);
    for (const auto& e : f.sink->signal) EXPECT_EQ(e.noteId, 5);
    EXPECT_EQ(SlotsInUse(*f.rules), 0);
}

struct UnrecordedCase {
    const char* name;
    int playedId;   // the Note-On's id; 0: none played
    int releaseId;  // the Note-Off's id
};

class UnrecordedReleaseTest : public ::testing::TestWithParam<UnrecordedCase> {};

TEST_P(UnrecordedReleaseTest, PassesOnUnchanged) {
    const UnrecordedCase& c = GetParam();
    ChordsFixture f;
    if (c.playedId != 0) f.Play(60, c.playedId);
    EXPECT_EQ(SlotsInUse(*f.rules), c.playedId > 0 ? 1 : 0);
    f.sink->signal.clear();
    const MidiChannelMessage off = f.Note(61, 0, c.releaseId, kNoteOff);
    f.rules->ReleaseChord(&off);
    ASSERT_EQ(f.sink->signal.size(), 1u);
    EXPECT_EQ(f.sink->signal[0].data1, 61);
    EXPECT_EQ(f.sink->signal[0].noteId, c.releaseId);
}

INSTANTIATE_TEST_SUITE_P(Releases, UnrecordedReleaseTest,
                         ::testing::Values(UnrecordedCase{"IdMinusOneNeverRecorded", -1, -1},
                                           UnrecordedCase{"NeverPlayed", 0, 9},
                                           UnrecordedCase{"AnotherId", 3, 4}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(SoundingChords, TwoNotesOfOneIdTakeTwoSlotsAndAReleaseFreesTheFirst) {
    ChordsFixture f;
    const std::vector<int32_t> first = f.Play(60, 8);
    f.clock.Advance(10);
    f.Play(64, 8);
    EXPECT_EQ(SlotsInUse(*f.rules), 2);
    f.sink->signal.clear();
    const MidiChannelMessage off = f.Note(60, 0, 8, kNoteOff);
    f.rules->ReleaseChord(&off);
    EXPECT_EQ(Pitches(f.sink->signal, kNoteOff), first);
    EXPECT_EQ(SlotsInUse(*f.rules), 1);
}

TEST(SoundingChords, The129thUnreleasedChordIsNotRecorded) {
    ChordsFixture f;
    for (int id = 1; id <= 129; ++id) f.Play(60, id);
    EXPECT_EQ(SlotsInUse(*f.rules), kSoundingSlots);
    f.sink->signal.clear();
    const MidiChannelMessage off = f.Note(60, 0, 129, kNoteOff);
    f.rules->ReleaseChord(&off);
    EXPECT_EQ(f.sink->signal.size(), 1u);
}

// Chords that end by themselves: an audio request's, and a Player's note, which carries its
// length and never comes with a release.
struct SelfEndingCase {
    const char* name;
    int status;
    int32_t length;
    size_t copies;  // sent per chord
};

class SelfEndingChordTest : public ::testing::TestWithParam<SelfEndingCase> {};

TEST_P(SelfEndingChordTest, IsNeverRecorded) {
    const SelfEndingCase& c = GetParam();
    ChordsFixture f;
    for (int id = 1; id <= 200; ++id) {
        MidiChannelMessage e = f.Note(60, 100, id, c.status);
        e.length = c.length;
        const CandidateRow row = f.rules->Harmonize(&e);
        EXPECT_EQ(row[0], kRowMelodyMark);
        EXPECT_EQ(row[4], kRowEndMark);
    }
    EXPECT_EQ(SlotsInUse(*f.rules), 0);
    ASSERT_EQ(f.sink->signal.size(), 200 * c.copies);
    for (const auto& e : f.sink->signal) EXPECT_EQ(e.length, c.length);
    // So a played chord is still recorded and ended whole.
    f.sink->signal.clear();
    f.Play(62, 500);
    const MidiChannelMessage off = f.Note(62, 0, 500, kNoteOff);
    f.rules->ReleaseChord(&off);
    EXPECT_EQ(Pitches(f.sink->signal, kNoteOff).size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Chords, SelfEndingChordTest,
                         ::testing::Values(SelfEndingCase{"AudioRequest", kAudioNoteStatus, 50, 0},
                                           SelfEndingCase{"PlayerNote", kNoteOn, 40, 4},
                                           SelfEndingCase{"PlayerNoteOfLengthZero", kNoteOn, 0, 4}),
                         [](const auto& c) { return std::string(c.param.name); });

// Marks every voice, its pitch in the previous chord, and every pair with its old index.
void MarkRecords(AkkordProduktionsRegeln& r) {
    for (size_t v = 0; v < r.Voices.size(); ++v) {
        r.Voices[v].MinRange = 100 + static_cast<int32_t>(v);
        r.PreviousChord[v] = 40 + static_cast<int32_t>(v);
    }
    for (size_t p = 0; p < r.Pairs.size(); ++p)
        r.Pairs[p] = {10 + static_cast<int32_t>(p), 10 + static_cast<int32_t>(p)};
}

struct CarryCase {
    const char* name;
    int32_t from, to, melodyVoice;
    std::vector<int32_t> voices;  // old index of each new voice
    std::vector<int32_t> pairs;   // old index of each new pair record
};

class VoiceCountTest : public ::testing::TestWithParam<CarryCase> {};

TEST_P(VoiceCountTest, CarriesTheOldRecordsOver) {
    const CarryCase& c = GetParam();
    ChordsFixture f;
    f.rules->SetVoiceCount(c.from);
    f.rules->Edit([&](AkkordProduktionsRegeln& r) {
        MarkRecords(r);
        r.MelodyVoice = c.melodyVoice;
    });
    f.rules->SetVoiceCount(c.to);
    ASSERT_EQ(f.rules->VoiceCount, c.to);
    EXPECT_EQ(f.rules->PairCount, c.to - 1);
    std::vector<int32_t> voices, pairs, previous;
    for (const auto& v : f.rules->Voices) voices.push_back(v.MinRange - 100);
    for (const auto& p : f.rules->Pairs) pairs.push_back(p.MinVertical - 10);
    // The next chord leads each voice on from its own last pitch.
    for (int32_t p : f.Previous()) previous.push_back(p - 40);
    EXPECT_EQ(voices, c.voices);
    EXPECT_EQ(pairs, c.pairs);
    EXPECT_EQ(previous, c.voices);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, VoiceCountTest,
    ::testing::Values(
        // Melody on top: the new voices below the top copy old voice 1.
        CarryCase{"FourToSixMelodyOnTop", 4, 6, 0, {0, 1, 1, 1, 2, 3}, {0, 0, 0, 1, 2, 3}},
        CarryCase{"FourToSixMelodyBelow", 4, 6, 1, {0, 0, 0, 1, 2, 3}, {0, 0, 0, 1, 2, 3}},
        // Fewer: the voices just below the top are dropped.
        CarryCase{"SixToFour", 6, 4, 0, {0, 3, 4, 5}, {2, 3, 4, 5}},
        CarryCase{"OneToThree", 1, 3, 0, {0, 0, 0}, {0, 0, 0}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(VoiceCount, NewVoicesSoundAtOnce) {
    ChordsFixture f;
    f.rules->SetVoiceCount(6);
    f.Play(72, 1);
    EXPECT_EQ(f.sink->signal.size(), 6u);
    f.rules->SetVoiceCount(3);
    f.sink->signal.clear();
    // The chord recorded before the change still ends whole.
    const MidiChannelMessage off = f.Note(72, 0, 1, kNoteOff);
    f.rules->ReleaseChord(&off);
    EXPECT_EQ(f.sink->signal.size(), 6u);
}

TEST(VoiceCount, AnEditCannotPartTheCountFromTheVoiceRecords) {
    ChordsFixture f;
    f.rules->Edit([](AkkordProduktionsRegeln& r) {
        r.VoiceCount = 9;
        r.MelodyVoice = 12;
    });
    EXPECT_EQ(f.rules->VoiceCount, 4);
    EXPECT_EQ(f.rules->MelodyVoice, 3);
    f.Play(60, 1);
    EXPECT_EQ(f.sink->signal.size(), 4u);
    EXPECT_EQ(f.rules->PreviousChord[3], 60);
}

}  // namespace
}  // namespace zelvo::test

// Reading a track's save records: stored sizes followed as laid out, values clamped, what a
// record does not cover left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ByteIO.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EngineFixture.h"
#include "PlayerReceiveParameter.h"
#include "PlayerSaveRecords.h"
#include "Table.h"

namespace zelvo::test {
namespace {

// A track record laid out by hand from its settings sub-record on: every size word in place
// (the settings and remote words sizes as given), the rest zero until a test writes it.
class HandTrackRecord {
public:
    // Offsets count from the settings sub-record, so the track's own leading size word is not part
    // of the bytes. With the default sizes array is at 532, presets at 86204, chords at 86936,
    // strings at 87180, remote at 87344 and the first voice at 92168.
    explicit HandTrackRecord(int32_t voices, int32_t settingsSize = 532, int32_t remoteSize = 4804,
                             const std::string& info = "")
        : array(static_cast<size_t>(settingsSize)),
          presets(array + 4 + 85668),
          chords(presets + 3 * 244),
          strings(chords + 136 + 108),
          remote(strings + 164),
          firstVoice(remote + static_cast<size_t>(remoteSize) + 20) {
        // Voice(voices) is the end of the last voice, where the info text goes. resize fills with
        // zeros, which also gives the text its closing zero.
        bytes.resize(Voice(voices) + (info.empty() ? 0 : info.size() + 1));
        Put(0, settingsSize);
        // Like the one at 216 in each voice, this size word does not count itself: 59 entries of
        // 1452 bytes are 85668, and they start 4 bytes further on.
        Put(array, 85668);
        for (size_t i = 0; i < 59; ++i) Put(Entry(array + 4, i), 1452);
        for (size_t k = 0; k < 3; ++k) Put(presets + 244 * k, 244);
        Put(chords, 136);
        Put(chords + 4, voices);
        Put(chords + 8, voices - 1);
        for (size_t k = 0; k < 7; ++k) Put(chords + 136 + 4 * k, 4);
        Put(strings, 164);
        if (!info.empty()) {
            // The string block holds only the length, zero included: 6 for "hello".
            Put(strings + 4, static_cast<int32_t>(info.size() + 1));
            std::memcpy(bytes.data() + Voice(voices), info.data(), info.size());
        }
        Put(remote, remoteSize);
        for (size_t k = 0; k < 5; ++k) Put(firstVoice - 20 + 4 * k, 4);
        for (int v = 0; v < voices; ++v) {
            const size_t at = Voice(v);
            // A voice is its size word, a 12-byte pair record, 200 bytes of words, a size word
            // with eleven parameter entries, and seven words: 4 + 12 + 200 + 4 + 15972 + 28 =
            // 16220.
            Put(at, 16220);
            Put(at + 4, 12);
            Put(at + 8, 5);
            Put(at + 12, 5);
            Put(at + 16, 200);
            Put(at + 216, 15972);
            for (size_t i = 0; i < 11; ++i) Put(Entry(at + 220, i), 1452);
            for (size_t k = 0; k < 7; ++k) Put(at + 16192 + 4 * k, 4);
        }
    }

    // Entries lie at a fixed stride. Inside one the tests patch the channel at +4, the controller
    // at +8 and the on word at +12.
    static size_t Entry(size_t firstEntry, size_t i) { return firstEntry + 1452 * i; }
    size_t TrackEntry(size_t i) const { return Entry(array + 4, i); }
    size_t Voice(int v) const { return firstVoice + 16220 * static_cast<size_t>(v); }
    // Word 0 is the size word of the voice's 200-byte record, so the values are words 1 to 49.
    size_t VoiceWord(int v, size_t w) const { return Voice(v) + 16 + 4 * w; }
    size_t VoiceEntry(int v, size_t i) const { return Entry(Voice(v) + 220, i); }
    size_t Preset(size_t k, size_t w) const { return presets + 244 * k + 4 * w; }
    // Each Mode has 200 pairs of value and remote flag, 8 bytes a pair: 4 + 3 * 200 * 8 = 4804.
    size_t Remote(size_t mode, size_t i) const { return remote + 4 + 8 * (mode * 200 + i); }

    void Put(size_t at, int32_t v) {
        for (size_t b = 0; b < 4; ++b)
            bytes[at + b] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b));
    }
    // Reads the record into `track`; true when the cursor ended at the record's end.
    bool ReadInto(DatOnePlayerTrack& track, TrackRecordSource source = TrackRecordSource::SaveImage) const {
        SaveImageCursor in(bytes);
        ReadTrackRecord(in, track, source);
        return in.AtEnd();
    }

    std::vector<uint8_t> bytes;
    // Members are initialised in the order they are declared, and each offset after the first is
    // computed from the one before it, so this order must stay.
    const size_t array, presets, chords, strings, remote, firstVoice;
};

struct PlayerSaveReaderTest : EngineFixture, ::testing::Test {
    // Works as a member initialiser because the EngineFixture base is built before the members.
    DatPlayer* player = Add<DatPlayer>();
    DatOnePlayerTrack& first() { return *player->Tracks[0]; }
    // The channel whose receiver list holds p; -1 when none does.
    int RegisteredChannel(const AReceiveParameter* p) {
        for (int c = 0; c < kReceiverLists; ++c)
            for (const AReceiveParameter* q : player->Receivers().ListOf(c))
                if (q == p) return c;
        return -1;
    }
};

TEST_F(PlayerSaveReaderTest, ALongerSettingsRecordLoadsAndTheReaderGoesOnByItsStoredSize) {
    HandTrackRecord r(2, 600, 4804, "hello");
    r.Put(312, 150);                                     // "Play Speed"
    // A reader going on at 532 would take 0x55555555 for the parameter array's size.
    std::memset(r.bytes.data() + 532, 0x55, 600 - 532);  // what a newer program added
    r.Put(r.VoiceWord(1, 5), 7);                         // voice 1 "Transpose"
    r.Put(r.VoiceEntry(1, 4) + 4, 9);                    // its parameter's channel
    DatOnePlayerTrack& t = first();
    EXPECT_TRUE(r.ReadInto(t));
    EXPECT_EQ(t.PlaySpeed.Load(), 150);
    ASSERT_EQ(t.Rules->VoiceCount, 2);
    ASSERT_EQ(t.VoiceParameters.size(), 2u);
    EXPECT_EQ(t.Rules->Voices[1].Transpose.Load(), 7);
    EXPECT_EQ(t.VoiceParameters[1]->Parameters[4]->channel.load(), 9);
    EXPECT_EQ(t.InfoText, "hello");
}

TEST_F(PlayerSaveReaderTest, ARemoteBlockOfItsSizeWordAloneIsRebuiltFromThePresets) {
    HandTrackRecord r(1, 532, 4);
    DatOnePlayerTrack& t = first();
    // Mode 2 keeps "Play Speed" 300; the block names no value.
    for (size_t k = 0; k < 3; ++k)
        for (size_t w = 1; w < 61; ++w) r.Put(r.Preset(k, w), t.ModePresets[k][w].Load());
    // After the loop above the record repeats the track's own presets, so word 18 of the second is
    // the one change. It belongs to remote value 9, "Play Speed".
    r.Put(r.Preset(1, 18), 300);
    r.Put(r.VoiceWord(0, 5), -4);
    // A leftover that the rebuild has to replace with 300; the first Mode's value comes from its
    // unchanged preset.
    t.ModeRemoteValues[1][9].value = 7;
    EXPECT_TRUE(r.ReadInto(t));
    EXPECT_EQ(t.ModePresets[1][18].Load(), 300);
    EXPECT_EQ(t.ModeRemoteValues[1][9].value.Load(), 300);
    EXPECT_EQ(t.ModeRemoteValues[0][9].value.Load(), 100);
    EXPECT_EQ(t.Rules->Voices[0].Transpose.Load(), -4);  // the voices still follow in place
}

TEST_F(PlayerSaveReaderTest, AVoiceParameterArrayWhoseFirstEntryClaimsAHugeSizeStaysInItsVoice) {
    HandTrackRecord r(2);
    // Only the size word of entry 0 is wrong. Entry 4 of the same voice and the next voice must
    // still be found at their usual places, 4 * 1452 and 16220 bytes on.
    r.Put(r.VoiceEntry(0, 0), std::numeric_limits<int32_t>::max());
    r.Put(r.VoiceEntry(0, 4) + 4, 11);
    r.Put(r.VoiceWord(1, 5), 3);
    r.Put(r.VoiceEntry(1, 0) + 8, 21);
    DatOnePlayerTrack& t = first();
    EXPECT_TRUE(r.ReadInto(t));
    EXPECT_EQ(t.VoiceParameters[0]->Parameters[4]->channel.load(), 11);
    EXPECT_EQ(t.Rules->Voices[1].Transpose.Load(), 3);
    EXPECT_EQ(t.VoiceParameters[1]->Parameters[0]->controller.load(), 21);
}

TEST_F(PlayerSaveReaderTest, AFollowedTrackIsOneOfThisPlayersOthersOrNone) {
    DatOnePlayerTrack& one = first();
    DatOnePlayerTrack& two = *player->AddTrack();
    struct Case {
        int32_t number;
        TrackRecordSource source;
        bool oneFollowsTwo;
        const DatOnePlayerTrack* expected;
    };
    const Case cases[] = {
        {1, TrackRecordSource::SaveImage, false, &one},
        {0, TrackRecordSource::SaveImage, false, nullptr},
        {-1, TrackRecordSource::SaveImage, false, nullptr},
        {std::numeric_limits<int32_t>::min(), TrackRecordSource::SaveImage, false, nullptr},
        {3, TrackRecordSource::SaveImage, false, nullptr},  // beyond the count
        {2, TrackRecordSource::SaveImage, false, nullptr},  // itself
        {1, TrackRecordSource::SaveImage, true, nullptr},   // a ring
        {1, TrackRecordSource::TrackFile, false, nullptr},  // the saving Player's numbering
    };
    for (const Case& c : cases) {
        HandTrackRecord r(1);
        r.Put(288, c.number);
        // Each preset says it follows track 1 (index 0).
        for (size_t k = 0; k < 3; ++k) {
            // A preset stores a yes-or-no word and an index from 0, unlike the number at 288 in
            // the settings, which counts from 1 and has 0 for none.
            r.Put(r.Preset(k, 10), 1);
            r.Put(r.Preset(k, 11), 0);
        }
        one.Followed.store(c.oneFollowsTwo ? &two : nullptr);
        // Set before each read, so that an expected nullptr shows that the reader cleared it and
        // not that it was never set.
        two.Followed.store(&one);
        r.ReadInto(two, c.source);
        EXPECT_EQ(two.Followed.load(), c.expected) << c.number;
        const bool file = c.source == TrackRecordSource::TrackFile;
        // A track file drops the following in the presets as well, since an index there means
        // another Player's tracks. In the ring case only the live pointer is refused; the presets
        // keep theirs.
        EXPECT_EQ(two.ModePresets[0][10].Load(), file ? 0 : 1) << c.number;
        EXPECT_EQ(two.ModeFollowedIds[0].Load(), file ? 0 : one.Id()) << c.number;
    }
    one.Followed.store(nullptr);
}

TEST_F(PlayerSaveReaderTest, ValuesOutsideTheirRangesAreClamped) {
    // Two voices, so that index 1 exists and a stored melody voice of 5 is held to 1, the last
    // voice's index.
    HandTrackRecord r(2);
    r.Put(332, 99);                      // MIDI channel
    r.Put(384, 7);                       // current Mode
    r.Put(312, 5000);                    // "Play Speed"
    r.Put(244, -3);                      // one-by-one order
    r.Put(456, 9);                       // phrase chords
    r.Put(520, 999);                     // MIDI output number
    r.Put(r.TrackEntry(9) + 4, 40);      // parameter channel
    r.Put(r.TrackEntry(9) + 8, 300);     // its controller
    r.Put(r.Preset(0, 23), 77);          // a preset's MIDI channel
    // A remote value takes the range of its parameter: 1 << 30 becomes 999, the same limit as for
    // the setting itself.
    r.Put(r.Remote(0, 9), 1 << 30);      // a remote value of "Play Speed"
    r.Put(r.Remote(0, 9) + 4, 5);        // its remote flag
    r.Put(r.VoiceWord(1, 9), 0);         // a voice's MIDI channel
    r.Put(r.VoiceWord(1, 13), -900);     // its panning
    r.Put(r.VoiceWord(1, 45), 1 << 20);  // its output number
    r.Put(r.chords + 12, 5);             // melody voice beyond the voices
    DatOnePlayerTrack& t = first();
    r.ReadInto(t);
    EXPECT_EQ(t.MidiChannel.Load(), 16);
    EXPECT_EQ(t.CurrentMode.Load(), 2);
    EXPECT_EQ(t.PlaySpeed.Load(), 999);
    EXPECT_EQ(t.OneByOneMuteOrder.Load(), 0);
    EXPECT_EQ(t.PhraseChords.Load(), 2);
    EXPECT_EQ(t.IndivMidi.number.Load(), 300);
    EXPECT_EQ(t.Parameters[9]->channel.load(), 16);
    EXPECT_EQ(t.Parameters[9]->controller.load(), 127);
    EXPECT_EQ(t.ModePresets[0][23].Load(), 16);
    EXPECT_EQ(t.ModeRemoteValues[0][9].value.Load(), 999);
    EXPECT_EQ(t.ModeRemoteValues[0][9].remote.Load(), 1);
    EXPECT_EQ(t.Rules->Voices[1].MidiChannel, 1);
    EXPECT_EQ(t.Rules->Voices[1].AudioPanning.Load(), -100);
    EXPECT_EQ(t.Rules->Voices[1].IndividualMidiConnector, 300);
    EXPECT_EQ(t.Rules->MelodyVoice, 1);
    // A voice count outside 1..20 is taken as its nearest (the image rules refuse it).
    HandTrackRecord many(1);
    // Only the count word is changed, so the record still holds one voice and the track gets 20
    // all the same.
    many.Put(many.chords + 4, 50);
    many.ReadInto(t);
    EXPECT_EQ(t.Rules->VoiceCount, 20);
}

TEST_F(PlayerSaveReaderTest, WhatAShortRecordDoesNotCoverKeepsTheTracksValues) {
    HandTrackRecord r(1);
    // The cut at 300 falls between this word at 252 and "Play Speed" at 312.
    r.Put(252, 12);  // "Quick Comment", covered
    r.Put(312, 150);
    std::memcpy(r.bytes.data() + 4, "Cut", 4);
    // Copied before the cut, for the second half of the test.
    const HandTrackRecord whole = r;
    r.bytes.resize(300);
    DatOnePlayerTrack& t = first();
    t.PlaySpeed = 123;
    t.ModeRemoteValues[2][9].value = 55;
    t.InfoText = "kept";
    r.ReadInto(t);
    EXPECT_EQ(t.Name, "Cut");
    EXPECT_EQ(t.QuickComment.Load(), 12);
    EXPECT_EQ(t.PlaySpeed.Load(), 123);
    // The record says one voice, but the cut takes that word away, so the track's four stay.
    EXPECT_EQ(t.Rules->VoiceCount, 4);
    EXPECT_EQ(t.ModeRemoteValues[2][9].value.Load(), 55);  // not rebuilt: the block is missing
    EXPECT_EQ(t.InfoText, "kept");
    EXPECT_EQ(t.Number.Load(), 1);
    // The whole record covers them: its empty text too.
    whole.ReadInto(t);
    EXPECT_EQ(t.PlaySpeed.Load(), 150);
    EXPECT_EQ(t.Rules->VoiceCount, 1);
    EXPECT_EQ(t.InfoText, "");
}

TEST_F(PlayerSaveReaderTest, RealTimeAssignmentsAreRegisteredAsTheRecordSays) {
    HandTrackRecord r(1);
    r.Put(r.TrackEntry(9) + 4, 3);  // "Play Speed": channel 3, on
    r.Put(r.TrackEntry(9) + 12, 1);
    DatOnePlayerTrack& t = first();
    PlayerReceiveParameter& mute = *t.Parameters[2];  // on in the track, off in the record
    // The record's entry 2 is zero behind its size word, so the reader has to take this parameter
    // off its list and not just clear its on word.
    player->SetRemoteRegistration(&mute, true);
    r.ReadInto(t);
    PlayerReceiveParameter& speed = *t.Parameters[9];
    EXPECT_EQ(speed.on.load(), 1);
    EXPECT_EQ(RegisteredChannel(&speed), 3);
    EXPECT_EQ(speed.TrackNumber.Load(), 1);
    EXPECT_EQ(mute.on.load(), 0);
    EXPECT_EQ(RegisteredChannel(&mute), -1);
}

TEST_F(PlayerSaveReaderTest, OutputsFromATrackFileAreNumberedOnFromThePanels) {
    struct Case {
        int32_t panelOutputs;
        int32_t midi, voiceAudio;  // 0 = off
    };
    for (const Case c : {Case{2, 3, 4}, Case{299, 300, 0}}) {
        HandTrackRecord r(1);
        // The stored numbers 7 and 8 belong to the Player that saved the file and must not be
        // taken over. Counting on from 2 panel outputs gives 3 for the MIDI notes and 4 for the
        // voice's audio. From 299 only 300 is left, so the voice's output is turned off.
        r.Put(508, 1);  // MIDI notes on output 7 of the saving Player
        r.Put(520, 7);
        r.Put(r.VoiceWord(0, 48), 1);
        r.Put(r.VoiceWord(0, 49), 8);
        DatOnePlayerTrack& t = *player->AddTrack();
        player->IndividualOutputCount = c.panelOutputs;
        r.ReadInto(t, TrackRecordSource::TrackFile);
        EXPECT_EQ(t.IndivMidi.number.Load(), c.midi);
        EXPECT_EQ(t.Rules->Voices[0].IndividualAudioConnector, c.voiceAudio);
        EXPECT_EQ(t.Rules->Voices[0].IndividualAudioOutput, c.voiceAudio != 0 ? 1 : 0);
        // The counter ends on the last number handed out.
        EXPECT_EQ(player->OutputNumberCounter, c.voiceAudio != 0 ? c.voiceAudio : c.midi);
    }
}

// The first offset where two images differ; their shorter size when one is the other's start.
size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return i;
    return a.size() == b.size() ? std::string::npos : n;
}

TEST_F(PlayerSaveReaderTest, ATrackReadBackIntoAFreshPlayerWritesTheSameBytes) {
    // The second track, because the first is there to be followed. The other Player gets a second
    // track too, so that the stored number fits.
    DatOnePlayerTrack& t = *player->AddTrack();
    t.Followed.store(&first());
    t.Name = "Bass line";
    t.InfoText = "plays low, follows the lead";
    t.PlaySpeed = 150;
    t.MidiChannel = 5;
    t.ChordsOn = 1;
    t.KeepOrnamentVelocity = 0;
    t.CurrentMode = 2;
    t.OneByOneMuteOrder = 3;
    t.IndivMidi.on = 1;
    t.IndivMidi.number = 3;
    t.AlgorithmInfo[1].value = 90;
    t.SetChordPriority(2, 20);
    // Five voices first: the edits below reach Voices[4], and a track starts with four.
    t.SetVoiceCount(5);
    t.Rules->Edit([](AkkordProduktionsRegeln& r) {
        r.MaxDissonance = 40;
        r.MelodyVoice = 2;
        r.RestLimitMs = 700;
        r.PreviousChord[0] = 60;
        r.Pairs[1].MaxVertical = 9;
        r.Voices[3].Transpose = -12;
        r.Voices[3].IndividualAudioOutput = 1;
        r.Voices[3].IndividualAudioConnector = 4;
        r.Voices[4].Solo = 1;
    });
    PlayerReceiveParameter& speed = *t.Parameters[9];
    speed.channel = 4;
    speed.controller = 20;
    speed.ExtraText = "tempo knob";
    player->SetRemoteRegistration(&speed, true);
    t.ParameterTables[9]->SetScaled(5, -3);
    t.ParameterTables[9]->SetTrueValue(6, 2.5f);
    t.ParameterTables[9]->name = "PT_P-Tr Play Speed slow";
    PlayerReceiveParameter& transpose = *t.VoiceParameters[3]->Parameters[4];
    transpose.channel = 2;
    player->SetRemoteRegistration(&transpose, true);
    t.VoiceParameters[3]->Tables[4]->SetScaled(1, 11);
    t.StoreMode(1);
    t.ModePresets[2][4] = 2000;
    ByteWriter written;
    WriteTrackRecord(written, t, static_cast<int32_t>(S_SavePlayerSpurGesamtRahmen::kSize));

    DatPlayer* other = Add<DatPlayer>();
    DatOnePlayerTrack& copy = *other->AddTrack();
    SaveImageCursor in(written.Data());
    // WriteTrackRecord puts the track's size word in front, while ReadTrackRecord starts behind it
    // at the settings, so the cursor has to pass those 4 bytes.
    in.Skip(4);
    ReadTrackRecord(in, copy, TrackRecordSource::SaveImage);
    EXPECT_TRUE(in.AtEnd());
    // The record holds a number and not a pointer, so the followed track must come back as the
    // other Player's own first track.
    EXPECT_EQ(copy.Followed.load(), other->Tracks[0]);
    EXPECT_EQ(copy.VoiceParameters[3]->Parameters[4]->on.load(), 1);
    ByteWriter again;
    WriteTrackRecord(again, copy, static_cast<int32_t>(S_SavePlayerSpurGesamtRahmen::kSize));
    // A stored value that the reader dropped shows up here as a difference, as long as it is not
    // the default.
    EXPECT_EQ(FirstDifference(written.Data(), again.Data()), std::string::npos);
}

}  // namespace
}  // namespace zelvo::test

// A track's save records as bytes: the sizes and offsets are the stored layout's own numbers,
// written out here rather than taken from the writer, so a shifted field shows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AkkordProduktionsRegeln.h"
#include "ByteIO.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EngineFixture.h"
#include "PlayerReceiveParameter.h"
#include "PlayerSaveRecords.h"
#include "Table.h"

namespace zelvo::test {
namespace {

// Writes tracks and single parameters into byte buffers and compares words, texts and zero runs at
// fixed offsets. The fixture supplies a player and its first track, and Record() turns a track
// into bytes that the SavedWordAt, SavedTextAt and SavedZerosAt helpers read back. A track is a
// fixed part of 92172 bytes, then one block per voice, then the info text if there is one. The
// last test goes the other way: it damages a written record and expects the checker to name the
// problem, or to stop exactly at the record's end.
constexpr size_t kRecord = 92172;
// One voice block: 4 for its size word, 12 for the pair, 200 for the voice record, 4 + 11 * 1452
// for the parameter array and 7 * 4 for the closing entries, 16220 in all.
constexpr size_t kVoice = 16220;
// One parameter entry: 216 bytes up to the table, then 1236 bytes of table whose last word is the
// position.
constexpr size_t kEntry = 1452;

// Does no bounds check, so a test must assert the buffer's size before it reads by offset.
int32_t SavedWordAt(const std::vector<uint8_t>& b, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);  // the build machines are little-endian, as the layout
    return v;
}
// The cap of 200 is the width of the text fields in a track record, so a field without a closing
// zero does not run far into its neighbours.
std::string SavedTextAt(const std::vector<uint8_t>& b, size_t at) {
    return std::string(reinterpret_cast<const char*>(b.data() + at),
                       strnlen(reinterpret_cast<const char*>(b.data() + at), 200));
}
// The range is half open: the byte at `to` is not looked at.
bool SavedZerosAt(const std::vector<uint8_t>& b, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (b[i] != 0) return false;
    return true;
}

struct SaveRecordsFixture : ::testing::Test, EngineFixture {
    // The track reference is taken through `player`, so `player` must stay declared before
    // `track`: members are initialised in declaration order.
    SaveRecordsFixture() : player(Add<DatPlayer>()), track(*player->Tracks[0]) {}
    std::vector<uint8_t> Record(const DatOnePlayerTrack& t) {
        ByteWriter w;
        WriteTrackRecord(w, t, static_cast<int32_t>(kRecord));
        return w.Data();
    }
    // Returns the first parameter with this name; an unknown name throws, which fails the test
    // with the name in the message.
    PlayerReceiveParameter& Parameter(const std::string& name) {
        for (auto& p : track.Parameters)
            if (p->name == name) return *p;
        throw std::runtime_error(name);
    }
    DatPlayer* player;
    DatOnePlayerTrack& track;
};

using PlayerSaveRecordsTest = SaveRecordsFixture;

// One parameter entry at `at`: its size, channel, controller, on flag, text and table.
void ExpectSavedEntry(const std::vector<uint8_t>& b, size_t at, int32_t position) {
    // The checks below fail with this helper's own line numbers, so the trace is what tells which
    // entry was wrong.
    SCOPED_TRACE("entry at " + std::to_string(at));
    EXPECT_EQ(SavedWordAt(b, at), 1452);
    EXPECT_EQ(SavedWordAt(b, at + 216), 0);         // table name handle
    EXPECT_EQ(SavedWordAt(b, at + 216 + 1028), 0);  // table editor handle
    EXPECT_EQ(SavedWordAt(b, at + 216 + 1232), position);
}

TEST_F(PlayerSaveRecordsTest, ADefaultTrackLaysOutItsRecordAndFourVoices) {
    track.PlaySpeed = 137;
    PlayerReceiveParameter& speed = Parameter("Play Speed");
    speed.channel = 3;
    speed.controller = 21;
    player->SetRemoteRegistration(&speed, true);
    // Comes after the registration, because the stored mode has to capture "Play Speed" as remote;
    // the remote words are checked for that below.
    track.StoreMode(0);
    track.Rules->Edit([](AkkordProduktionsRegeln& r) {
        r.Pairs[0].MinVertical = 3;
        r.Pairs[0].MaxVertical = 7;
        r.Voices[2].IndividualAudioConnector = 9;
    });

    const std::vector<uint8_t> b = Record(track);
    // 157052 bytes. It has to be an ASSERT, since the reads below go through unchecked offsets.
    ASSERT_EQ(b.size(), size_t{92172 + 4 * 16220});
    EXPECT_EQ(TrackRecordBytes(track), b.size());

    // The leading word covers the fixed part only, not the four voice blocks behind it.
    EXPECT_EQ(SavedWordAt(b, 0), 92172);
    // This size counts its own word: 4 + 532 = 536, where the parameter array starts.
    EXPECT_EQ(SavedWordAt(b, 4), 532);
    EXPECT_EQ(SavedTextAt(b, 4 + 4), "Track 1");
    // "Track 1" takes 7 bytes of the 200-byte name field, and the other 193 must be zero rather
    // than leftovers.
    EXPECT_TRUE(SavedZerosAt(b, 4 + 4 + 7, 4 + 204));
    EXPECT_EQ(SavedWordAt(b, 4 + 204), 1);  // number
    EXPECT_EQ(SavedWordAt(b, 4 + 208), 0);  // index
    EXPECT_EQ(SavedWordAt(b, 4 + 288), 0);  // follows no track
    EXPECT_EQ(SavedWordAt(b, 4 + 292), 1);  // KeepOrnamentVelocity
    EXPECT_EQ(SavedWordAt(b, 4 + 312), 137);
    EXPECT_EQ(SavedWordAt(b, 4 + 316), 100);  // the words without use
    EXPECT_EQ(SavedWordAt(b, 4 + 336), 2);    // CurveController
    EXPECT_EQ(SavedWordAt(b, 4 + 420), 1);    // PlayMelodyNotes
    EXPECT_EQ(SavedWordAt(b, 4 + 504), 64);   // the last info send's value

    // 59 entries of 1452 bytes. Unlike the settings size, this one leaves out its own word: 540 +
    // 85668 = 86208, where the Mode presets start.
    EXPECT_EQ(SavedWordAt(b, 536), 85668);
    for (int32_t i = 0; i < 59; ++i) ExpectSavedEntry(b, 540 + static_cast<size_t>(i) * kEntry, i);
    // "Play Speed" is entry 9, the same index its pair has in the remote words.
    const size_t speedEntry = 540 + 9 * kEntry;
    EXPECT_EQ(SavedWordAt(b, speedEntry + 4), 3);
    EXPECT_EQ(SavedWordAt(b, speedEntry + 8), 21);
    EXPECT_EQ(SavedWordAt(b, speedEntry + 12), 1);
    EXPECT_EQ(SavedTextAt(b, speedEntry + 16), "Track 1");
    EXPECT_EQ(SavedTextAt(b, speedEntry + 216 + 1032), speed.table.load()->name);

    for (size_t m = 0; m < 3; ++m) EXPECT_EQ(SavedWordAt(b, 86208 + m * 244), 244);
    EXPECT_EQ(SavedWordAt(b, 86940), 136);
    EXPECT_EQ(SavedWordAt(b, 86940 + 4), 4);  // voices
    EXPECT_EQ(SavedWordAt(b, 86940 + 8), 3);  // pairs
    EXPECT_EQ(SavedWordAt(b, 86940 + 128), -1);
    // Each of these entries is nothing but its own size word, so seven of them fill 87076 up to
    // 87104.
    for (size_t e = 0; e < 7; ++e) EXPECT_EQ(SavedWordAt(b, 87076 + 4 * e), 4);
    EXPECT_TRUE(SavedZerosAt(b, 87104, 87184));  // voice-record handles
    EXPECT_EQ(SavedWordAt(b, 87184), 164);
    EXPECT_TRUE(SavedZerosAt(b, 87188, 87348));  // no info text, no handles
    // One size word and 600 pairs of 8 bytes; 87348 + 4804 = 92152, where the last five entries
    // start.
    EXPECT_EQ(SavedWordAt(b, 87348), 4804);
    EXPECT_EQ(SavedWordAt(b, 87348 + 4 + 8 * 9 + 4), 1);  // Mode 1 stored "Play Speed" as remote
    for (size_t e = 0; e < 5; ++e) EXPECT_EQ(SavedWordAt(b, 92152 + 4 * e), 4);

    for (size_t v = 0; v < 4; ++v) {
        SCOPED_TRACE("voice " + std::to_string(v));
        const size_t at = kRecord + v * kVoice;
        EXPECT_EQ(SavedWordAt(b, at), 16220);
        EXPECT_EQ(SavedWordAt(b, at + 4), 12);
        // Only pair 0 was edited, the others keep 5 and 5. The fourth voice block carries a pair
        // too, although the chord settings count three pairs.
        EXPECT_EQ(SavedWordAt(b, at + 8), v == 0 ? 3 : 5);
        EXPECT_EQ(SavedWordAt(b, at + 12), v == 0 ? 7 : 5);
        EXPECT_EQ(SavedWordAt(b, at + 16), 200);
        EXPECT_EQ(SavedWordAt(b, at + 16 + 4 * 3), 79 - 7 * static_cast<int32_t>(v));  // max range
        EXPECT_TRUE(SavedZerosAt(b, at + 16 + 4 * 17, at + 16 + 4 * 21));              // meters, owning track
        EXPECT_EQ(SavedWordAt(b, at + 16 + 4 * 21), 1);
        EXPECT_TRUE(SavedZerosAt(b, at + 16 + 4 * 23, at + 16 + 4 * 35));  // list, tables
        // Word 49 is the last of the 200-byte voice record; only voice 2 was given a connector, so
        // a mix-up between voices shows.
        EXPECT_EQ(SavedWordAt(b, at + 16 + 4 * 49), v == 2 ? 9 : 0);
        // 11 * 1452, again without its own word: 220 + 15972 = 16192, where the closing entries
        // start.
        EXPECT_EQ(SavedWordAt(b, at + 216), 15972);
        for (int32_t i = 0; i < 11; ++i) ExpectSavedEntry(b, at + 220 + static_cast<size_t>(i) * kEntry, i);
        for (size_t e = 0; e < 7; ++e) EXPECT_EQ(SavedWordAt(b, at + 16192 + 4 * e), 4);
    }
}

TEST_F(PlayerSaveRecordsTest, AFollowedTrackIsSavedByItsNumber) {
    player->AddTrack();
    DatOnePlayerTrack* third = player->AddTrack();
    // The second track has index 1 and number 2, so the 2 expected at the end shows that the
    // number is stored; 0 is left to mean no followed track.
    third->Followed = player->Tracks[1];
    const std::vector<uint8_t> b = Record(*third);
    ASSERT_GE(b.size(), kRecord);
    EXPECT_EQ(SavedTextAt(b, 4 + 4), "Track 3");
    EXPECT_EQ(SavedWordAt(b, 4 + 204), 3);
    EXPECT_EQ(SavedWordAt(b, 4 + 208), 2);
    EXPECT_EQ(SavedWordAt(b, 4 + 288), 2);
}

TEST_F(PlayerSaveRecordsTest, VoicesAndTheInfoTextGrowTheRecordAtItsEnd) {
    struct Case {
        int32_t voices;
        std::string text;
        size_t bytes;
        int32_t storedLength;  // the string block's pair 0
    };
    // The longest text that still fits with its zero; the last case adds "cut" to it, and those
    // three letters must be dropped.
    const std::string longest(kMaxSavedNoteBytes - 1, 'x');
    const Case cases[] = {
        {4, "abcdefghij", 92172 + 4 * 16220 + 11, 11},
        {5, "", 92172 + 5 * 16220, 0},
        {3, "abc", 92172 + 3 * 16220 + 4, 4},
        {1, longest + "cut", 92172 + 16220 + kMaxSavedNoteBytes, static_cast<int32_t>(kMaxSavedNoteBytes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voices);
        track.SetVoiceCount(c.voices);
        track.InfoText = c.text;
        const std::vector<uint8_t> b = Record(track);
        ASSERT_EQ(b.size(), c.bytes);
        EXPECT_EQ(TrackRecordBytes(track), c.bytes);
        EXPECT_EQ(SavedWordAt(b, 86940 + 4), c.voices);
        // The stored length counts the closing zero, so "abc" gives 4, while an empty text gives 0
        // and writes no zero at all.
        EXPECT_EQ(SavedWordAt(b, 87188), c.storedLength);
        const size_t text = 92172 + static_cast<size_t>(c.voices) * 16220;
        EXPECT_EQ(SavedWordAt(b, text - 16220), 16220);  // the last voice record
        // Without a text the buffer ends with the last voice block, so there is no closing zero to
        // look for.
        if (c.storedLength > 0) {
            EXPECT_EQ(std::string(b.begin() + static_cast<ptrdiff_t>(text), b.end() - 1),
                      c.text.substr(0, kMaxSavedNoteBytes - 1));
            EXPECT_EQ(b.back(), 0);
        }
    }
}

TEST_F(PlayerSaveRecordsTest, AParameterImageIsMadeFromItsFields) {
    PlayerReceiveParameter& active = *player->GlobalActive;
    active.channel = 4;
    active.controller = 17;
    active.ExtraText = "not stored";
    player->SetRemoteRegistration(&active, true);
    ByteWriter w;
    CopyPlayerParameter(w, active);
    const std::vector<uint8_t>& b = w.Data();
    ASSERT_EQ(b.size(), 344u);
    // Of the 35 words before the name only three are set: channel at 16, controller at 20 and the
    // on flag at 60, which comes from the registration.
    for (size_t at = 0; at < 140; at += 4) {
        SCOPED_TRACE(at);
        EXPECT_EQ(SavedWordAt(b, at), at == 16 ? 4 : at == 20 ? 17 : at == 60 ? 1 : 0);
    }
    EXPECT_EQ(SavedTextAt(b, 140), "Global Active");
    // "Global Active" is 13 bytes long; zeros up to the end show that ExtraText left no trace.
    EXPECT_TRUE(SavedZerosAt(b, 140 + 13, 344));
    player->SetRemoteRegistration(&active, false);
}

void PutSavedWord(std::vector<uint8_t>& b, size_t at, int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

TEST_F(PlayerSaveRecordsTest, TrackRecordRulesRefuseEachBadCountOrSize) {
    using Change = std::function<void(std::vector<uint8_t>&)>;
    auto word = [](size_t at, int32_t v) -> Change {
        // Captures by value, because the change runs later, in the loop, when the arguments of
        // word() are gone.
        return [=](std::vector<uint8_t>& b) { PutSavedWord(b, at, v); };
    };
    // Voices are counted from 1 here, as in the messages. The cut at voice3 + 100 keeps the pair
    // but ends inside the voice record, which would need bytes 16 to 216.
    const size_t voice2 = 92172 + 16220, voice3 = voice2 + 16220, voice4 = voice3 + 16220;
    struct Case {
        const char* name;
        Change change;
        std::string problem;
    };
    const Case cases[] = {
        {"as written", [](std::vector<uint8_t>&) {}, ""},
        {"following the last track", word(4 + 288, 2), ""},
        {"a longer settings sub-record",
         [](std::vector<uint8_t>& b) {
             // 532 + 68 = 600: the filler goes in at the old end of the settings, so the checker
             // passes only if it steps by the stored size.
             PutSavedWord(b, 4, 600);
             b.insert(b.begin() + 536, 68, 0xee);
         },
         ""},
        {"remote words of their size word only",
         [](std::vector<uint8_t>& b) {
             // 4 is the smallest size allowed, the size word alone, so the 4800 bytes of pairs
             // behind it are taken out.
             PutSavedWord(b, 87348, 4);
             b.erase(b.begin() + 87352, b.begin() + 92152);
         },
         ""},
        {"settings size", word(4, 3), "its settings size 3 is below 4"},
        {"settings beyond", word(4, 1 << 30),
         "its settings size 1073741824 reaches past the end of the image"},
        // A number that names no track is read as no followed track.
        {"followed past the count", word(4 + 288, 3), ""},
        {"followed negative", word(4 + 288, -1), ""},
        {"parameter array size", word(536, 0), "its parameter array size 0 is below 4"},
        {"parameter array beyond", word(536, 1 << 24),
         "its parameter array size 16777216 reaches past the end of the image"},
        {"Mode preset size", word(86208, 2), "its Mode preset size 2 is below 4"},
        {"chord settings size", word(86940, 1), "its chord settings size 1 is below 4"},
        {"too many voices", word(86940 + 4, 25), "its chord voice count 25 is not 1..20"},
        {"no voices", word(86940 + 4, 0), "its chord voice count 0 is not 1..20"},
        {"string block size", word(87184, 0), "its string block size 0 is below 4"},
        {"negative text", word(87188, -1), "its info text length -1 is not 0..65536"},
        {"text too long", word(87188, 65537), "its info text length 65537 is not 0..65536"},
        {"text beyond", word(87188, 9), "its info text of 9 bytes reaches past the end of the image"},
        {"remote words size", word(87348, 3), "its remote words size 3 is below 4"},
        {"voice pair size", word(voice2 + 4, 0), "its voice 2 pair size 0 is below 4"},
        {"voice record size", word(voice4 + 16, 1), "its voice 4 record size 1 is below 4"},
        {"voice parameter size", word(92172 + 220, 0), "its voice 1 parameter size 0 is below 4"},
        {"cut inside a voice", [=](std::vector<uint8_t>& b) { b.resize(voice3 + 100); },
         "its voice 3 record size 200 reaches past the end of the image"},
    };
    // Stores 4 bytes at the very end, so the case that claims 9 bytes of text runs past the image.
    track.InfoText = "abc";
    const std::vector<uint8_t> written = Record(track);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, so changes do not add up.
        std::vector<uint8_t> b = written;
        c.change(b);
        // Taken before the next track's word is appended. That word, 0x0001680c, is 92172, and an
        // accepted record must leave the cursor in front of it.
        const size_t recordEnd = b.size();
        if (c.problem.empty()) b.insert(b.end(), {0x0c, 0x68, 0x01, 0x00});  // the next track's size word
        SaveImageCursor cursor(b);
        // The check starts at the settings, behind the record's own size word, while Position()
        // still counts from the start of the image.
        cursor.Skip(4);
        EXPECT_EQ(TrackRecordProblem(cursor), c.problem);
        if (c.problem.empty()) {
            EXPECT_EQ(cursor.Position(), recordEnd);
        }
    }
}

}  // namespace
}  // namespace zelvo::test

// The Player's save image: its layout, the rules it is checked by before a room is built,
// and reading it back into a fresh Player.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "AkkordProduktionsRegeln.h"
#include "ByteIO.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EngineFixture.h"
#include "ModuleTypeRegistry.h"
#include "PlayerModuleTypes.h"
#include "PlayerSaveImage.h"
#include "ReceiveParameter.h"
#include "RoomImage.h"
#include "Table.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang answers through __has_feature, and the __SANITIZE_ macros below cover compilers without
// it. The macro set here picks both the header and the counter used in HeapBytesInUse.
#define ZELVO_TEST_SANITIZER_HEAP 1
#endif
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELVO_TEST_SANITIZER_HEAP 1
#endif
#ifdef ZELVO_TEST_SANITIZER_HEAP
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace zelvo::test {

// Stored sizes and texts of a hand-made global part, as the layout tables give them.
struct SaveImageGlobalPart {
    // The defaults are values the rules accept, so a test that changes one field damages the image
    // in that place alone. The size fields change only the stored word: Bytes() writes the same
    // amount of data whatever they say.
    int32_t top = 30;
    int32_t left = 40;
    // Counts its own size word: 4 + active 4 + track count 4 + name 200 + output count 4 + two
    // words 8 + group state 4 + group name 200 + last word 4 = 432. The next sub-record therefore
    // starts at byte 8 + 432 = 440.
    int32_t generalSize = 432;
    int32_t active = 0;
    int32_t trackCount = 1;
    std::string name = "Player 2";
    int32_t outputCount = 0;
    int32_t groupState = 1;
    std::string groupName = "Band";
    // The size word and five tables of 1236 bytes: 4 + 5 * 1236 = 6184. The parameters' size below
    // is made the same way from five records of 344 bytes: 4 + 5 * 344 = 1724.
    int32_t tablesSize = 6184;
    std::string tableName = "PT_Player Global Active";
    int32_t parametersSize = 1724;
    int32_t channel = 3;
    int32_t controller = 64;
    int32_t on = 1;
    // Size word 4, note length 4 and 76 zero bytes. The note's text is not counted, since it is
    // stored after the reserved words.
    int32_t stringBlockSize = 84;
    int32_t reservedSize = 4;
    std::string note;
    std::optional<int32_t> noteLength;  // none: the note's length and its zero

    // Writes the parts in stored order; without a note the result is 8 + 432 + 6184 + 1724 + 84 +
    // 24 = 8456 bytes. No track records follow, so a reader finds the image ending right after the
    // global part whatever trackCount says.
    std::vector<uint8_t> Bytes() const {
        ByteWriter w;
        w.I32(top);
        w.I32(left);
        w.I32(generalSize);
        w.I32(active);
        w.I32(trackCount);
        w.FixedString(name, 200);
        w.I32(outputCount);
        w.I32(-1);
        w.I32(-1);
        w.I32(groupState);
        w.FixedString(groupName, 200);
        w.I32(1);
        w.I32(tablesSize);
        for (int t = 0; t < 5; ++t) {
            w.I32(0);
            // True values are half the index and scaled values its integer half, so entry 9 holds
            // 4.5 and 4. A reader that mixed up the two arrays would be noticed.
            for (int i = 0; i < 128; ++i) w.F32(static_cast<float>(i) * 0.5f);
            for (int i = 0; i < 128; ++i) w.I32(i / 2);
            w.I32(0);
            w.FixedString(tableName, 200);
            w.I32(0);
        }
        w.I32(parametersSize);
        for (int p = 0; p < 5; ++p) {
            // Zeros for the words that have no field here. In the 140 bytes before the name only
            // channel at 16, controller at 20 and on at 60 carry values, so the pieces of 16, 36
            // and 76 bytes must keep their lengths.
            std::vector<uint8_t> record(140, 0);
            w.Bytes(record.data(), 16);
            w.I32(channel);
            w.I32(controller);
            w.Bytes(record.data(), 36);
            w.I32(on);
            w.Bytes(record.data(), 76);
            w.FixedString("Global Active", 200);
            w.I32(0);
        }
        w.I32(stringBlockSize);
        // An explicit noteLength wins. Otherwise the length counts the closing zero, 11 for
        // "0123456789", and is 0 for an empty note.
        w.I32(noteLength ? *noteLength : note.empty() ? 0 : static_cast<int32_t>(note.size()) + 1);
        w.Bytes(std::vector<uint8_t>(76, 0).data(), 76);
        for (int i = 0; i < 6; ++i) w.I32(reservedSize);
        // The text comes last in the global part and moves whatever follows it: behind an 11-byte
        // note the first track starts at 8467 and not at 8456.
        if (!note.empty()) w.FixedString(note, note.size() + 1);
        return w.Data();
    }
};

// Overwrites four bytes in little-endian order without changing the image's length, so at + 4 must
// lie within it. The value goes through uint32_t so that a negative one shifts as plain bits: 5
// becomes 05 00 00 00 and -1 becomes FF FF FF FF.
void PutSaveImageWord(std::vector<uint8_t>& image, size_t at, int32_t v) {
    for (size_t i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

TEST(PlayerSaveImageLayout, TheSizeTablesHoldTheRunningOffsetsOfTheRecords) {
    const SubRecordSizeTable t;
    // Each step is the size of one sub-record: 440 - 8 = 432, 6624 - 440 = 6184, 8348 - 6624 =
    // 1724, 8432 - 8348 = 84, then six steps of 4.
    const std::vector<int32_t> global = {8, 440, 6624, 8348, 8432, 8436, 8440, 8444, 8448, 8452, 8456};
    EXPECT_EQ(std::vector<int32_t>(t.global.begin(), t.global.end()), global);
    // Track part: settings, the array's size word and the array, one Mode preset, chord
    // settings, seven reserved, string block, remote words, six words, pair, voice record,
    // voice parameters, seven reserved.
    const std::vector<int32_t> sizes = {532, 4, 85668, 244, 136, 4,  4,   4,     4, 4, 4, 4, 164, 4804, 4,
                                        4,   4, 4,     4,   4,   12, 200, 15972, 4, 4, 4, 4, 4,   4,    4};
    ASSERT_EQ(t.track.size(), sizes.size() + 1);
    EXPECT_EQ(t.track[0], 8456);
    // Comparing differences names the one entry whose size is off; comparing offsets would report
    // the entries after it too.
    for (size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(t.track[i + 1] - t.track[i], sizes[i]) << i;
}

TEST(PlayerSaveImageLayout, ThePlayerImageCapsFitTheLargestPlayer) {
    // 200 tracks of 20 voices come to 200 * (92172 + 324400) = 83314400 bytes. The cap must be
    // strictly greater, because the global part, the note and the info texts are not in that
    // product.
    EXPECT_GT(kMaxPlayerImageBytes, size_t{200} * (92172 + 20 * 16220));
    EXPECT_LE(kMaxPlayerImageBytes, kMaxModuleImageBytes);
}

// Each image is refused, with its message, and a room holding it is refused before any
// module is built.
TEST(PlayerImageProblemTest, DamagedImagesAreRefusedBeforeAnythingIsBuilt) {
    const auto with = [](auto change) {
        SaveImageGlobalPart g;
        change(g);
        return g.Bytes();
    };
    std::vector<uint8_t> ok = SaveImageGlobalPart{}.Bytes();
    ASSERT_EQ(ok.size(), 8456u);
    EXPECT_EQ(PlayerImageProblem(ok), "");
    EXPECT_EQ(PlayerImageProblem(with([](auto& g) { g.note = "0123456789"; })), "");
    // A count of 200 without a single track record is accepted, because an image may end at a
    // track boundary.
    EXPECT_EQ(PlayerImageProblem(with([](auto& g) { g.trackCount = 200; })), "");

    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        const char* message;
    };
    std::vector<uint8_t> cutNote = with([](auto& g) { g.note = "0123456789"; });
    cutNote.resize(cutNote.size() - 1);
    std::vector<uint8_t> cutSizeWord = ok;
    cutSizeWord.resize(ok.size() + 2, 0);
    std::vector<uint8_t> zeroSizeWord = with([](auto& g) { g.trackCount = 2; });
    zeroSizeWord.resize(zeroSizeWord.size() + 8, 0);
    // The last reserved entry starts at 8452, so only its own 4 bytes are left and a size of 5
    // reaches past the end. Changing reservedSize instead would damage the entry at 8432 first and
    // never get this far.
    std::vector<uint8_t> reservedBeyond = ok;
    PutSaveImageWord(reservedBeyond, 8452, 5);
    const std::vector<Case> cases = {
        {"shorter than the global part", std::vector<uint8_t>(ok.begin(), ok.end() - 1),
         "has a Player image of 8455 bytes, shorter than its 8456-byte global part"},
        {"a place image only", std::vector<uint8_t>(8, 0), "has a Player image of 8 bytes"},
        {"top out of reach", with([](auto& g) { g.top = 1 << 20; }), "is placed outside any room (top"},
        {"general size below 4", with([](auto& g) { g.generalSize = 3; }),
         "sub-record of 3 bytes at byte 8,"},
        {"general size negative", with([](auto& g) { g.generalSize = -432; }), "sub-record of -432 bytes"},
        {"tables size beyond the image", with([](auto& g) { g.tablesSize = 1 << 30; }),
         "sub-record of 1073741824 bytes at byte 440,"},
        {"parameters size 0", with([](auto& g) { g.parametersSize = 0; }),
         "sub-record of 0 bytes at byte 6624,"},
        {"string block size 2", with([](auto& g) { g.stringBlockSize = 2; }), "at byte 8348,"},
        {"reserved entry of 0", with([](auto& g) { g.reservedSize = 0; }), "at byte 8432,"},
        {"last reserved entry beyond the image", reservedBeyond, "at byte 8452, where 4 are left"},
        {"no tracks", with([](auto& g) { g.trackCount = 0; }), "has a Player of 0 tracks, outside 1 to 200"},
        {"201 tracks", with([](auto& g) { g.trackCount = 201; }), "has a Player of 201 tracks"},
        {"negative track count", with([](auto& g) { g.trackCount = -3; }), "has a Player of -3 tracks"},
        {"note text longer than written", with([](auto& g) { g.noteLength = 65537; }),
         "note text of 65537 bytes, outside 0 to 65536"},
        {"negative note length", with([](auto& g) { g.noteLength = -2; }), "note text of -2 bytes"},
        {"note text beyond the image", cutNote, "note text of 11 bytes, where 10 are left"},
        {"image ends inside a size word", cutSizeWord,
         "has a damaged track 1: the image ends inside its size word"},
        {"a track size word of 0", zeroSizeWord, "has a damaged track 1: its size word 0 is below 4"},
    };

    ModuleTypeRegistry registry;
    RegisterPlayerModuleTypes(registry);
    const RoomImageRules rules = registry.ImageRules(false);
    for (const Case& c : cases) {
        const std::string problem = PlayerImageProblem(c.image);
        EXPECT_NE(problem.find(c.message), std::string::npos) << c.what << ": " << problem;
        // The same bytes as the only module of a room. The parser must give no image and repeat
        // the whole problem behind "module 1 ", counting modules from 1.
        RoomImage room;
        room.modules.resize(1);
        room.modules[0].type = kTypePlayer;
        room.modules[0].image = c.image;
        const RoomImageResult parsed = ParseRoomImage(RoomImageBytes(room), rules);
        EXPECT_FALSE(parsed.image.has_value()) << c.what;
        EXPECT_NE(parsed.problem.find("module 1 " + problem), std::string::npos)
            << c.what << ": " << parsed.problem;
    }
}

struct PlayerSaveImageFixture : ::testing::Test, EngineFixture {
    DatPlayer* FreshPlayer() { return Add<DatPlayer>(); }
};

TEST_F(PlayerSaveImageFixture, TheGlobalPartSetsThePlayerAndItsPanel) {
    SaveImageGlobalPart g;
    g.trackCount = 3;
    g.outputCount = 2;
    g.note = "0123456789";
    DatPlayer* player = FreshPlayer();
    const PlayerPanelImage panel = ReadPlayerImage(g.Bytes(), *player);

    EXPECT_EQ(panel.top, 30);
    EXPECT_EQ(panel.left, 40);
    EXPECT_EQ(panel.active, 0);
    EXPECT_EQ(player->active.load(), 0);
    EXPECT_EQ(panel.name, "Player 2");
    EXPECT_EQ(panel.outputCount, 2);
    EXPECT_EQ(panel.groupState, 1);
    EXPECT_EQ(panel.groupName, "Band");
    EXPECT_EQ(panel.groupLabelWanted, 1);
    // The image ends after its global part: three default tracks.
    ASSERT_EQ(player->TrackCount.Load(), 3);
    EXPECT_EQ(player->TickList().size(), 3u);
    EXPECT_EQ(player->TracksEnabled.Load(), 1);
    for (int32_t t = 0; t < 3; ++t) {
        EXPECT_EQ(player->Tracks[static_cast<size_t>(t)]->Name, "Track " + std::to_string(t + 1));
        EXPECT_EQ(player->Tracks[static_cast<size_t>(t)]->Index.Load(), t);
    }
    EXPECT_EQ(player->NoteText, "0123456789");
    EXPECT_EQ(player->GlobalActiveTable->name, "PT_Player Global Active");
    EXPECT_EQ(player->GlobalActiveTable->Scaled(9), 4);
    EXPECT_FLOAT_EQ(player->GlobalActiveTable->TrueValue(9), 4.5f);
    EXPECT_EQ(player->GlobalActive->channel.load(), 3);
    EXPECT_EQ(player->GlobalActive->controller.load(), 64);
    EXPECT_EQ(player->GlobalActive->on.load(), 1);
    // A parameter stored as on must also be in the receiver list of its channel, here list 3;
    // setting its three values alone is not enough.
    const auto& list = player->Receivers().ListOf(3);
    EXPECT_NE(std::find(list.begin(), list.end(), player->GlobalActive), list.end());
}

// Words out of range do not stop the reading. Channel 99 goes to 16, controller -5 to 0, active 17
// to 1 and the outputs to kMaxPlayerOutputs, the nearest end of each range. The track count and
// the group state go another way: 5000 tracks add none, and group state 7 becomes 0.
TEST_F(PlayerSaveImageFixture, StoredValuesOutOfRangeAreHeldToTheirRanges) {
    SaveImageGlobalPart g;
    g.trackCount = 5000;
    g.outputCount = 100000;
    g.groupState = 7;
    g.channel = 99;
    g.controller = -5;
    g.name = std::string(250, 'n');
    g.active = 17;
    g.on = 0;
    DatPlayer* player = FreshPlayer();
    const PlayerPanelImage panel = ReadPlayerImage(g.Bytes(), *player);
    // A count the rules refuse builds no defaults: the Player keeps its one track.
    EXPECT_EQ(player->TrackCount.Load(), 1);
    EXPECT_EQ(panel.outputCount, kMaxPlayerOutputs);
    EXPECT_EQ(player->OutputNumberCounter, kMaxPlayerOutputs);
    EXPECT_EQ(panel.groupState, 0);
    EXPECT_EQ(panel.name.size(), 199u);
    EXPECT_EQ(panel.active, 1);
    EXPECT_EQ(player->GlobalActive->channel.load(), 16);
    EXPECT_EQ(player->GlobalActive->controller.load(), 0);
    EXPECT_EQ(player->GlobalActive->on.load(), 0);
}

// Longer sub-records from another program are walked by their stored sizes.
TEST_F(PlayerSaveImageFixture, AGeneralSubRecordStoredLongerIsWalkedByItsSize) {
    SaveImageGlobalPart g;
    g.generalSize = 440;
    g.trackCount = 2;
    g.note = "abc";
    std::vector<uint8_t> image = g.Bytes();
    // Bytes() still wrote 432 bytes, so the eight more that generalSize promises are put in by
    // hand at the sub-record's end, byte 440. The tables now start at 448.
    image.insert(image.begin() + 8 + 432, 8, 0xEE);
    EXPECT_EQ(PlayerImageProblem(image), "");
    DatPlayer* player = FreshPlayer();
    ReadPlayerImage(image, *player);
    // The count lies before the added bytes, the note and the channel after them. A walk by a
    // fixed 432 would take the 0xEE bytes for the size word of the tables and lose both.
    EXPECT_EQ(player->TrackCount.Load(), 2);
    EXPECT_EQ(player->NoteText, "abc");
    EXPECT_EQ(player->GlobalActive->channel.load(), 3);
}

int32_t SaveImageWordAt(const std::vector<uint8_t>& b, size_t at) {
    ByteReader r(std::span<const uint8_t>(b).subspan(at, 4));
    return r.I32();
}

// The numbers come from the stored layout's tables: 8456 bytes of global part, 92172 per
// track record and 16220 per chord voice.
TEST_F(PlayerSaveImageFixture, ImagesHaveTheStoredLayoutsSizesAndOffsets) {
    DatPlayer* player = FreshPlayer();
    player->GlobalActiveTable->name = "PT_Player Global Active";
    player->GlobalActive->channel = 5;
    player->active = 0;
    PlayerPanelImage panel;
    panel.top = 120;
    panel.left = 64;
    panel.name = "Player 1";
    panel.outputCount = 3;
    std::vector<uint8_t> b = WritePlayerImage(*player, panel);
    // 8456 + 92172 + 4 * 16220 = 165508: a fresh Player has one track with four chord voices.
    ASSERT_EQ(b.size(), 165508u);
    // Offsets inside the global part add up from the sub-record starts: the output count is at 8 +
    // 4 + 4 + 4 + 200 = 220 and the first parameter's channel at 6624 + 4 + 16 = 6644. The last
    // two pairs are the first and the fourth voice of the track, each opening with its own size.
    const std::vector<std::pair<size_t, int32_t>> words = {{0, 120},
                                                           {4, 64},
                                                           {8, 432},
                                                           {12, 0},
                                                           {16, 1},
                                                           {220, 3},
                                                           {440, 6184},
                                                           {440 + 4 + 1232, 0},
                                                           {6624, 1724},
                                                           {6628, 0},
                                                           {6644, 5},
                                                           {6648, 1},
                                                           {8348, 84},
                                                           {8352, 0},
                                                           {8432, 4},
                                                           {8452, 4},
                                                           {8456, 92172},
                                                           {8456 + 92172, 16220},
                                                           {8456 + 92172 + 3 * 16220, 16220}};
    for (const auto& [at, v] : words) EXPECT_EQ(SaveImageWordAt(b, at), v) << "at " << at;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[20])), "Player 1");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[440 + 4 + 1032])), "PT_Player Global Active");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[6624 + 4 + 140])), "Global Active");
    // The Player has one such table and the image holds it five times, 1236 bytes apart; the first
    // copy and this last one must carry the same name.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[440 + 4 + 4 * 1236 + 1032])),
              "PT_Player Global Active");  // the fifth copy

    player->Tracks[0]->SetVoiceCount(5);
    EXPECT_EQ(WritePlayerImage(*player, panel).size(), 165508u + 16220u);
    player->Tracks[0]->SetVoiceCount(4);
    player->NoteText = "0123456789";
    b = WritePlayerImage(*player, panel);
    ASSERT_EQ(b.size(), 165508u + 11u);
    EXPECT_EQ(SaveImageWordAt(b, 8352), 11);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[8456])), "0123456789");
    EXPECT_EQ(SaveImageWordAt(b, 8467), 92172);
}

TEST_F(PlayerSaveImageFixture, WrittenImagesPassTheRulesAndADamagedTrackIsNamed) {
    DatPlayer* player = FreshPlayer();
    player->AddTrack()->InfoText = "second";
    player->AddTrack()->SetVoiceCount(1);
    player->NoteText = "note";
    std::vector<uint8_t> b = WritePlayerImage(*player, PlayerPanelImage{});
    EXPECT_EQ(PlayerImageProblem(b), "");
    // The second track's chord voice count.
    const size_t second = 8456 + 5 + 92172 + 4 * 16220;
    // The global part, five bytes of note and a first track with four voices and no info text put
    // track 2 at 165513. Its chord sub-record lies 4 + 86936 = 86940 bytes in, and 4 more skip
    // that record's size word. 25 is above the 20 voices a track may have, and the problem must
    // count tracks from 1.
    PutSaveImageWord(b, second + 86940 + 4, 25);
    EXPECT_NE(PlayerImageProblem(b).find("has a damaged track 2: its chord voice count 25"),
              std::string::npos)
        << PlayerImageProblem(b);
}

// Three tracks with values, texts, assignments and tables of their own.
DatPlayer* SaveImageFilledPlayer(DatPlayer* player) {
    // The note is 12 bytes with its zero and the first info text 11. Tests that cut or patch the
    // image count on these lengths, so a changed text needs changed offsets there.
    player->NoteText = "Player note";
    player->GlobalActiveTable->name = "PT_Player Global Active";
    player->GlobalActiveTable->SetScaled(3, 0);
    player->SetRemoteRegistration(player->GlobalActive, true);
    DatOnePlayerTrack& first = *player->Tracks[0];
    first.PlaySpeed = 137;
    first.Name = "Lead";
    first.InfoText = "first info";
    // Asked for before the loop writes into one of the tables; a default track has none until
    // then.
    first.UseParameterTables();
    for (auto& p : first.Parameters)
        if (p->name == "Play Speed") {
            // Channel and controller come before the registration, since receivers are kept in
            // lists by channel.
            p->channel = 2;
            p->controller = 21;
            p->table.load()->SetScaled(5, 77);
            player->SetRemoteRegistration(p.get(), true);
        }
    DatOnePlayerTrack* second = player->AddTrack();
    // Voice counts of 4, 5 and 1 give the three records different lengths, so a reader that took a
    // fixed length would lose its place.
    second->SetVoiceCount(5);
    second->Transpose = -7;
    DatOnePlayerTrack* third = player->AddTrack();
    third->SetVoiceCount(1);
    third->InfoText = "third";
    return player;
}

TEST_F(PlayerSaveImageFixture, AnImageReadIntoAFreshPlayerIsWrittenAgainByteForByte) {
    DatPlayer* player = SaveImageFilledPlayer(FreshPlayer());
    PlayerPanelImage panel;
    panel.top = 80;
    panel.left = 90;
    panel.name = "Player 4";
    panel.leftBeforeGroup = 10;
    panel.topBeforeGroup = 20;
    panel.groupState = 2;
    panel.groupName = "Group";
    panel.groupLabelWanted = 1;
    player->active = 0;
    const std::vector<uint8_t> image = WritePlayerImage(*player, panel);
    ASSERT_EQ(PlayerImageProblem(image), "");

    DatPlayer* copy = FreshPlayer();
    const PlayerPanelImage read = ReadPlayerImage(image, *copy);
    EXPECT_EQ(copy->TrackCount.Load(), 3);
    EXPECT_EQ(copy->Tracks[0]->PlaySpeed.Load(), 137);
    EXPECT_EQ(copy->Tracks[2]->InfoText, "third");
    EXPECT_EQ(read.name, "Player 4");
    EXPECT_EQ(read.groupName, "Group");
    EXPECT_EQ(WritePlayerImage(*copy, read), image);
}

// A Player whose every stored track word holds a value of its own, none its default.
DatPlayer* EveryWordSetPlayer(DatPlayer* player) {
    DatOnePlayerTrack& t = *player->Tracks[0];
    DatOnePlayerTrack& u = *player->AddTrack();
    int32_t n = 0;  // a different value for each word, inside its range
    for (DatOnePlayerTrack* track : {&t, &u}) {
        DatOnePlayerTrack& x = *track;
        // n is 3 for the first track and 6 for the second. PlaySpeed, for one, becomes -123 and
        // -126, so a mix-up between the tracks changes the image.
        n += 3;
        x.Name = "Every word " + std::to_string(n);
        x.InfoText = "info " + std::to_string(n);
        x.SetVoiceCount(2 + n % 3);
        x.PanelExpanded = 0;
        x.ChordAreaShown = 1;
        for (size_t k = 0; k < 5; ++k) x.ChordPriorities[k] = 10 + n + static_cast<int32_t>(k);
        x.OneByOneMuteOrder = 2;
        x.OneByOneMute = 33 + n;
        x.QuickComment = 440 + n;
        x.LastSampleIndex = 5 + n;
        x.MinRest = 1230 + n;
        x.MaxRest = 5670 + n;
        x.MaxPhraseLength = 2340 + n;
        x.MinPhraseLength = 340 + n;
        x.ParallelRests = 0;
        x.CutoffPhrase = 1;
        x.MoreLess = 70 + n;
        x.KeepOrnamentVelocity = 0;
        x.KeepOrnamentPitch = 1;
        x.EvenOrnaments = 1;
        x.MoveNotes = -40 - n;
        x.Legato = 80 + n;
        x.PlaySpeed = -120 - n;
        x.UnreadWords[0] = -5 - n;
        x.UnreadWords[1] = 6 + n;
        x.VelocityPercent = 150 + n;
        x.MidiOn = 0;
        x.MidiChannel = 7 + n;
        x.CurveController = 11 + n;
        x.PbOn = 1;
        x.AudioPanning = -50 - n;
        x.AudioOn = 0;
        x.Transpose = -10 - n;
        x.UnreadWord = -99 - n;
        x.PitchRegister = 60 + n;
        x.StartStop = 0;
        x.Freeze = 1;
        x.WaitContinue = 1;
        x.ModeButtons[1] = 1;
        x.AudioPitchClean = 60 + n;
        x.SampleIndex = 3 + n;
        x.UseOriginalSample = 1;
        x.Mute = 1;
        x.ChordsOn = 1;
        x.PlayMelodyNotes = 0;
        x.PlayChordMiddle = 0;
        x.NumberOfUsedPhrases = 9 + n;
        x.PhraseRepeatChance = 40 + n;
        x.MaxPhraseNotes = 320 + n;
        x.MaxPhraseTime = 9000 + n;
        x.MinPhraseTime = 700 + n;
        x.PhraseChords = 2;
        x.RecentPitchIndex = 4 + n;
        x.Resting = 0;
        for (int32_t k = 0; k < 3; ++k) {
            AlgorithmInfoRecord& r = x.AlgorithmInfo[static_cast<size_t>(k)];
            r.on = 1;
            r.channel = 2 + k + n;
            r.controller = 20 + k + n;
            r.value = 100 + k + n;
        }
        x.Rules->Edit([&](AkkordProduktionsRegeln& r) {
            r.MaxDissonance = 90 + n;
            r.MinDissonance = 12 + n;
            r.ContraryMotion = 1;
            r.RichChords = 0;
            r.ParallelsAllowed = 1;
            r.RepetitionsAllowed = 0;
            r.MinMaxLock = 1;
            r.RestLimitMs = 1500 + n;
            r.MelodyVoice = 1;
            for (size_t v = 0; v < r.Voices.size(); ++v) {
                const auto k = static_cast<int32_t>(v);
                r.Voices[v].Transpose = k - 2 - n;
                r.Voices[v].VolumePercent = 90 + k;
                r.Voices[v].MaxRange = 100 - k;
                r.Voices[v].AudioPanning = k * 10 - 20;
            }
            // Sets one pair fewer than there are voices. Written as v + 1 < size so that no
            // unsigned subtraction can wrap.
            for (size_t v = 0; v + 1 < r.Voices.size(); ++v)
                r.Pairs[v].MaxVertical = 9 + static_cast<int32_t>(v);
        });
        for (size_t i = 0; i < x.Parameters.size(); ++i) {
            PlayerReceiveParameter& p = *x.Parameters[i];
            // The remainders keep both words in range, channels 1 to 16 and controllers 0 to 127.
            // With n = 3, parameter 20 gets channel 5 and controller 143 % 128 = 15.
            p.channel = 1 + static_cast<int32_t>(i) % 16;
            p.controller = (static_cast<int32_t>(i) * 7 + n) % 128;
            p.ExtraText = "extra " + std::to_string(i);
        }
        // The order matters: PlaySpeed goes from -123 to 203 in the first track between
        // StoreMode(0) and StoreMode(1), so the two Modes are stored from different settings.
        x.StoreMode(0);
        x.PlaySpeed = 200 + n;
        x.UseParameterTables();
        x.Parameters[kParamLegato]->table.load()->SetScaled(4, 44 + n);
        player->SetRemoteRegistration(x.Parameters[kParamLegato].get(), true);
        x.StoreMode(1);
        x.AlgorithmInfo[2].value = 7 + n;
        x.CurrentMode = 2;
    }
    // Outside the loop, because only the second track follows another. With t following u as well
    // the two would form a ring, which the reader does not accept. The Mode is stored afterwards,
    // when the followed track is already set.
    u.Followed.store(&t);
    u.StoreMode(2);
    return player;
}

// Every stored word of a track at its place: the corpus file was written before the track's
// words were served from one table, and reading it back writes it again byte for byte.
TEST_F(PlayerSaveImageFixture, AnImageWithEveryWordSetKeepsTheBytesItWasFirstWrittenWith) {
    // The file fixes the bytes: a changed value in EveryWordSetPlayer, or a changed layout, makes
    // this test fail until the two agree again.
    const std::vector<uint8_t> image =
        WritePlayerImage(*EveryWordSetPlayer(FreshPlayer()), PlayerPanelImage{});
    const std::filesystem::path stored = std::filesystem::path(ZELVO_SOURCE_DIR) / "fuzz" / "corpus" /
                                         "player_image" / "every_word_set.player";
    std::ifstream in(stored, std::ios::binary);
    ASSERT_TRUE(in) << stored;
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(image == file) << "written " << image.size() << " bytes, stored " << file.size();
    ASSERT_EQ(PlayerImageProblem(file), "");
    DatPlayer* copy = FreshPlayer();
    const PlayerPanelImage panel = ReadPlayerImage(file, *copy);
    EXPECT_TRUE(WritePlayerImage(*copy, panel) == file);
}

// A track record of another layout: its settings stored with 600 bytes.
TEST_F(PlayerSaveImageFixture, ASettingsSubRecordStoredWith600BytesStillLoads) {
    DatPlayer* player = SaveImageFilledPlayer(FreshPlayer());
    const std::vector<uint8_t> written = WritePlayerImage(*player, PlayerPanelImage{});
    std::vector<uint8_t> image = written;
    // The 8456-byte global part, 12 bytes for "Player note" and its zero, and the track's own size
    // word: 8472.
    const size_t settings = 8456 + 12 + 4;
    // 600 - 532 = 68 bytes go in behind the known settings, and only the settings' size word is
    // raised. The track's size word keeps its 92172, and the image must still be accepted.
    image.insert(image.begin() + static_cast<std::ptrdiff_t>(settings + 532), 68, 0xAB);
    PutSaveImageWord(image, settings, 600);
    EXPECT_EQ(PlayerImageProblem(image), "");
    DatPlayer* copy = FreshPlayer();
    ReadPlayerImage(image, *copy);
    EXPECT_EQ(copy->Tracks[0]->Name, "Lead");
    EXPECT_EQ(copy->TrackCount.Load(), 3);
    // Writing uses the usual layout again. The 68 bytes are not kept, so the result equals the
    // image from before they went in.
    EXPECT_EQ(WritePlayerImage(*copy, PlayerPanelImage{}), written);
}

TEST_F(PlayerSaveImageFixture, TracksBeyondTheImagesEndKeepTheirDefaults) {
    DatPlayer* player = SaveImageFilledPlayer(FreshPlayer());
    std::vector<uint8_t> image = WritePlayerImage(*player, PlayerPanelImage{});
    // 165531 bytes, where 11 is "first info" with its zero. The cut falls on a track boundary
    // while the count word still says three.
    image.resize(8456 + 12 + 92172 + 4 * 16220 + 11);  // the first track and its info text
    EXPECT_EQ(PlayerImageProblem(image), "");
    DatPlayer* copy = FreshPlayer();
    ReadPlayerImage(image, *copy);
    ASSERT_EQ(copy->TrackCount.Load(), 3);
    EXPECT_EQ(copy->Tracks[0]->Name, "Lead");
    EXPECT_EQ(copy->Tracks[0]->InfoText, "first info");
    // The stored second and third tracks had voice counts 5 and 1, a Transpose of -7 and the text
    // "third"; none of it may show up here.
    for (size_t t : {size_t{1}, size_t{2}}) {
        EXPECT_EQ(copy->Tracks[t]->Name, "Track " + std::to_string(t + 1));
        EXPECT_EQ(copy->Tracks[t]->Transpose.Load(), 0);
        EXPECT_EQ(copy->Tracks[t]->Rules->VoiceCount, 4);
        EXPECT_EQ(copy->Tracks[t]->InfoText, "");
    }
}

// Any bytes: every cut of an image and a few damaged words read without a fault.
TEST_F(PlayerSaveImageFixture, CutAndDamagedImagesReadSafely) {
    // ReadPlayerImage is called in this test without asking PlayerImageProblem first, so it has to
    // cope with the bytes by itself.
    SaveImageGlobalPart g;
    g.trackCount = 2;
    g.note = "note";
    const std::vector<uint8_t> image = g.Bytes();
    // The lengths fall inside the place words, inside size words (11 and 8350), inside
    // sub-records, on the border at 440 and, last, inside the five-byte note. An empty image must
    // still leave the Player its one track.
    for (size_t n : {size_t{0}, size_t{3}, size_t{8}, size_t{11}, size_t{300}, size_t{440}, size_t{6700},
                     size_t{8350}, size_t{8455}, image.size() - 2}) {
        DatPlayer* player = FreshPlayer();
        ReadPlayerImage(std::span(image).first(n), *player);
        EXPECT_GE(player->TrackCount.Load(), 1) << n;
        EXPECT_EQ(player->TracksEnabled.Load(), 1) << n;
    }
    // The four leading size words and, at 8352, the note length. 0, -1 and 3 are below the 4 bytes
    // a size word takes itself; 0x7fffffff would overflow if it were added to an offset as a
    // 32-bit int.
    for (size_t at : {size_t{8}, size_t{440}, size_t{6624}, size_t{8348}, size_t{8352}}) {
        for (int32_t v : {0, -1, 3, 0x7fffffff}) {
            std::vector<uint8_t> damaged = image;
            PutSaveImageWord(damaged, at, v);
            DatPlayer* player = FreshPlayer();
            ReadPlayerImage(damaged, *player);
            EXPECT_LE(player->NoteText.size(), kMaxSavedNoteBytes - 1);
        }
    }
}

// The bytes the heap holds now: the sanitizer allocator's count where one runs, glibc's
// otherwise. Counted, not timed: the sizes come from the code alone.
size_t HeapBytesInUse() {
#ifdef ZELVO_TEST_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    // glibc counts blocks it mapped on their own apart from the others, so large allocations would
    // be missing from uordblks alone.
    return m.uordblks + m.hblkhd;
#endif
}

// One damaged count word in a three-track image passes the rules, as an image cut at a track
// boundary does: the tracks it lacks are made with their defaults, the Player says which,
// and a default track holds no chord search it never runs.
TEST_F(PlayerSaveImageFixture, ACountBeyondTheRecordsFillsCheapDefaultTracksAndSaysWhich) {
    DatPlayer* player = SaveImageFilledPlayer(FreshPlayer());
    player->Tracks[1]->ChordsOn = 1;
    const std::vector<uint8_t> intact = WritePlayerImage(*player, PlayerPanelImage{});
    // Returns the copy with its panel and gives the heap's growth through bytes. The copy is still
    // alive at the second count, so the figure is what a loaded Player keeps and not the peak
    // while reading.
    const auto read = [this](std::span<const uint8_t> image, size_t& bytes) {
        const size_t before = HeapBytesInUse();
        DatPlayer* copy = FreshPlayer();
        const PlayerPanelImage panel = ReadPlayerImage(image, *copy);
        bytes = HeapBytesInUse() - before;
        return std::pair(copy, panel);
    };
    size_t intactBytes = 0;
    EXPECT_EQ(read(intact, intactBytes).second.openMessage, "");

    struct Case {
        int32_t count;
        const char* message;
    };
    for (const Case& c :
         {Case{4,
               "This Player's image counts 4 tracks but holds records for 3: track 4 was filled with "
               "default settings."},
          Case{200,
               "This Player's image counts 200 tracks but holds records for 3: 197 tracks (4 to 200) "
               "were filled with default settings."}}) {
        std::vector<uint8_t> damaged = intact;
        PutSaveImageWord(damaged, player_image::kTrackCount, c.count);
        ASSERT_EQ(PlayerImageProblem(damaged), "") << c.count;
        size_t bytes = 0;
        const auto [copy, panel] = read(damaged, bytes);
        ASSERT_EQ(copy->TrackCount.Load(), c.count);
        EXPECT_EQ(panel.openMessage, c.message);
        // Sizes are unsigned and would wrap if the damaged image happened to need less than the
        // intact one, so that case counts as 0.
        const size_t more = bytes > intactBytes ? bytes - intactBytes : 0;
        // Shares the growth among the tracks filled in: 1 for a count of 4, 197 for a count of
        // 200.
        const size_t perTrack = more / static_cast<size_t>(c.count - 3);
        RecordProperty("bytesPerDefaultTrack" + std::to_string(c.count), std::to_string(perTrack));
        RecordProperty("bytesMoreThanIntact" + std::to_string(c.count), std::to_string(more));
        // Its own records only, and no value tables for parameters it never used (about
        // 80 KB).
        EXPECT_LT(perTrack, size_t{512} << 10) << c.count;
        // The total is the tighter limit for 200 tracks: 20 MiB over 197 tracks leaves about 106
        // KB for each, against the 512 KiB allowed above. For a count of 4 the limit per track
        // decides.
        EXPECT_LT(more, size_t{20} << 20) << c.count;
        for (int32_t t = 3; t < c.count; ++t)
            EXPECT_FALSE(copy->Tracks[static_cast<size_t>(t)]->HasParameterTables()) << t;
    }
}

}  // namespace zelvo::test

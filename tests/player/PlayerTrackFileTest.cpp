// ".track" files: the bytes a track saves to, opening one into a new track of another
// Player, the files that are refused, and the dialogs around both.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AkkordProduktionsRegeln.h"
#include "ByteIO.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EngineFixture.h"
#include "PlayerReceiveParameter.h"
#include "PlayerSaveRecords.h"
#include "PlayerTrackFile.h"
#include "Table.h"
#include "TempBaseFolder.h"

namespace zelvo::test {
namespace {

namespace fs = std::filesystem;

// File offsets: the record starts behind the magic, its settings behind its size word.
constexpr size_t kTrackFileRecord = kPlayerTrackMagicBytes;
constexpr size_t kTrackFileSettings = kTrackFileRecord + S_SavePlayerSpurGesamtRahmen::kSettings;
constexpr size_t kTrackFileVoices = kTrackFileRecord + S_SavePlayerSpurGesamtRahmen::kChordSettings + 4;

int32_t TrackFileWord(const std::vector<uint8_t>& bytes, size_t at) {
    return SavedSubRecord{bytes}.I32(at);
}

void SetTrackFileWord(std::vector<uint8_t>& bytes, size_t at, int32_t v) {
    for (int k = 0; k < 4; ++k)
        bytes[at + static_cast<size_t>(k)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
}

// Where two images first differ, for a readable failure; npos when they are equal.
size_t FirstTrackFileDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return i;
    return a.size() == b.size() ? std::string::npos : n;
}

std::vector<uint8_t> ReadTrackFileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteTrackFileBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct PlayerTrackFileTest : ::testing::Test, EngineFixture {
    PlayerTrackFileTest() { player = Add<DatPlayer>(); }
    // A track that differs from a new one in every part of its record.
    static void ChangeTrackFileTrack(DatOnePlayerTrack& t) {
        t.Name = "Lead line";
        t.PlaySpeed = 150;
        t.MidiChannel = 5;
        t.KeepOrnamentVelocity = 0;
        t.OneByOneMuteOrder = 2;
        t.AlgorithmInfo[1].controller = 33;
        t.SetVoiceCount(5);
        t.Rules->Edit([](AkkordProduktionsRegeln& r) {
            r.MelodyVoice = 2;
            r.Voices[1].MaxRange = 90;
            r.Pairs[0].MinVertical = 3;
        });
        t.InfoText = "bass under the melody";
        PlayerReceiveParameter& speed = *t.Parameters[9];
        speed.channel = 4;
        speed.controller = 7;
        t.UseParameterTables();
        speed.table.load()->SetScaled(10, 99);
        t.VoiceParameters[1]->Parameters[0]->controller = 12;
        t.VoiceParameters[1]->Tables[0]->SetScaled(5, 42);
        t.ModeRemoteValues[1][9].value = 77;
    }
    DatPlayer* player = nullptr;
    TempBaseFolder folder{"zelvo-track-file"};
};

// The golden numbers come from the record tables: 92172 for the record, 16220 per voice,
// the info text with its zero.
TEST_F(PlayerTrackFileTest, AFileIsTheMagicThenTheRecordWithItsSizeT) {
    struct Case {
        int32_t voices;
        std::string info;
        size_t fileBytes;
        std::string tail;  // the last voice's last reserved entry, or the text and its zero
    };
    for (const Case& c :
         {Case{4, "", 157064, std::string("\4\0\0\0", 4)}, Case{3, "abc", 140848, std::string("abc\0", 4)}}) {
        SCOPED_TRACE(c.voices);
        DatOnePlayerTrack& track = *player->Tracks[0];
        track.SetVoiceCount(c.voices);
        track.InfoText = c.info;
        const std::vector<uint8_t> file = PlayerTrackFileImage(track);
        ASSERT_EQ(file.size(), c.fileBytes);
        EXPECT_EQ(std::memcmp(file.data(), "PlayerTrack\0", 12), 0);
        EXPECT_EQ(TrackFileWord(file, 12), static_cast<int32_t>(c.fileBytes - 12));
        EXPECT_EQ(TrackFileWord(file, kTrackFileVoices), c.voices);
        EXPECT_EQ(std::string(file.end() - 4, file.end()), c.tail);
    }
}

// Name, settings, parameters, tables, chord voices, remote words and info text come from
// the file; index and number are those of the new place, and the track follows none.
TEST_F(PlayerTrackFileTest, AChangedTrackOpensIntoANewTrackOfAnotherPlayer) {
    DatOnePlayerTrack* saved = player->AddTrack();
    ChangeTrackFileTrack(*saved);
    saved->Followed = player->Tracks[0];
    player->SetRemoteRegistration(saved->Parameters[9].get(), true);
    const fs::path path = folder.Path() / "lead.track";
    dialogs.files = {path.string()};
    SavePlayerTrackFile(*saved, dialogs, folder.Path());
    const std::vector<uint8_t> file = ReadTrackFileBytes(path);
    ASSERT_EQ(file, PlayerTrackFileImage(*saved));

    auto* other = Add<DatPlayer>();
    other->AddTrack();
    dialogs.files = {path.string()};
    // The user takes a while to choose the file: the track starts once it is read.
    dialogs.onFile = [this](const FileDialogRequest&) { clock.Advance(2000); };
    DatOnePlayerTrack* opened = OpenTrackFileAsNewTrack(*other, dialogs, folder.Path());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(other->TrackCount.Load(), 3);
    EXPECT_EQ(other->Tracks[2], opened);
    EXPECT_EQ(other->TracksEnabled.Load(), 1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "New track will appear at the end of the tracklist");

    EXPECT_EQ(opened->Name, "Lead line");
    EXPECT_EQ(opened->NextEventTick.Load(), engine->Now());
    EXPECT_EQ(opened->Index.Load(), 2);
    EXPECT_EQ(opened->Number.Load(), 3);
    EXPECT_EQ(opened->Followed.load(), nullptr);
    EXPECT_EQ(opened->Rules->VoiceCount, 5);
    EXPECT_EQ(opened->VoiceParameters.size(), 5u);
    EXPECT_EQ(opened->InfoText, "bass under the melody");
    EXPECT_EQ(opened->Parameters[9]->TrackNumber.Load(), 3);
    ASSERT_EQ(other->Receivers().ListOf(4).size(), 1u) << "its assignment is registered with its Player";
    EXPECT_EQ(other->Receivers().ListOf(4)[0], opened->Parameters[9].get());

    std::vector<uint8_t> expected = file;
    SetTrackFileWord(expected, kTrackFileSettings + TrackSettingsSave::kNumber, 3);
    SetTrackFileWord(expected, kTrackFileSettings + TrackSettingsSave::kIndex, 2);
    SetTrackFileWord(expected, kTrackFileSettings + TrackSettingsSave::kFollowed, 0);
    const std::vector<uint8_t> again = PlayerTrackFileImage(*opened);
    EXPECT_EQ(FirstTrackFileDifference(again, expected), std::string::npos);
}

// Opened into a Player whose panel has 2 individual outputs, the track's MIDI output is
// numbered on: output 3, one new connector.
TEST_F(PlayerTrackFileTest, AnOpenedTracksOutputIsNumberedOnFromThePanelsCount) {
    DatOnePlayerTrack& saved = *player->Tracks[0];
    saved.IndivMidi.on = 1;
    saved.IndivMidi.number = 1;
    const std::vector<uint8_t> file = PlayerTrackFileImage(saved);

    auto* other = Add<DatPlayer>();
    int32_t number = 0;
    other->CreateTrackOutputs("Track 1", 1, -1, &number);
    other->CreateTrackOutputs("Track 1", -1, -1, &number);
    ASSERT_EQ(other->IndividualOutputCount, 2);
    DatOnePlayerTrack* fresh = other->AddTrack();
    EXPECT_EQ(ReadPlayerTrackFileImage(file, *other), "");
    EXPECT_EQ(fresh->IndivMidi.on.Load(), 1);
    EXPECT_EQ(fresh->IndivMidi.number.Load(), 3);
    EXPECT_EQ(other->OutputNumberCounter, 3);
    EXPECT_EQ(other->IndividualOutputCount, 3);
}

// Each refused file leaves the new track as it was, and the user is told why.
TEST_F(PlayerTrackFileTest, ARefusedFileIsReportedAndTheNewTrackKeepsItsDefaults) {
    DatOnePlayerTrack& source = *player->Tracks[0];
    ChangeTrackFileTrack(source);
    source.IndivMidi.on = 1;
    player->SetRemoteRegistration(source.Parameters[9].get(), true);
    const std::vector<uint8_t> good = PlayerTrackFileImage(source);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    const auto changed = [&](const char* what, auto&& change) {
        std::vector<uint8_t> b = good;
        change(b);
        cases.push_back({what, std::move(b)});
    };
    changed("another magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; });
    changed("no zero after the magic", [](std::vector<uint8_t>& b) { b[11] = '!'; });
    changed("T below 4", [](std::vector<uint8_t>& b) { SetTrackFileWord(b, 12, 3); });
    changed("T negative", [](std::vector<uint8_t>& b) { SetTrackFileWord(b, 12, -100); });
    changed("T beyond the file", [&](std::vector<uint8_t>& b) {
        SetTrackFileWord(b, 12, static_cast<int32_t>(good.size() - 12 + 1));
    });
    changed("no voices", [](std::vector<uint8_t>& b) { SetTrackFileWord(b, kTrackFileVoices, 0); });
    changed("21 voices", [](std::vector<uint8_t>& b) { SetTrackFileWord(b, kTrackFileVoices, 21); });
    changed("cut inside the magic", [](std::vector<uint8_t>& b) { b.resize(7); });
    cases.push_back({"empty", {}});

    auto* other = Add<DatPlayer>();
    int32_t number = 0;
    other->CreateTrackOutputs("Track 1", 1, -1, &number);
    DatOnePlayerTrack* fresh = other->AddTrack();
    const std::vector<uint8_t> defaults = PlayerTrackFileImage(*fresh);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = folder.Path() / "refused.track";
        WriteTrackFileBytes(path, c.bytes);
        dialogs.shown.clear();
        dialogs.files = {path.string()};
        OpenPlayerTrackFile(*other, dialogs, folder.Path());
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_NE(dialogs.shown[0].text.find(path.string()), std::string::npos) << dialogs.shown[0].text;
        EXPECT_NE(dialogs.shown[0].text.find("keeps its default settings"), std::string::npos);
        // The reason is a sentence of its own, between the file's name and what follows.
        const std::string& text = dialogs.shown[0].text;
        const size_t reason = text.find("\n\n") + 2;
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(text[reason]))) << text;
        EXPECT_EQ(text[text.find(" The new track keeps") - 1], '.') << text;
        EXPECT_EQ(FirstTrackFileDifference(PlayerTrackFileImage(*fresh), defaults), std::string::npos);
        EXPECT_EQ(other->IndividualOutputCount, 1);
        EXPECT_TRUE(other->Receivers().ListOf(4).empty());
    }
    EXPECT_TRUE(ReadPlayerTrackFileImage(good, *other).empty()) << "the unchanged file opens";
    // A followed-track number that names no track is read as none, not refused.
    for (const int32_t followed : {250, -1}) {
        std::vector<uint8_t> b = good;
        SetTrackFileWord(b, kTrackFileSettings + TrackSettingsSave::kFollowed, followed);
        EXPECT_EQ(ReadPlayerTrackFileImage(b, *other), "") << followed;
        EXPECT_EQ(other->Tracks[1]->Followed.load(), nullptr);
    }
}

// The open dialog as the Part gives it; cancelling it, or the question before it, changes
// nothing but the appended default track.
TEST_F(PlayerTrackFileTest, CancellingTheOpenChangesNothing) {
    int32_t number = 0;
    player->CreateTrackOutputs("Track 1", 1, -1, &number);
    player->CreateTrackOutputs("Track 1", 1, 2, &number);
    player->OutputNumberCounter = 2;
    const std::vector<uint8_t> first = PlayerTrackFileImage(*player->Tracks[0]);

    dialogs.answers = {DialogAnswer::Cancel};
    EXPECT_EQ(OpenTrackFileAsNewTrack(*player, dialogs, folder.Path()), nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "New track will appear at the end of the tracklist");
    EXPECT_EQ(dialogs.shown[0].title, "") << "the question has no title";
    EXPECT_EQ(player->TrackCount.Load(), 1);
    EXPECT_TRUE(dialogs.fileRequests.empty());

    DatOnePlayerTrack* fresh = OpenTrackFileAsNewTrack(*player, dialogs, folder.Path());
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    const FileDialogRequest& r = dialogs.fileRequests[0];
    EXPECT_EQ(r.title, "Open");
    EXPECT_EQ(r.filter, "Player Track Files (*.track)|*.track");
    EXPECT_EQ(r.defaultExtension, "track");
    EXPECT_EQ(r.initialFolder, folder.Path().string());
    EXPECT_EQ(player->TrackCount.Load(), 2);
    EXPECT_EQ(player->TracksEnabled.Load(), 1);
    EXPECT_EQ(fresh->Name, "Track 2");
    EXPECT_EQ(dialogs.shown.size(), 2u) << "the two questions, no message";
    EXPECT_EQ(player->IndividualOutputCount, 2);
    EXPECT_EQ(player->OutputNumberCounter, 2);
    EXPECT_EQ(PlayerTrackFileImage(*player->Tracks[0]), first);
}

// The tracks rest from the question on, whichever way it and the file dialog are answered,
// and play again afterwards.
TEST_F(PlayerTrackFileTest, TheTracksRestWhileTheOpenQuestionAndDialogAreUp) {
    struct Case {
        DialogAnswer answer;
        bool asksForFile;
    };
    for (const Case c : {Case{DialogAnswer::Cancel, false}, Case{DialogAnswer::Ok, true}}) {
        std::vector<int32_t> enabledWhileAsked;
        dialogs.onMessage = [&](const ScriptedDialogs::Shown&) {
            enabledWhileAsked.push_back(player->TracksEnabled.Load());
        };
        dialogs.onFile = [&](const FileDialogRequest&) {
            enabledWhileAsked.push_back(player->TracksEnabled.Load());
        };
        dialogs.answers = {c.answer};
        static_cast<void>(OpenTrackFileAsNewTrack(*player, dialogs, folder.Path()));
        EXPECT_EQ(enabledWhileAsked, std::vector<int32_t>(c.asksForFile ? 2 : 1, 0))
            << static_cast<int>(c.answer);
        EXPECT_EQ(player->TracksEnabled.Load(), 1);
    }
}

// Notification 2 saves the marked track through the save dialog; a name typed without
// its extension gets ".track".
TEST_F(PlayerTrackFileTest, Notification2SavesTheMarkedTrack) {
    DatOnePlayerTrack* marked = player->AddTrack();
    ChangeTrackFileTrack(*marked);
    player->TrackFilesFolder = folder.Path();
    player->MarkedTrack = marked;
    dialogs.files = {(folder.Path() / "typed").string()};
    player->HandleNotification(kPlayerSaveTrack);

    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    const FileDialogRequest& r = dialogs.fileRequests[0];
    EXPECT_EQ(r.title, "Save as...");
    EXPECT_EQ(r.filter, "Player Track Files (*.track)|*.track");
    EXPECT_EQ(r.defaultExtension, "track");
    EXPECT_EQ(r.initialFolder, folder.Path().string());
    EXPECT_EQ(r.proposedName, "Lead line");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ReadTrackFileBytes(folder.Path() / "typed.track"), PlayerTrackFileImage(*marked));
    EXPECT_EQ(player->MarkedTrack, nullptr);

    // Cancelled: nothing is written.
    player->MarkedTrack = marked;
    player->HandleNotification(kPlayerSaveTrack);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

// The name is kept as 8-bit text; the file dialog proposes it as it shows.
TEST_F(PlayerTrackFileTest, TheProposedFileNameIsTheTrackNameAsShown) {
    DatOnePlayerTrack* marked = player->AddTrack();
    marked->Name = "Fl\xF6te \x80/\x96";
    player->TrackFilesFolder = folder.Path();
    player->MarkedTrack = marked;
    player->HandleNotification(kPlayerSaveTrack);  // cancelled
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].proposedName, "Fl\xC3\xB6te \xE2\x82\xAC_\xE2\x80\x93");  // "Flöte €_–"
}

// A save that cannot be written is reported, and the file that was there stays whole.
TEST_F(PlayerTrackFileTest, AFailedSaveIsReportedAndLeavesTheOldFile) {
    DatOnePlayerTrack& track = *player->Tracks[0];
    const fs::path good = folder.Path() / "good.track";
    dialogs.files = {good.string()};
    SavePlayerTrackFile(track, dialogs, folder.Path());
    const std::vector<uint8_t> before = ReadTrackFileBytes(good);
    ASSERT_EQ(before.size(), 157064u);
    fs::permissions(good, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::path plain = folder.Path() / "plain";
    WriteTrackFileBytes(plain, {1, 2, 3});

    track.InfoText = "changed";
    for (const fs::path& target : {good, plain / "inside.track"}) {
        SCOPED_TRACE(target.string());
        dialogs.shown.clear();
        dialogs.files = {target.string()};
        SavePlayerTrackFile(track, dialogs, folder.Path());
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_NE(dialogs.shown[0].text.find(target.string()), std::string::npos) << dialogs.shown[0].text;
        EXPECT_NE(dialogs.shown[0].text.find("Nothing was changed"), std::string::npos);
    }
    EXPECT_EQ(ReadTrackFileBytes(good), before);
    EXPECT_EQ(ReadTrackFileBytes(plain), (std::vector<uint8_t>{1, 2, 3}));
    std::error_code ec;
    fs::permissions(good, fs::perms::owner_all, ec);
}

}  // namespace
}  // namespace zelvo::test

// A track's 59 real-time parameters and the 11 of each chord voice: what they are, what
// they drive, and the tables that shape them.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EngineFixture.h"
#include "GracePeriod.h"
#include "PlayerReceiveParameter.h"
#include "PlayerTrackFile.h"
#include "Table.h"
#include "TableStore.h"

namespace zelvo::test {
namespace {

// EngineFixture stands first among the bases, so the engine exists before the player member calls
// Add. The tests reach Tracks[0] without adding a track themselves: a new player already has one.
struct PlayerTrackParametersTest : EngineFixture, ::testing::Test {
    DatPlayer* player = Add<DatPlayer>();
    DatOnePlayerTrack& track() { return *player->Tracks[0]; }
};

// One row of the parameter table: name, control kind, range.
struct TrackParameterRow {
    const char* name;
    // kind is compared with the integer value of controlKind, lo and hi with the parameter's
    // minimum and maximum.
    int kind, lo, hi;
};

TEST_F(PlayerTrackParametersTest, TheFiftyNineParametersStandInTheirOrder) {
    // A row's position is the parameter's index, and the tests here address parameters by that
    // bare number: 9 is "Play Speed", 5 "Freeze", 41 "One by One Mute %". A row put in or taken
    // out shifts every index after it, so those numbers have to move with it.
    const TrackParameterRow rows[] = {
        {"Audio Panning", 1, -100, 100},
        {"Audio Pitch Clean", 1, 0, 100},
        {"Mute", 2, 0, 1},
        {"Start-Stop", 2, 0, 1},
        {"Wait-Continue", 2, 0, 1},
        {"Freeze", 2, 0, 1},
        {"Mode 1", 2, 0, 1},
        {"Mode 2", 2, 0, 1},
        {"Mode 3", 2, 0, 1},
        {"Play Speed", 1, -999, 999},
        {"Pitch Register", 3, 0, 127},
        {"More Less %", 1, 1, 200},
        {"Move Notes %", 3, -100, 100},
        {"Pitch + -", 1, -127, 127},
        {"Veloc. %", 1, 1, 200},
        {"Legato %", 1, 1, 200},
        {"Quick Comment", 3, 0, 999},
        {"Max Phrs. Length", 3, 0, 100000},
        {"Min Phrs. Length", 3, 0, 100000},
        {"Min Rest Betw. Phr", 3, 0, 100000},
        {"Max Rest Betw. Phr", 3, 0, 100000},
        {"Platzhalter", 1, 0, 127},
        {"Platzhalter", 1, 0, 127},
        {"Platzhalter", 1, 0, 127},
        {"Platzhalter", 1, 0, 127},
        {"Platzhalter", 1, 0, 127},
        {"Platzhalter", 1, 0, 127},
        {"Platzhalter", 1, 0, 127},
        {"Platzhalter", 1, 0, 127},
        {"Platzhalter", 1, 0, 127},
        {"Max. Dissonance", 1, 0, 127},
        {"Min. Dissonance", 1, 0, 127},
        {"Contrary Motion", 2, 0, 1},
        {"Rich Chords", 2, 0, 1},
        {"Parallel Chords OK", 2, 0, 1},
        {"Horiz. Pitch Repet", 2, 0, 1},
        {"Prio. Vert. Intvl", 4, 0, 127},
        {"Prio. Horiz. Intvl", 4, 0, 127},
        {"Prio. Dissonance", 4, 0, 127},
        {"Prio. Contr. Motion", 4, 0, 127},
        {"Prio. Voice Range", 4, 0, 127},
        {"One by One Mute %", 1, 0, 100},
        {"Platzhalter, noch mehr", 1, 0, 127},
        {"Platzhalter, noch mehr", 1, 0, 127},
        {"Platzhalter, noch mehr", 1, 0, 127},
        {"Platzhalter, noch mehr", 1, 0, 127},
        {"Platzhalter, noch mehr", 1, 0, 127},
        {"Platzhalter, noch mehr", 1, 0, 127},
        {"Platzhalter, noch mehr", 1, 0, 127},
        {"Platzhalter, noch mehr", 1, 0, 127},
        {"Number of used Phrs", 1, 1, 100},
        {"Phrase Repeat Chance %", 1, 0, 100},
        {"Max. Phr. Length (Notes)", 1, 1, 999},
        {"Min. Phr. Length (ms.)", 3, 0, 100000},
        {"Max. Phr. Length (ms.)", 3, 0, 100000},
        {"Lines Play Mel-Notes", 2, 0, 1},
        {"Lines Play Chord-Top-N", 2, 0, 1},
        {"Lines Play Chord-Mid-N", 2, 0, 1},
        {"Lines Play Chord-Bass-N", 2, 0, 1},
    };
    // Both sizes are asserted rather than expected, because the loop indexes Parameters by row and
    // would run past the end of a shorter list.
    ASSERT_EQ(std::size(rows), 59u);
    ASSERT_EQ(track().Parameters.size(), 59u);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const PlayerReceiveParameter& p = *track().Parameters[i];
        EXPECT_EQ(p.name, rows[i].name);
        EXPECT_EQ(static_cast<int>(p.controlKind), rows[i].kind);
        EXPECT_EQ(p.minimum.load(), rows[i].lo);
        EXPECT_EQ(p.maximum.load(), rows[i].hi);
        EXPECT_EQ(p.ownIndex, static_cast<int>(i));
        EXPECT_EQ(p.channel.load(), 1);
        EXPECT_EQ(p.controller.load(), i == 5 ? 64 : 1);  // "Freeze" on the sustain pedal
        EXPECT_EQ(p.parameterId, i == 41 ? 1 : 0);
        EXPECT_EQ(p.owner, player);
        EXPECT_EQ(p.Player, player);
        EXPECT_EQ(p.Track, &track());
        EXPECT_EQ(p.TrackNumber.Load(), 1);
        EXPECT_EQ(p.ExtraText, "Track 1");
        // The five "Prio." rows, 36 to 40, count from 0 to 4 and the rest hold -1. Row 38 gives 38
        // - 36 = 2, the same slot of ChordPriorities that its Word points to further down.
        EXPECT_EQ(p.PriorityIndex, i >= 36 && i <= 40 ? static_cast<int>(i) - 36 : -1);
        EXPECT_NE(p.intTarget, nullptr);  // the player applies the value
        EXPECT_EQ(p.on.load(), 0);
        // This compares the parameter's pointer with the track's own slot, so it asks for no
        // particular table. It holds for a track that has not built its tables yet, where the
        // parameter's pointer is still null.
        EXPECT_EQ(p.table.load(), track().ParameterTables[i].get());
    }
    // What a few of them drive, placeholders included.
    DatOnePlayerTrack& t = track();
    EXPECT_EQ(t.Parameters[9]->Word.load(), &t.PlaySpeed);
    // The Mode parameters start at index 6, so index 8, "Mode 3", lands on button 8 - 6 = 2.
    EXPECT_EQ(t.Parameters[8]->Word.load(), &t.ModeButtons[2]);
    // Row 25 is called "Platzhalter" and still drives a real word. The name alone does not tell
    // that a parameter is without effect.
    EXPECT_EQ(t.Parameters[25]->Word.load(), &t.MaxRest);
    EXPECT_EQ(t.Parameters[38]->Word.load(), &t.ChordPriorities[2]);
    EXPECT_EQ(t.Parameters[53]->Word.load(), &t.MinPhraseTime);
    EXPECT_EQ(t.Parameters[58]->Word.load(), &t.PlayChordBass);
    // The dissonance pair.
    EXPECT_EQ(t.Parameters[30]->Word.load(), &t.Rules->MaxDissonance);
    // The partners cross over: the maximum's parameter points to the minimum's word and the other
    // way round, while role says which end of the range a parameter is.
    EXPECT_EQ(t.Parameters[30]->pair.partner.load(), &t.Rules->MinDissonance);
    EXPECT_EQ(t.Parameters[31]->pair.partner.load(), &t.Rules->MaxDissonance);
    EXPECT_EQ(t.Parameters[30]->pair.lock.load(), &t.Rules->MinMaxLock);
    EXPECT_EQ(t.Parameters[30]->pair.role, PairRole::Maximum);
    EXPECT_EQ(t.Parameters[31]->pair.role, PairRole::Minimum);
}

// Every table added here maps i to i * factor, so one looked-up value tells which table was taken:
// at 10, factor 2 gives 20, factor 3 gives 30, and the default table gives 10 back unchanged.
TEST_F(PlayerTrackParametersTest, StoreTablesShapeNewTracksAndVoices) {
    engine->Tables = std::make_unique<TableStore>(dialogs);
    auto add = [&](const std::string& name, int factor) {
        auto table = std::make_unique<Table>();
        table->name = name;
        for (int i = 0; i < kTableSize; ++i) table->SetScaled(i, i * factor);
        engine->Tables->Append(std::move(table));
    };
    add("PT_P-Tr Play Speed", 2);
    add("PT_P-Tr Play Speed", 3);                   // only the first of a name counts
    add("PT_P-Tr Mute extra", 4);                   // a track's table is named exactly
    add("PT_P-Chord-Tr Transpose (semitones)", 5);  // a voice's only begins so
    // A second player is added once the store is filled, so that its first track is created with
    // these tables in place. The fixture's own player was there before the store.
    DatPlayer* fresh = Add<DatPlayer>();
    DatOnePlayerTrack& t = *fresh->Tracks[0];
    t.UseParameterTables();
    const Table* speed = t.Parameters[9]->table.load();
    EXPECT_EQ(speed->name, "PT_P-Tr Play Speed");
    EXPECT_EQ(speed->Scaled(10), 20);
    // The track's table has the same name and values as the store's but is another object, so a
    // change to one does not reach the other.
    EXPECT_NE(speed, engine->Tables->Find("PT_P-Tr Play Speed"));  // a copy of its own
    EXPECT_EQ(t.Parameters[2]->table.load()->name, kDefaultTableName);
    // Had "PT_P-Tr Mute extra" been accepted for "Mute", this would be 40.
    EXPECT_EQ(t.Parameters[2]->table.load()->Scaled(10), 10);
    for (const auto& voice : t.VoiceParameters) {
        // The parameter is named just "Transpose", and the longer table name matches by its
        // beginning: 10 * 5 = 50. Index 5, "Volume-Velocity %", has no table in the store and
        // falls back to the default.
        EXPECT_EQ(voice->Parameters[4]->table.load()->Scaled(10), 50);
        EXPECT_EQ(voice->Parameters[5]->table.load()->name, kDefaultTableName);
    }
    EXPECT_TRUE(dialogs.shown.empty());  // a missing table is no error
}

// A track holds its value tables from its first use on: until then it saves the tables its
// parameters start with, and whatever switches a parameter to real-time control gives the
// controller the store's table. A copy has tables of its own only when its source has.
TEST_F(PlayerTrackParametersTest, ATrackBuildsItsTablesOnFirstUseAndSavesTheSameBytesBefore) {
    engine->Tables = std::make_unique<TableStore>(dialogs);
    for (const auto& [name, factor] : {std::pair{"PT_P-Tr Play Speed", 2}, {"PT_P-Chord-Tr Transpose", 5}}) {
        auto table = std::make_unique<Table>();
        table->name = name;
        for (int i = 0; i < kTableSize; ++i) table->SetScaled(i, i * factor);
        engine->Tables->Append(std::move(table));
    }
    DatPlayer* fresh = Add<DatPlayer>();
    DatOnePlayerTrack& unused = *fresh->Tracks[0];
    unused.SetVoiceCount(3);
    EXPECT_FALSE(unused.HasParameterTables());
    EXPECT_EQ(unused.Parameters[9]->table.load(), nullptr);
    EXPECT_EQ(unused.VoiceParameters[2]->Parameters[4]->table.load(), nullptr);
    // The image is taken while the table pointers are still null and compared again after they are
    // built. Saving therefore has to write for an unused track exactly what building its tables
    // would give, or the file would depend on whether the track had been used.
    const std::vector<uint8_t> before = PlayerTrackFileImage(unused);
    unused.UseParameterTables();
    EXPECT_TRUE(PlayerTrackFileImage(unused) == before);
    EXPECT_EQ(unused.Parameters[9]->table.load()->Scaled(10), 20);
    EXPECT_EQ(unused.VoiceParameters[2]->Parameters[4]->table.load()->Scaled(10), 50);
    unused.SetVoiceCount(4);  // a voice added later has its tables too
    EXPECT_EQ(unused.VoiceParameters[3]->Parameters[4]->table.load()->Scaled(10), 50);

    DatOnePlayerTrack& other = *fresh->AddTrack();
    EXPECT_FALSE(fresh->CopyTrack(other)->HasParameterTables());
    PlayerReceiveParameter& speed = *other.Parameters[9];
    speed.controller = 7;
    // Nobody calls UseParameterTables on this track: registering the parameter has to build the
    // tables, so that they are there before the first controller value comes in.
    fresh->SetRemoteRegistration(&speed, true);
    EXPECT_TRUE(other.HasParameterTables());
    // The channel is still the 1 that parameters start with, and the controller is the 7 set
    // above. The value 10 goes through the factor 2 table and reaches PlaySpeed as 20; without the
    // table it would arrive as 10.
    fresh->Receivers().Dispatch(true, 1, 7, 10);
    EXPECT_EQ(other.PlaySpeed.Load(), 20);
    DatOnePlayerTrack* copy = fresh->CopyTrack(other);
    ASSERT_TRUE(copy->HasParameterTables());
    EXPECT_NE(copy->Parameters[9]->table.load(), speed.table.load());
    EXPECT_EQ(copy->Parameters[9]->table.load()->Scaled(10), 20);
}

// The tables the repository ships: every parameter but the placeholders finds its own.
TEST_F(PlayerTrackParametersTest, TheShippedTablesServeEveryParameter) {
    // Three steps up from this source file, past the file name, "player" and "tests", give the
    // repository root. Moving the file to another depth changes what root means.
    const std::filesystem::path root =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    engine->Tables = std::make_unique<TableStore>(dialogs);
    engine->Tables->LoadTablesFolder(root);
    // A wrong root would leave the store without the shipped tables and make the loops below fail
    // for one parameter after another. Stopping here points to the folder instead.
    ASSERT_NE(engine->Tables->Find("PT_Player Global Active"), nullptr);
    DatOnePlayerTrack& t = *Add<DatPlayer>()->Tracks[0];
    t.UseParameterTables();
    for (const auto& p : t.Parameters) {
        // The prefix covers both spellings, "Platzhalter" and "Platzhalter, noch mehr".
        const bool placeholder = p->name.starts_with("Platzhalter");
        EXPECT_EQ(p->table.load()->name, placeholder ? kDefaultTableName : "PT_P-Tr " + p->name);
    }
    for (const auto& p : t.VoiceParameters[1]->Parameters)
        EXPECT_EQ(p->table.load()->name, "PT_P-Chord-Tr " + p->name);
    EXPECT_EQ(t.Parameters[5]->table.load()->Scaled(63), 0);  // "Freeze" from 64
    EXPECT_EQ(t.Parameters[5]->table.load()->Scaled(64), 1);
    EXPECT_EQ(t.VoiceParameters[1]->Parameters[4]->table.load()->Scaled(64), 0);  // "Transpose" centred
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PlayerTrackParametersTest, EachVoiceHasElevenParametersOnItsWords) {
    DatOnePlayerTrack& t = track();
    ASSERT_EQ(t.VoiceParameters.size(), t.Rules->Voices.size());
    const char* names[] = {"Max Horiz. Intvl",   "Min Horiz. Intvl",  "Max Voice Range",
                           "Min Voice Range",    "Transpose",         "Volume-Velocity %",
                           "Audio Panning",      "Pitch Clean %",     "Mute",
                           "Max Vertical Intvl", "Min Vertical Intvl"};
    for (size_t v = 0; v < t.VoiceParameters.size(); ++v) {
        const auto& ps = t.VoiceParameters[v]->Parameters;
        for (size_t i = 0; i < ps.size(); ++i) {
            EXPECT_EQ(ps[i]->name, names[i]);
            EXPECT_EQ(ps[i]->Track, &t);
            EXPECT_EQ(ps[i]->controlKind, i == 8 ? ControlKind::Toggle : ControlKind::NumberField);
        }
        EXPECT_EQ(ps[0]->Word.load(), &t.Rules->Voices[v].MaxHorizontal);
        EXPECT_EQ(ps[1]->pair.partner.load(), &t.Rules->Voices[v].MaxHorizontal);
        EXPECT_EQ(ps[8]->Word.load(), &t.Rules->Voices[v].Mute);
        // The vertical intervals belong to Pairs, not to Voices, though they use the same index v.
        // Code that replaces the voices has to bind these words again as well.
        EXPECT_EQ(ps[10]->Word.load(), &t.Rules->Pairs[v].MinVertical);
        EXPECT_EQ(ps[10]->pair.role, PairRole::Minimum);
    }
}

TEST_F(PlayerTrackParametersTest, AChangedVoiceCountKeepsTheOthersParameters) {
    DatOnePlayerTrack& t = track();
    // The addresses serve as identities and are only compared, not followed, since some of these
    // parameters go away when the count shrinks.
    std::vector<const PlayerReceiveParameter*> before;
    for (const auto& v : t.VoiceParameters) before.push_back(v->Parameters[0].get());
    t.SetVoiceCount(6);  // voices 1..3 move to 4..6 - 1, two new ones come in at 1 and 2
    ASSERT_EQ(t.VoiceParameters.size(), 6u);
    EXPECT_EQ(t.VoiceParameters[0]->Parameters[0].get(), before[0]);
    // Voice 0 keeps its place and the others move up by the two voices put in: old 1 is now at 3
    // and old 3 at 5.
    EXPECT_EQ(t.VoiceParameters[3]->Parameters[0].get(), before[1]);
    EXPECT_EQ(t.VoiceParameters[5]->Parameters[0].get(), before[3]);
    EXPECT_NE(t.VoiceParameters[1]->Parameters[0].get(), before[1]);
    // The parameter objects moved along with their voices, but Word must point to the voice at the
    // present index. A pointer kept from before the change would drive the wrong voice or the
    // replaced array.
    for (size_t v = 0; v < 6; ++v)
        EXPECT_EQ(t.VoiceParameters[v]->Parameters[4]->Word.load(), &t.Rules->Voices[v].Transpose);
    t.SetVoiceCount(2);  // the voices just below the top go
    ASSERT_EQ(t.VoiceParameters.size(), 2u);
    EXPECT_EQ(t.VoiceParameters[0]->Parameters[0].get(), before[0]);
    EXPECT_EQ(t.VoiceParameters[1]->Parameters[0].get(), before[3]);
    EXPECT_EQ(t.VoiceParameters[1]->Parameters[9]->Word.load(), &t.Rules->Pairs[1].MaxVertical);
}

// A controller writes a voice's word while the GUI thread replaces the voice array: the
// old array outlives every write that may still reach it.
TEST_F(PlayerTrackParametersTest, AVoiceWordStaysWritableWhileTheVoiceCountChanges) {
    DatOnePlayerTrack& t = track();
    // Voice 0 stays through every change of the count, so this pointer can be used by the other
    // thread for the whole run.
    PlayerReceiveParameter* top = t.VoiceParameters[0]->Parameters[4].get();
    std::atomic<bool> stop{false};
    std::thread controller([&] {
        for (int32_t v = 0; !stop.load(); v = (v + 1) % 12) {
            // The section must be open before Word is loaded and stay open until the store is
            // done, because that is what keeps the array behind the loaded pointer alive. It
            // closes at the end of each pass, so the writer does not hold up reclaiming for the
            // whole test.
            GracePeriod::ReadSection section;
            top->Word.load()->Store(v);
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Alternating 6 and 3 makes every round a real change, the first one going from 4 to 6,
        // and Reclaim runs in the same round while the writer is still busy.
        t.SetVoiceCount(i % 2 == 0 ? 6 : 3);
        GracePeriod::Instance().Reclaim();
    }
    stop = true;
    controller.join();
    EXPECT_EQ(top->Word.load(), &t.Rules->Voices[0].Transpose);
    EXPECT_EQ(t.VoiceParameters[0]->Parameters[4].get(), top);
}

TEST_F(PlayerTrackParametersTest, ADeletedTrackLeavesNoReceiverBehind) {
    // Built directly and not through AddTrack, this track is not in the player's list. The test
    // owns it and can delete it at a moment of its own choosing.
    auto* extra = new DatOnePlayerTrack(*player, nullptr);
    PlayerReceiveParameter& speed = *extra->Parameters[9];
    PlayerReceiveParameter& voiceMute = *extra->VoiceParameters[2]->Parameters[8];
    speed.channel = 3;
    voiceMute.channel = 4;
    speed.on = 1;
    voiceMute.on = 1;
    player->AddReceiver(&speed);
    player->AddReceiver(&voiceMute);
    // Without this check the later "no receivers" could hold simply because nothing had ever been
    // registered.
    ASSERT_TRUE(player->ChannelHasReceivers(&speed));
    extra->SetVoiceCount(2);  // voice 2 goes, and its receiver with it
    EXPECT_FALSE(player->ChannelHasReceivers(&voiceMute));
    EXPECT_TRUE(player->ChannelHasReceivers(&speed));
    // ChannelHasReceivers is asked through a parameter and its channel. speed dies with the track,
    // so a separate parameter on the same channel 3 asks the question afterwards.
    PlayerReceiveParameter probe;
    probe.channel = 3;
    delete extra;
    EXPECT_FALSE(player->ChannelHasReceivers(&probe));
    GracePeriod::Instance().Synchronize();
}

}  // namespace
}  // namespace zelvo::test

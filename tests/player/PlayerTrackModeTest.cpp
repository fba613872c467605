// A track's creation, copying, Mode presets and chord priorities.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EngineFixture.h"
#include "PlayerReceiveParameter.h"
#include "Table.h"
#include "TrackParameters.h"

namespace zelvo::test {
namespace {

// A player whose tests add tracks as the editor will: built, then appended.
struct PlayerTrackModeTest : EngineFixture, ::testing::Test {
    DatPlayer* player = Add<DatPlayer>();
    DatOnePlayerTrack* Append(const DatOnePlayerTrack* source = nullptr) {
        return source != nullptr ? player->CopyTrack(*source) : player->AddTrack();
    }
    DatOnePlayerTrack& first() { return *player->Tracks[0]; }
};

TEST_F(PlayerTrackModeTest, NewTracksAreNumberedAndCopiesNamedAfterTheirSource) {
    DatOnePlayerTrack* second = Append();
    EXPECT_EQ(second->Name, "Track 2");
    EXPECT_EQ(second->Index.Load(), 1);
    EXPECT_EQ(second->Number.Load(), 2);
    EXPECT_EQ(second->NextEventTick.Load(), engine->Now());
    DatOnePlayerTrack* third = Append(&first());
    EXPECT_EQ(third->Name, "Track 3 (C.Track 1)");
    EXPECT_EQ(third->Index.Load(), 2);
    EXPECT_EQ(third->Parameters[0]->TrackNumber.Load(), 3);
}

TEST_F(PlayerTrackModeTest, ACopyTakesSettingsParametersAndTables) {
    DatOnePlayerTrack& s = first();
    s.PlaySpeed = 150;
    s.ChordsOn = 1;
    s.IndivMidi.on = 1;
    s.IndivMidi.number = 4;
    s.SetVoiceCount(3);
    s.Rules->Edit([](AkkordProduktionsRegeln& r) {
        r.Voices[1].Transpose = 7;
        r.MaxDissonance = 40;
    });
    PlayerReceiveParameter& speed = *s.Parameters[9];
    speed.channel = 5;
    speed.controller = 7;
    speed.on = 1;
    player->AddReceiver(&speed);
    s.UseParameterTables();
    s.ParameterTables[9]->SetScaled(3, 99);
    s.VoiceParameters[1]->Parameters[4]->controller = 9;
    DatOnePlayerTrack* copy = Append(&s);
    EXPECT_EQ(copy->PlaySpeed.Load(), 150);
    EXPECT_EQ(copy->ChordsOn.Load(), 1);
    EXPECT_EQ(copy->IndivMidi.on.Load(), 0);  // outputs stay the source's own
    EXPECT_EQ(copy->Rules->VoiceCount, 3);
    EXPECT_EQ(copy->Rules->Voices[1].Transpose.Load(), 7);
    EXPECT_EQ(copy->Rules->MaxDissonance.Load(), 40);
    ASSERT_EQ(copy->VoiceParameters.size(), 3u);
    const PlayerReceiveParameter& p = *copy->Parameters[9];
    EXPECT_EQ(p.channel.load(), 5);
    EXPECT_EQ(p.controller.load(), 7);
    EXPECT_EQ(p.ExtraText, "Copy of Track 1");
    EXPECT_EQ(p.on.load(), 1);
    EXPECT_EQ(p.Word.load(), &copy->PlaySpeed);
    EXPECT_EQ(p.table.load()->Scaled(3), 99);
    EXPECT_NE(p.table.load(), speed.table.load());
    EXPECT_EQ(copy->VoiceParameters[1]->Parameters[4]->controller.load(), 9);
    EXPECT_EQ(copy->VoiceParameters[1]->Parameters[4]->Word.load(), &copy->Rules->Voices[1].Transpose);
    // Both are registered: removing the source's leaves the copy's.
    player->RemoveReceiver(&speed);
    speed.on = 0;
    EXPECT_TRUE(player->ChannelHasReceivers(&p));
}

TEST_F(PlayerTrackModeTest, ANewTracksPresetsRecallToNoChange) {
    DatOnePlayerTrack& t = first();
    const auto presets = t.ModePresets;
    for (int32_t n = 0; n < kModePresets; ++n) {
        t.RecallMode(n);
        t.ApplyModeFully(n);
        t.StoreMode(n);
    }
    EXPECT_EQ(t.ModePresets, presets);
    EXPECT_EQ(t.PlaySpeed.Load(), 100);
    EXPECT_EQ(t.Parameters[9]->on.load(), 0);
}

TEST_F(PlayerTrackModeTest, RecallRestoresValuesAndPutsRemoteOnesUnderControl) {
    DatOnePlayerTrack& t = first();
    PlayerReceiveParameter& speed = *t.Parameters[9];
    PlayerReceiveParameter& legato = *t.Parameters[15];
    speed.channel = 2;
    speed.on = 1;
    player->AddReceiver(&speed);
    t.Legato = 80;
    t.StoreMode(1);
    t.SetChordPriority(0, 0);  // weighs 10 until the preset brings 64 back
    player->RemoveReceiver(&speed);
    speed.on = 0;
    legato.on = 1;
    player->AddReceiver(&legato);
    t.PlaySpeed = 77;
    t.Legato = 150;
    t.RecallMode(1);
    EXPECT_EQ(speed.on.load(), 1);  // under control again, its value kept
    EXPECT_TRUE(player->ChannelHasReceivers(&speed));
    EXPECT_EQ(t.PlaySpeed.Load(), 77);
    EXPECT_EQ(legato.on.load(), 0);  // stored as not controlled: value back, control off
    EXPECT_EQ(t.Legato.Load(), 80);
    EXPECT_EQ(t.ChordPriorities[0].Load(), 64);
    EXPECT_FLOAT_EQ(t.Rules->Weights[0].Load(), 1.0f);
}

TEST_F(PlayerTrackModeTest, AControllersRecallLeavesRegistrationToTheGuiThread) {
    DatOnePlayerTrack& t = first();
    PlayerReceiveParameter& speed = *t.Parameters[9];
    speed.channel = 6;
    speed.on = 1;
    player->AddReceiver(&speed);
    t.StoreMode(2);
    player->RemoveReceiver(&speed);
    speed.on = 0;
    {
        const DatPlayer::ApplyingRemote inside;  // as a Mode controller recalls it
        t.RecallMode(2);
    }
    EXPECT_FALSE(player->ChannelHasReceivers(&speed));
    player->HandleNotification(kPlayerApplyRegistrations);
    EXPECT_EQ(speed.on.load(), 1);
    EXPECT_TRUE(player->ChannelHasReceivers(&speed));
}

// A Mode asked for from the panel or by a controller is recalled by the Player's next slow
// tick, never on the asking thread, with the editor open or closed: its values and current
// Mode change there, the assignments it switches are posted, and the editor is told.
TEST_F(PlayerTrackModeTest, ARecallAskedForAppliesAtTheNextSlowTick) {
    DatOnePlayerTrack& t = first();
    PlayerReceiveParameter& speed = *t.Parameters[9];
    PlayerReceiveParameter& mode2 = *t.Parameters[kFirstModeParameter + 1];
    speed.channel = 3;
    for (const bool controller : {false, true})
        for (const int editorOpen : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << (controller ? "a controller" : "the panel")
                                              << (editorOpen != 0 ? ", editor open" : ", editor closed"));
            player->EditorOpen = editorOpen;
            speed.on = 1;
            player->AddReceiver(&speed);
            t.Legato = 80;
            t.StoreMode(1);
            player->RemoveReceiver(&speed);
            speed.on = 0;
            t.Legato = 150;
            t.CurrentMode = 0;
            mode2.Changed = 0;

            if (controller)
                mode2.ReceiveInt(1, 1, 0, 1);
            else
                t.AskMode(1);
            EXPECT_EQ(t.Legato.Load(), 150) << "recalled on the asking thread";
            EXPECT_EQ(t.CurrentMode.Load(), 0);
            EXPECT_EQ(t.ChosenMode(), 1);
            std::vector<int> codes;
            notifier.Drain([&](const Notification& n) { codes.push_back(n.code); });
            EXPECT_TRUE(codes.empty());

            player->SlowTick(engine->Now());
            EXPECT_EQ(t.Legato.Load(), 80);
            EXPECT_EQ(t.CurrentMode.Load(), 1);
            EXPECT_EQ(t.PendingMode.Load(), -1);
            EXPECT_EQ(mode2.Changed.Load(), 1) << "the refresh shows the panel";
            EXPECT_FALSE(player->ChannelHasReceivers(&speed)) << "registered on the slow thread";
            notifier.Drain([&](const Notification& n) {
                codes.push_back(n.code);
                engine->DeliverNotification(n);
            });
            EXPECT_EQ(codes, (std::vector<int>{kPlayerApplyRegistrations, kPlayerRefreshEditor}));
            EXPECT_EQ(speed.on.load(), 1);
            EXPECT_TRUE(player->ChannelHasReceivers(&speed));

            // Taken up once: the next tick recalls nothing.
            t.Legato = 99;
            player->SlowTick(engine->Now());
            EXPECT_EQ(t.Legato.Load(), 99);
            player->RemoveReceiver(&speed);
            speed.on = 0;
        }
}

TEST_F(PlayerTrackModeTest, BadPresetWordsAreClampedToTheirRanges) {
    DatOnePlayerTrack& t = first();
    auto& preset = t.ModePresets[0];
    preset[23] = 99;     // MIDI channel
    preset[48] = 7;      // phrase chords
    preset[18] = -5000;  // "Play Speed"
    preset[32] = 400;    // recent-pitch index
    preset[50] = 0;      // info channel
    preset[10] = 1;      // following, at an index no track has
    preset[11] = 500;
    t.ModeRemoteValues[0][9].value = 5000;
    t.ApplyModeFully(0);
    EXPECT_EQ(t.MidiChannel.Load(), 16);
    EXPECT_EQ(t.PhraseChords.Load(), 2);
    EXPECT_EQ(t.PlaySpeed.Load(), -999);
    EXPECT_EQ(t.RecentPitchIndex.Load(), kRecentPitches - 1);
    EXPECT_EQ(t.AlgorithmInfo[0].channel.Load(), 1);
    EXPECT_EQ(t.Followed.load(), nullptr);
    preset[23] = -3;
    t.RecallMode(0);
    EXPECT_EQ(t.MidiChannel.Load(), 1);
    EXPECT_EQ(t.PlaySpeed.Load(), 999);  // the stored parameter value, clamped
}

TEST_F(PlayerTrackModeTest, PresetsKeepWhetherATrackIsFollowedAndRefuseCycles) {
    DatOnePlayerTrack* second = Append();
    DatOnePlayerTrack* third = Append();
    second->Followed = &first();
    second->StoreMode(0);
    EXPECT_EQ(second->ModePresets[0][10], 1);  // never a reference
    EXPECT_EQ(second->ModePresets[0][11], 0);
    second->Followed = nullptr;
    second->RecallMode(0);
    EXPECT_EQ(second->Followed.load(), &first());
    // The followed track moved: the following stays as it is.
    player->MoveTrack(0, 2);
    second->Followed = third;
    second->RecallMode(0);
    EXPECT_EQ(second->Followed.load(), third);
    player->MoveTrack(2, 0);
    // First follows second, so second following first from a preset would close a cycle.
    first().Followed = second;
    second->Followed = nullptr;
    second->RecallMode(0);
    EXPECT_EQ(second->Followed.load(), nullptr);
    // A stored 0 clears the following.
    first().Followed = nullptr;
    second->Followed = third;
    second->ModePresets[1][10] = 0;
    second->RecallMode(1);
    EXPECT_EQ(second->Followed.load(), nullptr);
    EXPECT_EQ(second->ModePresets[1][11], -1);
}

TEST_F(PlayerTrackModeTest, AMirroredPresetGetsItsParameterValuesBack) {
    DatOnePlayerTrack& t = first();
    t.ModePresets[1][18] = 250;   // "Play Speed" as a save image holds it
    t.ModePresets[1][17] = 5000;  // "Legato %", beyond its range
    t.ModeRemoteValues[1][9].value = -1;
    DatOnePlayerTrack::RestoreModesFromMirror(t, 0, 1);
    EXPECT_EQ(t.ModeRemoteValues[1][9].value.Load(), 250);
    EXPECT_EQ(t.ModeRemoteValues[1][15].value.Load(), 200);
    EXPECT_EQ(t.PlaySpeed.Load(), 100);  // the track itself is left alone
    EXPECT_EQ(player->TrackCount.Load(), 1);
}

// Priorities, in bar values, and the weights they give.
struct PriorityWeightCase {
    int32_t bar;
    float weight;
};

TEST_F(PlayerTrackModeTest, ChordPrioritiesSpareTheHeldOneAndWeighTheRules) {
    DatOnePlayerTrack& t = first();
    t.ChordPriorities[0] = 20;
    t.HeldPriority = 0;
    t.SetChordPriority(2, 10);
    const int32_t want[5] = {54, 64, 10, 64, 64};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(t.ChordPriorities[i].Load(), want[i]) << i;
    for (const PriorityWeightCase c : {PriorityWeightCase{127, 0.0f}, {64, 1.0f}, {63, 1.0f}, {0, 10.0f}}) {
        t.HeldPriority = -1;
        t.SetChordPriority(4, c.bar);
        EXPECT_FLOAT_EQ(t.Rules->Weights[4].Load(), c.weight) << c.bar;
    }
}

}  // namespace
}  // namespace zelvo::test

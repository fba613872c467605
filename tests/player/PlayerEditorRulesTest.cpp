// The player editor's rules that need no window.
#include "PlayerEditorRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AkkordProduktionsRegeln.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EngineFixture.h"
#include "PlayerView.h"

namespace zelvo::test {
namespace {

class DeletionRecorder : public PlayerView {
public:
    void OutputAdded(int32_t, const std::string&, int32_t) override {}
    void OutputHintChanged(int32_t, const std::string&, const std::string&) override {}
    void RemoteStateChanged() override {}
    void OutputDeleted(int32_t number) override { deleted.push_back(number); }
    std::vector<int32_t> deleted;
};

struct PlayerEditorRulesTest : EngineFixture, ::testing::Test {
    DatPlayer* player = Add<DatPlayer>();
    DatOnePlayerTrack& Track(int32_t i) { return *player->Tracks[static_cast<size_t>(i)]; }
};

TEST_F(PlayerEditorRulesTest, TheFollowListOffersOnlyOtherIndependentTracks) {
    EXPECT_EQ(FillFollowList(*player, Track(0)).Items, std::vector<std::string>{kIndependentTrack});
    for (int i = 0; i < 3; ++i) player->AddTrack();
    Track(2).Followed = &Track(0);
    const FollowList list = FillFollowList(*player, Track(1));
    EXPECT_EQ(list.Items,
              (std::vector<std::string>{"Follows Track 1", "Follows Track 4", kIndependentTrack}));
    EXPECT_EQ(list.FollowMap[0], 0);
    EXPECT_EQ(list.FollowMap[1], 3);
    EXPECT_EQ(list.FollowMap[2], -1);
}

TEST_F(PlayerEditorRulesTest, TheFollowListMapsEveryTrackOfAFullPlayer) {
    while (player->TrackCount.Load() < kMaxPlayerTracks) ASSERT_NE(player->AddTrack(), nullptr);
    const FollowList list = FillFollowList(*player, Track(0));
    ASSERT_EQ(list.Items.size(), static_cast<size_t>(kMaxPlayerTracks));
    EXPECT_EQ(list.Items[kMaxPlayerTracks - 2], "Follows Track 200");
    EXPECT_EQ(list.FollowMap[kMaxPlayerTracks - 2], kMaxPlayerTracks - 1);
}

TEST(PriorityBarRuleTest, BarsAboveTheMiddleAreHeldAndWeighByTheirShownValue) {
    struct Case {
        int32_t position, shown, held;
        float weight;
    };
    // Bar index 2 is left at `position`; priority 4 was held.
    for (const Case c : {Case{127, 0, 4, 0.0f}, {64, 63, 4, 1.0f}, {63, 64, 2, 1.0f}, {0, 127, 2, 10.0f}}) {
        EXPECT_EQ(PriorityBarShown(c.position), c.shown) << c.position;
        EXPECT_EQ(HeldPriorityAfterExit(c.position, 2, 4), c.held) << c.position;
        EXPECT_FLOAT_EQ(PriorityWeight(c.position), c.weight) << c.position;
    }
}

TEST(RenamingRuleTest, OutputsTakeACutNameAndAFieldKeepsTwoLines) {
    struct Case {
        const char* text;
        const char* track;
        const char* voice;
    };
    for (const Case c : {Case{"Fifteen chars!!", "Fifteen c..", "Fifteen..-A"},
                         {"   Eight ch", "Eight ch", "Eight ch-A"},
                         {"Ten chars!", "Ten chars!", "Ten cha..-A"},
                         {"Eleven char", "Eleven ch..", "Eleven ..-A"}}) {
        EXPECT_EQ(TrackOutputName(c.text), c.track) << c.text;
        EXPECT_EQ(VoiceOutputName(c.text, 0), c.voice) << c.text;
    }
    EXPECT_EQ(VoiceOutputName("Bass", 2), "Bass-C");
    EXPECT_EQ(RenamedOutputCaption("Fifteen chars!!", kKindTrackFirst, -1), "Fifteen c.. Mid.   ");
    EXPECT_EQ(RenamedOutputCaption("Fifteen chars!!", kKindTrackFirst, 0), "Fifteen..-A Mid.   ");
    EXPECT_EQ(RenamedOutputCaption("Bass", kKindTrackFirst + 1, -1), "Bass Pb/Ct.   ");
    EXPECT_EQ(RenamedOutputCaption("Bass", kKindTrackLast, 1), "Bass-B Aud.   ");
    EXPECT_EQ(TrackNameOfText("Lead\nline"), "Lead\nline");
    EXPECT_EQ(TrackNameOfText("Lead\nline\n"), std::nullopt);
}

TEST_F(PlayerEditorRulesTest, DeletingAnOutputMovesTheLaterOnesDownOneNumber) {
    DeletionRecorder view;
    player->View = &view;
    DatOnePlayerTrack& a = Track(0);
    DatOnePlayerTrack& b = *player->AddTrack();
    b.SetVoiceCount(2);
    int32_t n = 0;
    player->CreateTrackOutputs(a.Name, 1, -1, &n);
    a.IndivMidi.on = 1;
    a.IndivMidi.number = n;
    player->CreateTrackOutputs(b.Name, 1, -1, &n);
    b.IndivMidi.on = 1;
    b.IndivMidi.number = n;
    player->CreateTrackOutputs(b.Name, -1, -1, &n);
    b.IndivAudio.on = 1;
    b.IndivAudio.number = n;
    player->CreateVoiceOutputs(b.Name, 1, -1, 1, &n);
    b.Rules->Edit([&](AkkordProduktionsRegeln& r) { r.Voices[1].IndividualMidiConnector = n; });
    ASSERT_EQ(n, 4);
    player->SetOutputHint(3, "audio of Track 2", 1);
    auto* probe = Add<ProbeModule>();
    Wire(player, probe, kKindTrackLast, kInputSignal, 2);

    player->DeleteIndividualOutput(2);

    EXPECT_EQ(a.IndivMidi.number.Load(), 1);
    EXPECT_EQ(b.IndivMidi.number.Load(), 0);
    EXPECT_EQ(b.IndivAudio.number.Load(), 2);
    EXPECT_EQ(b.Rules->Voices[1].IndividualMidiConnector, 3);
    EXPECT_EQ(player->IndividualOutputCount, 3);
    EXPECT_EQ(player->OutputHints(2).first, "audio of Track 2");
    ASSERT_EQ(player->Wires().Individual(1).size(), 1u);
    EXPECT_EQ(player->Wires().Individual(1)[0].target, probe);
    EXPECT_TRUE(player->Wires().Individual(2).empty());
    EXPECT_EQ(view.deleted, std::vector<int32_t>{2});
    player->View = nullptr;
}

}  // namespace
}  // namespace zelvo::test

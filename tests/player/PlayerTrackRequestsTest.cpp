// What a track panel asks of its track, the track to follow and the chords switch, applies
// at the Player's next slow tick, never on the asking thread; until then the panel's lists
// and texts show the choice.
#include <gtest/gtest.h>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EngineFixture.h"
#include "PlayerEditorRules.h"

namespace zelvo::test {
namespace {

struct PlayerTrackRequestsTest : EngineFixture, ::testing::Test {
    DatPlayer* player = Add<DatPlayer>();
    void SetUp() override {
        while (player->TrackCount.Load() < 3) ASSERT_NE(player->AddTrack(), nullptr);
    }
    DatOnePlayerTrack& track(int i) { return *player->Tracks[static_cast<size_t>(i)]; }
    void Tick() { player->SlowTick(engine->Now()); }
};

TEST_F(PlayerTrackRequestsTest, AFollowChoiceAppliesAtTheNextSlowTick) {
    DatOnePlayerTrack& first = track(0);
    DatOnePlayerTrack& second = track(1);
    DatOnePlayerTrack& third = track(2);
    player->AskFollow(second, &first);
    EXPECT_EQ(second.Followed.load(), nullptr) << "linked on the asking thread";
    EXPECT_EQ(second.ChosenLeader(), &first);
    EXPECT_EQ(player->FollowLinkText(second), "Follows Track 1");
    // The third track's list already leaves out the chosen follower.
    EXPECT_EQ(FillFollowList(*player, third).Items,
              (std::vector<std::string>{"Follows Track 1", kIndependentTrack}));
    Tick();
    EXPECT_EQ(second.Followed.load(), &first);
    EXPECT_EQ(second.PendingFollow.Load(), 0u);

    // Independent again: the link goes and the timing restarts from the tick that adopts it.
    second.NextEventTick = engine->Now() + 5000;
    player->AskFollow(second, nullptr);
    clock.Advance(7);
    EXPECT_EQ(second.Followed.load(), &first);
    EXPECT_EQ(second.ChosenLeader(), nullptr);
    EXPECT_EQ(player->FollowLinkText(second), kIndependentTrack);
    Tick();
    EXPECT_EQ(second.Followed.load(), nullptr);
    EXPECT_EQ(second.NextEventTick.Load(), engine->Now());

    // Taken up once: the next tick restarts nothing.
    second.NextEventTick = engine->Now() + 5000;
    clock.Advance(7);
    Tick();
    EXPECT_EQ(second.NextEventTick.Load(), engine->Now() - 7 + 5000);
}

// Between the choice and the tick the leader may go, or another choice may close a ring.
TEST_F(PlayerTrackRequestsTest, ALeaderGoneOrARingIsNotFollowed) {
    DatOnePlayerTrack& second = track(1);
    DatOnePlayerTrack& third = track(2);
    player->AskFollow(third, &second);
    player->DeleteTrack(&second);
    EXPECT_EQ(third.ChosenLeader(), nullptr);
    Tick();
    EXPECT_EQ(third.Followed.load(), nullptr);

    DatOnePlayerTrack& first = track(0);
    player->AskFollow(first, &third);
    player->AskFollow(third, &first);
    Tick();
    EXPECT_EQ(first.Followed.load(), &third);
    EXPECT_EQ(third.Followed.load(), nullptr) << "following the first would close a ring";
    EXPECT_EQ(third.ChosenLeader(), nullptr);
}

TEST_F(PlayerTrackRequestsTest, AChoiceReplacesTheTextOfALostLink) {
    DatOnePlayerTrack& second = track(1);
    second.Followed = &track(0);
    player->DeleteTrack(&track(0));
    EXPECT_EQ(player->FollowLinkText(second), kFollowedTrackDeleted);
    player->AskFollow(second, nullptr);
    EXPECT_EQ(player->FollowLinkText(second), kIndependentTrack);
}

TEST_F(PlayerTrackRequestsTest, TheChordsSwitchAppliesAtTheNextSlowTick) {
    DatOnePlayerTrack& t = track(0);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        t.AskChords(on);
        EXPECT_EQ(t.ChordsOn.Load(), on ? 0 : 1) << "switched on the asking thread";
        EXPECT_EQ(t.ChordsChosen(), on);
        Tick();
        EXPECT_EQ(t.ChordsOn.Load(), on ? 1 : 0);
        EXPECT_EQ(t.PendingChords.Load(), -1);
        // Taken up once: a word set since stays.
        t.ChordsOn = on ? 0 : 1;
        Tick();
        EXPECT_EQ(t.ChordsOn.Load(), on ? 0 : 1);
        t.ChordsOn = on ? 1 : 0;
    }
}

}  // namespace
}  // namespace zelvo::test

// The Player's slow tick and its Quick Comment scheduler on a real Listener.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "ListenerStage.h"
#include "PhraseSource.h"
#include "Random.h"

namespace zelvo::test {

// A Player that keeps the notes Quick Comment replays.
class ReplayWatchingPlayer : public DatPlayer {
public:
    using DatPlayer::DatPlayer;
    // Pairs a copy of the note with the address of the track it was emitted for, so tests can
    // check both after the replay has returned. The track is not owned here.
    struct Replayed {
        const DatOnePlayerTrack* track;
        PA_Note note;
    };
    std::vector<Replayed> replayed;

protected:
    // Records instead of calling the base method, so a replayed note goes no further than this
    // list. The list grows across ticks; a test that counts notes over several replays clears it
    // first.
    void EmitReplayedNote(DatOnePlayerTrack& track, const PA_Note& note) override {
        replayed.push_back({&track, note});
    }
};

// Stands between a Player and a Listener: says the memory is being replaced while told to.
class ForgettingSourceStandIn : public MidiModul, public PhraseSource {
public:
    // Keeps a bare pointer to the real source, which has to outlive this object. Apart from
    // Rebuilding, each PhraseSource call is passed straight on, so replays through it read the
    // same notes as the Listener itself.
    ForgettingSourceStandIn(ZelvoEngine& engine, PhraseSource* real) : MidiModul(engine), real_(real) {}
    RememberedNoteRef NoteRef(int32_t index) override { return real_->NoteRef(index); }
    PhraseRing Ring() const override { return real_->Ring(); }
    bool ReadNote(const RememberedNoteRef& note, RememberedNoteWords& out) const override {
        return real_->ReadNote(note, out);
    }
    PhraseGroup GroupBack(int back) const override { return real_->GroupBack(back); }
    int32_t EvaluationValue(PhraseBlock block, int word) const override {
        return real_->EvaluationValue(block, word);
    }
    // The flag can add a rebuilding state but can't hide a real one: with forgetting false the
    // answer is whatever the real source says.
    bool Rebuilding() const override { return forgetting || real_->Rebuilding(); }
    bool CopyRememberedCurve(const RememberedNoteRef& note, CopiedNoteCurve& out) override {
        return real_->CopyRememberedCurve(note, out);
    }
    bool IsCurrent(const RememberedNoteRef& note) const override { return real_->IsCurrent(note); }
    bool forgetting = false;

private:
    PhraseSource* real_;
};

// Gives each test a Player in the engine's active room and a fixed random seed, so the random
// choices in a replay repeat from run to run. The Player starts unlinked; a test calls Link before
// it plays anything.
struct PlayerReplayStage : ::testing::Test, ListenerStage {
    PlayerReplayStage() : ListenerStage(64) {
        player = Add<ReplayWatchingPlayer>();
        player->roomNumber = engine->ActiveRoom();
        Random::Seed(12345);
    }
    void Link() { Wire(listener, player, kKindListenerToPlayer, kInputListener, 0); }
    void Unlink() { Unwire(listener, player, kKindListenerToPlayer, kInputListener, 0); }
    PhraseSource& Source() { return *player->Phrases(); }
    // Plays a phrase of `count` notes of pitch 60, 40 ticks apart, then rests `restTicks`
    // after the last note's end.
    void PlayPhrase(int32_t count, int32_t restTicks, int32_t length = 20) {
        // The first note starts 20 ticks from now and the last one (count - 1) * 40 later.
        // PlayPhrase(5, 60) therefore stops at Now() + 20 + 160 + 20 + 60 = Now() + 260. A
        // negative rest stops before the last note has ended.
        const int32_t first = Now() + 20;
        Queue(EvenNotes(first, count, 40, {60}, length));
        RunTo(first + (count - 1) * 40 + length + restTicks);
    }
    // Reads word 1 of the live evaluation block, which the tests compare with the arming window of
    // 1 to 1099 ms. One tick is 5 ms here, so a rest of 60 ticks is about 300.
    int32_t RestMs() { return Source().EvaluationValue(PhraseBlock::Live, 1); }
    // Slot range of the newest finished notes: from the group in progress to the newest.
    int32_t NewestNote() {
        // Steps back from the write position by the number of notes still held; with none held it
        // is the write position itself. Callers subtract from it to reach the start of a short
        // phrase, such as last - 5 for six notes.
        const PhraseRing r = Source().Ring();
        return r.writeIndex - r.heldNotes;
    }

    ReplayWatchingPlayer* player = nullptr;
};

using PlayerModuleReplayTest = PlayerReplayStage;

// Each case blocks the scheduler one way, ticks, lifts the block and ticks again at the same time.
// Since nothing else changes between the two ticks, the block alone must account for the missing
// replay.
TEST_F(PlayerModuleReplayTest, NothingWhileInactiveUnlinkedOrForgettingAndResumingAfter) {
    auto* standIn = Add<ForgettingSourceStandIn>(static_cast<PhraseSource*>(listener));
    struct Case {
        const char* name;
        std::function<void()> block, unblock;
    };
    const std::vector<Case> cases = {
        {"Global Active off", [&] { player->active = 0; }, [&] { player->active = 1; }},
        {"no Listener", [&] { Unlink(); }, [&] { Link(); }},
        {"Listener forgetting",
         [&] {
             player->linkedListener.store(standIn);
             standIn->forgetting = true;
         },
         [&] { standIn->forgetting = false; }},
    };
    Link();
    player->Tracks[0]->QuickComment = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayPhrase(5, 60);
        // The rest has to lie inside the arming window; outside it, silence during the block would
        // prove nothing.
        ASSERT_GT(RestMs(), 0);
        ASSERT_LT(RestMs(), 1100);
        player->replayed.clear();
        // Zero makes the scheduler due at once and doubles as a marker: if it is still 0 after the
        // blocked tick, the scheduler returned before setting its next deadline.
        player->NextReplayTick = 0;
        c.block();
        player->SlowTick(Now());
        EXPECT_EQ(player->NextReplayTick.Load(), 0) << "the scheduler ran";
        EXPECT_TRUE(player->replayed.empty());
        c.unblock();
        player->SlowTick(Now());
        EXPECT_EQ(player->NextReplayTick.Load(), Now() + 200);
        EXPECT_FALSE(player->replayed.empty()) << "no replay after the block ended";
        // Let the rest grow past the arming window, so the next case starts afresh.
        RunTo(Now() + 400);
        // RunTo doesn't run the scheduler, so it takes an explicit tick to let the Player see the
        // long rest. Clearing the deadline makes sure that tick is not skipped.
        player->NextReplayTick = 0;
        player->SlowTick(Now());
    }
}

// The comparison with the deadline is strict and the next one counts from the tick that ran, not
// from the old deadline. Running at first + 201 gives first + 401, so a late tick shifts all later
// ones.
TEST_F(PlayerModuleReplayTest, TheSchedulerRunsOnTheFirstTickThenEvery200Ticks) {
    Link();
    PlayPhrase(3, 400);
    EXPECT_EQ(player->NextReplayTick.Load(), 0);
    const int32_t first = Now();
    player->SlowTick(first);
    EXPECT_EQ(player->NextReplayTick.Load(), first + 200);
    RunTo(first + 200);
    player->SlowTick(Now());
    EXPECT_EQ(player->NextReplayTick.Load(), first + 200) << "ran again at its deadline, not after it";
    RunTo(first + 201);
    player->SlowTick(Now());
    EXPECT_EQ(player->NextReplayTick.Load(), first + 401);
}

// Checks both ends of the window. In the first case the run stops at 40 + 2000 - 1900 = 140 ticks
// after the first note began, with both notes still sounding, so the rest reads 0.
TEST_F(PlayerModuleReplayTest, OnlyARestOf1To1099MsArmsAReplay) {
    struct Case {
        const char* name;
        int32_t length, rest;  // ticks
        bool arms;
    };
    // A held note leaves the rest at 0; 100 ticks = 500 ms; 260 ticks = 1300 ms.
    const Case cases[] = {
        {"note sounding", 2000, -1900, false}, {"500 ms", 20, 100, true}, {"1300 ms", 20, 260, false}};
    Link();
    player->Tracks[0]->QuickComment = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerReplayStage* stage = this;
        stage->PlayPhrase(2, c.rest, c.length);
        const int32_t rest = RestMs();
        if (c.arms) {
            EXPECT_GT(rest, 0);
            EXPECT_LT(rest, 1100);
        } else {
            // Confirms that the phrase really produced a rest outside the window, on either side,
            // before the scheduler is asked about it.
            EXPECT_TRUE(rest == 0 || rest >= 1100) << rest;
        }
        // Clears what an earlier case left, so the flag read below was set by this one tick.
        player->ReplayArmed = 0;
        player->NextReplayTick = 0;
        player->SlowTick(Now());
        EXPECT_EQ(player->ReplayArmed, c.arms ? 1 : 0);
        // Lets the 2000-tick notes end before the next phrase: the last has 1900 ticks left when
        // its case finishes, and 2100 covers that.
        RunTo(Now() + 2100);
    }
}

// The rests run from 60 to 140 ticks, 300 to 700 ms, all inside the arming window. QuickComment is
// left unset, so its absence is what keeps the flag and the list empty.
TEST_F(PlayerModuleReplayTest, WithoutQuickCommentNothingIsArmedOrReplayed) {
    Link();
    for (int round = 0; round < 5; ++round) {
        PlayPhrase(4, 60 + round * 20);
        player->NextReplayTick = 0;
        player->SlowTick(Now());
    }
    EXPECT_EQ(player->ReplayArmed, 0);
    EXPECT_TRUE(player->replayed.empty());
}

TEST_F(PlayerModuleReplayTest, CreditTiesGoToTheLowerIndexAndOnlyTracksWithQuickCommentCount) {
    Link();
    player->AddTrack();
    player->AddTrack();
    PlayPhrase(2, 400);
    player->SlowTick(Now());  // keys the credit to the list
    struct Case {
        // Entries are in track order. The result is a track index, or -1 when no track with Quick
        // Comment has credit above 0. In the third case the 90 is passed over because its track
        // has no Quick Comment, and 20 beats 10.
        std::array<int32_t, 3> quick, credit;
        int32_t best;
    };
    const Case cases[] = {
        {{5, 5, 5}, {30, 50, 50}, 1},  // a tie: the lower index
        {{5, 5, 5}, {50, 50, 50}, 0},
        {{0, 5, 5}, {90, 10, 20}, 2},  // no Quick Comment: not a candidate
        {{5, 5, 5}, {0, -4, 0}, -1},   // no credit
    };
    for (const Case& c : cases) {
        for (size_t t = 0; t < 3; ++t) {
            player->Tracks[t]->QuickComment = c.quick[t];
            player->ReplayCredit[t] = c.credit[t];
        }
        EXPECT_EQ(player->TrackWithMostCredit(), c.best);
    }
}

// Credit is stored by list position but belongs to a track. The list goes from first, second,
// third to second, third after the deletion, then to third, second after the move, and ends with a
// new track. Credit 333 must therefore arrive at index 0 and 222 at index 1, with the replay basis
// moving along.
TEST_F(PlayerModuleReplayTest, CreditStaysWithItsTrackWhenTheListChanges) {
    Link();
    DatOnePlayerTrack* second = player->AddTrack();
    DatOnePlayerTrack* third = player->AddTrack();
    PlayPhrase(2, 400);
    player->SlowTick(Now());  // keys the credit to the list
    player->ReplayCredit = {};
    player->ReplayCredit[1] = 222;
    player->ReplayCredit[2] = 333;
    player->ReplayBasis[2] = 3;
    player->DeleteTrack(player->Tracks[0]);
    player->MoveTrack(0, 1);  // third, second
    player->AddTrack();
    player->SlowTick(Now());
    ASSERT_EQ(player->TickList()[0], third);
    ASSERT_EQ(player->TickList()[1], second);
    EXPECT_EQ(player->ReplayCredit[0], 333);
    EXPECT_EQ(player->ReplayBasis[0], 3);
    EXPECT_EQ(player->ReplayCredit[1], 222);
    EXPECT_EQ(player->ReplayCredit[2], 0) << "a new track starts without credit";
}

TEST_F(PlayerModuleReplayTest, CreditOf1To10ReplaysExactlyOneNoteOfAtLeast10Ticks) {
    Link();
    // Notes of 1 tick, so a replayed length of 10 or more has to come from the replay's own lower
    // limit.
    PlayPhrase(6, 400, 1);
    player->Tracks[0]->QuickComment = 1;
    player->SlowTick(Now());
    const int32_t last = NewestNote();
    const int32_t first = last - 5;
    for (const int32_t credit : {1, 5, 10}) {
        SCOPED_TRACE(credit);
        player->replayed.clear();
        player->ReplayCredit[0] = credit;
        // Calls the replay directly, past the deadline and the arming check, so the credit set
        // above is exactly what it has to spend.
        player->ReplayFromMemory(Now(), first, last, Source(), 0);
        ASSERT_EQ(player->replayed.size(), 1u);
        EXPECT_GE(player->replayed[0].note.length, 10);
        EXPECT_EQ(player->replayed[0].note.noChord, 1);
        // The note is paid for from the credit. Even 10 is used up by a single note, which is why
        // the replay stops after one.
        EXPECT_LE(player->ReplayCredit[0], 0);
    }
}

TEST_F(PlayerModuleReplayTest, ReplaysAreTransposedOnlyByMinus5Minus2Zero2Or5) {
    Link();
    PlayPhrase(4, 400);
    player->Tracks[0]->QuickComment = 1;
    player->SlowTick(Now());
    const int32_t last = NewestNote();
    std::set<int32_t> seen;
    for (int i = 0; i < 100; ++i) {
        player->replayed.clear();
        // As the test above shows, a credit of 5 pays for one note, so each round yields one draw
        // of the transposition.
        player->ReplayCredit[0] = 5;
        player->ReplayFromMemory(Now(), last - 3, last, Source(), 0);
        ASSERT_FALSE(player->replayed.empty());
        seen.insert(player->replayed[0].note.pitch - 60);
    }
    // Comparing whole sets checks two things: no other interval turned up in 100 rounds, and each
    // of the five did.
    EXPECT_EQ(seen, (std::set<int32_t>{-5, -2, 0, 2, 5}));
}

TEST_F(PlayerModuleReplayTest, AReplayEndsWhenItsLastNoteIsNeverMet) {
    // Before the ring wraps the walk ends at its end; after, within one ring length.
    for (const bool wrapped : {false, true}) {
        SCOPED_TRACE(wrapped);
        Link();
        PlayPhrase(wrapped ? 80 : 6, 400);
        ASSERT_EQ(Source().Ring().wrapped, wrapped);
        player->Tracks[0]->QuickComment = 1;
        player->SlowTick(Now());
        const PhraseRing ring = Source().Ring();
        player->replayed.clear();
        // Credit that can't run out leaves the walk's own limit as the thing that ends the replay.
        player->ReplayCredit[0] = INT_MAX;
        // A last index no walk meets (an overwritten range's end).
        player->ReplayFromMemory(Now(), wrapped ? ring.writeIndex : 1, ring.capacity + 5, Source(), 0);
        EXPECT_GT(player->replayed.size(), 0u);
        // One ring length plus one note is the most a walk may emit; more would mean it was going
        // round again.
        EXPECT_LE(player->replayed.size(), static_cast<size_t>(ring.capacity) + 1);
        for (const auto& r : player->replayed) {
            EXPECT_GE(r.note.pitch, 0);
            EXPECT_LE(r.note.pitch, 127);
            EXPECT_GE(r.note.length, 10);
        }
    }
}

TEST_F(PlayerModuleReplayTest, TheDriftingTempoStaysBetweenAQuarterAndFourTimes) {
    Link();
    PlayPhrase(80, 400);  // round the 64-note ring once
    player->Tracks[0]->QuickComment = 1;
    player->SlowTick(Now());
    const PhraseRing ring = Source().Ring();
    ASSERT_TRUE(ring.wrapped);
    // In a full ring the walk starts just after the write position, wrapping at the end: with
    // capacity 64, write index 16 gives 17 and 63 gives 0.
    const int32_t oldest = (ring.writeIndex + 1) % ring.capacity;
    for (int round = 0; round < 20; ++round) {
        player->replayed.clear();
        player->ReplayCredit[0] = INT_MAX;
        player->ReplayFromMemory(Now(), oldest, ring.writeIndex, Source(), 0);
        // The tempo drifts from note to note, so the replay must be long enough for it to reach
        // its limits. The 20 rounds repeat this with different draws.
        ASSERT_GT(player->replayed.size(), 50u);
        for (size_t k = 0; k < player->replayed.size(); ++k) {
            const PA_Note& n = player->replayed[k].note;
            EXPECT_LE(n.length, 4 * 20) << "note " << k;
            if (k > 0) {
                const int32_t step = n.time - player->replayed[k - 1].note.time;
                // The recorded notes lie 40 ticks apart, so a quarter and four times give 10 and
                // 160. One tick of slack on each side, 9 to 161, allows for rounding.
                EXPECT_GE(step, 40 / 4 - 1) << "note " << k;
                EXPECT_LE(step, 4 * 40 + 1) << "note " << k;
            }
        }
    }
}

TEST_F(PlayerModuleReplayTest, ARestAfterAPhraseReplaysItsMelodyIntoTheTrack) {
    Link();
    player->Tracks[0]->QuickComment = 50;
    PlayPhrase(5, 60);
    player->SlowTick(Now());
    ASSERT_EQ(player->ReplayArmed, 1);
    ASSERT_FALSE(player->replayed.empty());
    for (const auto& r : player->replayed) {
        EXPECT_EQ(r.track, player->Tracks[0]);
        EXPECT_GE(r.note.time, Now());
        // The limit is 200 ticks up to the next scheduler run plus five steps of 40 ticks
        // stretched fourfold: 200 + 800 = 1000 ticks from now.
        EXPECT_LT(r.note.time, Now() + 200 + 5 * 40 * 4);
    }
}

TEST_F(PlayerModuleReplayTest, ALongRestAfterAPhraseReplaysItOnce) {
    Link();
    player->Tracks[0]->QuickComment = 999;
    PlayPhrase(5, 60);
    // 15 s of rest; the slow thread ticks every 20 ms.
    const int32_t end = Now() + 3000;
    // Steps of 4 ticks are the 20 ms of the slow thread. The first tick finds a rest of 300 ms and
    // arms. The next run comes 204 ticks later, the first step past the deadline, when the rest is
    // about 1320 ms and outside the window, so the five notes are not replayed again.
    while (Now() < end) {
        player->SlowTick(Now());
        RunTo(Now() + 4);
    }
    EXPECT_EQ(player->replayed.size(), 5u);
}

}  // namespace zelvo::test

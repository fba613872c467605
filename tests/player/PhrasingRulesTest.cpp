#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "LinesRig.h"

namespace zelvo::test {
namespace {

// A note of `length` ticks followed `after` ticks later by the next one.
PA_Note PhrasingNote(int32_t time, int32_t pitch, int32_t length, int32_t before, int32_t after) {
    PA_Note n;
    n.time = time;
    n.pitch = pitch;
    n.velocity = 90;
    n.length = length;
    n.deltaBefore = before;
    n.deltaAfter = after;
    return n;
}

TEST(PhrasingRulesTest, LegatoStretchesTowardTheNextNoteOrShortensByItsPercent) {
    // Row: "Legato %", length, ticks to the next note; the new length, the length kept.
    struct Row {
        int32_t legato, length, after, made, kept;
    };
    const std::vector<Row> rows = {
        {200, 40, 100, 100, 100}, {50, 40, 100, 20, 20},     {100, 40, 100, 40, 40},
        {150, 40, 100, 70, 70},   {200, 120, 100, 120, 120},  // no gap to fill
        {1, 40, 100, 1, 0},                                   // never below 1 tick
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.legato);
        LinesRig rig;
        rig.track->Legato = r.legato;
        EXPECT_EQ(rig.track->Phrasing->ApplyLegato(PhrasingNote(0, 60, r.length, 0, r.after)), r.made);
        EXPECT_EQ(rig.track->LegatoLength.Load(), r.kept);
    }
}

TEST(PhrasingRulesTest, MovingNotesShiftsTheNextNoteOrEvensItsGapOut) {
    // Row: "Move Notes %", resting; the gap before the next note afterwards (the previous
    // gap is 40, the next 100); -1: any shift within the rule's reach.
    struct Row {
        int32_t move, resting, gap;
    };
    const std::vector<Row> rows = {{0, 0, 100}, {-100, 0, 40}, {-50, 0, 70}, {-100, 1, 100}, {100, 0, -1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.move << " " << r.resting);
        LinesRig rig;
        rig.track->MoveNotes = r.move;
        rig.track->Resting = r.resting;
        for (int i = 0; i < 50; ++i) {
            PA_Note current = PhrasingNote(1000, 60, 20, 40, 100);
            PA_Note next = PhrasingNote(1100, 62, 20, 100, 100);
            rig.track->Phrasing->ApplyMoveNotes(current, next);
            EXPECT_EQ(next.time - current.time, next.deltaBefore);
            EXPECT_EQ(current.deltaAfter, next.deltaBefore);
            if (r.gap >= 0) {
                EXPECT_EQ(next.deltaBefore, r.gap);
            } else {
                EXPECT_GE(next.deltaBefore, 100 - 90);
                EXPECT_LE(next.deltaBefore, 100 + 90);
            }
        }
    }
}

TEST(PhrasingRulesTest, MoreNotesFillLongGapsWithOrnamentsBetweenTheTwoNotes) {
    // Row: "More Less %", the gap, "Even Ornaments", "Keep Orn. Pitch"; ornaments expected.
    struct Row {
        int32_t moreLess, gap, even, keepPitch;
        bool any;
    };
    const std::vector<Row> rows = {
        {100, 400, 0, 0, false}, {200, 20, 0, 0, false}, {200, 400, 0, 0, true},
        {200, 400, 1, 0, true},  {200, 400, 0, 1, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.moreLess << " " << r.gap << " " << r.even << " " << r.keepPitch);
        LinesRig rig;
        rig.track->MoreLess = r.moreLess;
        rig.track->EvenOrnaments = r.even;
        rig.track->KeepOrnamentPitch = r.keepPitch;
        rig.track->KeepOrnamentVelocity = 0;
        for (int i = 0; i < 20; ++i) {
            PA_Note current = PhrasingNote(5000, 60, r.gap, r.gap, r.gap);
            PA_Note next = PhrasingNote(5000 + r.gap, 64, 20, r.gap, 100);
            std::vector<PA_Note> ornaments(DatLines::kMaxOrnaments);
            const int32_t last = rig.track->Phrasing->ApplyMoreLess(current, next, 1.0f, ornaments);
            if (!r.any) {
                EXPECT_EQ(last, -1);
                EXPECT_EQ(current.length, r.gap);
                continue;
            }
            ASSERT_GE(last, 0);
            EXPECT_EQ(ornaments[static_cast<size_t>(last + 1)].time, 0);  // the end mark
            // The list runs back from the next note; the current note ends where it begins.
            int32_t later = next.time;
            for (int32_t k = 0; k <= last; ++k) {
                const PA_Note& o = ornaments[static_cast<size_t>(k)];
                EXPECT_LT(o.time, later);
                EXPECT_GT(o.time, current.time);
                EXPECT_LE(o.time + o.length, later);
                later = o.time;
                if (r.keepPitch == 1) {
                    EXPECT_EQ(o.pitch, 60);
                } else {
                    EXPECT_GE(o.pitch, 58);
                    EXPECT_LE(o.pitch, 66);
                    EXPECT_NE(o.pitch, 60);
                    EXPECT_NE(o.pitch, 64);
                }
                EXPECT_GE(o.velocity, 1);
                if (r.even == 1) {
                    EXPECT_EQ(o.length, ornaments[0].length);
                }
            }
            EXPECT_EQ(current.deltaAfter, later - current.time);
            EXPECT_LE(current.length, current.deltaAfter);
        }
    }
}

TEST(PhrasingRulesTest, TheOrnamentStepFollowsTheGap) {
    // "More Less %" 200 on a gap of 400 ticks: a step of 20, so evenly spaced ornaments of
    // a 100-tick note are 100 / (100 / 20 + 1) = 16 ticks apart.
    LinesRig rig;
    rig.track->MoreLess = 200;
    rig.track->EvenOrnaments = 1;
    PA_Note current = PhrasingNote(5000, 60, 100, 400, 400);
    PA_Note next = PhrasingNote(5400, 64, 20, 400, 100);
    std::vector<PA_Note> ornaments(DatLines::kMaxOrnaments);
    const int32_t last = rig.track->Phrasing->ApplyMoreLess(current, next, 1.0f, ornaments);
    ASSERT_GE(last, 0);
    EXPECT_EQ(ornaments[0].length, 16);
    EXPECT_EQ(ornaments[0].time, 5400 - 16);
}

TEST(PhrasingRulesTest, OrnamentPitchesStayInsideTheMidiRange) {
    // Row: current, next, previous pitch.
    const std::vector<std::array<int32_t, 3>> rows = {{127, 127, 126}, {0, 0, 1}, {127, 126, 125}, {1, 0, 2}};
    LinesRig rig;
    for (const auto& r : rows) {
        for (int i = 0; i < 50; ++i) {
            const int32_t p = rig.track->Phrasing->OrnamentPitch(r[0], r[1], r[2]);
            EXPECT_GE(p, 0);
            EXPECT_LE(p, 127);
        }
    }
}

TEST(PhrasingRulesTest, ADrawBelowNothingIsZero) {
    // Settings from controllers or files can make a count negative; the draw is unsigned.
    for (const int32_t n : {0, -1, -5, -2000000000}) EXPECT_EQ(TrackPhrasing::Draw(n), 0) << n;
    for (int i = 0; i < 100; ++i) EXPECT_LT(TrackPhrasing::Draw(3), 3);
}

TEST(PhrasingRulesTest, AnEndingPhraseRestsBetweenTheRestLimitsInEitherOrder) {
    // Row: "Min Rest Betw. Phr", "Max Rest Betw. Phr" (ms); the rest's range in ticks.
    struct Row {
        int32_t minRest, maxRest, low, high;
    };
    const std::vector<Row> rows = {
        {1000, 1000, 200, 200}, {1000, 3000, 200, 599}, {3000, 1000, 200, 599}, {0, 0, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.minRest << " " << r.maxRest);
        LinesRig rig;
        DatOnePlayerTrack& t = *rig.track;
        t.MinRest = r.minRest;
        t.MaxRest = r.maxRest;
        for (int i = 0; i < 30; ++i) {
            t.Resting = 0;
            t.NextEventTick = 10000;
            t.PhraseStartTick = 0;
            PA_Note current = PhrasingNote(1000, 60, 20, 40, 40), next = current, previous = current;
            ASSERT_TRUE(t.Phrasing->PhraseEnds(current, next, previous, 1));
            EXPECT_EQ(t.Resting.Load(), 1);
            EXPECT_GE(t.NextEventTick - 10000, r.low);
            EXPECT_LE(t.NextEventTick - 10000, r.high);
        }
    }
}

TEST(PhrasingRulesTest, APhraseEndsAtTheGroupEndOrAtAGoodBoundaryWithinTheLengthLimits) {
    // Row: phrase done, "Min Phrs. Length", "Max Phrs. Length" (ms), the phrase so far (ms),
    // the gap before the current note (after a long one comes a leap of 12: a boundary);
    // ends. A maximum of 0 ends every finished group.
    struct Row {
        int32_t done, minLength, maxLength, soFar, gap;
        bool ends;
    };
    const std::vector<Row> rows = {
        {1, 0, 0, 1000, 40, true},           // the group's end, no cutting
        {1, 2000, 50000, 1000, 40, false},   // shorter than the minimum: no rest, the next phrase follows
        {0, 0, 0, 1000, 400, false},         // no maximum: no cutting
        {0, 0, 5000, 6000, 400, true},       // past the maximum
        {0, 0, 5000, 6000, 40, false},       // past it, but no boundary here
        {0, 2000, 50000, 1000, 400, false},  // below the minimum
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << r.done << " " << r.minLength << " " << r.maxLength << " " << r.soFar);
        LinesRig rig;
        DatOnePlayerTrack& t = *rig.track;
        t.MinPhraseLength = r.minLength;
        t.MaxPhraseLength = r.maxLength;
        const int32_t now = rig.stage.Now();
        t.PhraseStartTick = now - r.soFar / 5;
        t.Resting = 0;
        t.NextEventTick = now;
        PA_Note previous = PhrasingNote(now - 40, 60, 20, 40, 40);
        previous.interval = 0;
        PA_Note current = PhrasingNote(now, 72, 20, r.gap, 40);
        current.interval = r.gap > 40 ? 12 : 0;  // a leap after the long gap
        PA_Note next = PhrasingNote(now + 40, 74, 20, 40, 40);
        EXPECT_EQ(t.Phrasing->PhraseEnds(current, next, previous, r.done), r.ends);
        EXPECT_EQ(t.Resting.Load(), r.ends ? 1 : 0);
    }
}

TEST(PhrasingRulesTest, AStoppedFollowerSkipsItsEventAndWaits) {
    LinesRig rig;
    DatOnePlayerTrack& t = *rig.track;
    t.FollowStop = 2;
    t.NextEventTick = 5000;
    PA_Note n = PhrasingNote(5000, 60, 20, 40, 40);
    EXPECT_TRUE(t.Phrasing->PhraseEnds(n, n, n, 0));
    EXPECT_EQ(t.NextEventTick.Load(), 5000 + TrackPhrasing::kFollowerWait);
    EXPECT_EQ(t.SkipEmission.Load(), 1);
    EXPECT_EQ(t.FollowStop.Load(), 0);
}

TEST(PhrasingRulesTest, FollowersStartStopOrWaitWithTheirLeadersPhrases) {
    // Row: "Parall. Rests", "Cutoff Phrase", the follower resting, phase (1 starts, 0 ends);
    // what the follower does: its next-event tick from now (-1 unchanged), its stop word.
    struct Row {
        int32_t parallel, cutoff, resting, phase, start, stop;
    };
    const std::vector<Row> rows = {
        {1, 0, 1, 1, 0, 0},  {1, 1, 0, 1, -1, 0}, {0, 1, 0, 1, -1, 1}, {0, 0, 0, 1, -1, 0},
        {1, 1, 0, 0, -1, 2}, {1, 0, 0, 0, -1, 0}, {0, 0, 1, 0, 30, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.parallel << r.cutoff << r.resting << r.phase);
        LinesRig rig;
        DatOnePlayerTrack* follower = rig.AddTrack();
        follower->Followed = rig.track;
        follower->ParallelRests = r.parallel;
        follower->CutoffPhrase = r.cutoff;
        follower->Resting = r.resting;
        follower->NextEventTick = 777;
        rig.track->Algorithm->Current.length = 30;
        const int32_t now = rig.stage.Now();
        rig.track->Phrasing->NotifyFollowers(r.phase);
        EXPECT_EQ(follower->NextEventTick.Load(), r.start < 0 ? 777 : now + r.start);
        EXPECT_EQ(follower->FollowStop.Load(), r.stop);
    }
}

TEST(PhrasingRulesTest, AParallelFollowerPlaysWithItsLeaderAndACycleOfFollowingEnds) {
    LinesRig rig;
    rig.Perform(EvenNotes(ListenerStage::kFirstNote, 5, 40, {60, 62, 64, 65, 67}));
    DatOnePlayerTrack* follower = rig.AddTrack();
    follower->NumberOfUsedPhrases = 1;
    follower->PhraseRepeatChance = -1;
    follower->Followed = rig.track;
    rig.track->MinRest = rig.track->MaxRest = 2000;
    // The follower only waits: its leader starts it.
    follower->NextEventTick = rig.stage.Now() + 100000;
    rig.Run(rig.stage.Now() + 60);
    std::set<int32_t> firstTimes;
    for (const LinesEmitted& e : rig.emitted)
        if (e.note.pitch == 60) firstTimes.insert(e.note.time);
    // Both tracks' phrases begin together.
    ASSERT_EQ(firstTimes.size(), 1u);
    int32_t starts = 0;
    for (const LinesEmitted& e : rig.emitted) starts += e.note.pitch == 60 ? 1 : 0;
    EXPECT_EQ(starts, 2);

    // Each follows the other: a phrase start runs one pass of each, and returns. Each start
    // from a rest plays both tracks' next note together once, however often it comes.
    rig.track->Followed = follower;
    for (int start = 0; start < 4; ++start) {
        SCOPED_TRACE(start);
        rig.track->Resting = 1;
        follower->Resting = 1;
        const size_t before = rig.emitted.size();
        rig.track->Phrasing->NotifyFollowers(1);
        ASSERT_EQ(rig.emitted.size(), before + 2);
        EXPECT_EQ(rig.emitted[before].note.time, rig.emitted[before + 1].note.time);
        EXPECT_EQ(rig.track->NextEventTick.Load(), follower->NextEventTick.Load());
    }
}

TEST(PhrasingRulesTest, FewerNotesPassOverPartOfThePhraseAndStretchTheNote) {
    // Row: "More Less %"; whether notes of the phrase are passed over.
    for (const int32_t moreLess : {100, 1}) {
        SCOPED_TRACE(moreLess);
        LinesRig rig;
        rig.track->MoreLess = moreLess;
        rig.Perform(
            EvenNotes(ListenerStage::kFirstNote, 12, 40, {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71}));
        rig.Run(rig.stage.Now() + 2000);
        // Whole phrases: 12 notes 40 ticks apart, the last 20 long.
        const int32_t phrases = 2000 / (11 * 40 + 20);
        ASSERT_FALSE(rig.emitted.empty());
        if (moreLess == 100) {
            EXPECT_GE(static_cast<int32_t>(rig.emitted.size()), phrases * 12);
            continue;
        }
        EXPECT_LT(static_cast<int32_t>(rig.emitted.size()), phrases * 12);
        // A note that stands for skipped ones lasts over them.
        int32_t longest = 0;
        for (const LinesEmitted& e : rig.emitted) longest = std::max(longest, e.note.length);
        EXPECT_GT(longest, 40);
        // Pitches still rise through the phrase.
        for (size_t i = 1; i < rig.emitted.size(); ++i) {
            if (rig.emitted[i].note.pitch == 60) continue;
            EXPECT_GT(rig.emitted[i].note.pitch, rig.emitted[i - 1].note.pitch) << i;
        }
    }
}

}  // namespace
}  // namespace zelvo::test

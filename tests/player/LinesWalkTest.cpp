#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "LinesRig.h"

namespace zelvo::test {
namespace {

constexpr int32_t kLinesStart = ListenerStage::kFirstNote;

// Five notes 40 ticks apart, 20 ticks long.
std::vector<PlayedNote> LinesFiveNotes(int32_t first = kLinesStart) {
    return EvenNotes(first, 5, 40, {60, 62, 64, 65, 67}, 20);
}

// The first `count` emitted notes.
std::vector<LinesEmitted> LinesFirst(const LinesRig& rig, size_t count) {
    return {rig.emitted.begin(),
            rig.emitted.begin() + static_cast<std::ptrdiff_t>(std::min(count, rig.emitted.size()))};
}

TEST(LinesWalkTest, APhrasePlaysForwardAndBackwardWithItsTimesScaledBySpeed) {
    // Row: "Play Speed"; the pitches in order; the gaps between them; the note length.
    struct Row {
        int32_t speed;
        std::vector<int32_t> pitches;
        std::vector<int32_t> gaps;
        int32_t length;
    };
    const std::vector<Row> rows = {
        {100, {60, 62, 64, 65, 67}, {40, 40, 40, 40}, 20},
        {200, {60, 62, 64, 65, 67}, {20, 20, 20, 20}, 10},
        {50, {60, 62, 64, 65, 67}, {80, 80, 80, 80}, 40},
        // Backward: the first gap is the last note's length, then each note's own gap.
        {-100, {67, 65, 64, 62, 60}, {20, 40, 40, 40}, 20},
        {-200, {67, 65, 64, 62, 60}, {10, 20, 20, 20}, 10},
        // Every distance truncates to 0: an event still lasts 1 tick, a note 3.
        {10000, {60, 62, 64, 65, 67}, {0, 0, 0, 0}, 3},
        // "Play Speed" 0 plays as 1: a hundred times the recorded distances.
        {0, {60, 62}, {4000}, 2000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.speed);
        LinesRig rig;
        rig.track->PlaySpeed = r.speed;
        rig.Perform(LinesFiveNotes());
        const int32_t span = r.gaps.front() * static_cast<int32_t>(r.gaps.size()) * 2 + 400;
        rig.Run(rig.stage.Now() + span);
        const std::vector<LinesEmitted> got = LinesFirst(rig, r.pitches.size());
        ASSERT_EQ(got.size(), r.pitches.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].note.pitch, r.pitches[i]) << i;
            EXPECT_EQ(got[i].note.length, r.length) << i;
            EXPECT_EQ(got[i].offset, 0);
            if (i > 0) {
                EXPECT_EQ(got[i].note.time - got[i - 1].note.time, r.gaps[i - 1]) << i;
            }
        }
    }
}

// A note, a chord of three struck together, a note.
std::vector<PlayedNote> LinesChordPhrase() {
    return {{kLinesStart, 60, 80, 20},
            {kLinesStart + 50, 64, 81, 20},
            {kLinesStart + 50, 71, 82, 20},
            {kLinesStart + 50, 67, 83, 20},
            {kLinesStart + 100, 72, 84, 20}};
}

TEST(LinesWalkTest, AChordIsOneEventAndTheNoteKindSwitchesChooseItsNotes) {
    // Row: "Lines Play Mel-Notes", "...Chord-Top-N", "...Chord-Mid-N", "...Chord-Bass-N"; the
    // pitches of the first phrase; when the last note sounds.
    struct Row {
        int32_t melody, top, middle, bass;
        std::multiset<int32_t> pitches;
        int32_t lastAt;
    };
    const std::vector<Row> rows = {
        {1, 1, 1, 1, {60, 64, 67, 71, 72}, 100},
        {1, 1, 1, 0, {60, 67, 71, 72}, 100},
        {1, 0, 1, 1, {60, 64, 67, 72}, 100},
        {1, 1, 0, 1, {60, 64, 71, 72}, 100},
        // Silent single notes at the phrase's ends keep their time slots.
        {0, 1, 1, 1, {64, 67, 71}, 100},
        // A silent event inside the phrase is walked past: the note before it keeps its own
        // recorded distance.
        {1, 0, 0, 0, {60, 72}, 50},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.melody << r.top << r.middle << r.bass);
        LinesRig rig;
        rig.track->PlayMelodyNotes = r.melody;
        rig.track->PlayChordTop = r.top;
        rig.track->PlayChordMiddle = r.middle;
        rig.track->PlayChordBass = r.bass;
        rig.Perform(LinesChordPhrase());
        rig.Run(rig.stage.Now() + 150);
        // One phrase, then the next begins after the last note's 20 ticks.
        ASSERT_FALSE(rig.emitted.empty());
        const int32_t start = rig.emitted.front().note.time - (r.melody == 0 ? 50 : 0);
        std::multiset<int32_t> pitches;
        std::map<int32_t, std::set<int32_t>> timesOfEvents;
        for (const LinesEmitted& e : rig.emitted) {
            if (e.note.time >= start + r.lastAt + 10) break;
            pitches.insert(e.note.pitch);
            timesOfEvents[e.note.eventNumber].insert(e.note.time);
            // Silent notes keep their time slots.
            const int32_t expected = e.note.pitch == 60 ? 0 : e.note.pitch == 72 ? r.lastAt : 50;
            EXPECT_EQ(e.note.time - start, expected) << e.note.pitch;
        }
        EXPECT_EQ(pitches, r.pitches);
        // Every event's notes sound together.
        for (const auto& [number, times] : timesOfEvents) EXPECT_EQ(times.size(), 1u) << number;
    }
}

TEST(LinesWalkTest, AChordKeepsItsShapeAroundTheLeadNote) {
    LinesRig rig;
    rig.track->PlayMelodyNotes = 0;
    rig.Perform(LinesChordPhrase());
    rig.Run(rig.stage.Now() + 100);
    ASSERT_GE(rig.emitted.size(), 3u);
    // The lead is the first note struck (64): the others are offsets from it.
    std::map<int32_t, int32_t> offsetOf;
    for (size_t i = 0; i < 3; ++i) offsetOf[rig.emitted[i].note.pitch] = rig.emitted[i].offset;
    EXPECT_EQ(offsetOf, (std::map<int32_t, int32_t>{{64, 0}, {67, 3}, {71, 7}}));
}

// Plays groups one after the other, each closed by a long rest; pitches from `base` up.
void LinesPerformGroups(LinesRig& rig, const std::vector<std::vector<PlayedNote>>& groups) {
    for (const std::vector<PlayedNote>& g : groups) rig.Perform(g, 700);
}

std::vector<PlayedNote> LinesGroup(int32_t first, int32_t count, int32_t spacing, int32_t base) {
    std::vector<int32_t> pitches;
    pitches.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) pitches.push_back(base + i % 12);
    return EvenNotes(first, count, spacing, pitches, 20);
}

// The first slots of the phrases a track chooses in 200 draws.
std::set<int32_t> LinesChosenFirsts(LinesRig& rig) {
    std::set<int32_t> firsts;
    for (int i = 0; i < 200; ++i) {
        rig.lines().ChoosePhrase(false, false, 1.0f, rig.player->Phrases());
        // A draw that finds only the phrase just played finds none this time.
        if (rig.lines().Phrase >= 0) firsts.insert(rig.lines().PhraseFirst);
    }
    return firsts;
}

TEST(LinesWalkTest, APhraseIsChosenOnlyWithinTheTracksNoteAndTimeLimits) {
    // Three groups: 51 notes (slot 1..51), 50 notes (52..101), 2 short notes (102..103).
    // Row: "Max. Phr. Length (Notes)", "Min. Phr. Length (ms.)", "Max. Phr. Length (ms.)";
    // the first slots that can be chosen.
    struct Row {
        int32_t maxNotes, minMs, maxMs;
        std::set<int32_t> firsts;
    };
    const std::vector<Row> rows = {
        {50, 0, 0, {52, 102}},    {51, 0, 0, {1, 52, 102}},
        {51, 500, 0, {1, 52}},     // the short group lasts 35 ms... too short
        {51, 0, 7500, {52, 102}},  // 51 notes last 7.6 s, 50 notes 7.45 s
        {50, 0, 100, {}},          // nothing fits: no phrase
        {50, 5000, 0, {52}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.maxNotes << " " << r.minMs << " " << r.maxMs);
        LinesRig rig;
        LinesPerformGroups(rig,
                           {LinesGroup(kLinesStart, 51, 30, 40), LinesGroup(kLinesStart + 2400, 50, 30, 60),
                            LinesGroup(kLinesStart + 4800, 2, 3, 90)});
        ASSERT_EQ(rig.stage.listener->Ring().groupCount, 3);
        rig.track->NumberOfUsedPhrases = 3;
        rig.track->MaxPhraseNotes = r.maxNotes;
        rig.track->MinPhraseTime = r.minMs;
        rig.track->MaxPhraseTime = r.maxMs;
        EXPECT_EQ(LinesChosenFirsts(rig), r.firsts);
    }
}

TEST(LinesWalkTest, A51NoteGroupIsNeverPlayedWithAPhraseLimitOf50) {
    LinesRig rig;
    rig.track->NumberOfUsedPhrases = 2;
    rig.track->PlaySpeed = 400;
    LinesPerformGroups(rig,
                       {LinesGroup(kLinesStart, 51, 30, 40), LinesGroup(kLinesStart + 2400, 50, 30, 70)});
    rig.Run(rig.stage.Now() + 3000);
    ASSERT_FALSE(rig.emitted.empty());
    for (const LinesEmitted& e : rig.emitted) EXPECT_GE(e.note.pitch, 70);
}

TEST(LinesWalkTest, PhrasesMustMayOrMustNotHoldChords) {
    // Group A (slots 1..5) holds a chord; group B (slots 6..9) none.
    // Row: "contain Chords"; the groups chosen.
    struct Row {
        int32_t chords;
        std::set<int32_t> firsts;
    };
    const std::vector<Row> rows = {{0, {6}}, {1, {1, 6}}, {2, {1}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.chords);
        LinesRig rig;
        LinesPerformGroups(rig, {LinesChordPhrase(), LinesGroup(kLinesStart + 1000, 4, 40, 80)});
        ASSERT_EQ(rig.stage.listener->Ring().groupCount, 2);
        rig.track->NumberOfUsedPhrases = 2;
        rig.track->PhraseChords = r.chords;
        EXPECT_EQ(LinesChosenFirsts(rig), r.firsts);
    }
}

TEST(LinesWalkTest, ATrackWhoseOnlyFittingPhraseWasJustPlayedPlaysItAgain) {
    // Two groups of which the track's limits let one be played, three phrases in use.
    // Row: the groups; "contain Chords"; the fitting phrase's first pitch.
    struct Row {
        const char* name;
        std::vector<std::vector<PlayedNote>> groups;
        int32_t chords;
        int32_t firstPitch;
    };
    const std::vector<Row> rows = {
        {"the other one shorter than the minimum",
         {LinesGroup(kLinesStart, 4, 40, 60), LinesGroup(kLinesStart + 1000, 2, 3, 90)},
         1,
         60},
        {"one chord phrase on a track that must play chords",
         {LinesChordPhrase(), LinesGroup(kLinesStart + 1000, 4, 40, 80)},
         2,
         60},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        LinesRig rig;
        LinesPerformGroups(rig, r.groups);
        ASSERT_EQ(rig.stage.listener->Ring().groupCount, 2);
        rig.track->NumberOfUsedPhrases = 3;
        rig.track->PhraseRepeatChance = 30;
        rig.track->MinPhraseTime = 500;
        rig.track->PhraseChords = r.chords;
        const int32_t start = rig.stage.Now();
        rig.Run(start + 12000);  // a minute
        std::vector<int32_t> times;
        int32_t phrases = 0;
        for (const LinesEmitted& e : rig.emitted) {
            times.push_back(e.note.time);
            if (e.note.pitch == r.firstPitch) ++phrases;
        }
        ASSERT_FALSE(times.empty());
        std::sort(times.begin(), times.end());
        times.push_back(rig.stage.Now());
        int32_t silence = times.front() - start;
        for (size_t i = 1; i < times.size(); ++i) silence = std::max(silence, times[i] - times[i - 1]);
        EXPECT_LT(silence, 200) << "ticks without a note";
        EXPECT_GT(phrases, 10);
    }
}

TEST(LinesWalkTest, TheNewestClosedGroupIsChosenAfter105WithOrWithoutQuickComment) {
    LinesRig rig;
    rig.track->MinPhraseTime = 0;
    for (int32_t g = 0; g < 105; ++g) rig.Perform(LinesGroup(rig.stage.Now() + 10, 2, 40, 20 + g), 700);
    PhraseSource& source = *rig.player->Phrases();
    ASSERT_EQ(source.Ring().groupCount, 105);
    ASSERT_LT(source.Ring().live.first, 0) << "no group in progress";
    // Row: "Quick Comment", "Number of used Phrs"; the groups that may be chosen, newest first.
    struct Row {
        int32_t quick, used;
        int newest;
    };
    for (const Row& r : std::vector<Row>{{0, 1, 1}, {1, 1, 1}, {999, 1, 1}, {0, 3, 3}, {1, 3, 3}}) {
        SCOPED_TRACE(testing::Message() << r.quick << " " << r.used);
        rig.track->QuickComment = r.quick;
        rig.track->NumberOfUsedPhrases = r.used;
        std::set<int32_t> expected;
        for (int back = 0; back < r.newest; ++back) expected.insert(source.GroupBack(back).first);
        std::set<int32_t> firsts;
        for (int i = 0; i < 100; ++i) {
            rig.lines().Phrase = -1;
            rig.lines().ChoosePhrase(false, false, 1.0f, &source);
            firsts.insert(rig.lines().PhraseFirst);
        }
        EXPECT_EQ(firsts, expected);
    }
    // A track with Quick Comment keeps its phrase; kept while 99 groups closed after it, it
    // stands in the slot the next group closes into and is given up for the newest.
    rig.track->QuickComment = 1;
    rig.track->NumberOfUsedPhrases = 1;
    rig.lines().Phrase = 105 % DatLines::kGroupSlots;
    rig.lines().ChoosePhrase(false, false, 1.0f, &source);
    EXPECT_EQ(rig.lines().PhraseFirst, source.GroupBack(0).first);
}

TEST(LinesWalkTest, OneUsedPhraseChoosesTheNewestGroupAndFreezeKeepsThePhrase) {
    LinesRig rig;
    LinesPerformGroups(rig, {LinesGroup(kLinesStart, 4, 40, 40), LinesGroup(kLinesStart + 1000, 4, 40, 60),
                             LinesGroup(kLinesStart + 2000, 4, 40, 80)});
    rig.track->PhraseRepeatChance = 100;  // not drawn with one used phrase
    EXPECT_EQ(LinesChosenFirsts(rig), (std::set<int32_t>{9}));

    rig.track->NumberOfUsedPhrases = 3;
    rig.track->PhraseRepeatChance = -1;
    rig.lines().Phrase = -1;
    rig.lines().ChoosePhrase(false, false, 1.0f, rig.player->Phrases());
    const int32_t frozen = rig.lines().PhraseFirst;
    rig.track->Freeze = 1;
    EXPECT_EQ(LinesChosenFirsts(rig), (std::set<int32_t>{frozen}));
}

TEST(LinesWalkTest, TheLiveGroupGrowsWhileTheMusicianPlays) {
    LinesRig rig;
    rig.track->QuickComment = 1;  // the newest group, the one in progress too
    rig.stage.Queue(LinesGroup(kLinesStart, 20, 40, 60));
    rig.stage.RunTo(kLinesStart + 100);  // three notes played
    rig.lines().ChoosePhrase(false, false, 1.0f, rig.player->Phrases());
    EXPECT_EQ(rig.lines().Phrase, DatLines::kLiveGroup);
    EXPECT_EQ(rig.lines().PhraseFirst, 1);
    const int32_t lastThen = rig.lines().PhraseLast;
    rig.stage.RunTo(kLinesStart + 400);
    rig.lines().NextNotes(false, *rig.player->Phrases());
    EXPECT_GT(rig.lines().PhraseLast, lastThen);
}

TEST(LinesWalkTest, AWalkOverAnOverwrittenPhraseEndsAndPlaysNothingOfIt) {
    LinesRig rig(64);
    rig.Perform(LinesGroup(kLinesStart, 8, 40, 40));
    rig.track->PlaySpeed = 1;  // a hundred times slower: the phrase is still playing below
    rig.Run(rig.stage.Now() + 6000);
    ASSERT_EQ(rig.lines().PhraseFirst, 1);
    const size_t before = rig.emitted.size();
    ASSERT_GE(before, 1u);
    // The ring is written round once: the phrase's slots hold new notes (pitches from 80).
    rig.stage.Queue(LinesGroup(rig.stage.Now() + 10, 35, 20, 80));
    rig.stage.Queue(LinesGroup(rig.stage.Now() + 1500, 35, 20, 80));
    rig.Run(rig.stage.Now() + 3000);
    rig.track->PlaySpeed = 400;
    rig.Run(rig.stage.Now() + 3000);
    for (size_t i = before; i < rig.emitted.size(); ++i) EXPECT_GE(rig.emitted[i].note.pitch, 80) << i;
    EXPECT_GT(rig.emitted.size(), before);
}

TEST(LinesWalkTest, OnePassEmitsABoundedNumberOfEvents) {
    LinesRig rig;
    rig.track->MaxPhraseNotes = 100;
    rig.track->MaxPhraseTime = 0;
    rig.track->PlaySpeed = 30000;  // every distance truncates to 0 ticks
    rig.Perform(LinesGroup(kLinesStart, 90, 30, 40));
    // One pass after the choice.
    rig.Run(rig.stage.Now() + 8);
    std::map<int32_t, int32_t> perTime;
    for (const LinesEmitted& e : rig.emitted) ++perTime[e.note.time];
    ASSERT_FALSE(perTime.empty());
    for (const auto& [time, count] : perTime) EXPECT_LE(count, DatLines::kMaxEventsPerPass) << time;
    EXPECT_EQ(perTime.begin()->second, DatLines::kMaxEventsPerPass);
}

TEST(LinesWalkTest, AChordOfMoreNotesThanTheEventListHoldsPlaysItsFirst99) {
    LinesRig rig;
    rig.track->MaxPhraseNotes = 200;
    rig.track->MinPhraseTime = 0;
    std::vector<PlayedNote> chord;
    chord.reserve(120);
    for (int32_t i = 0; i < 120; ++i) chord.push_back({kLinesStart, 4 + i, 80, 40});
    rig.Perform(chord);
    rig.Run(rig.stage.Now() + 40);
    ASSERT_FALSE(rig.emitted.empty());
    std::map<int32_t, int32_t> perEvent;
    for (const LinesEmitted& e : rig.emitted) ++perEvent[e.note.eventNumber];
    EXPECT_EQ(perEvent.begin()->second, DatLines::kMaxEventNotes - 1);
}

}  // namespace
}  // namespace zelvo::test

namespace zelvo::test {
namespace {

TEST(LinesWalkTest, AChosenPhraseSendsTheAlgorithmInfoThatApplies) {
    LinesRig rig;
    auto* probe = rig.stage.Add<ProbeModule>();
    probe->roomNumber = rig.stage.engine->ActiveRoom();
    ASSERT_EQ(rig.stage.Wire(rig.player, probe, kKindControl, kInputSignal), WireResult::Done);
    rig.Perform(LinesFiveNotes());
    // "...every Phrase", "...Phrase Repeat", "...playing last Input" on controllers 10..12.
    for (size_t i = 0; i < 3; ++i) {
        rig.track->AlgorithmInfo[i].on = 1;
        rig.track->AlgorithmInfo[i].channel = 2;
        rig.track->AlgorithmInfo[i].controller = 10 + static_cast<int32_t>(i);
        rig.track->AlgorithmInfo[i].value = 5;
    }
    const auto controllers = [&] {
        std::vector<int32_t> got;
        for (const MidiChannelMessage& e : probe->signal) {
            EXPECT_EQ(e.status, kController);
            EXPECT_EQ(e.channel, 2);
            got.push_back(e.data1);
        }
        probe->signal.clear();
        return got;
    };
    rig.lines().ChoosePhrase(true, false, 1.0f, rig.player->Phrases());
    EXPECT_EQ(controllers(), (std::vector<int32_t>{}));  // the first choice sends nothing
    rig.lines().Phrase = -1;
    rig.lines().PhraseFirst = rig.lines().PhraseLast = -1;
    rig.player->Meter(kMeterMainOutput).queued = false;
    rig.lines().ChoosePhrase(false, false, 1.0f, rig.player->Phrases());
    // They leave as "...Phrase Repeat", "...playing last Input", "...every Phrase".
    EXPECT_EQ(controllers(), (std::vector<int32_t>{12, 10}));  // the newest group: the last input
    // They light the meter of the output they leave by ("PA.Info>"), at least to 20; the
    // notes' meter stays dark.
    EXPECT_TRUE(rig.player->Meter(kMeterDataOutput).queued.load());
    EXPECT_EQ(rig.player->Meter(kMeterDataOutput).target.load(), 20);
    EXPECT_EQ(rig.player->Meter(kMeterDataOutput).deadline.load(), rig.stage.Now() + 50);
    EXPECT_FALSE(rig.player->Meter(kMeterMainOutput).queued.load());
    rig.track->Freeze = 1;
    rig.lines().ChoosePhrase(false, false, 1.0f, rig.player->Phrases());
    EXPECT_EQ(controllers(), (std::vector<int32_t>{11, 12, 10}));
    // Two records on one controller: the device ends on the value for every phrase.
    rig.track->AlgorithmInfo[1].controller = 10;
    rig.track->AlgorithmInfo[1].value = 99;
    rig.lines().ChoosePhrase(false, false, 1.0f, rig.player->Phrases());
    ASSERT_FALSE(probe->signal.empty());
    EXPECT_EQ(probe->signal.back().data1, 10);
    EXPECT_EQ(probe->signal.back().data2, 5);
    probe->signal.clear();
    // Only "...every Phrase" on: every choice sends it, a repeat or not.
    rig.track->Freeze = 0;
    rig.track->AlgorithmInfo[1].on = 0;
    rig.track->AlgorithmInfo[2].on = 0;
    for (int i = 0; i < 20; ++i) {
        if (i % 2 == 0) rig.lines().PhraseFirst = rig.lines().PhraseLast = -1;
        rig.lines().ChoosePhrase(false, false, 1.0f, rig.player->Phrases());
    }
    EXPECT_EQ(controllers(), std::vector<int32_t>(20, 10));
}

}  // namespace
}  // namespace zelvo::test

namespace zelvo::test {
namespace {

TEST(LinesWalkTest, AWalkThatNeverMeetsItsLastNoteEndsAtTheRingsEndOrAfterOneRingLength) {
    // Row: notes played into a ring of 64 (100: it wrapped); the phrase's last slot, which
    // the walk never meets (slot 0 holds no note before the ring wraps).
    struct Row {
        int32_t notes, last;
    };
    for (const Row& r : std::vector<Row>{{5, 0}, {100, -5}}) {
        SCOPED_TRACE(r.notes);
        LinesRig rig(64);
        rig.track->MaxPhraseNotes = 100;
        rig.Perform(LinesGroup(kLinesStart, r.notes, 30, 40));
        ASSERT_EQ(rig.stage.listener->Ring().wrapped, r.notes > 64);
        DatLines& lines = rig.lines();
        PhraseSource& source = *rig.player->Phrases();
        lines.ChoosePhrase(true, false, 1.0f, &source);
        ASSERT_GE(lines.Phrase, 0);
        // No note plays: the look-ahead walks on for a playing note.
        rig.track->PlayMelodyNotes = 0;
        lines.PhraseLast = r.last;
        lines.PhraseDone = 0;
        lines.Restart = 1;
        lines.NextNotes(false, source);
        EXPECT_EQ(lines.PhraseDone, 1);
        EXPECT_EQ(rig.track->SkipEmission.Load(), 1);
    }
}

}  // namespace
}  // namespace zelvo::test

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Evaluation.h"
#include "ListenerRig.h"
#include "Memory.h"

namespace zelvo::test {
namespace {

constexpr int32_t kNoteGap = 50;     // ticks between the onsets of a phrase's notes
constexpr int32_t kNoteLength = 40;  // ticks

using Scale = std::array<int32_t, 12>;

// A Listener's memory and evaluation on a hand-stepped clock: notes are played into the
// memory, and the evaluation's cycle or its tonality step is run by hand.
struct TonalityRig : EngineFixture {
    TonalityRig() {
        clock.Set(kRigStart);
        listener = std::make_unique<TestListener>(*engine);
    }
    Evaluation& eval() { return *listener->evaluation; }
    Memory& memory() { return *listener->memory; }
    void Play(const MidiChannelMessage& e) {
        memory().QueueMidiEvent(e);
        if (clock.EngineTick() < e.dueTick) clock.Set(e.dueTick);
        memory().ProcessDueBufferNotes();
    }
    // Plays the pitches together at `tick` (one chord when more than one), held for `length`.
    void PlayTogether(int32_t tick, const std::vector<int32_t>& pitches, int32_t length = kNoteLength) {
        const int32_t firstId = nextId;
        for (int32_t p : pitches) Play(ListenerEvent(tick, kNoteOn, p, 100, nextId++));
        for (size_t i = 0; i < pitches.size(); ++i)
            Play(ListenerEvent(tick + length, kNoteOff, pitches[i], 0, firstId + static_cast<int32_t>(i)));
    }
    // One evaluation cycle at `tick`.
    void Cycle(int32_t tick) {
        clock.Set(tick);
        eval().Tick(tick);
    }
    // The tonality step alone, as the cycle runs it after a new note.
    void UpdateTonality() {
        eval().CurrentIndex = memory().WriteIndex;
        eval().UpdateTonality();
    }
    // Plays single notes kNoteGap apart from `tick`, each followed by the tonality step.
    int32_t PlayPhrase(int32_t tick, const std::vector<int32_t>& pitches) {
        for (int32_t p : pitches) {
            PlayTogether(tick, {p});
            UpdateTonality();
            tick += kNoteGap;
        }
        return tick;
    }
    Scale CurrentScale() {
        Scale s{};
        for (size_t k = 0; k < 12; ++k) s[k] = eval().CurrentScale[k];
        return s;
    }

    std::unique_ptr<TestListener> listener;
    int32_t nextId = 1;
};

Scale ScaleOf(const std::vector<int32_t>& classes) {
    Scale s{};
    for (int32_t c : classes) s[static_cast<size_t>(c)] = 1;
    return s;
}

// A chord as it is played and the name and fields it gets.
struct ChordCase {
    std::vector<int32_t> pitches;  // in the order they arrive
    std::string name;
    int32_t root;  // the code's class: the root for major, minor and seventh chords
    int32_t bass;
    int32_t quality;
    bool dominantSeventh;
};

TEST(ChordName, NamesEachChordFromItsClassesAndBass) {
    const std::vector<ChordCase> cases = {
        {{60, 64, 67}, "C Maj", 0, 0, 0, false},
        {{72, 64, 67}, "C Maj/E", 0, 4, 0, false},
        {{48, 67, 60, 64}, "C Maj", 0, 0, 0, false},  // a doubled class
        {{64, 57, 60}, "Am", 9, 9, 1, false},
        {{60, 69, 64}, "Am/C", 9, 0, 1, false},
        {{65, 55, 62, 59}, "G7", 7, 7, 2, true},
        {{74, 67, 65, 59}, "G7/B", 7, 11, 2, true},
        // Diminished, augmented and suspended chords carry codes 36, 37 and 38, whose class
        // stands in for the root.
        {{59, 62, 65}, "B dim.", 0, 11, 3, false},
        {{62, 65, 71}, "D dim.", 0, 2, 3, false},  // named from its lowest note
        {{60, 64, 68}, "C +", 1, 0, 4, false},
        {{55, 60, 62, 65}, "G7sus4", 2, 7, 5, false},
        // A suspended triad has no template of its own: the suspension template (root,
        // fourth, minor seventh) finds its fifth as the root over the bass.
        {{62, 67, 69}, "A7sus4/D", 2, 2, 5, false},
        {{60, 65, 67}, "G7sus4/C", 2, 0, 5, false},
        {{67, 72, 74}, "D7sus4/G", 2, 7, 5, false},
        {{60, 61, 62}, "C", -1, 0, 0, false},
        {{62, 61, 63}, "Db", -1, 1, 0, false},
    };
    for (const ChordCase& c : cases) {
        SCOPED_TRACE(c.name);
        TonalityRig rig;
        rig.PlayTogether(kRigStart, c.pitches);
        rig.Cycle(kRigStart + kNoteGap);  // closes the chord
        ASSERT_EQ(rig.memory().Notes[1].ChordSize, static_cast<int32_t>(c.pitches.size()));
        rig.eval().DominantSeventhFlag = -1;
        rig.eval().NewChordFlag = 0;

        rig.eval().NameChord(1);

        EXPECT_EQ(rig.eval().LastChordTonality.Get(), c.name);
        EXPECT_EQ(rig.eval().LastChordRoot, c.root);
        EXPECT_EQ(rig.eval().LastChordBass, c.bass);
        EXPECT_EQ(rig.eval().LastChordQuality, c.quality);
        EXPECT_EQ(rig.eval().DominantSeventhFlag != -1, c.dominantSeventh);
        EXPECT_EQ(rig.eval().NewChordFlag, 1);
    }
}

TEST(ChordName, AChordAcrossTheRingsEndIsReadInItsPitchOrder) {
    TonalityRig rig;
    const int32_t last = rig.eval().LastIndex;
    // Positions 1..3 in slots last - 1, last, 0; position p names the p-th highest note.
    const std::array<int32_t, 3> slots = {last - 1, last, 0};
    const std::array<int32_t, 3> pitches = {52, 67, 60};  // E, G, C arriving in this order
    const std::array<int32_t, 3> order = {slots[1], slots[2], slots[0]};
    for (size_t i = 0; i < 3; ++i) {
        EineMemoryNote& note = rig.memory().Notes[static_cast<size_t>(slots[i])];
        note.Pitch = pitches[i];
        note.ChordPosition = static_cast<int32_t>(i) + 1;
        note.ChordSize = 3;
        note.ChordOrder = order[i];
    }
    rig.eval().NameChord(last - 1);
    EXPECT_EQ(rig.eval().LastChordTonality.Get(), "C Maj/E");
}

TEST(ChordName, AnIncompleteChordOrABadIndexNamesNothing) {
    TonalityRig rig;
    rig.PlayTogether(kRigStart, {60, 64, 67});  // not yet closed: no chord size
    for (int32_t index : {1, -1, rig.eval().LastIndex + 1}) {
        rig.eval().NameChord(index);
        EXPECT_EQ(rig.eval().LastChordTonality.Get(), " - -") << index;
        EXPECT_EQ(rig.eval().NewChordFlag, 0) << index;
    }
}

TEST(Tonality, TwoNotesVoteTheRegionsAndActivity) {
    // C and E: major votes C 2, E 1, F 1, Ab 1, A 1; minor votes C 1, Db 1, E 1, F 1,
    // A 2. Key scores: C major 26, A minor 28, so both regions are A minor. From the
    // starting regions (C major) the distance row major-to-minor at 3 is 8: the general
    // change adds (10 - 8) x 10, the local one 10 - 8. No class of C and E has weight in
    // A minor: clarity 127.
    TonalityRig rig;
    rig.engine->Settings.DebugAlerts = true;
    rig.PlayPhrase(kRigStart, {60, 64});

    EXPECT_EQ(rig.listener->Alerted(ListenerAlert::WrapProblemBack), 0);  // the walks end at the start
    EXPECT_EQ(rig.eval().GeneralRegion, 21);
    EXPECT_EQ(rig.eval().LocalRegion, 21);
    EXPECT_EQ(rig.eval().GeneralTonalRegion.Get(), "Am    ");
    EXPECT_EQ(rig.eval().LocalTonalRegion.Get(), "Am    ");
    EXPECT_EQ(rig.eval().HarmonicActivity, 22);
    EXPECT_EQ(rig.eval().TonalClarity, 127);
    EXPECT_FLOAT_EQ(rig.eval().KeyStrength[21], 100.0f);
    EXPECT_FLOAT_EQ(rig.eval().KeyStrength[0], 26.0f * (100.0f / 28.0f));
    EXPECT_EQ(rig.eval().LastGeneralRegion, 21);
    EXPECT_EQ(rig.eval().SecondLastGeneralRegion, 0);
    EXPECT_EQ(rig.eval().LastLocalRegion, 21);
}

TEST(Tonality, ACMajorPhraseThroughTheCycleGivesCMajor) {
    TonalityRig rig;
    const std::vector<int32_t> phrase = {60, 64, 67, 72, 65, 69, 72, 69, 67, 71, 74, 71, 72, 67, 64, 60};
    int32_t tick = kRigStart;
    for (int32_t p : phrase) {
        rig.PlayTogether(tick, {p});
        rig.Cycle(tick + kNoteLength + 5);
        tick += kNoteGap;
    }
    EXPECT_EQ(rig.eval().GeneralTonalRegion.Get(), "C Maj ");
    EXPECT_EQ(rig.eval().GeneralRegion, 0);
    EXPECT_EQ(rig.CurrentScale(), ScaleOf({0, 2, 4, 5, 7, 9, 11}));
    EXPECT_LE(rig.eval().HarmonicActivity, 127);
}

// Notes played with given scale settings and the scale they leave.
struct ScaleCase {
    const char* name;
    std::vector<int32_t> pitches;
    int32_t discardAfter;
    int32_t avoidChromatics;
    std::vector<int32_t> scale;
};

TEST(Tonality, TheScaleKeepsTheRecentClasses) {
    std::vector<int32_t> cThen14 = {60};
    for (int i = 0; i < 14; ++i) cThen14.push_back(i % 2 == 0 ? 62 : 64);
    std::vector<int32_t> cThen15 = cThen14;
    cThen15.push_back(62);
    const std::vector<ScaleCase> cases = {
        {"heard within the last 15 notes", cThen14, 15, 1, {0, 2, 4}},
        {"unheard for 15 notes", cThen15, 15, 1, {2, 4}},
        {"unheard for 4 notes", {60, 62, 64, 62, 64}, 4, 1, {2, 4}},
        {"three neighbouring classes lose the oldest", {60, 61, 62}, 15, 1, {1, 2}},
        {"neighbours kept without chromatic avoidance", {60, 61, 62}, 15, 0, {0, 1, 2}},
        {"a chromatic passing note leaves again", {60, 64, 67, 69, 60, 67, 68, 69}, 15, 1, {0, 4, 7, 9}},
        {"a chromatic passing note kept", {60, 64, 67, 69, 60, 67, 68, 69}, 15, 0, {0, 4, 7, 8, 9}},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        TonalityRig rig;
        rig.eval().DiscardPitchAfter = c.discardAfter;
        rig.eval().AvoidChromatics = c.avoidChromatics;
        rig.PlayPhrase(kRigStart, c.pitches);
        EXPECT_EQ(rig.CurrentScale(), ScaleOf(c.scale));
    }
}

// The regions before an update and the harmonic activity before and after it.
struct RegionChangeCase {
    const char* name;
    int32_t lastGeneral, secondLastGeneral, lastLocal, secondLastLocal;
    int32_t activityBefore, activityAfter;
};

TEST(Tonality, RegionChangesAddHarmonicActivityUpTo127) {
    // C and E under a general region of C major: both regions come out C major, and the
    // clarity of C (weight 0) and E (2) over (2 + 2) / 2 is 127 - 5.
    const std::vector<RegionChangeCase> cases = {
        {"no change", 0, 7, 0, 7, 10, 10},
        {"back to the general region before last", 7, 0, 0, 5, 10, 10},
        {"general change from G major", 7, 5, 0, 5, 10, 10 + (10 - 8) * 10},
        {"general change at the top", 7, 5, 0, 5, 120, 127},
        {"back to the local region before last", 0, 7, 21, 0, 10, 10},
        {"local change from A minor", 0, 7, 21, 5, 10, 10 + (10 - 8)},
        {"both changes at the top", 7, 5, 21, 5, 126, 127},
    };
    for (const RegionChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TonalityRig rig;
        rig.PlayTogether(kRigStart, {60});
        rig.PlayTogether(kRigStart + kNoteGap, {64});
        rig.eval().KeyStrength[0] = 1000.0f;  // the history says C major
        rig.eval().GeneralRegion = 0;
        rig.eval().LastGeneralRegion = c.lastGeneral;
        rig.eval().SecondLastGeneralRegion = c.secondLastGeneral;
        rig.eval().LastLocalRegion = c.lastLocal;
        rig.eval().SecondLastLocalRegion = c.secondLastLocal;
        rig.eval().HarmonicActivity = c.activityBefore;

        rig.UpdateTonality();

        EXPECT_EQ(rig.eval().HarmonicActivity, c.activityAfter);
        EXPECT_EQ(rig.eval().GeneralTonalRegion.Get(), "C Maj ");
        EXPECT_EQ(rig.eval().LocalTonalRegion.Get(), "C Maj ");
        EXPECT_EQ(rig.eval().LastGeneralRegion, 0);
        EXPECT_EQ(rig.eval().SecondLastGeneralRegion,
                  c.lastGeneral == 0 ? c.secondLastGeneral : c.lastGeneral);
        EXPECT_EQ(rig.eval().LastLocalRegion, 0);
        EXPECT_EQ(rig.eval().TonalClarity, 122);
    }
}

// A general region, the notes of the last 2 s and their tonal clarity.
struct ClarityCase {
    int32_t general;
    std::vector<int32_t> pitches;
    int32_t clarity;
};

TEST(Tonality, ClarityWeighsTheClassesOfTheLast2Seconds) {
    const std::vector<ClarityCase> cases = {
        {0, {60, 64}, 127 - 5},             // weights 0 and 2 over 2
        {0, {61, 66}, 127 - 125},           // 25 and 25 over 2
        {21, {60, 64}, 127},                // A minor: C and E weigh 0
        {21, {65, 66}, 127 - 95},           // 5 + 14 and 5 + 14 over 2 (F and F# both heard)
        {21, {65, 66, 67, 68}, 127 - 127},  // 4 x (5 + 28) over 3, cut at 127
        // C# and F# lie more than 2 s back: D (5), C (0) and E (2) over (3 + 2) / 2.
        {0, {61, 66, 62, 74, 62, 74, 62, 74, 62, 74, 60, 64}, 127 - 18},
    };
    for (const ClarityCase& c : cases) {
        SCOPED_TRACE(c.clarity);
        TonalityRig rig;
        int32_t tick = kRigStart;
        for (int32_t p : c.pitches) {
            rig.PlayTogether(tick, {p});
            tick += kNoteGap;
        }
        rig.eval().KeyStrength[static_cast<size_t>(c.general)] = 1000.0f;
        rig.eval().GeneralRegion = c.general;
        rig.UpdateTonality();
        EXPECT_EQ(rig.eval().GeneralRegion, c.general);
        EXPECT_EQ(rig.eval().TonalClarity, c.clarity);
    }
}

TEST(Tonality, ASingleNoteAfterSilenceChangesOnlyTheScale) {
    TonalityRig rig;
    const int32_t end = rig.PlayPhrase(kRigStart, {60, 64, 67, 65, 69, 67, 71, 72});
    Evaluation& e = rig.eval();
    const std::array<float, 24> strengths = e.KeyStrength;
    const std::string general = e.GeneralTonalRegion.Get();
    const std::string local = e.LocalTonalRegion.Get();
    const int32_t regions[] = {e.GeneralRegion,           e.LocalRegion,     e.LastGeneralRegion,
                               e.SecondLastGeneralRegion, e.LastLocalRegion, e.SecondLastLocalRegion,
                               e.HarmonicActivity,        e.TonalClarity};
    e.NewChordFlag = 1;

    rig.PlayPhrase(end + 2000, {63});  // 10 s later

    EXPECT_EQ(rig.CurrentScale()[3], 1);
    EXPECT_EQ(e.KeyStrength, strengths);
    EXPECT_EQ(e.GeneralTonalRegion.Get(), general);
    EXPECT_EQ(e.LocalTonalRegion.Get(), local);
    const int32_t after[] = {e.GeneralRegion,           e.LocalRegion,     e.LastGeneralRegion,
                             e.SecondLastGeneralRegion, e.LastLocalRegion, e.SecondLastLocalRegion,
                             e.HarmonicActivity,        e.TonalClarity};
    for (size_t i = 0; i < std::size(regions); ++i) EXPECT_EQ(after[i], regions[i]) << i;
    EXPECT_EQ(e.NewChordFlag, 0);
}

TEST(Tonality, ANamedDominantSeventhIsUsedByTheNextUpdateOnly) {
    // The same G7 twice: once named before the update, once not. Named, its tonic C gets
    // 5 major votes (under G major the major-to-minor distance 6 at 7 is below the
    // major-to-major 8), and C major scores 77 against G major's 64.
    std::array<std::string, 2> local;
    for (int named = 0; named < 2; ++named) {
        TonalityRig rig;
        rig.PlayTogether(kRigStart, {55, 59, 62, 65});
        rig.Cycle(kRigStart + kNoteGap);
        if (named == 1) {
            rig.eval().NameChord(1);
            ASSERT_NE(rig.eval().DominantSeventhFlag, -1);
        }
        rig.UpdateTonality();
        EXPECT_EQ(rig.eval().DominantSeventhFlag, -1);
        EXPECT_EQ(rig.eval().NewChordFlag, 0);
        local[static_cast<size_t>(named)] = rig.eval().LocalTonalRegion.Get();
    }
    EXPECT_EQ(local[0], "G Maj ");  // the chord alone points to its own key
    EXPECT_EQ(local[1], "C Maj ");  // resolved a fifth down
}

}  // namespace
}  // namespace zelvo::test

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "Evaluation.h"
#include "ListenerRig.h"

namespace zelvo::test {
namespace {

// A note as played: ticks from the start.
struct Played {
    int32_t onset;
    int32_t pitch;
    int32_t velocity;
    int32_t length;
};

// Which block a word belongs to.
enum class Block { Main, Aux, Live };

// A word expected after the last cycle.
struct Word {
    Word(Block b, EvalWord w, int32_t v) : block(b), index(static_cast<int32_t>(w)), value(v) {}
    Word(Block b, LiveWord w, int32_t v) : block(b), index(static_cast<int32_t>(w)), value(v) {}
    Block block;
    int32_t index;
    int32_t value;
};

// Notes played into a Listener's memory on a hand-stepped clock, one tick at a time, with
// an evaluation cycle every 25 ticks, as the Listener runs them.
struct WindowRig : EngineFixture {
    WindowRig() {
        clock.Set(kRigStart);
        listener = std::make_unique<TestListener>(*engine);
    }
    Evaluation& eval() { return *listener->evaluation; }

    // Plays the notes and runs every tick up to `end` (from the start); notes that end
    // later are still held.
    // From tick `deltaFrom` on, two notes closer than `chordDelta` ms form a chord.
    void Play(const std::vector<Played>& notes, int32_t end, int32_t chordDelta, int32_t deltaFrom) {
        // A Note-On or Note-Off at its tick.
        struct Event {
            int32_t tick;
            bool on;
            int32_t pitch;
            int32_t velocity;
            int32_t id;
        };
        std::vector<Event> events;
        for (size_t i = 0; i < notes.size(); ++i) {
            const Played& p = notes[i];
            const auto id = static_cast<int32_t>(i) + 1;
            events.push_back({p.onset, true, p.pitch, p.velocity, id});
            events.push_back({p.onset + p.length, false, p.pitch, 0, id});
        }
        // At one tick Note-Offs come first, so touching notes do not overlap; then the
        // order of the list.
        std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
            if (a.tick != b.tick) return a.tick < b.tick;
            if (a.on != b.on) return !a.on;
            return a.id < b.id;
        });
        size_t next = 0;
        for (int32_t t = 0; t <= end; ++t) {
            clock.Set(kRigStart + t);
            if (t == deltaFrom) listener->chordDelta = chordDelta;
            for (; next < events.size() && events[next].tick == t; ++next) {
                const Event& e = events[next];
                listener->memory->QueueMidiEvent(
                    ListenerEvent(kRigStart + t, e.on ? kNoteOn : kNoteOff, e.pitch, e.velocity, e.id));
            }
            listener->memory->ProcessDueBufferNotes();
            if (t % kEvaluationInterval == 0) eval().Tick(kRigStart + t);
        }
    }

    int32_t WordOf(const Word& w) {
        switch (w.block) {
            case Block::Main:
                return (*eval().Main)[static_cast<size_t>(w.index)];
            case Block::Aux:
                return (*eval().Aux)[static_cast<size_t>(w.index)];
            case Block::Live:
                return (*eval().Live)[static_cast<size_t>(w.index)];
        }
        return 0;
    }

    std::unique_ptr<TestListener> listener;
};

const char* BlockName(Block b) {
    return b == Block::Main ? "Main" : b == Block::Aux ? "Aux" : "Live";
}

// One row: what is played, how long the clock runs, and what the blocks then hold.
struct WindowCase {
    const char* name;
    std::vector<Played> notes;
    int32_t end;  // ticks from the start
    std::vector<Word> words;
    int32_t groupsClosed = -1;   // -1: not looked at
    int32_t chordDelta = 40;     // ms
    int32_t chordDeltaFrom = 0;  // tick
};

constexpr Block M = Block::Main;
constexpr Block A = Block::Aux;
constexpr Block L = Block::Live;
using enum EvalWord;
using enum LiveWord;

// The opener completes a note, so the cycles run; the chord follows 0.5 s later.
std::vector<Played> OpenerAndChord(const std::vector<int32_t>& pitches) {
    std::vector<Played> notes = {{0, 48, 90, 20}};
    for (int32_t p : pitches) notes.push_back({100, p, 100, 100});
    return notes;
}

// Three notes with growing delta times (1.2, 1.8, 2.7 s), each held nearly up to the
// next, lead to a fourth 4 s after the third: a rest after the fourth note ends the group
// only when it passes 5 s. The fourth note ends at tick 2150.
std::vector<Played> GrowingDeltas() {
    return {
        {0, 60, 90, 240}, {240, 62, 90, 355}, {600, 64, 90, 535}, {1140, 65, 90, 790}, {1940, 67, 90, 210}};
}

const std::vector<WindowCase>& Cases() {
    static const std::vector<WindowCase> cases = {
        {"a C major triad 60-64-67 has dissonance 30",
         OpenerAndChord({60, 64, 67}),
         150,
         {{M, ChordDissonanceAverage, 30},
          {M, ChordDissonanceMax, 30},
          {M, ChordDissonanceMin, 30},
          {L, LastChordDissonance, 30},
          {M, ChordCount, 1},
          {M, NotesPerChordAverage, 3},
          {M, ChordWidthAverage, 7},
          {M, ChordTopPitchAverage, 67},
          {M, ChordInnerIntervalAverage, 3},  // inner intervals 3 and 4, top down
          {M, ChordInnerIntervalMax, 4},
          {M, ChordInnerIntervalMin, 3},
          {L, LastChordInnerInterval, 3},
          {L, LastChordNotes, 3},
          {L, LastChordWidth, 7},
          {L, LastChordTopPitch, 67}}},
        {"the two notes 60 and 61 have dissonance 73",
         OpenerAndChord({60, 61}),
         150,
         {{M, ChordDissonanceAverage, 73}, {L, LastChordDissonance, 73}}},
        {"the same two notes at 36 and 37 have dissonance 98",
         OpenerAndChord({36, 37}),
         150,
         {{M, ChordDissonanceAverage, 98}, {L, LastChordDissonance, 98}}},
        {"a rest of 1.6 s after a melodic delta time of 1 s ends the group",
         {{0, 60, 90, 150}, {200, 62, 90, 155}},
         675,
         {{L, DeltaBeforeLastMelody, 1000}},
         1},
        {"the same rest after a delta time of 2 s does not",
         {{0, 60, 90, 240}, {240, 62, 90, 340}, {640, 64, 90, 215}},
         1175,
         {{L, DeltaBeforeLastMelody, 2000}},
         0},
        {"after a delta time of 4 s a rest of 4.875 s keeps the group",
         GrowingDeltas(),
         3125,
         {{L, DeltaBeforeLastMelody, 4000}},
         0},
        {"after a delta time of 4 s a rest over 5 s ends it",
         GrowingDeltas(),
         3175,
         {{L, DeltaBeforeLastMelody, 4000}},
         1},
        {"two touching notes of the last 2 s give current legato 100",
         {{0, 48, 90, 20}, {600, 60, 90, 100}, {700, 62, 90, 100}},
         750,
         {{L, CurrentLegato, 100}}},
        {"a smallest rest of 25 ticks brings the current legato to 0",
         {{0, 48, 90, 20}, {600, 60, 90, 100}, {700, 62, 90, 100}, {1300, 64, 90, 100}, {1425, 65, 90, 100}},
         1475,
         {{L, CurrentLegato, 0}}},
        {"a smallest rest of 24 ticks gives current legato 4",
         {{0, 48, 90, 20}, {600, 60, 90, 100}, {700, 62, 90, 100}, {1300, 64, 90, 100}, {1424, 65, 90, 100}},
         1475,
         {{L, CurrentLegato, 4}}},
        {"a window without melody notes writes -1 and keeps the maxima and minima",
         // With a chord delta time of 2 s (from tick 1000) the held note is not yet a
         // melody note when it outlasts the group note length and closes its group.
         {{0, 50, 80, 100}, {2300, 70, 110, 600}},
         2600,
         {{M, PitchAverage, 70},
          {M, MelodyPitchAverage, -1},
          {M, MelodyPitchMax, 50},
          {M, MelodyPitchMin, 50},
          {M, MelodyVelocityAverage, -1},
          {M, MelodyVelocityMax, 80},
          {M, MelodyVelocityMin, 80},
          {M, MelodyLengthAverage, -1},
          {M, MelodyLengthMax, 500},
          {M, MelodyLengthMin, 500},
          {M, MelodyIntervalAverage, -1},
          {M, PitchTension, 0},
          {A, MelodyPitchAverage, -1},
          {A, MelodyPitchMax, 50},
          {A, MelodyVelocityAverage, -1},
          {A, MelodyVelocityMax, 80}},
         2,
         2000,
         1000},
        {"a rest below IgnoreRestsBelow counts in the maximum only",
         {{0, 60, 100, 20}, {28, 62, 100, 100}},
         100,
         {{M, RestWithCurrentRms, -1},
          {M, RestWithCurrentMax, 40},
          {M, RestWithCurrentMin, -1},
          {M, RestShareWithCurrent, 0},
          {M, RestWithoutCurrentRms, -1},
          {M, RestWithoutCurrentMax, 40},
          {M, RestWithoutCurrentMin, -1},
          {A, RestWithCurrentMax, 40},
          {A, RestWithCurrentMin, -1}}},
        {"a rest below IgnoreRestsBelow is left out of the minimum, the mean and the share",
         {{0, 60, 100, 20}, {28, 62, 100, 20}, {68, 64, 100, 100}},
         125,
         {{M, RestWithCurrentRms, 100},
          {M, RestWithCurrentMax, 100},
          {M, RestWithCurrentMin, 100},
          {M, RestShareWithCurrent, 1},
          {M, BiggestRestShareWithCurrent, 1},
          {M, RestWithoutCurrentRms, 100},
          {M, RestWithoutCurrentMax, 100},
          {M, RestWithoutCurrentMin, 100},
          {M, RestShareWithoutCurrent, 1},
          {M, BiggestRestShareWithoutCurrent, 1}}},
        {"three melody notes in the same ms give a finite note activity",
         // Without chords they are three melody notes of one millisecond: one a second.
         {{0, 48, 90, 20}, {600, 60, 90, 100}, {600, 64, 90, 100}, {600, 67, 90, 100}},
         650,
         {{L, RecentNoteActivity, 10}, {M, ChordCount, 0}},
         -1,
         0},
        {"a rising, louder, faster group gives its pitch, velocity and activity gestures",
         // Contour 64 - 60; velocity 100 - 80; delta times 60 then 40 ticks: (60 - 40) / 10
         // and one step faster; all around the centre 64.
         {{0, 60, 80, 50}, {60, 62, 90, 30}, {100, 64, 100, 100}},
         150,
         {{L, PitchGesture, 68}, {L, VelocityGesture, 84}, {L, ActivityGesture, 67}}},
        {"a one-minute pause between two phrases",
         // 60000 ms squared passes 2^31.
         {{0, 60, 90, 50}, {100, 62, 90, 50}, {12150, 64, 90, 50}, {12250, 65, 90, 200}},
         12300,
         {{M, PitchAverage, 64},
          {M, IntervalAverage, 1},
          {M, RestWithCurrentRms, 42426},  // sqrt((60000^2 + 250^2) / 2)
          {M, RestWithCurrentMax, 60000},
          {M, RestWithCurrentMin, 250},
          {M, RestShareWithCurrent, 95},  // 1850 + 50 ticks of rest inside the last 2000
          {M, BiggestRestShareWithCurrent, 600},
          {M, RestWithoutCurrentRms, 42426},
          {A, RestWithCurrentRms, 42426},
          {A, RestShareWithCurrent, 87},  // 650 + 50 ticks of rest inside the last 800
          {A, BiggestRestShareWithCurrent, 1500}}},
    };
    return cases;
}

TEST(WindowEvaluation, KnownNoteSequencesGiveTheirWords) {
    for (const WindowCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        WindowRig rig;
        rig.Play(c.notes, c.end, c.chordDelta, c.chordDeltaFrom);
        for (const Word& w : c.words) {
            EXPECT_EQ(rig.WordOf(w), w.value) << BlockName(w.block) << " word " << w.index;
        }
        if (c.groupsClosed >= 0) {
            EXPECT_EQ(rig.eval().GroupCounter, c.groupsClosed);
        }
    }
}

// A known 10 s window, worked out by hand: three notes forming a closed group (rests 100
// and 100 ms), a rest of 1.1 s, a chord arriving 55, 48, 64 (a C major triad, dissonance
// 30), and a held note 90 ms after the chord, evaluated 0.4 s into it.
//   all notes: pitch 420 / 7; intervals 4, 2, 7, 16, 3 (the chord's rest of 220 ticks
//     breaks one); velocity 586 / 7; lengths 2600 ms / 7 (the held note has 80 ticks);
//   rests counted: 100, 100, 1100, 90 ms: rms sqrt(1238100 / 4) = 556, covered 1390 ms;
//   activity: 6 notes in 2600 ms; melody 4 in 2600 ms;
//   melody 60, 64, 62, 64 (the chord's top), 67: intervals 4, 2, 3 (the chord comes
//     1.1 s after the third note); one peak at 64, tension 67 - 64; delta times 60, 60,
//     282, 118 ticks: rms 158 ticks;
//   chord: inner intervals 64 - 55, 55 - 48; width 16; one chord, so no delta times;
//   legato 1100 ms sounding to 290 ms of rests inside groups: 79 %;
//   groups: the closed one (3 notes, 180 ticks) and the one in progress (4 notes from
//     the chord, 200 ticks), the longer one, so both count.
TEST(WindowEvaluation, AKnownTenSecondWindowGivesItsWholeBlock) {
    WindowRig rig;
    rig.Play({{0, 60, 80, 40},
              {60, 64, 90, 40},
              {120, 62, 100, 60},
              {400, 55, 70, 100},
              {401, 48, 72, 100},
              {402, 64, 74, 100},
              {520, 67, 100, 200}},
             600, 40, 0);
    const std::array<int32_t, kEvaluationWords> expected = {
        1,  10000, 2000, 0,   60,  67, 48,  0,   0,   0,   0,   0,   0,    0,    0,   0,    // 0..15
        0,  0,     0,    83,  100, 70, 371, 500, 200, 6,   16,  2,   556,  1100, 90,  13,   // 16..31
        11, 556,   1100, 90,  13,  11, 23,  63,  67,  60,  0,   0,   0,    0,    0,   0,    // 32..47
        0,  0,     0,    0,   0,   0,  88,  100, 74,  320, 500, 200, 3,    4,    2,   3,    // 48..63
        1,  790,   1410, 300, -1,  -1, -1,  0,   79,  15,  0,   55,  64,   48,   0,   0,    // 64..79
        0,  0,     0,    0,   0,   0,  0,   0,   0,   0,   72,  74,  70,   500,  500, 500,  // 80..95
        8,  9,     7,    10,  3,   3,  3,   16,  16,  16,  64,  64,  64,   30,   30,  30,   // 96..111
        -1, -1,    -1,   -1,  -1,  -1, 1,   2,   3,   4,   3,   950, 1000, 900};            // 112..125
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ((*rig.eval().Main)[i], expected[i]) << "word " << i;
    EXPECT_EQ(rig.eval().GroupCounter, 1);
    EXPECT_EQ(rig.eval().LastChordTonality.Get(), "C Maj");  // the chord is named as it is walked
}

}  // namespace
}  // namespace zelvo::test

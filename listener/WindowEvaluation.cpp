// The window evaluation of a Listener: what the Main and Aux windows and the live block
// report about the notes heard, the rests in silence, and where a group ends. Slow thread.
//
// Sums of squares and the other sums run in 64 bits: one rest of 46.3 s squared in ms
// already passes 2^31, and a negative sum would reach the square root. Quotients are the
// same as in 32 bits wherever those did not overflow.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "AudioMemory.h"
#include "Evaluation.h"
#include "Memory.h"
#include "NumericHelpers.h"
#include "Table.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// Starting extremes of a tally, which an empty one still holds. Put would write them out as -1 and
// 100000, so its callers test a count first.
constexpr int32_t kMaxStart = -1;
constexpr int32_t kMinStart = 100000;
constexpr int32_t kRecentMs = 2000;  // "the last 2 s" of the live words

// Dissonance weight of an interval class 0..11.
constexpr std::array<int32_t, 12> kDissonanceWeights = {0, 20, 10, 4, 4, 1, 5, 1, 4, 4, 10, 20};

// Sum, maximum, minimum and count of one quantity over a walk.
struct Tally {
    int64_t sum = 0;
    int64_t squares = 0;
    int32_t max = kMaxStart;
    int32_t min = kMinStart;
    int32_t count = 0;

    // The square is widened to 64 bits before it is multiplied. Values keep the unit they come in:
    // lengths and delta times enter in ticks of 5 ms and become ms only when the words are
    // written.
    void Add(int32_t v) {
        sum += v;
        squares += int64_t{v} * v;
        max = std::max(max, v);
        min = std::min(min, v);
        ++count;
    }
    int32_t Average() const { return count != 0 ? static_cast<int32_t>(sum / count) : 0; }
    // The mean square is cut to a whole number before the root and the root is cut again: 3 and 4
    // give 25 / 2 = 12, and from that 3.
    int32_t RootMeanSquare() const {
        // NOLINTNEXTLINE(bugprone-integer-division): the whole mean square has the same whole root
        return count != 0 ? static_cast<int32_t>(std::sqrt(static_cast<double>(squares / count))) : 0;
    }
    // Average, maximum and minimum into the three words from `average` on, each times
    // `scale` (the average scaled before it is divided).
    void Put(EvalParsAlteEinzelEvaluation& block, EvalWord average, int32_t scale = 1) const {
        // Relies on the average, maximum and minimum of a quantity being neighbours in that order
        // in EvalWord. Scaling before the division keeps precision: lengths of 10 and 11 ticks
        // with scale 5 give 105 / 2 = 52, where dividing first would give 50.
        const size_t at = WordIndex(average);
        block[at] = count != 0 ? static_cast<int32_t>(sum * scale / count) : 0;
        block[at + 1] = max * scale;
        block[at + 2] = min * scale;
    }
};

// The rests of a window: those before notes past its first tick that start no chord or
// are a chord's first note. A rest up to IgnoreRestsBelow counts in the maximum only.
struct RestTally {
    // These starting values differ from those of Tally. UpdateRests takes a minimum of 100000 or
    // more as a sign that no rest was counted, so the start of min must stay above that bound.
    int32_t max = -1;
    int32_t min = 1000000;
    int64_t covered = 0;  // ms of the window that are rest
    int32_t count = 0;
    int64_t squares = 0;

    // Returns the note's counted rest in ms, -1 when it has none.
    int32_t Add(const EineMemoryNote& note, int32_t start, int32_t ignoreBelow) {
        // A chord shares one rest, so only its first note may bring it in. Notes at or before the
        // window's first tick are passed over; that also drops the notes EvaluateWindow adds when
        // it steps back to the start of a chord.
        if (note.Onset <= start || note.ChordPosition >= 2) return -1;
        const int32_t r = note.RestBefore * 5;
        max = std::max(max, r);
        // The maximum is already raised here, so a window with nothing but short rests has a
        // maximum and a count of 0.
        if (r <= ignoreBelow) return -1;
        min = std::min(min, r);
        // Only the part of the rest inside the window counts as covered, while maximum, minimum
        // and squares take it whole. With start 1000, an onset at 1040 and a rest of 100 ticks,
        // covered grows by 40 x 5 = 200 ms but the rest returned is 500 ms.
        const int32_t part = std::min<int32_t>(note.RestBefore, note.Onset - start);
        if (part > 0) covered += int64_t{part} * 5;
        ++count;
        squares += int64_t{r} * r;
        return r;
    }
};

// The remainder of a negative number is negative in C++, so 12 is added and the remainder taken
// again: -1 gives 11. ChordDissonance passes negative differences and uses the result as an index.
int32_t Mod12(int32_t v) {
    return ((v % 12) + 12) % 12;
}

// Steps back `steps` slots along a ring of `capacity` slots.
int32_t SlotBefore(int32_t from, int32_t steps, int32_t capacity) {
    // Adding the capacity brings a negative remainder back into the ring: one step back from slot
    // 0 of 8 gives 7.
    return static_cast<int32_t>(((int64_t{from} - steps) % capacity + capacity) % capacity);
}

// trunc(10 x a) of a note activity: `notes` over `spanMs`, 1.0 when there is no span.
int32_t Activity(int32_t notes, int32_t spanMs, bool enough) {
    // Notes per second: 5 notes over 2000 ms are 2.5, returned as 25. Too few notes or a span of 0
    // give 10, which also keeps the division away from zero.
    const float a =
        enough && spanMs != 0 ? static_cast<float>(notes) * 1000.0f / static_cast<float>(spanMs) : 1.0f;
    return static_cast<int32_t>(10.0f * a);
}

}  // namespace

int32_t Evaluation::NowTick() const {
    return Owner->OwnerEngine().Now();
}

// Adds up, for each note, the weights of the intervals up to each pitch class present, so a
// doubled class counts once as a target but each of its notes counts as a source. The sum is
// averaged over the notes and multiplied by 5. Pitches 60, 64, 67 give 5 + 8 + 5 = 18, then 18 / 3
// x 5 = 30.
int32_t Evaluation::ChordDissonance(int32_t first, int32_t size) {
    size = std::min(size, Capacity);
    if (size < 1) return 0;
    std::array<int32_t, 12> present{};
    int64_t pitchSum = 0;
    int32_t i = first;
    for (int32_t k = 0; k < size; ++k) {
        present[static_cast<size_t>(Mod12(Note(i).Pitch))] += 1;
        pitchSum += Note(i).Pitch;
        // The chord may run over the end of the ring, so the walk goes on at slot 0 after
        // LastIndex.
        i = i >= LastIndex ? 0 : i + 1;
    }
    int32_t d = 0;
    i = first;
    for (int32_t k = 0; k < size; ++k) {
        const int32_t a = Note(i).Pitch;
        for (int32_t b = 0; b < 12; ++b)
            if (present[static_cast<size_t>(b)] != 0)
                d += kDissonanceWeights[static_cast<size_t>(Mod12(b - a))];
        i = i >= LastIndex ? 0 : i + 1;
    }
    const auto total = static_cast<float>(size);
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): the weights are not negative: + 0.5 rounds half up
    const auto r = static_cast<int32_t>(static_cast<float>(d) / total * 5.0f + 0.5f);
    const auto meanPitch = static_cast<int32_t>(pitchSum / size);
    // Low chords weigh more: a mean pitch above 36 leaves the value as it is, 36 down to 13
    // doubles it, 12 triples it.
    const int32_t f = meanPitch < 60 ? (60 - meanPitch) / 24 : 0;
    const float v = static_cast<float>(f + 1) * static_cast<float>(r);
    // Above 64 the scale is pressed to a quarter. Pitches 60 and 61 give 40 / 2 x 5 = 100, which
    // becomes 36 x 0.25 + 64 = 73.
    return v < 64.0f ? static_cast<int32_t>(v) : static_cast<int32_t>((v - 64.0f) * 0.25f + 64.0f);
}

// Moves the window's stored first note forward to the first onset inside the window and returns
// the window's first tick. The search resumes where the last call stopped and never goes back, so
// a call normally takes few steps.
int32_t Evaluation::WindowStart(EvalParsAlteEinzelEvaluation& block, int32_t nowMs) {
    const int32_t s = (nowMs - block[EvalWord::WindowLengthMs]) / 5;
    // The stored index is clamped before it is used as a slot.
    int32_t first = IClamp(0, LastIndex, block[EvalWord::WindowStart]);
    for (int32_t steps = 0; steps < Capacity; ++steps) {
        // Stopping at the newest note means the window always holds at least one note, even when
        // that note is older than the window.
        if (Note(first).Onset >= s || first == CurrentIndex) break;
        int32_t next = first;
        StepForward(next);
        if (next < 0) break;
        first = next;
    }
    block[EvalWord::WindowStart] = first;
    return s;
}

// Refreshes the "with current" rest words as a silence goes on, without a full evaluation. It
// walks the rests of the window again and then adds the rest running now. PutRestWords sets the
// same words back to the finished rests at the next evaluation.
void Evaluation::UpdateRests(int32_t tick, EvalParsAlteEinzelEvaluation& block) {
    if (Notes == nullptr || Memory == nullptr) return;
    LiveBlock& live = *Live;
    const int32_t s = WindowStart(block, tick * 5);
    const int32_t ignoreBelow = IgnoreRestsBelow;
    RestTally rests;
    int32_t j = block[EvalWord::WindowStart];
    for (int32_t steps = 0; steps < Capacity && j >= 0; ++steps) {
        rests.Add(Note(j), s, ignoreBelow);
        // The test comes after Add, so the newest note's own rest is still taken in.
        if (j == CurrentIndex) break;
        StepForward(j);
    }
    // The current rest.
    const int32_t c = tick - Memory->LatestEnd;
    live[LiveWord::CurrentRestTicks] = c;
    live[LiveWord::CurrentRestMs] = c * 5;
    live[LiveWord::LastRest] =
        std::max<int32_t>(live[LiveWord::CurrentRestMs], live[LiveWord::LastCountedRest]);
    // The evaluation words see at most 25 s of the running rest; the live words above keep its
    // full length.
    const int32_t cm = std::min(c * 5, 25000);
    rests.max = std::max(rests.max, cm);
    // The running rest joins the mean only once it is longer than the mean already in the word, so
    // a short pause does not pull it down. Rests of 300 and 500 ms have the root mean square 412:
    // a running rest of 400 ms changes nothing, one of 600 ms makes it 483.
    if (block[EvalWord::RestWithCurrentRms] < cm) {
        ++rests.count;
        rests.squares += int64_t{cm} * cm;
    }
    if (rests.count >= 1 && rests.squares >= 1)
        block[EvalWord::RestWithCurrentRms] =
            // NOLINTNEXTLINE(bugprone-integer-division): the whole mean square has the same whole root
            static_cast<int32_t>(std::sqrt(static_cast<double>(rests.squares / rests.count)));
    block[EvalWord::RestWithCurrentMax] = rests.max;
    // With no counted rest the minimum is still at its starting value, and the maximum, which by
    // now includes the running rest, stands in for it. Otherwise the running rest does not touch
    // the minimum.
    block[EvalWord::RestWithCurrentMin] = rests.min < 100000 ? rests.min : rests.max;
    const int32_t length = block[EvalWord::WindowLengthMs];
    if (length == 0) {
        block[EvalWord::RestShareWithCurrent] = 0;
        block[EvalWord::BiggestRestShareWithCurrent] = 0;
    } else {
        // The running rest is not cut to the window as the covered part is, so the sum can pass
        // the window's length and the share is held at 100.
        block[EvalWord::RestShareWithCurrent] =
            static_cast<int32_t>(std::min<int64_t>(100, (rests.covered + cm) * 100 / length));
        block[EvalWord::BiggestRestShareWithCurrent] =
            static_cast<int32_t>(int64_t{rests.max} * 100 / length);
    }
}

// What one walk over a window gathers, topic by topic, with what it reads once.
struct Evaluation::WindowWalk {
    // A reference, so the Put methods can write the words although they take the walk as const.
    EvalParsAlteEinzelEvaluation& block;
    bool main;      // only the Main window writes live words
    int32_t nowMs;  // when the walk runs
    int32_t start;  // the window's first tick
    int32_t first;  // the window's first note
    int32_t maxIntervalRest;
    int32_t ignoreBelow;
    const Table* deltaTable;
    // Copied together with the settings above, so that one walk judges all its notes by the same
    // group limits.
    int32_t currentGroupStart;
    int32_t nextGroupStart;

    int32_t notes = 0;         // walked
    int32_t previous = -1;     // the note walked before this one
    int32_t countedRest = -1;  // this note's counted rest, -1 when it has none
    int32_t span = 0;          // ms from the window's first note to the current one
    // The note activity words are written only while this holds; after that they keep the last
    // value of the group.
    bool inGroup = false;      // the current rest is too short to end the group

    // All notes.
    Tally pitch{}, velocity{}, length{}, interval{};
    RestTally rests{};
    struct Melody {
        int32_t others = 0;  // notes that are not melody notes
        int32_t recent = 0;  // of the last 2 s
        int32_t peaks = 0;
        // The sum of the pitch steps from one peak to the next; it goes negative when the peaks
        // sink.
        int32_t tension = 0;
        bool rising = false;
        // Slot of the last peak, -1 before the first. Two peaks are needed before a step between
        // them can be added.
        int32_t lastPeak = -1;
        int32_t previous = -1;
        Tally pitch, velocity, length, interval, delta, scaledDelta;
    } melody{};
    struct Chords {
        int32_t singles = 0;  // notes of no chord
        int32_t count = 0;    // complete chords
        int32_t previous = -1;
        Tally pitch, velocity, length, inner, size, width, top, dissonance, delta, scaledDelta;
    } chords{};
    // The gestures of the group in progress; they start afresh where a group begins.
    struct Gesture {
        int32_t firstMelody = -1;
        // Stays -1 until the group has a second melody note; PutGestures takes that as nothing to
        // report.
        int32_t lastMelody = -1;
        int32_t melodyNotes = 0;
        int32_t firstDelta = 0;
        int32_t previousDelta = 0;
        int32_t activityTally = 0;
    } gesture{};
    // Legato and closed groups.
    struct Groups {
        // Sounding ms inside groups, set against restsInside when PutGroupWords works out the
        // legato percentage.
        int64_t legato = 0;
        int64_t restsInside = 0;
        int32_t lastLength = 0;
        int32_t start = -1;  // the first note of the last closed group walked
        int32_t count = 0;
        Tally notes, duration;
    } groups{};

    // A delta time scaled by the delta-times table, -1 without one.
    int32_t Scaled(int32_t dt) const { return deltaTable != nullptr ? deltaTable->Scaled(dt * 5) : -1; }
};

// Walks the window once from its first note to the newest, lets the Tally methods gather, then
// lets the Put methods write the words. An aux of 0 means the Main window, which alone writes the
// live words about the newest melody notes and chords. UpdateGroups must have set the group limits
// and numbers before it calls this.
void Evaluation::EvaluateWindow(EvalParsAlteEinzelEvaluation& block, int32_t aux) {
    if (Notes == nullptr || Memory == nullptr) return;
    LiveBlock& live = *Live;
    const int32_t nowMs = NowTick() * 5;

    // The window's first note; a window never starts inside a chord.
    const int32_t s = WindowStart(block, nowMs);
    const bool main = aux == 0;
    // Cleared so that the first recent melody note of this walk puts its own time here;
    // PutMelodyWords measures the recent span from it.
    if (main) live[LiveWord::RecentMelodyStart] = -1;
    int32_t first = block[EvalWord::WindowStart];
    for (int32_t steps = 0; steps < Capacity && Note(first).ChordPosition > 1; ++steps) {
        int32_t before = first;
        StepBack(before);
        if (before < 0) break;
        first = before;
    }
    // Stored back, so that the next WindowStart also begins at a chord's first note.
    block[EvalWord::WindowStart] = first;

    // How full the memories are.
    MidiMemoryPosition = static_cast<int32_t>(int64_t{CurrentIndex} * 100 / Capacity);
    const AudioMemory& audio = *Memory->Audio;
    if (audio.Capacity() > 0)
        AudioMemoryPosition = static_cast<int32_t>(int64_t{audio.WritePosition()} * 100 / audio.Capacity());

    WindowWalk w{.block = block,
                 .main = main,
                 .nowMs = nowMs,
                 .start = s,
                 .first = first,
                 .maxIntervalRest = MaxIntervalRest,
                 .ignoreBelow = IgnoreRestsBelow,
                 .deltaTable = DeltaTimesTable,
                 .currentGroupStart = CurrentGroupStart,
                 .nextGroupStart = NextGroupStart};
    int32_t j = first;
    // The step limit ends the walk after one round of the ring, even if it does not meet the
    // newest note.
    for (int32_t steps = 0; steps < Capacity && j >= 0; ++steps) {
        const EineMemoryNote& note = Note(j);
        ++w.notes;
        TallyNote(w, note);
        // Must come before TallyLegatoAndGroups, which reads countedRest for this same note.
        w.countedRest = w.rests.Add(note, w.start, w.ignoreBelow);
        if (j == w.currentGroupStart) w.gesture = {};  // a group begins: its gestures start afresh
        if (note.IsMelody == 1) {
            TallyMelodyNote(w, j, note);
            TallyGesture(w, j, note);
            // Set only after both tallies, since each of them compares the note with the melody
            // note before it.
            w.melody.previous = j;
        } else {
            ++w.melody.others;
        }
        TallyChordNote(w, j, note);
        TallyLegatoAndGroups(w, j, note);
        w.previous = j;
        if (j == CurrentIndex) break;
        StepForward(j);
    }
    if (w.notes == 0) return;

    w.span = Note(CurrentIndex).TimeMs - Note(first).TimeMs;
    // Must be known before the Put methods run, three of which choose by it whether to write their
    // activity word.
    w.inGroup = live[LiveWord::CurrentRestTicks] < MinGroupRest;
    PutNoteWords(w);
    PutRestWords(w);
    PutMelodyWords(w);
    PutChordWords(w);
    PutGroupWords(w);
    PutGestures(w);
}

// The tallies are inlined into the walk: a call per note and topic made the evaluation of a
// full window a tenth slower.
[[gnu::always_inline]] inline void Evaluation::TallyNote(WindowWalk& w, const EineMemoryNote& note) {
    w.pitch.Add(note.Pitch);
    // Notes parted by a long rest form no interval. The rest is compared in ticks, not ms.
    if (w.previous >= 0 && note.RestBefore < w.maxIntervalRest)
        w.interval.Add(std::abs(note.Pitch - Note(w.previous).Pitch));
    w.velocity.Add(note.Velocity);
    // A length of 0 stays out, or it would pull the average down and fix the minimum at 0.
    if (note.Length != 0) w.length.Add(note.Length);
}

[[gnu::always_inline]] inline void Evaluation::TallyMelodyNote(WindowWalk& w, int32_t j,
                                                               const EineMemoryNote& note) {
    LiveBlock& live = *Live;
    WindowWalk::Melody& m = w.melody;
    const int32_t p = note.Pitch;
    const int32_t onset = note.Onset;
    if (w.main && w.nowMs - note.TimeMs < kRecentMs) {
        ++m.recent;
        if (live[LiveWord::RecentMelodyStart] == -1) live[LiveWord::RecentMelodyStart] = note.TimeMs.Load();
    }
    m.pitch.Add(p);
    if (w.main) {
        // Each melody note overwrites these, so after the walk they describe the newest one.
        live[LiveWord::LastMelodyPitch] = p;
        LastMelodyIndex = j;
    }
    if (m.previous >= 0) {
        const EineMemoryNote& q = Note(m.previous);
        const int32_t step = p - q.Pitch;
        // Centred on 64, so a falling step stays positive: up 7 semitones gives 71, down 7 gives
        // 57.
        if (w.main) live[LiveWord::LastMelodicInterval] = step + 64;
        // The gap runs from the end of the previous melody note to this onset. It is negative when
        // the two overlap, and such an interval counts.
        if (onset - (q.Onset + q.Length) < w.maxIntervalRest) m.interval.Add(std::abs(step));
        if (q.Pitch < p) m.rising = true;
        if (m.rising && p < q.Pitch) {
            ++m.peaks;
            m.rising = false;
            if (m.lastPeak >= 0) m.tension += q.Pitch - Note(m.lastPeak).Pitch;
            m.lastPeak = m.previous;
        }
    }
    m.velocity.Add(note.Velocity);
    if (w.main) {
        live[LiveWord::LastMelodyVelocity] = note.Velocity.Load();
        if (note.ChordPosition != 0) live[LiveWord::LastChordVelocity] = note.Velocity.Load();
    }
    if (note.Length != 0) m.length.Add(note.Length);
    // The last onset is kept between evaluations, 0 meaning none yet. Notes with the same onset
    // leave the word alone, so it ends as the gap between the last two different onsets and not as
    // 0. UpdateGroups compares rests with this word.
    if (w.main && onset != LastMelodyOnset) {
        if (LastMelodyOnset != 0) live[LiveWord::DeltaBeforeLastMelody] = (onset - LastMelodyOnset) * 5;
        LastMelodyOnset = onset;
    }
    if (m.previous >= 0) {
        const int32_t dt = onset - Note(m.previous).Onset;
        m.delta.Add(dt);
        // Without a table a -1 is added for each delta time, so maximum and minimum both come out
        // as -1.
        m.scaledDelta.Add(w.Scaled(dt));
    }
}

[[gnu::always_inline]] inline void Evaluation::TallyGesture(WindowWalk& w, int32_t j,
                                                            const EineMemoryNote& note) {
    WindowWalk::Gesture& g = w.gesture;
    if (g.firstMelody == -1)
        g.firstMelody = j;
    else
        g.lastMelody = j;
    ++g.melodyNotes;
    if (w.melody.previous < 0) return;
    // For the first melody note of a group the previous one belongs to the group before, so this
    // gap spans the pause between them.
    const int32_t dt = note.Onset - Note(w.melody.previous).Onset;
    if (g.melodyNotes < 3) {
        // Written by the first and second note, so the gap before the group is replaced by the
        // first gap inside it.
        g.firstDelta = dt;
    } else {
        // Counts gaps that lengthen down and gaps that shorten up: gaps of 100, 80, 60 and 90
        // ticks give 1 + 1 - 1 = 1.
        if (g.previousDelta < dt) --g.activityTally;
        if (dt < g.previousDelta) ++g.activityTally;
    }
    g.previousDelta = dt;
}

[[gnu::always_inline]] inline void Evaluation::TallyChordNote(WindowWalk& w, int32_t j,
                                                              const EineMemoryNote& note) {
    const int32_t position = note.ChordPosition;
    WindowWalk::Chords& c = w.chords;
    if (position == 0) {
        ++c.singles;
        return;
    }
    c.pitch.Add(note.Pitch);
    c.velocity.Add(note.Velocity);
    if (note.Length != 0) c.length.Add(note.Length);
    const int32_t z = note.ChordSize;
    if (position >= 2) {
        // ChordOrder leads from a chord position to the note of that pitch rank, so the slot
        // before names the next higher note. The difference is the interval between two neighbours
        // in pitch, whatever order they were played in.
        const int32_t above = SlotBefore(j, 1, Capacity);
        c.inner.Add(Note(Note(above).ChordOrder).Pitch - Note(note.ChordOrder).Pitch);
        return;
    }
    if (position != 1 || z == 0) return;  // only the first note of a complete chord goes on
    // The slot at chord position k names the k-th highest note.
    const auto ordered = [&](int32_t k) {
        return Note(Note((j + k - 1) % Capacity).ChordOrder).Pitch.Load();
    };
    const int32_t highest = ordered(1);
    const int32_t lowest = ordered(z);
    LiveBlock& live = *Live;
    // True only for a chord whose last slot is the newest note. The test for more than one note
    // also keeps z - 1 from being 0. Pitches 60, 64, 67 give 7 / 2 = 3.
    if (w.main && (j + z - 1) % Capacity == CurrentIndex && z > 1)
        live[LiveWord::LastChordInnerInterval] = (highest - lowest) / (z - 1);
    NameChord(j);  // in both windows: the newest chord is named last
    c.size.Add(z);
    c.width.Add(highest - lowest);
    c.top.Add(highest);
    const int32_t d = ChordDissonance(j, z);
    c.dissonance.Add(d);
    const int32_t onset = note.Onset;
    if (w.main) {
        live[LiveWord::LastChordNotes] = z;
        live[LiveWord::LastChordWidth] = highest - lowest;
        live[LiveWord::LastChordTopPitch] = highest;
        live[LiveWord::LastChordDissonance] = d;
        LastChordIndex = j;
        // Works like the melody onset above: the same chord met again in a later evaluation does
        // not reset the gap to 0.
        if (onset != LastChordOnset) {
            if (LastChordOnset != 0) live[LiveWord::DeltaBeforeLastChord] = (onset - LastChordOnset) * 5;
            LastChordOnset = onset;
        }
    }
    if (c.previous >= 0) {
        const int32_t dt = onset - Note(c.previous).Onset;
        c.delta.Add(dt);
        c.scaledDelta.Add(w.Scaled(dt));
    }
    c.previous = j;
    ++c.count;
}

[[gnu::always_inline]] inline void Evaluation::TallyLegatoAndGroups(WindowWalk& w, int32_t j,
                                                                    const EineMemoryNote& note) {
    WindowWalk::Groups& g = w.groups;
    // UpdateGroups puts a number on the first note of a group when it closes it, so 0 means a note
    // within a group or of the open one. The first note of the open group matches neither branch:
    // the rest before it lies between groups.
    if (note.GroupNumber == 0 && j != w.nextGroupStart) {
        if (note.ChordPosition < 2) {
            const int32_t l = note.Length * 5;
            g.legato += l;
            g.lastLength = l;
        }
        if (w.countedRest >= 0) g.restsInside += w.countedRest;
    } else if (note.GroupNumber != 0) {
        // The first note of the next group adds its own length and takes back the last length of
        // the group before, as no note of that group follows it. Lengths of 100 and 120 ms and
        // then a new group starting with 80 ms give 100 + 120 + 80 - 120 = 180.
        g.legato += int64_t{note.Length} * 5;
        if (g.lastLength == 0) {
            if (j != w.first && w.countedRest >= 0) g.restsInside += w.countedRest;
        } else {
            g.legato -= g.lastLength;
        }
        g.lastLength = 0;
        if (g.start >= 0) {
            ++g.count;
            // Slots from one group start to the next are the notes of the group; the difference is
            // negative when the group runs over the end of the ring.
            int32_t notes = j - g.start;
            if (notes < 0) notes += Capacity;
            g.notes.Add(notes);
            // The note walked just before this one is the last of the closing group, so its end
            // gives the duration, in ticks.
            const EineMemoryNote& before = Note(w.previous);
            g.duration.Add(before.Onset + before.Length - Note(g.start).Onset);
        }
        g.start = j;
    }
}

void Evaluation::PutNoteWords(const WindowWalk& w) {
    EvalParsAlteEinzelEvaluation& block = w.block;
    w.pitch.Put(block, EvalWord::PitchAverage);
    w.velocity.Put(block, EvalWord::VelocityAverage);
    // Without an interval Put would write its starting extremes, so zeros are written instead. A
    // window without any length keeps its old length words.
    if (w.interval.count <= 0) {
        block[EvalWord::IntervalAverage] = 0;
        block[EvalWord::IntervalMax] = 0;
        block[EvalWord::IntervalMin] = 0;
    } else {
        w.interval.Put(block, EvalWord::IntervalAverage);
    }
    if (w.length.count != 0) w.length.Put(block, EvalWord::LengthAverage, 5);
    if (w.inGroup) {
        const int32_t position = Note(CurrentIndex).ChordPosition;
        // The span ends at the newest note, so that note, or the part of its chord played so far,
        // is left out. Eight notes ending on chord position 3 over 2500 ms count as 5, which is 2
        // per second and gives 20.
        block[EvalWord::NoteActivity] =
            Activity(w.notes - std::max<int32_t>(1, position), w.span, w.notes >= 2);
    }
}

// Writes the words with and without the current rest alike; UpdateRests then moves only the first
// kind as the silence grows. When no rest was counted, -1 marks mean and minimum as missing.
void Evaluation::PutRestWords(const WindowWalk& w) {
    EvalParsAlteEinzelEvaluation& block = w.block;
    const RestTally& r = w.rests;
    if (r.count == 0) {
        block[EvalWord::RestWithCurrentRms] = -1;
        block[EvalWord::RestWithCurrentMin] = -1;
        block[EvalWord::RestWithoutCurrentRms] = -1;
        block[EvalWord::RestWithoutCurrentMin] = -1;
    } else {
        // NOLINTNEXTLINE(bugprone-integer-division): the whole mean square has the same whole root
        const auto rms = static_cast<int32_t>(std::sqrt(static_cast<double>(r.squares / r.count)));
        block[EvalWord::RestWithCurrentRms] = rms;
        block[EvalWord::RestWithoutCurrentRms] = rms;
        block[EvalWord::RestWithCurrentMin] = r.min;
        block[EvalWord::RestWithoutCurrentMin] = r.min;
    }
    // Written even without a counted rest, because rests too short to count still raise the
    // maximum.
    block[EvalWord::RestWithCurrentMax] = r.max;
    block[EvalWord::RestWithoutCurrentMax] = r.max;
    const int32_t windowMs = block[EvalWord::WindowLengthMs];
    if (windowMs == 0) {
        block[EvalWord::RestShareWithCurrent] = 0;
        block[EvalWord::BiggestRestShareWithCurrent] = 0;
        block[EvalWord::RestShareWithoutCurrent] = 0;
        block[EvalWord::BiggestRestShareWithoutCurrent] = 0;
    } else {
        const auto coveredShare = static_cast<int32_t>(r.covered * 100 / windowMs);
        const auto biggestShare = static_cast<int32_t>(int64_t{r.max} * 100 / windowMs);
        block[EvalWord::RestShareWithCurrent] = coveredShare;
        block[EvalWord::RestShareWithoutCurrent] = coveredShare;
        block[EvalWord::BiggestRestShareWithCurrent] = biggestShare;
        block[EvalWord::BiggestRestShareWithoutCurrent] = biggestShare;
    }
}

void Evaluation::PutMelodyWords(const WindowWalk& w) {
    EvalParsAlteEinzelEvaluation& block = w.block;
    const WindowWalk::Melody& m = w.melody;
    const EineMemoryNote& current = Note(CurrentIndex);
    const int32_t melodyNotes = w.notes - m.others;
    // Without melody notes the averages become -1; the maxima and minima beside them keep their
    // old values.
    if (melodyNotes <= 0) {
        block[EvalWord::MelodyPitchAverage] = -1;
        block[EvalWord::MelodyVelocityAverage] = -1;
        block[EvalWord::MelodyLengthAverage] = -1;
        block[EvalWord::MelodyIntervalAverage] = -1;
        block[EvalWord::PitchTension] = 0;
    } else {
        m.pitch.Put(block, EvalWord::MelodyPitchAverage);
        m.velocity.Put(block, EvalWord::MelodyVelocityAverage);
        if (m.interval.count == 0) {
            block[EvalWord::MelodyIntervalAverage] = 0;
            block[EvalWord::MelodyIntervalMax] = 0;
            block[EvalWord::MelodyIntervalMin] = 0;
        } else {
            m.interval.Put(block, EvalWord::MelodyIntervalAverage);
        }
        // A line still rising at its end adds its climb from the last peak.
        int32_t tension = m.tension;
        if (m.lastPeak >= 0 && Note(m.lastPeak).Pitch < current.Pitch)
            tension += current.Pitch - Note(m.lastPeak).Pitch;
        block[EvalWord::PitchTension] = tension;
        block[EvalWord::PitchTensionPeaks] = m.peaks;
        if (m.length.count != 0) m.length.Put(block, EvalWord::MelodyLengthAverage, 5);
        // A single melody note has no delta time, and -1 tells this apart from a delta of 0.
        if (m.delta.count == 0) {
            block[EvalWord::MelodyDeltaRms] = -1;
            block[EvalWord::MelodyDeltaMax] = -1;
            block[EvalWord::MelodyDeltaMin] = -1;
            block[EvalWord::MelodyScaledDeltaRms] = -1;
            block[EvalWord::MelodyScaledDeltaMax] = -1;
            block[EvalWord::MelodyScaledDeltaMin] = -1;
        } else {
            block[EvalWord::MelodyDeltaRms] = m.delta.RootMeanSquare() * 5;
            block[EvalWord::MelodyDeltaMax] = m.delta.max * 5;
            block[EvalWord::MelodyDeltaMin] = m.delta.min * 5;
            // Without a table the tally holds only -1 values, whose root mean square would be 1,
            // so the missing table has to be tested here.
            block[EvalWord::MelodyScaledDeltaRms] =
                w.deltaTable == nullptr ? -1 : m.scaledDelta.RootMeanSquare();
            block[EvalWord::MelodyScaledDeltaMax] = m.scaledDelta.max;
            block[EvalWord::MelodyScaledDeltaMin] = m.scaledDelta.min;
        }
    }
    // The newest note ends the span and is not counted: 5 melody notes over 2000 ms are 4 / 2 = 2
    // per second, stored as 20.
    if (w.inGroup) block[EvalWord::MelodyNoteActivity] = Activity(melodyNotes - 1, w.span, melodyNotes >= 2);
    if (w.main) {
        LiveBlock& live = *Live;
        if (m.recent >= 3) {
            // Notes that all arrived in the same ms count as one note per second.
            const int32_t recentSpan = current.TimeMs - live[LiveWord::RecentMelodyStart];
            live[LiveWord::RecentNoteActivity] = Activity(m.recent - 1, recentSpan, true);
        } else if (m.recent == 2) {
            // Two recent notes get a fixed 2.0 per second, in tenths, whatever their distance.
            live[LiveWord::RecentNoteActivity] = 20;
        }
        // Fewer keep the value.
    }
}

void Evaluation::PutChordWords(const WindowWalk& w) {
    EvalParsAlteEinzelEvaluation& block = w.block;
    const WindowWalk::Chords& c = w.chords;
    const int32_t chordNotes = w.notes - c.singles;
    if (chordNotes <= 0) {
        block[EvalWord::ChordPitchAverage] = -1;
        block[EvalWord::ChordVelocityAverage] = -1;
        block[EvalWord::ChordLengthAverage] = -1;
        block[EvalWord::ChordInnerIntervalAverage] = -1;
    } else {
        c.pitch.Put(block, EvalWord::ChordPitchAverage);
        c.velocity.Put(block, EvalWord::ChordVelocityAverage);
        // Chord notes can be in the window without any neighbour below the first, and then there
        // is no inner interval to average.
        if (c.inner.count == 0) {
            block[EvalWord::ChordInnerIntervalAverage] = -1;
        } else {
            c.inner.Put(block, EvalWord::ChordInnerIntervalAverage);
        }
        if (c.length.count != 0) c.length.Put(block, EvalWord::ChordLengthAverage, 5);
    }
    if (w.inGroup) {
        const int32_t position = Note(CurrentIndex).ChordPosition;
        block[EvalWord::ChordNoteActivity] =
            Activity(chordNotes - std::max<int32_t>(1, position), w.span, c.count >= 2);
    }
    // Without a complete chord these words keep their values; the chord count below still goes to
    // 0.
    if (c.count > 0) {
        c.size.Put(block, EvalWord::NotesPerChordAverage);
        c.width.Put(block, EvalWord::ChordWidthAverage);
        c.top.Put(block, EvalWord::ChordTopPitchAverage);
        c.dissonance.Put(block, EvalWord::ChordDissonanceAverage);
        if (c.delta.count == 0) {
            block[EvalWord::ChordDeltaAverage] = -1;
            block[EvalWord::ChordDeltaMax] = -1;
            block[EvalWord::ChordDeltaMin] = -1;
            block[EvalWord::ChordScaledDeltaAverage] = -1;
            block[EvalWord::ChordScaledDeltaMax] = -1;
            block[EvalWord::ChordScaledDeltaMin] = -1;
        } else {
            c.delta.Put(block, EvalWord::ChordDeltaAverage, 5);
            block[EvalWord::ChordScaledDeltaAverage] = w.deltaTable == nullptr ? -1 : c.scaledDelta.Average();
            block[EvalWord::ChordScaledDeltaMax] = c.scaledDelta.max;
            block[EvalWord::ChordScaledDeltaMin] = c.scaledDelta.min;
        }
    }
    block[EvalWord::ChordCount] = c.count;
}

void Evaluation::PutGroupWords(const WindowWalk& w) {
    EvalParsAlteEinzelEvaluation& block = w.block;
    // A copy: the last closed group and the one in progress are added to it here, and the walk
    // itself stays as it was gathered.
    WindowWalk::Groups g = w.groups;
    // The last closed group runs up to the note before the next group.
    if (g.start >= 0) {
        // The slot before 0 is LastIndex. In a ring of 1000 slots a group from 990 to 4 gives 4 -
        // 990 + 1 = -985, and adding the capacity makes it 15 notes.
        const int32_t e = w.nextGroupStart == 0 ? LastIndex : w.nextGroupStart - 1;
        int32_t notes = e - g.start + 1;
        if (notes < 0) notes += Capacity;
        const int32_t duration = Note(e).Onset + Note(e).Length - Note(g.start).Onset;
        g.notes.sum += notes;
        g.notes.max = std::max(g.notes.max, notes);
        g.notes.min = std::min(g.notes.min, notes);
        g.duration.sum += duration;
        g.duration.max = std::max(g.duration.max, duration);
        // A duration of 0 would fix the minimum at 0, so it is passed over.
        if (duration != 0) g.duration.min = std::min(g.duration.min, duration);
        ++g.count;
    }
    if (g.legato != 0) {
        const auto sounding = static_cast<float>(g.legato);
        // Sounding time as a percentage of sounding time plus rests: 900 ms with 100 ms of rest
        // gives 90. The 1 ms taken off leaves the quotient for 900 ms without rests just above
        // 100, so the cut to a whole number still gives 100.
        block[EvalWord::LegatoInsideGroups] =
            static_cast<int32_t>(sounding / (0.01f * (static_cast<float>(g.restsInside) + sounding - 1.0f)));
    }
    if (w.main) UpdateCurrentLegato(w.nowMs);
    {
        // The group in progress counts when it is the longest yet.
        const EineMemoryNote& current = Note(CurrentIndex);
        int32_t notes = CurrentIndex - w.currentGroupStart + 1;
        if (notes < 0) notes += Capacity;
        const int32_t duration = current.Onset + current.Length - Note(w.currentGroupStart).Onset;
        // Strictly greater, so a group that was already added above as closed, with the same notes
        // and duration, is not counted a second time.
        if (notes > g.notes.max || duration > g.duration.max) {
            g.notes.sum += notes;
            g.duration.sum += duration;
            g.notes.max = notes;
            g.duration.max = duration;
            // With no closed group this one also sets the minimum. Otherwise the minimum is left
            // alone, since the group may still grow.
            if (g.count == 0) {
                g.notes.min = notes;
                g.duration.min = duration;
            }
            ++g.count;
        }
    }
    if (g.count != 0) {
        block[EvalWord::NotesPerGroupAverage] = static_cast<int32_t>(g.notes.sum / g.count);
        block[EvalWord::NotesPerGroupMax] = g.notes.max;
        block[EvalWord::NotesPerGroupMin] = g.notes.min;
        block[EvalWord::GroupDurationAverage] = static_cast<int32_t>(g.duration.sum * 5 / g.count);
        block[EvalWord::GroupDurationMax] = g.duration.max * 5;
        block[EvalWord::GroupDurationMin] = g.duration.min * 5;
        block[EvalWord::GroupCount] = g.count;
    }
}

void Evaluation::PutGestures(const WindowWalk& w) {
    const WindowWalk::Gesture& g = w.gesture;
    // Needs a new note since the last group closed and at least two melody notes in the group.
    // UpdateGroups clears NewNote before it evaluates, so the gestures of a group stay as they are
    // when it ends.
    if (!w.main || NewNote != 1 || g.lastMelody < 0) return;
    LiveBlock& live = *Live;
    // The previous group's gesture carries over less the longer the rest between the groups. With
    // GroupRest 400 the pull is 600, and a previous 84 becomes 600 x 20 / 1000 + 64 = 76. From
    // 1000 on it is the neutral 64.
    const int32_t pull = 1000 - std::min(1000, GroupRest);
    const auto pulled = [pull](int32_t previousGesture) { return pull * (previousGesture - 64) / 1000 + 64; };
    live[LiveWord::PitchGesture] = pulled(PreviousPitchGesture) + PitchContour(g.firstMelody, g.lastMelody);
    live[LiveWord::VelocityGesture] =
        Note(g.lastMelody).Velocity + pulled(PreviousVelocityGesture) - Note(g.firstMelody).Velocity;
    // A shorter last gap than the first raises the gesture: from 100 to 60 ticks adds 4, on top of
    // the tally of single changes.
    live[LiveWord::ActivityGesture] = (g.firstDelta != 0 ? (g.firstDelta - g.previousDelta) / 10 : 0) +
                                      pulled(PreviousActivityGesture) + g.activityTally;
}

// Takes the shortest rest before the notes of the last 2 s, walking back from the newest, and
// turns it into a percentage.
void Evaluation::UpdateCurrentLegato(int32_t nowMs) {
    LiveBlock& live = *Live;
    const int32_t maxIntervalRest = MaxIntervalRest;
    int32_t v = maxIntervalRest;
    int32_t i = CurrentIndex;
    int32_t steps = 0;
    for (; steps < Capacity && i >= 0; ++steps) {
        // First steps back to the start of the newest chord, since only its first note carries the
        // rest.
        if (Note(i).ChordPosition <= 1 || Note(i).Velocity == 0) break;
        StepBack(i);
    }
    for (steps = 0; steps < Capacity && i >= 0; ++steps) {
        const EineMemoryNote& note = Note(i);
        if (nowMs - note.TimeMs >= kRecentMs) break;
        // Taken before the test for velocity 0 below, so the rest of the note that ends the walk
        // still counts.
        if (note.ChordPosition < 2) v = std::min<int32_t>(v, note.RestBefore);
        if (note.Velocity == 0) break;
        StepBack(i);
    }
    // Each tick costs 4 percent: no rest gives 100, 10 ticks (50 ms) give 60, 25 or more give 0.
    // When no rest below MaxIntervalRest was found, the word keeps its value.
    if (v < 25)
        live[LiveWord::CurrentLegato] = 100 - 4 * v;
    else if (v < maxIntervalRest)
        live[LiveWord::CurrentLegato] = 0;
}

// Finds the first and last low and high points of the line and returns the larger of the moves low
// to low and high to high. For 60, 64, 62, 67 the lows move from 60 to 62 and the highs from 64 to
// 67, so the result is 3.
int32_t Evaluation::PitchContour(int32_t first, int32_t last) {
    // Turning points; -1 = none.
    int32_t firstLow = -1;
    int32_t firstHigh = -1;
    int32_t lastLow = -1;
    int32_t lastHigh = -1;
    int32_t previous = first;
    int32_t direction = 0;
    int32_t d = 0;
    int32_t j = first;
    for (int32_t steps = 0; steps < Capacity && j != last; ++steps) {
        StepForward(j);
        if (j < 0) return 0;
        d = Note(j).Pitch - Note(previous).Pitch;
        // Holds until the pitch first changes, so repeated notes at the start do not hide whether
        // the line opens low or high.
        if (previous == first) {
            if (d > 0) firstLow = first;
            if (d < 0) firstHigh = first;
        } else if (direction * d < 0) {
            // The first turning point of a kind is kept; each later one replaces the last, so the
            // pair spans the whole line.
            if (d > 0) (firstLow < 0 ? firstLow : lastLow) = previous;
            if (d < 0) (firstHigh < 0 ? firstHigh : lastHigh) = previous;
        }
        // A repeated pitch is no move: previous and direction stay, and a turn after it is still
        // seen.
        if (d != 0) {
            previous = j;
            direction = d;
        }
    }
    if (j != last) return 0;
    // If the line ends on a repeated pitch, the direction of its last real move decides whether
    // the end is a high or a low.
    const int32_t finalMove = d != 0 ? d : direction;
    if (finalMove > 0)
        lastHigh = j;
    else if (finalMove < 0)
        lastLow = j;
    else
        return 0;
    const auto pitchOf = [this](int32_t i) { return Note(i).Pitch.Load(); };
    const bool highs = firstHigh >= 0 && lastHigh >= 0;
    const bool lows = firstLow >= 0 && lastLow >= 0;
    if (highs && !lows) return pitchOf(lastHigh) - pitchOf(firstHigh);
    if (lows && !highs) return pitchOf(lastLow) - pitchOf(firstLow);
    // A line with no pair of highs or lows is measured from end to end: 60, 64, 67 gives 67 - 60 =
    // 7.
    if (!highs && !lows) {
        if ((firstHigh < 0 || lastLow < 0) && lastHigh >= 0 && firstLow >= 0)
            return pitchOf(lastHigh) - pitchOf(firstLow);
        if (lastLow >= 0 && firstHigh >= 0) return pitchOf(lastLow) - pitchOf(firstHigh);
        return 0;
    }
    const int32_t h = pitchOf(lastHigh) - pitchOf(firstHigh);
    const int32_t l = pitchOf(lastLow) - pitchOf(firstLow);
    return std::abs(h) > std::abs(l) ? h : l;
}

// Decides whether the group that ends at slot i is over, and if so records it and evaluates both
// windows.
void Evaluation::UpdateGroups(int32_t i, int32_t tick) {
    if (Notes == nullptr) return;
    LiveBlock& live = *Live;
    // Input activity.
    if (live[LiveWord::CurrentRestMs] > ActivityRest) {
        ActivityStartTick = tick;
        live[LiveWord::InputActivityDuration] = 0;
    } else if (live[LiveWord::CurrentRestMs] == 0) {
        live[LiveWord::InputActivityDuration] = (tick - ActivityStartTick) * 5;
    }
    // Nothing new, or neither a long enough rest nor a long enough note.
    if (NewNote == 0 && NextGroupStart == (i + 1) % Capacity) return;
    if (live[LiveWord::SinceLastOnset] <= MinGroupNoteLength &&
        live[LiveWord::CurrentRestTicks] <= MinGroupRest)
        return;
    // A rest or a held note ends a group when it is longer than one and a half times
    // the last melodic delta time, or longer than 5 s, or when the group is this one note
    // or chord.
    int32_t g = i;
    // g becomes the slot of the chord's first note, so that a whole chord is compared with the
    // group start like a single note.
    const int32_t z = Note(i).ChordSize;
    if (z != 0) {
        g = i - z + 1;
        if (g < 0) g += Capacity;
    }
    const int32_t t = std::max<int32_t>(live[LiveWord::CurrentRestTicks] * 5, live[LiveWord::SinceLastOnset]);
    // The division comes first: with a delta time of 600 ms, 902 ms still gives 300 x 2 = 600 and
    // goes on, while 903 ms gives 602 and ends the group. If the group starts at g, neither limit
    // applies.
    if (NextGroupStart != g && t / 3 * 2 <= live[LiveWord::DeltaBeforeLastMelody] && t <= 5000) return;
    // The group ends at i.
    PreviousPitchGesture = live[LiveWord::PitchGesture];
    PreviousVelocityGesture = live[LiveWord::VelocityGesture];
    PreviousActivityGesture = live[LiveWord::ActivityGesture];
    // Clamped because it serves as an index into Notes below.
    const int32_t s = IClamp(0, LastIndex, CurrentGroupStart);
    NewNote = 0;
    NextGroupStart = (i + 1) % Capacity;
    PreviousGroupLast = i;
    GroupCounter += 1;
    // Marks the group's first note as closed. TallyLegatoAndGroups finds group starts by this
    // number, so it must be set, like NextGroupStart, before the evaluations below.
    Notes[static_cast<size_t>(s)].GroupNumber = GroupCounter;
    GroupFirst[static_cast<size_t>(GroupWrite)] = s;
    GroupLast[static_cast<size_t>(GroupWrite)] = i;
    GroupWrite = (GroupWrite + 1) % kGroupRing;
    // The entry behind the kGroupRing slots of the ring is no group; it is set to -1 again each
    // time.
    GroupFirst[kGroupRing] = -1;
    GroupLast[kGroupRing] = -1;
    live[LiveWord::LastGroupDuration] = live[LiveWord::CurrentGroupDuration].Load();
    EvaluateWindow(*Aux, 1);
    EvaluateWindow(*Main, 0);
}

}  // namespace zelvo

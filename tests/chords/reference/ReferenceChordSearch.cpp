/*
 * Harmonizes a melody note by listing candidate chords as rows, scoring them and taking the lowest
 * score that is not rejected. Load copies the settings and the playing history from a rules
 * object; Harmonize then runs the search once per note. The rows come from three passes that share
 * one table: intervals stacked around the melody, small moves from the previous chord, and random
 * draws. The chosen chord, its contrary motion value and the note's tick are kept for the next
 * call, so results depend on the order of calls. Steps and draws use the shared generator, so
 * repeating a result also needs the same generator state.
 */
#include "ReferenceChordSearch.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "NumericHelpers.h"
#include "Random.h"

namespace zelvo::test::reference {

namespace {

// Indexed by interval in semitones. The table is symmetric, i and 12 - i weigh the same, so it
// does not matter which of two notes is the lower.
constexpr std::array<int32_t, 12> kDissonanceWeights{0, 20, 10, 4, 4, 1, 5, 1, 4, 4, 10, 20};

// Sets of pitch classes are 12-bit masks, bit i for class i.
constexpr uint32_t kAllClasses = 0xFFF;
// Here a bit stands for an interval above some class; RotatedUp by that class turns the mask into
// the classes themselves.
constexpr uint32_t kFourthsAndFifths = (1u << 0) | (1u << 5) | (1u << 7);
constexpr uint32_t kUnisonThirdsToSixths = (1u << 0) | (0x7Fu << 3);  // 0 and 3..9

struct ClassTables {
    std::array<int32_t, 4096> weightOfSet{};  // the summed weights of a set of intervals
    std::array<int32_t, 128> classOf{};
};

// Evaluated at compile time. The set {0, 4, 7}, for example, gets 0 + 4 + 1 = 5.
constexpr ClassTables MakeClassTables() {
    ClassTables t;
    for (uint32_t set = 0; set < 4096; ++set)
        for (size_t i = 0; i < 12; ++i)
            if ((set >> i) & 1u) t.weightOfSet[set] += kDissonanceWeights[i];
    for (size_t p = 0; p < 128; ++p) t.classOf[p] = static_cast<int32_t>(p % 12);
    return t;
}
constexpr ClassTables kClassTables = MakeClassTables();

// Bending can push a pitch outside 0..127, where the table has no entry. The second modulo keeps
// negative pitches in 0..11: -1 gives 11.
int32_t PitchClass(int32_t pitch) {
    if (pitch >= 0 && pitch < 128) return kClassTables.classOf[static_cast<size_t>(pitch)];
    return ((pitch % 12) + 12) % 12;
}

// The set moved up by `by` classes: class i becomes class (i + by) mod 12.
uint32_t RotatedUp(uint32_t set, int32_t by) {
    // Bits pushed past 11 come back at the bottom: {0, 5, 7} up by 9 gives {9, 2, 4}. The shifts
    // need by in 0..11.
    return by == 0 ? set : ((set << by) | (set >> (12 - by))) & kAllClasses;
}

// 0 inside [lo, hi], else the distance to the nearer edge.
int32_t Excess(int32_t x, int32_t lo, int32_t hi) {
    // The product is zero or negative when x lies between the edges, whichever of them is larger,
    // so a window given backwards still contains its inside.
    if ((int64_t{x} - hi) * (int64_t{x} - lo) <= 0) return 0;
    return x < lo ? lo - x : x - hi;
}

// A draw of 0..n-1 from the shared generator; 0 when there is nothing to draw from.
int32_t DrawBelow(int64_t n) {
    // Returns before the generator is touched, so an empty range uses up no draw.
    if (n <= 0) return 0;
    const int64_t capped = std::min<int64_t>(n, std::numeric_limits<uint32_t>::max());
    return static_cast<int32_t>(Random::Below(static_cast<uint32_t>(capped)));
}

// One counter step: 1 below a step of 2, else a draw of 1..step.
int32_t StepBy(int32_t step) {
    // A step below 2 draws nothing and visits every combination in turn; a step of 3 moves on by
    // 1, 2 or 3.
    return step < 2 ? 1 : DrawBelow(step) + 1;
}

// Each odometer digit takes c := counter + carry - min; keeps c mod size, carries c div size.
template <class Digit>
bool AddToDigit(Digit& d, int64_t& carry) {
    // With min 3, size 10, counter 12 and carry 2, c is 11: the counter becomes 4 and 1 is carried
    // on. True means the carry is used up. The size must not be 0.
    const int64_t c = int64_t{d.counter} + carry - d.min;
    d.counter = static_cast<int32_t>(d.min + c % d.size);
    carry = c / d.size;
    return carry == 0;
}

// Converting a float beyond the int32_t range is undefined, so it is clamped first.
int32_t Truncated(float x) {
    return static_cast<int32_t>(std::clamp(x, -2.0e9f, 2.0e9f));
}

}  // namespace

// Copies inside one Inspect call. The counters start at their minimum; the voices' lower and upper
// bounds start at 0 and are set by ChooseLocked once there is a previous chord.
void ReferenceChordSearch::Load(AkkordProduktionsRegeln& rules) {
    rules.Inspect([&](const AkkordProduktionsRegeln& r) {
        VoiceCount = r.VoiceCount;
        MelodyVoice = r.MelodyVoice;
        RepetitionsAllowed = r.RepetitionsAllowed;
        RichChords = r.RichChords;
        ParallelsAllowed = r.ParallelsAllowed;
        MaxDissonance = r.MaxDissonance;
        MinDissonance = r.MinDissonance;
        ContraryMotion = r.ContraryMotion;
        for (size_t i = 0; i < Weights.size(); ++i) Weights[i] = r.Weights[i];
        RestLimitMs = r.RestLimitMs;
        CandidateLimit = r.CandidateLimit;
        Voices = r.Voices;
        ContraryMotionCarry = r.ContraryMotionCarry;
        PreviousChord = r.PreviousChord;
        LastNoteTick = r.LastNoteTick;
        for (size_t i = 0; i < kMaxChordVoices; ++i) {
            const CounterWindow& p = r.Search.pairs[i];
            Search.pairs[i] = {p.min, p.max, p.min, p.size};
            const CounterWindow& v = r.Search.voices[i];
            Search.voices[i] = {v.min, v.max, v.min, v.size, 0, 0};
        }
        Search.verticalStep = r.Search.verticalStep;
        Search.horizontalStep = r.Search.horizontalStep;
    });
}

// PreviousChord takes the real melody pitch, while the result carries a mark in that place,
// because the next note's motion checks need the pitch.
CandidateRow ReferenceChordSearch::Harmonize(int32_t data1, int32_t now) {
    const int chosen = ChooseLocked(data1, now);
    const CandidateRow& row = Candidates[static_cast<size_t>(chosen)];
    CandidateRow result;
    const int n = VoiceCount;
    for (int v = 0; v < n; ++v) {
        PreviousChord[static_cast<size_t>(v)] = row[v];
        result[v] = v == MelodyVoice ? kRowMelodyMark : row[v];
    }
    result[n] = kRowEndMark;
    for (int c = kColDissonance; c <= kColReject; ++c) result[c] = row[c];
    ContraryMotionCarry = row[kColContraryMotion];
    Chosen = chosen;
    return result;
}

// Works outward from the melody; pair p is the drop from voice p to voice p + 1. With the melody
// 60 in voice 1 and counters 4 and 5 the row is 64, 60, 55. A clamped pitch is the base for the
// next voice.
void ReferenceChordSearch::FillRowFromMelody(CandidateRow& row, int32_t melody) const {
    const int n = VoiceCount;
    const int mel = MelodyVoice;
    row[mel] = melody;
    for (int v = mel + 1; v < n; ++v)
        row[v] = IClamp(0, 127, row[v - 1] - Search.pairs[static_cast<size_t>(v - 1)].counter);
    for (int v = mel - 1; v >= 0; --v)
        row[v] = IClamp(0, 127, row[v + 1] + Search.pairs[static_cast<size_t>(v)].counter);
}

// The counters are signed moves from each voice's last pitch, so this needs a valid PreviousChord.
void ReferenceChordSearch::FillRowFromPreviousChord(CandidateRow& row, int32_t melody) const {
    for (int v = 0; v < VoiceCount; ++v) {
        row[v] = v == MelodyVoice ? melody
                                  : IClamp(0, 127,
                                           PreviousChord[static_cast<size_t>(v)] +
                                               Search.voices[static_cast<size_t>(v)].counter);
    }
}

// Counts like an odometer with the lowest pair turning fastest. A carry left after pair 0 means
// the combinations have run out, which overflow reports to the loop in ChooseLocked.
void ReferenceChordSearch::AdvancePairs(int32_t by) {
    int64_t carry = by;
    for (int p = VoiceCount - 2; p >= 0; --p)
        if (AddToDigit(Search.pairs[static_cast<size_t>(p)], carry)) return;
    Search.overflow = true;
}

void ReferenceChordSearch::AdvanceVoices(int32_t by) {
    int64_t carry = by;
    for (int v = VoiceCount - 1; v >= 0; --v) {
        // The melody is given, so it is no digit of this counter.
        if (v == MelodyVoice) continue;
        if (AddToDigit(Search.voices[static_cast<size_t>(v)], carry)) return;
    }
    Search.overflow = true;
}

// Takes the worst pair, not the sum: a gap of 14 in a window of 3..12 gives 2.
int32_t ReferenceChordSearch::VerticalExcessOf(const CandidateRow& row) const {
    int32_t worst = 0;
    for (int p = 0; p + 1 < VoiceCount; ++p) {
        const PairSearch& s = Search.pairs[static_cast<size_t>(p)];
        worst = std::max(worst, Excess(row[p] - row[p + 1], s.min, s.max));
    }
    return worst;
}

// Compares with lower and upper, which are absolute pitches, so ChooseLocked must have set them
// from the previous chord.
int32_t ReferenceChordSearch::HorizontalExcessOf(const CandidateRow& row) const {
    int32_t worst = 0;
    for (int v = 0; v < VoiceCount; ++v) {
        if (v == MelodyVoice) continue;
        const VoiceSearch& s = Search.voices[static_cast<size_t>(v)];
        worst = std::max(worst, Excess(row[v], s.lower, s.upper));
    }
    return worst;
}

// Moves the other voices by semitones until their classes fit the melody and the classes already
// found, so earlier voices narrow the choice for later ones. In the narrow case with melody class
// 0, voice 0 at 62 rises to 65 (class 5); after that only classes 0 and 5 fit.
void ReferenceChordSearch::BendTowardConsonance(CandidateRow& row) const {
    const bool narrow = MaxDissonance < 17;  // unisons, fourths and fifths only
    const int32_t c = PitchClass(row[MelodyVoice]);
    int32_t second = -1;
    int32_t third = -1;
    // The classes a pitch may take while the chord holds the classes found so far.
    auto allowed = [&]() -> uint32_t {
        if (second < 0) return RotatedUp(narrow ? kFourthsAndFifths : kUnisonThirdsToSixths, c);
        if (narrow) return (1u << c) | (1u << second);
        // A third class must suit both others: for classes 0 and 4 that leaves 0, 4, 7, 8 and 9.
        if (third < 0) return RotatedUp(kUnisonThirdsToSixths, c) & RotatedUp(kUnisonThirdsToSixths, second);
        return (1u << c) | (1u << second) | (1u << third);
    };
    uint32_t fits = allowed();
    for (int v = 0; v < VoiceCount; ++v) {
        if (v == MelodyVoice) continue;
        // Even voices go up and odd ones down.
        const int32_t direction = v % 2 == 0 ? 1 : -1;
        int32_t& pitch = row[v];
        int32_t pc = PitchClass(pitch);
        // The melody's class always fits, so this ends within 11 steps.
        for (int moved = 0; moved < 12 && ((fits >> pc) & 1u) == 0; ++moved) {
            pitch += direction;
            pc = direction > 0 ? (pc == 11 ? 0 : pc + 1) : (pc == 0 ? 11 : pc - 1);
        }
        if (second < 0) {
            if (pc != c) second = pc;
        } else if (!narrow && third < 0 && pc != c && pc != second) {
            third = pc;
        }
        fits = allowed();
    }
}

// Appends random chords from row first on and returns the last row filled, which is first - 1 when
// the table has no room left.
int ReferenceChordSearch::FillRandomRows(int first, int32_t melody, bool hasPrevious) {
    const int n = VoiceCount;
    const int limit = std::min(CandidateLimit, kCandidateRows - 1);
    int last = first - 1;
    std::array<int32_t, kMaxChordVoices> drawn{};
    for (int k = 0; k < kRandomCandidateRows && last < limit; ++k) {
        CandidateRow& row = Candidates[static_cast<size_t>(++last)];
        int count = 0;
        for (int v = 0; v < n; ++v) {
            if (v == MelodyVoice) continue;
            const DatenProStimme& voice = Voices[static_cast<size_t>(v)];
            const int32_t lo = std::min<int32_t>(voice.MinRange, voice.MaxRange);
            const int32_t hi = std::max<int32_t>(voice.MinRange, voice.MaxRange);
            // Both ends can be drawn: 48..60 has 13 values.
            drawn[static_cast<size_t>(count++)] = DrawBelow(int64_t{hi} - lo + 1) + lo;
        }
        // High to low; a few voices, so an insertion sort.
        for (int i = 1; i < count; ++i) {
            const int32_t x = drawn[static_cast<size_t>(i)];
            int j = i;
            for (; j > 0 && drawn[static_cast<size_t>(j - 1)] < x; --j)
                drawn[static_cast<size_t>(j)] = drawn[static_cast<size_t>(j - 1)];
            drawn[static_cast<size_t>(j)] = x;
        }
        int next = 0;
        // Voices take the sorted pitches from the top, so one may get a pitch drawn for another
        // and leave its own range; Score charges for that.
        for (int v = 0; v < n; ++v) row[v] = v == MelodyVoice ? melody : drawn[static_cast<size_t>(next++)];
        if (MaxDissonance < 40) BendTowardConsonance(row);
        // A bent or drawn pitch past the MIDI range is never sent.
        for (int v = 0; v < n; ++v) row[v] = IClamp(0, 127, row[v]);
        // Measured after bending and clamping, so the excess belongs to the final pitches.
        row[kColVerticalExcess] = VerticalExcessOf(row);
        row[kColHorizontalExcess] = hasPrevious ? HorizontalExcessOf(row) : 0;
    }
    return last;
}

// Five times the interval weights per voice, rounded, then raised for low chords. For 60, 64, 67
// the classes add 5 + 8 + 5 = 18, giving 30. An octave lower the average is 51, and 30 * (1 + 9 /
// 24) gives 41.
int32_t ReferenceChordSearch::DissonanceOf(const int32_t* pitches, int n, int32_t* beforeRaise,
                                           int* classCount) {
    if (beforeRaise != nullptr) *beforeRaise = 0;
    if (classCount != nullptr) *classCount = 0;
    if (n <= 0) return 0;
    std::array<int32_t, 12> counts{};
    uint32_t present = 0;
    int64_t sum = 0;
    for (int v = 0; v < n; ++v) {
        const int32_t pc = PitchClass(pitches[v]);
        ++counts[static_cast<size_t>(pc)];
        present |= 1u << pc;
        sum += pitches[v];
    }
    // Each voice of class a weighs the intervals from a up to every class present: the set
    // moved down by a, looked up whole.
    int64_t d = 0;
    int k = 0;
    for (uint32_t left = present; left != 0; left &= left - 1) {
        const auto a = static_cast<int32_t>(std::countr_zero(left));
        ++k;
        d += int64_t{counts[static_cast<size_t>(a)]} *
             kClassTables.weightOfSet[RotatedUp(present, (12 - a) % 12)];
    }
    if (classCount != nullptr) *classCount = k;
    // trunc(5 D / N + 0.5), exactly.
    const auto dissonance = static_cast<int32_t>((10 * d + n) / (2 * int64_t{n}));
    if (beforeRaise != nullptr) *beforeRaise = dissonance;
    // Low chords sound rougher: the raise is a fraction, so it is computed in double.
    const int64_t average = sum / n;
    double x = dissonance;
    if (average < 60) x = dissonance * (1.0 + static_cast<double>(60 - average) / 24.0);
    // Above 64 the scale is pressed to a quarter: 80 becomes 68.
    return static_cast<int32_t>(x < 64.0 ? x : (x - 64.0) / 4.0 + 64.0);
}

// The vertical and horizontal excess must already be in the row. Lower scores are better. When
// several reject reasons apply, the last one tested stays.
void ReferenceChordSearch::Score(CandidateRow& row, bool hasPrevious) const {
    const int n = VoiceCount;
    const int mel = MelodyVoice;
    int32_t before = 0;
    int k = 0;
    row[kColDissonance] = DissonanceOf(row.words.data(), n, &before, &k);
    row[kColWindowExcess] = Excess(row[kColDissonance], MinDissonance, MaxDissonance);

    int32_t range = 0;
    for (int v = 0; v < n; ++v) {
        if (v == mel) continue;
        const DatenProStimme& voice = Voices[static_cast<size_t>(v)];
        range = std::max(range, Excess(row[v], std::min<int32_t>(voice.MinRange, voice.MaxRange),
                                       std::max<int32_t>(voice.MinRange, voice.MaxRange)));
    }
    row[kColRangeExcess] = range;

    int32_t reject = kRejectNone;
    if (RepetitionsAllowed == 0) {
        for (int v = 0; v < n; ++v)
            if (v != mel && row[v] == PreviousChord[static_cast<size_t>(v)]) reject = kRejectRepetition;
    }
    // Fewer classes than voices means some class is doubled. These tests use the value before the
    // raise, so a low register alone rejects nothing.
    if (k < n) {
        if (RichChords == 0 && before > 32 && n < 5) {
            bool samePitch = false;
            for (int i = 0; i + 1 < n && !samePitch; ++i)
                for (int j = i + 1; j < n; ++j)
                    if (row[i] == row[j]) samePitch = true;
            if (samePitch) reject = kRejectDoubledPitch;
        }
        // 60, 64, 67, 72 has three classes and comes to 29, so it passes; 60, 62, 67, 72 comes to
        // 44 and is rejected.
        if ((before > 30 || before == 25) && k < 4) reject = kRejectThinChord;
    }
    if (hasPrevious && ParallelsAllowed == 0) {
        // Parallel means that every voice moves as far as the melody: 67, 64, 60 to 69, 66, 62. An
        // unchanged chord counts too, with a move of 0.
        const int32_t moved = PreviousChord[static_cast<size_t>(mel)] - row[mel];
        bool parallel = true;
        for (int v = 0; v < n && parallel; ++v)
            parallel = PreviousChord[static_cast<size_t>(v)] - row[v] == moved;
        if (parallel) reject = kRejectParallelChord;
    }
    row[kColReject] = reject;

    int32_t contrary = 0;
    if (hasPrevious) {
        // Negative when the outer voices move in opposite directions, 0 when either stays.
        const int64_t c =
            int64_t{PreviousChord[0] - row[0]} * (PreviousChord[static_cast<size_t>(n - 1)] - row[n - 1]);
        contrary = ContraryMotionCarry;
        // With ContraryMotion set, opposite motion takes 10 off and like motion adds 10; without
        // it the signs swap. The value builds up from chord to chord, as Harmonize keeps the
        // chosen row's.
        if (c != 0) contrary += ((c < 0) == (ContraryMotion != 0)) ? -10 : 10;
        contrary = IClamp(0, 1270, contrary);
    }
    row[kColContraryMotion] = contrary;

    float score = Weights[kWeightVertical] * static_cast<float>(row[kColVerticalExcess]);
    score += Weights[kWeightHorizontal] * static_cast<float>(row[kColHorizontalExcess]);
    score += Weights[kWeightDissonance] * static_cast<float>(row[kColWindowExcess]);
    score += Weights[kWeightRange] * static_cast<float>(row[kColRangeExcess]);
    score += Weights[kWeightContrary] * static_cast<float>(row[kColContraryMotion]);
    row[kColScore] = Truncated(score);
}

// Returns the index of the chosen row in Candidates.
int ReferenceChordSearch::ChooseLocked(int32_t data1, int32_t now) {
    const int32_t melody = IClamp(0, 127, data1);
    // The limit in ticks is a fifth of the milliseconds: 2000 ms allows 400 ticks, and 401 forget
    // the chord. Voice 0 alone carries the mark for no previous chord.
    if (now - LastNoteTick > RestLimitMs / 5) PreviousChord[0] = kNoPreviousChord;
    LastNoteTick = now;
    const bool hasPrevious = PreviousChord[0] != kNoPreviousChord;
    const int n = VoiceCount;
    // Caps the last index, so a large CandidateLimit cannot run past the table.
    const int limit = std::min(CandidateLimit, kCandidateRows - 1);

    if (!hasPrevious) ContraryMotionCarry = 0;
    if (n < 2) {
        // One voice has no pair to search: the melody alone.
        CandidateRow& row = Candidates[0];
        // Cleared because Harmonize copies the score columns, and no Score call fills them here.
        row = CandidateRow{};
        row[MelodyVoice] = melody;
        LastRow = 0;
        return 0;
    }

    if (hasPrevious) {
        for (int v = 0; v < n; ++v) {
            if (v == MelodyVoice) continue;
            VoiceSearch& s = Search.voices[static_cast<size_t>(v)];
            // Turns allowed moves into pitches: from 60 with -2..3 the voice may lie in 58..63.
            s.upper = PreviousChord[static_cast<size_t>(v)] + s.max;
            s.lower = PreviousChord[static_cast<size_t>(v)] + s.min;
        }
    }

    // Vertical enumeration around the melody.
    for (int p = 0; p + 1 < n; ++p)
        Search.pairs[static_cast<size_t>(p)].counter = Search.pairs[static_cast<size_t>(p)].min;
    Search.overflow = false;
    int last = 0;
    for (int r = 0;; ++r) {
        CandidateRow& row = Candidates[static_cast<size_t>(r)];
        FillRowFromMelody(row, melody);
        // The gaps come from counters inside their windows, so nothing is charged.
        row[kColVerticalExcess] = 0;
        row[kColHorizontalExcess] = hasPrevious ? HorizontalExcessOf(row) : 0;
        last = r;
        AdvancePairs(StepBy(Search.verticalStep));
        // Tested after the row is written, so the last combination before the overflow is kept.
        if (Search.overflow || r >= limit) break;
    }
    Search.overflow = false;

    // Horizontal enumeration from the previous chord.
    if (hasPrevious && last < limit) {
        for (int v = 0; v < n; ++v)
            Search.voices[static_cast<size_t>(v)].counter = Search.voices[static_cast<size_t>(v)].min;
        int r = last + 1;
        for (; r <= limit; ++r) {
            CandidateRow& row = Candidates[static_cast<size_t>(r)];
            FillRowFromPreviousChord(row, melody);
            row[kColVerticalExcess] = VerticalExcessOf(row);
            row[kColHorizontalExcess] = 0;
            AdvanceVoices(StepBy(Search.horizontalStep));
            if (Search.overflow) break;
        }
        Search.overflow = false;
        // After a break r is the last row filled; when the loop runs out it is limit + 1.
        last = std::min(limit, r);
    }
    Search.lastSystematicRow = last;

    last = FillRandomRows(last + 1, melody, hasPrevious);
    LastRow = last;

    int chosen = -1;
    // Rows scoring 200000 or more are never chosen here, even if not rejected; the fallback covers
    // them too.
    int32_t best = 200000;
    int fallback = 0;
    for (int r = 0; r <= last; ++r) {
        CandidateRow& row = Candidates[static_cast<size_t>(r)];
        Score(row, hasPrevious);
        // The strict comparison lets the earlier row win a tie, so stacked rows go before moved
        // ones and those before random ones.
        if (row[kColReject] >= 0 && row[kColScore] < best) {
            best = row[kColScore];
            chosen = r;
        }
        if (row[kColScore] < Candidates[static_cast<size_t>(fallback)][kColScore]) fallback = r;
    }
    // Every row rejected: the callers still need a chord, so the lowest score is taken.
    return chosen >= 0 ? chosen : fallback;
}

}  // namespace zelvo::test::reference

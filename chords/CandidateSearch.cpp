#include "CandidateSearch.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "NumericHelpers.h"

namespace zelvo {

namespace {

constexpr uint32_t kFourthsAndFifths = (1u << 0) | (1u << 5) | (1u << 7);
constexpr uint32_t kUnisonThirdsToSixths = (1u << 0) | (0x7Fu << 3);  // 0 and 3..9
// An eligible row must score below it to be chosen.
constexpr int32_t kNoChoiceScore = 200000;
// Odometer values up to here, plus a step, stay inside 64 bits.
constexpr uint64_t kLargestSpan = uint64_t{1} << 62;

// Each class i of a set moved to class -i: the set seen downward.
constexpr std::array<uint16_t, 4096> MakeMirroredSets() {
    std::array<uint16_t, 4096> t{};
    for (uint32_t set = 0; set < 4096; ++set)
        for (uint32_t i = 0; i < 12; ++i)
            if ((set >> i) & 1u) t[set] |= static_cast<uint16_t>(1u << ((12 - i) % 12));
    return t;
}
constexpr std::array<uint16_t, 4096> kMirroredSets = MakeMirroredSets();

// Per class a, per class c: the weight of the interval from a up to c.
constexpr std::array<std::array<int32_t, 12>, 12> MakeIntervalsFrom() {
    std::array<std::array<int32_t, 12>, 12> t{};
    for (size_t a = 0; a < 12; ++a)
        for (size_t c = 0; c < 12; ++c) t[a][c] = kDissonanceWeights[(c + 12 - a) % 12];
    return t;
}
constexpr std::array<std::array<int32_t, 12>, 12> kIntervalsFrom = MakeIntervalsFrom();
// The same in 16 lanes of a small width, the last four 0, for sums over the classes at once.
constexpr std::array<std::array<int16_t, 16>, 12> MakeIntervalsFrom16() {
    std::array<std::array<int16_t, 16>, 12> t{};
    for (size_t a = 0; a < 12; ++a)
        for (size_t c = 0; c < 12; ++c) t[a][c] = static_cast<int16_t>(kIntervalsFrom[a][c]);
    return t;
}
constexpr std::array<std::array<int16_t, 16>, 12> kIntervalsFrom16 = MakeIntervalsFrom16();

// The set moved down by `by` classes (0..11): class i becomes class (i - by) mod 12.
inline uint32_t DownBy(uint32_t set, int32_t by) {
    return ((set >> by) | (set << (12 - by))) & kAllClasses;
}

// Per set of classes: the least weight a voice of any class adds to a chord holding them,
// the intervals from it up to each.
constexpr std::array<uint16_t, 4096> MakeLeastAdded() {
    std::array<uint16_t, 4096> t{};
    for (uint32_t set = 1; set < 4096; ++set) {
        int32_t least = 1 << 30;
        // The set seen from class c: moved down by c.
        for (uint32_t c = 0; c < 12; ++c) {
            const uint32_t down = c == 0 ? set : ((set >> c) | (set << (12 - c))) & kAllClasses;
            least = std::min(least, kPitchClassTables.weightOfSet[down]);
        }
        t[set] = static_cast<uint16_t>(least);
    }
    return t;
}
constexpr std::array<uint16_t, 4096> kLeastAdded = MakeLeastAdded();

// Excess over a window whose edges are in order, without a branch.
int32_t OrderedExcess(int32_t x, int32_t lo, int32_t hi) {
    const int64_t below = int64_t{lo} - x;
    const int64_t above = int64_t{x} - hi;
    return static_cast<int32_t>(std::max<int64_t>(0, std::max(below, above)));
}

// The least excess over [lo, hi] of a value somewhere in [a, b].
int32_t LeastExcess(int32_t a, int32_t b, int32_t lo, int32_t hi) {
    if (b < lo) return lo - b;
    if (a > hi) return a - hi;
    return 0;
}

int32_t Truncated(float x) {
    return static_cast<int32_t>(std::clamp(x, -2.0e9f, 2.0e9f));
}

// A draw of 0..n-1; 0 when there is nothing to draw from.
template <class Draws>
int32_t DrawBelow(Draws& draws, int64_t n) {
    if (n <= 0) return 0;
    const int64_t capped = std::min<int64_t>(n, std::numeric_limits<uint32_t>::max());
    return static_cast<int32_t>(draws.Below(static_cast<uint32_t>(capped)));
}

// The odometer of one enumeration, most significant digit first. Its lower digits are held
// together as one number, so that a step is an addition and a digit is read only when a
// row needs it. Rows are passed over while no carry reaches the digits a bound rejected.
struct Odometer {
    std::array<uint64_t, kMaxChordVoices> size{};
    std::array<uint64_t, kMaxChordVoices> high{};  // the digits before `blockStart`
    int blockStart = 0;
    uint64_t low = 0;                               // the digits from `blockStart` on, as one number
    uint64_t lowSpan = 1;                           // the product of their sizes
    std::array<uint64_t, kMaxChordVoices> below{};  // per digit of the block: the span after it
    // The value of the digits below the rejected ones and its span; span 0 passes nothing.
    uint64_t rest = 0;
    uint64_t restSpan = 0;
    bool carried = false;  // the block carried into the digits before it

    void Start(int count) {
        high.fill(0);
        low = 0;
        rest = 0;
        restSpan = 0;
        carried = false;
        uint64_t span = 1;
        int i = count;
        while (i > 0 && span <= kLargestSpan / size[static_cast<size_t>(i - 1)]) {
            --i;
            span *= size[static_cast<size_t>(i)];
        }
        blockStart = i;
        lowSpan = span;
        uint64_t after = 1;
        for (int j = count - 1; j >= blockStart; --j) {
            below[static_cast<size_t>(j)] = after;
            after *= size[static_cast<size_t>(j)];
        }
    }
    // Steps on by `by` when no carry reaches a rejected digit: the next row is passed over.
    bool Passes(uint64_t by) {
        if (rest + by >= restSpan) return false;
        rest += by;
        low += by;
        return true;
    }
    // Steps on by `by`; false on a carry out of the first digit.
    bool Add(uint64_t by) {
        low += by;
        if (low < lowSpan) return true;
        uint64_t carry = low / lowSpan;
        low %= lowSpan;
        carried = true;
        for (int i = blockStart - 1; i >= 0; --i) {
            const auto d = static_cast<size_t>(i);
            const uint64_t c = high[d] + carry;
            high[d] = c % size[d];
            carry = c / size[d];
            if (carry == 0) return true;
        }
        return false;
    }
    // Rows are passed over while the digits up to `last` (-1: none) keep their values;
    // `valueBelow` is the value of the digits after it.
    void PassWhileSame(int last, uint64_t valueBelow) {
        if (last >= blockStart) {
            restSpan = below[static_cast<size_t>(last)];
            rest = valueBelow;
        } else {
            // Digits outside the block: passed over until the block carries.
            restSpan = lowSpan;
            rest = low;
        }
    }
    void PassNothing() { restSpan = 0; }
};

enum RowKind { kVerticalRow, kHorizontalRow, kRandomRow };

template <class Draws>
class Walk {
public:
    Walk(const CandidateSearchInput& in, const Draws& draws)
        : in_(in),
          s_(*in.search),
          draws_(draws),
          n_(in.voices),
          mel_(in.melodyVoice),
          melody_(in.melody),
          hasPrevious_(in.hasPrevious),
          moved_(in.previous[static_cast<size_t>(in.melodyVoice)] - in.melody),
          windowTop_(std::max(in.minDissonance, in.maxDissonance)),
          scale_(in.voices) {
        bounded_ = std::all_of(in.weights.begin(), in.weights.end(),
                               [](float w) { return std::isfinite(w) && w >= 0.0f; });
        // Weights of 1 sum small terms exactly: the terms' sum is the score.
        unitWeights_ = std::all_of(in.weights.begin(), in.weights.end(), [](float w) { return w == 1.0f; });
        for (int v = 0; v < n_; ++v) {
            const auto i = static_cast<size_t>(v);
            if (v + 1 < n_) {
                pairLow_[i] = s_.pairs[i].min;
                pairHigh_[i] = s_.pairs[i].max;
            }
            horizLow_[i] = in.previous[i] + s_.voices[i].min;
            horizHigh_[i] = in.previous[i] + s_.voices[i].max;
        }
        int digit = 0;
        for (int v = 0; v < n_; ++v)
            if (v != mel_) voiceOfDigit_[static_cast<size_t>(digit++)] = v;
        melodyClass_ = PitchClass(melody_);
        firstFits_ =
            RotatedUp(in.maxDissonance < 17 ? kFourthsAndFifths : kUnisonThirdsToSixths, melodyClass_);
        UpdateCuts();
    }

    CandidateChoice Run() {
        CandidateChoice choice;
        const int32_t limit = in_.limit;

        // Vertical enumeration around the melody.
        for (int p = 0; p + 1 < n_; ++p)
            odo_.size[static_cast<size_t>(p)] = static_cast<uint64_t>(s_.pairs[static_cast<size_t>(p)].size);
        odo_.Start(n_ - 1);
        Restart(kVerticalRow);
        int32_t r = 0;
        int32_t last = 0;
        for (;;) {
            const uint64_t by = StepBy(s_.verticalStep);
            const bool passed = odo_.Passes(by);
            if (!passed && !odo_.Add(by)) {
                last = r;
                break;
            }
            if (r >= limit) {
                last = r;
                break;
            }
            ++r;
            if (!passed) Evaluate();
        }

        // Horizontal enumeration from the previous chord.
        if (hasPrevious_ && last < limit) {
            for (int d = 0; d + 1 < n_; ++d)
                odo_.size[static_cast<size_t>(d)] = static_cast<uint64_t>(
                    s_.voices[static_cast<size_t>(voiceOfDigit_[static_cast<size_t>(d)])].size);
            odo_.Start(n_ - 1);
            r = last + 1;
            Restart(kHorizontalRow);
            for (;;) {
                const uint64_t by = StepBy(s_.horizontalStep);
                const bool passed = odo_.Passes(by);
                if (!passed && !odo_.Add(by)) {
                    last = r;
                    break;
                }
                if (++r > limit) {
                    last = limit;
                    break;
                }
                if (!passed) Evaluate();
            }
        }
        choice.lastSystematicRow = last;

        kind_ = kRandomRow;
        PrepareLeastTerms();
        if (last < limit) PrepareFirstDrawn();
        const int32_t randomRows = std::min<int32_t>(kRandomCandidateRows, limit - last);
        if (randomRows > 0) {
            RandomRows(randomRows);
            last += randomRows;
        }
        choice.lastRow = last;
        choice.row = chosen_ ? best_ : fallback_;
        return choice;
    }

    const Draws& UsedDraws() const { return draws_; }

private:
    uint64_t StepBy(int32_t step) {
        return step < 2 ? 1 : static_cast<uint64_t>(DrawBelow(draws_, step)) + 1;
    }

    int32_t ScoreOf(int32_t vertical, int32_t horizontal, int32_t window, int32_t range,
                    int32_t contrary) const {
        const auto& w = in_.weights;
        float score = w[kWeightVertical] * static_cast<float>(vertical);
        score += w[kWeightHorizontal] * static_cast<float>(horizontal);
        score += w[kWeightDissonance] * static_cast<float>(window);
        score += w[kWeightRange] * static_cast<float>(range);
        score += w[kWeightContrary] * static_cast<float>(contrary);
        return Truncated(score);
    }

    int32_t Contrary(int32_t top, int32_t bass) const {
        if (!hasPrevious_) return 0;
        const auto& prev = in_.previous;
        const int64_t c = int64_t{prev[0] - top} * (prev[static_cast<size_t>(n_ - 1)] - bass);
        int32_t contrary = in_.contraryCarry;
        if (c != 0) contrary += ((c < 0) == in_.contraryMotion) ? -10 : 10;
        return IClamp(0, 1270, contrary);
    }

    // Voice v of the row at pitch x, after voices 0..v-1: its terms join the running maxima,
    // its class the running dissonance.
    void Place(int v, int32_t x) {
        const auto i = static_cast<size_t>(v);
        pitch_[i] = x;
        classesPlaced_ = std::min(classesPlaced_, v);
        int32_t vertical = 0;
        int32_t horizontal = 0;
        int32_t range = 0;
        int32_t repeats = 0;
        if (v > 0) {
            vertical = verticalMax_[i - 1];
            horizontal = horizontalMax_[i - 1];
            range = rangeMax_[i - 1];
            repeats = repeats_[i - 1];
            if (kind_ != kVerticalRow)
                vertical =
                    std::max(vertical, OrderedExcess(pitch_[i - 1] - x, pairLow_[i - 1], pairHigh_[i - 1]));
        } else {
            contraryLeast_ = ContraryLeast(x);
        }
        if (v != mel_) {
            if (kind_ != kHorizontalRow && hasPrevious_)
                horizontal = std::max(horizontal, OrderedExcess(x, horizLow_[i], horizHigh_[i]));
            range = std::max(range, OrderedExcess(x, in_.rangeLow[i], in_.rangeHigh[i]));
            if (x == in_.previous[i]) ++repeats;
        }
        verticalMax_[i] = vertical;
        horizontalMax_[i] = horizontal;
        rangeMax_[i] = range;
        repeats_[i] = repeats;
    }

    // The classes of voices 0..v, when a bound or the score needs them: the dissonance
    // weights D they add up to, their pitches' sum, and per class the weights of the
    // intervals from every voice up to it.
    [[gnu::always_inline]] void PlaceClasses(int v) {
        for (; classesPlaced_ <= v; ++classesPlaced_) {
            const auto i = static_cast<size_t>(classesPlaced_);
            const int32_t x = pitch_[i];
            const int32_t pc = PitchClass(x);
            const auto& from = kIntervalsFrom16[static_cast<size_t>(pc)];
            const uint32_t bit = 1u << pc;
            if (i == 0) {
                weightSum_[0] = 0;
                present_[0] = bit;
                pitchSum_[0] = x;
                upTo_[0] = from;
                continue;
            }
            // One more voice of class pc weighs the intervals from it up to every class
            // present; a class new to the chord, the intervals up to it from every voice before.
            const uint32_t before = present_[i - 1];
            const uint32_t present = before | bit;
            const auto& upBefore = upTo_[i - 1];
            const int32_t added = (before & bit) != 0 ? 0 : upBefore[static_cast<size_t>(pc)];
            weightSum_[i] = weightSum_[i - 1] + kPitchClassTables.weightOfSet[DownBy(present, pc)] + added;
            auto& up = upTo_[i];
            for (size_t c = 0; c < up.size(); ++c) up[c] = static_cast<int16_t>(upBefore[c] + from[c]);
            present_[i] = present;
            pitchSum_[i] = pitchSum_[i - 1] + x;
        }
    }

    // The least contrary-motion value of a row whose top voice is at `top`, over the pitches
    // the bass can take.
    int32_t ContraryLeast(int32_t top) const {
        if (!hasPrevious_) return 0;
        const int32_t carry = in_.contraryCarry;
        const int32_t topMove = in_.previous[0] - top;
        if (topMove == 0) return IClamp(0, 1270, carry);
        const auto bass = static_cast<size_t>(n_ - 1);
        // The bass's moves run from previous - highest to previous - lowest.
        const int32_t fewest = in_.previous[bass] - highest_[bass];
        const int32_t most = in_.previous[bass] - lowest_[bass];
        const bool against = topMove > 0 ? fewest < 0 : most > 0;  // a product below 0
        const bool along = topMove > 0 ? most > 0 : fewest < 0;
        int32_t least = fewest <= 0 && most >= 0 ? IClamp(0, 1270, carry) : 1270;
        if (against) least = std::min(least, IClamp(0, 1270, carry + (in_.contraryMotion ? -10 : 10)));
        if (along) least = std::min(least, IClamp(0, 1270, carry + (in_.contraryMotion ? 10 : -10)));
        return least;
    }

    // The least dissonance-window excess of a row whose voices 0..v are the ones placed:
    // each voice after them adds at least the least weight to the classes sounding, and
    // their pitches at their highest give the least register raise.
    [[gnu::always_inline]] int32_t WindowLeast(int v) {
        PlaceClasses(v);
        const auto i = static_cast<size_t>(v);
        const int32_t weights = weightSum_[i] + (n_ - 1 - v) * kLeastAdded[present_[i]];
        int32_t highest = highestAfter_[i];
        if (kind_ == kVerticalRow && v >= mel_) highest = lowerSum_[i][static_cast<size_t>(pitch_[i])];
        const int32_t value = scale_.AtLeast(weights, pitchSum_[i] + highest);
        return value > windowTop_ ? value - in_.maxDissonance : 0;
    }

    // The score a row must stay below to count: the best eligible one's; while none is
    // chosen, the lowest so far, or for an eligible row the most a chosen one may score.
    int32_t BoundFor(bool ineligible) const {
        if (chosen_) return bestScore_;
        return ineligible ? fallbackScore_ : std::max(kNoChoiceScore, fallbackScore_);
    }

    // Whether no row whose voices 0..v are the ones placed can be chosen, nor be the lowest
    // score while none is chosen.
    [[gnu::always_inline]] bool Rejects(int v) {
        const auto i = static_cast<size_t>(v);
        const bool ineligible = !in_.repetitionsAllowed && repeats_[i] > 0;
        if (chosen_ && ineligible) return true;
        if (!bounded_ || !seenRow_) return false;
        int32_t vertical = std::max(verticalMax_[i], pairAfter_[i]);
        if (kind_ == kHorizontalRow && v + 1 < n_) {
            // The pair below the last voice placed, over the pitches the next one can take.
            const int32_t x = pitch_[i];
            vertical = std::max(
                vertical, LeastExcess(x - highest_[i + 1], x - lowest_[i + 1], pairLow_[i], pairHigh_[i]));
        }
        const int32_t horizontal = std::max(horizontalMax_[i], horizontalAfter_[i]);
        const int32_t range = std::max(rangeMax_[i], rangeAfter_[i]);
        if (vertical >= cuts_[kCutVertical] || horizontal >= cuts_[kCutHorizontal] ||
            range >= cuts_[kCutRange])
            return true;
        const int32_t bound = BoundFor(ineligible);
        if (unitWeights_) {
            // The score is the terms' sum: the dissonance is bounded only when the others
            // leave the row a chance.
            const int32_t others = vertical + horizontal + range + contraryLeast_;
            return others >= bound || others + WindowLeast(v) >= bound;
        }
        const int32_t window = WindowLeast(v);
        if (window >= cuts_[kCutWindow]) return true;
        return ScoreOf(vertical, horizontal, window, range, contraryLeast_) >= bound;
    }

    // Scores the whole row placed and keeps it when it is the best so far.
    void Finish() {
        PlaceClasses(n_ - 1);
        const auto last = static_cast<size_t>(n_ - 1);
        Consider(verticalMax_[last], horizontalMax_[last], rangeMax_[last], repeats_[last], weightSum_[last],
                 present_[last], pitchSum_[last]);
    }

    // Scores the whole row in pitch_ from its terms and keeps it when it is the best so far.
    void Consider(int32_t vertical, int32_t horizontal, int32_t range, int32_t repeats, int32_t weightSum,
                  uint32_t present, int32_t pitchSum) {
        const int n = n_;
        const auto lastVoice = static_cast<size_t>(n - 1);
        int32_t before = 0;
        const int k = kPitchClassTables.classCount[present];
        const int32_t dissonance = scale_.Value(weightSum, pitchSum, &before);
        const int32_t window = Excess(dissonance, in_.minDissonance, in_.maxDissonance);
        const int32_t contrary = Contrary(pitch_[0], pitch_[lastVoice]);
        const int32_t score = ScoreOf(vertical, horizontal, window, range, contrary);
        if (seenRow_ && score >= fallbackScore_ && score >= bestScore_) return;

        int32_t reject = kRejectNone;
        if (!in_.repetitionsAllowed && repeats > 0) reject = kRejectRepetition;
        if (k < n) {
            if (!in_.richChords && before > 32 && n < 5) {
                bool samePitch = false;
                for (int i = 0; i + 1 < n && !samePitch; ++i)
                    for (int j = i + 1; j < n; ++j)
                        if (pitch_[static_cast<size_t>(i)] == pitch_[static_cast<size_t>(j)])
                            samePitch = true;
                if (samePitch) reject = kRejectDoubledPitch;
            }
            if ((before > 30 || before == 25) && k < 4) reject = kRejectThinChord;
        }
        if (hasPrevious_ && !in_.parallelsAllowed) {
            bool parallel = true;
            for (int v = 0; v < n && parallel; ++v)
                parallel = in_.previous[static_cast<size_t>(v)] - pitch_[static_cast<size_t>(v)] == moved_;
            if (parallel) reject = kRejectParallelChord;
        }

        const bool asFallback = !seenRow_ || score < fallbackScore_;
        const bool asChoice = reject >= 0 && score < bestScore_;
        seenRow_ = true;
        if (!asFallback && !asChoice) return;
        CandidateRow row;
        for (int v = 0; v < n; ++v) row[v] = pitch_[static_cast<size_t>(v)];
        row[kColDissonance] = dissonance;
        row[kColVerticalExcess] = vertical;
        row[kColHorizontalExcess] = horizontal;
        row[kColWindowExcess] = window;
        row[kColContraryMotion] = contrary;
        row[kColRangeExcess] = range;
        row[kColScore] = score;
        row[kColReject] = reject;
        if (asFallback) {
            fallback_ = row;
            fallbackScore_ = score;
        }
        if (asChoice) {
            best_ = row;
            bestScore_ = score;
            chosen_ = true;
        }
        UpdateCuts();
    }

    // Per score term: the least value that alone, with the others at their least, takes any
    // row to the bound: a row reaching it is passed over without summing its score.
    void UpdateCuts() {
        ++boundsSet_;
        cuts_.fill(std::numeric_limits<int32_t>::max());
        unitCut_ = std::numeric_limits<int32_t>::max();
        if (!bounded_ || !seenRow_) return;
        const int32_t bound = BoundFor(false);
        const int32_t contrary = hasPrevious_ ? IClamp(0, 1270, in_.contraryCarry - 10) : 0;
        if (unitWeights_) unitCut_ = bound - contrary;
        for (size_t term = 0; term < cuts_.size(); ++term) {
            auto score = [&](int32_t t) {
                std::array<int32_t, 4> terms{};
                terms[term] = t;
                return ScoreOf(terms[kCutVertical], terms[kCutHorizontal], terms[kCutWindow],
                               terms[kCutRange], contrary);
            };
            // The score grows with the term: start from its quotient and step to the cut.
            constexpr int32_t kLargestTerm = 1 << 24;
            if (score(kLargestTerm) < bound) continue;
            const float weight = in_.weights[kCutWeight[term]];
            const double guess =
                weight > 0.0f ? std::ceil((bound - static_cast<double>(score(0))) / weight) : 0.0;
            auto t = static_cast<int32_t>(std::clamp(guess, 0.0, static_cast<double>(kLargestTerm)));
            while (t > 0 && score(t - 1) >= bound) --t;
            while (score(t) < bound) ++t;
            cuts_[term] = t;
        }
    }

    // --- Systematic rows ---

    void Restart(RowKind kind) {
        kind_ = kind;
        knownVoices_ = 0;
        knownDigits_ = 0;
        PrepareLeastTerms();
        Evaluate();
    }

    // What the voices not yet placed add at least, from the pitches the rows of this kind
    // can give them: the bounds see a constant voice (one held at a MIDI limit) at once.
    void PrepareLeastTerms() {
        const int n = n_;
        const auto mel = static_cast<size_t>(mel_);
        lowest_.fill(0);
        highest_.fill(127);
        lowest_[mel] = highest_[mel] = melody_;
        if (kind_ == kHorizontalRow) {
            for (int v = 0; v < n; ++v) {
                const auto i = static_cast<size_t>(v);
                if (v == mel_) continue;
                lowest_[i] = IClamp(0, 127, in_.previous[i] + s_.voices[i].min);
                highest_[i] = IClamp(0, 127, in_.previous[i] + s_.voices[i].max);
            }
        } else if (kind_ == kVerticalRow) {
            for (int v = mel_ + 1; v < n; ++v) {
                const auto i = static_cast<size_t>(v);
                lowest_[i] = IClamp(0, 127, lowest_[i - 1] - pairHigh_[i - 1]);
                highest_[i] = IClamp(0, 127, highest_[i - 1] - pairLow_[i - 1]);
            }
            for (int v = mel_ - 1; v >= 0; --v) {
                const auto i = static_cast<size_t>(v);
                lowest_[i] = IClamp(0, 127, lowest_[i + 1] + pairLow_[i]);
                highest_[i] = IClamp(0, 127, highest_[i + 1] + pairHigh_[i]);
            }
        }
        if (kind_ == kVerticalRow) {
            const auto bass = static_cast<size_t>(n - 1);
            for (int32_t p = lowest_[bass]; p <= highest_[bass]; ++p)
                lowerSum_[bass][static_cast<size_t>(p)] = 0;
            for (int v = n - 2; v >= mel_; --v) {
                const auto i = static_cast<size_t>(v);
                // The pitches this voice can take lead below into the next one's.
                for (int32_t p = lowest_[i]; p <= highest_[i]; ++p) {
                    const int32_t below = IClamp(0, 127, p - pairLow_[i]);
                    lowerSum_[i][static_cast<size_t>(p)] =
                        static_cast<int16_t>(below + lowerSum_[i + 1][static_cast<size_t>(below)]);
                }
            }
        }
        // Per voice v: the most the voices after it add at least, their pairs included.
        int32_t pairs = 0;
        int32_t horizontal = 0;
        int32_t range = 0;
        int32_t highest = 0;
        for (int v = n - 1; v >= 0; --v) {
            const auto i = static_cast<size_t>(v);
            highestAfter_[i] = highest;
            highest += highest_[i];
            pairAfter_[i] = pairs;
            horizontalAfter_[i] = horizontal;
            rangeAfter_[i] = range;
            if (kind_ == kRandomRow) continue;
            if (v != mel_) {
                range =
                    std::max(range, LeastExcess(lowest_[i], highest_[i], in_.rangeLow[i], in_.rangeHigh[i]));
                if (kind_ == kVerticalRow && hasPrevious_)
                    horizontal = std::max(horizontal,
                                          LeastExcess(lowest_[i], highest_[i], horizLow_[i], horizHigh_[i]));
            }
            if (kind_ == kHorizontalRow && v + 1 < n)
                pairs = std::max(pairs, LeastExcess(lowest_[i] - highest_[i + 1],
                                                    highest_[i] - lowest_[i + 1], pairLow_[i], pairHigh_[i]));
        }
    }

    // The first voice a change of digit d moves.
    int FirstVoiceOf(int d) const {
        if (kind_ == kHorizontalRow) return voiceOfDigit_[static_cast<size_t>(d)];
        return d < mel_ ? 0 : d + 1;
    }
    // The last digit that voices 0..v depend on (-1: none).
    int LastDigitOf(int v) const {
        if (kind_ == kHorizontalRow) return v >= mel_ ? v - 1 : v;
        return std::max(v - 1, mel_ - 1);
    }

    // Reads digits in order up to d for this row.
    void ReadThrough(int d) {
        while (read_ <= d) {
            const auto i = static_cast<size_t>(read_);
            if (read_ < odo_.blockStart) {
                digit_[i] = odo_.high[i];
            } else {
                const uint64_t q = remainder_ / odo_.below[i];
                remainder_ -= q * odo_.below[i];
                digit_[i] = q;
                restOffset_[i] = remainder_ - odo_.low;
            }
            ++read_;
        }
    }

    int32_t DigitValue(int d) {
        ReadThrough(d);
        return static_cast<int32_t>(digit_[static_cast<size_t>(d)]);
    }

    // The first of the digits read for the last row placed that the steps since changed;
    // digits before it keep their values.
    int FirstChangedDigit() {
        const int known = knownDigits_;
        const int highKnown = std::min(known, odo_.blockStart);
        for (int d = 0; d < highKnown; ++d)
            if (odo_.high[static_cast<size_t>(d)] != digit_[static_cast<size_t>(d)]) return d;
        if (known <= odo_.blockStart) return known;
        if (odo_.carried) return odo_.blockStart;
        // Within the block a digit changed when a carry reached it, and then so did every
        // digit after it: the changed ones are found from the last digit read back.
        const uint64_t low = odo_.low;
        int first = known;
        while (first > odo_.blockStart && restOffset_[static_cast<size_t>(first - 1)] + low >=
                                              odo_.below[static_cast<size_t>(first - 1)])
            --first;
        return first;
    }

    // The pitch of voice v in this row; voices 0..v-1 are placed.
    int32_t PitchOf(int v) {
        if (v == mel_) return melody_;
        const auto i = static_cast<size_t>(v);
        if (kind_ == kHorizontalRow) {
            const int d = v > mel_ ? v - 1 : v;
            return IClamp(0, 127, in_.previous[i] + s_.voices[i].min + DigitValue(d));
        }
        if (v > mel_) return IClamp(0, 127, pitch_[i - 1] - (s_.pairs[i - 1].min + DigitValue(v - 1)));
        // Above the melody each voice stands on the one below it, up from the melody.
        if (!upperBuilt_) {
            int32_t x = melody_;
            for (int u = mel_ - 1; u >= 0; --u) {
                const auto j = static_cast<size_t>(u);
                x = IClamp(0, 127, x + s_.pairs[j].min + DigitValue(u));
                upper_[j] = x;
            }
            upperBuilt_ = true;
        }
        return upper_[i];
    }

    // The row the odometer stands at: the voices its changed digits move are placed again,
    // voice by voice, until a bound rejects every row sharing them or the row is whole.
    void Evaluate() {
        const int changed = FirstChangedDigit();
        read_ = changed;
        remainder_ =
            changed <= odo_.blockStart ? odo_.low : restOffset_[static_cast<size_t>(changed - 1)] + odo_.low;
        odo_.carried = false;
        upperBuilt_ = false;
        int start = knownVoices_;
        if (changed < knownDigits_) start = std::min(start, FirstVoiceOf(changed));
        start = std::min(start, n_ - 1);
        for (int v = start; v < n_; ++v) {
            Place(v, PitchOf(v));
            passedUnder_[static_cast<size_t>(v)] = 0;
            // The last voice changes with nearly every step: its row is scored at once.
            if (v + 1 < n_ && Rejects(v)) {
                // The fewest voices that reject: rows keeping the digits they stand on are
                // passed over, and only those voices stay placed. Voices that passed under
                // the bound in force pass again: those found so before, and those placed
                // since `start`.
                int first = leadingBounds_ == boundsSet_ ? std::min(leadingPassed_, start) : 0;
                for (;; ++first) {
                    if (first == start) first = v;
                    uint32_t& passed = passedUnder_[static_cast<size_t>(first)];
                    if (passed == boundsSet_) continue;
                    if (first == v || Rejects(first)) break;
                    passed = boundsSet_;
                }
                leadingPassed_ = first;
                leadingBounds_ = boundsSet_;
                const int lastDigit = LastDigitOf(first);
                knownVoices_ = first + 1;
                knownDigits_ = std::min(read_, lastDigit + 1);
                odo_.PassWhileSame(lastDigit, lastDigit >= odo_.blockStart
                                                  ? restOffset_[static_cast<size_t>(lastDigit)] + odo_.low
                                                  : 0);
                return;
            }
            passedUnder_[static_cast<size_t>(v)] = boundsSet_;
        }
        knownVoices_ = n_;
        knownDigits_ = read_;
        odo_.PassNothing();
        Finish();
    }

    // --- Random rows ---

    // The random supplement, `rows` rows in order. From a run of draws, a stretch of rows is
    // first looked at through its highest pitches alone: a row whose first voice's terms
    // reach a cut now reaches it later too, as the cuts only come down, and is passed over
    // with its draws; the others are walked one by one.
    void RandomRows(int32_t rows) {
        if constexpr (std::is_same_v<Draws, RandomRun>) {
            if (firstDrawnCount_ > 0) {
                RandomRowsInStretches(rows);
                return;
            }
        }
        for (int32_t k = 0; k < rows; ++k) RandomRow(draws_);
    }

    // Draws from a seed, as the run would give them from there.
    struct SeedDraws {
        uint32_t seed;
        uint32_t Below(uint32_t n) {
            seed = Random::Step(seed);
            return Random::Scaled(n, seed);
        }
    };

    void RandomRowsInStretches(int32_t rows) {
        // The voices drawn for, in order; a voice with no pitch to draw from draws nothing.
        std::array<uint32_t, kMaxChordVoices> size{};
        std::array<int32_t, kMaxChordVoices> low{};
        int drawing = 0;
        int32_t fixed = std::numeric_limits<int32_t>::min();
        for (int v = 0; v < n_; ++v) {
            if (v == mel_) continue;
            const auto i = static_cast<size_t>(v);
            const int64_t n = int64_t{in_.rangeHigh[i]} - in_.rangeLow[i] + 1;
            if (n <= 0) {
                fixed = std::max(fixed, in_.rangeLow[i]);
                continue;
            }
            size[static_cast<size_t>(drawing)] =
                static_cast<uint32_t>(std::min<int64_t>(n, std::numeric_limits<uint32_t>::max()));
            low[static_cast<size_t>(drawing++)] = in_.rangeLow[i];
        }
        // Four rows at a time, each from its own seed: a row's draws step from the seed the
        // one before it ended on, the rows of a group from where a jump puts them.
        constexpr int kLanes = 4;
        const Jump row = Jump::Of(static_cast<uint32_t>(drawing));
        const Jump group = Jump::Of(static_cast<uint32_t>(kLanes * drawing));
        constexpr int32_t kStretch = 64;
        std::array<uint32_t, kStretch> starts{};
        uint32_t seed = draws_.Seed();
        for (int32_t done = 0; done < rows; done += kStretch) {
            const int32_t stretch = std::min(kStretch, rows - done);
            const uint8_t* rejects = FirstDrawnRejectTable();
            size_t passing = 0;
            int32_t k = 0;
            for (; k + kLanes <= stretch; k += kLanes) {
                std::array<uint32_t, kLanes> lane{};
                std::array<int32_t, kLanes> highest{};
                lane[0] = seed;
                for (size_t l = 1; l < kLanes; ++l) lane[l] = row.From(lane[l - 1]);
                const std::array<uint32_t, kLanes> start = lane;
                highest.fill(fixed);
                for (int j = 0; j < drawing; ++j) {
                    const auto d = static_cast<size_t>(j);
                    for (size_t l = 0; l < kLanes; ++l) {
                        lane[l] = Random::Step(lane[l]);
                        highest[l] = std::max(
                            highest[l], static_cast<int32_t>(Random::Scaled(size[d], lane[l])) + low[d]);
                    }
                }
                for (size_t l = 0; l < kLanes; ++l) {
                    starts[passing] = start[l];
                    passing += rejects[static_cast<size_t>(highest[l] - firstDrawnLow_)] ^ 1u;
                }
                seed = group.From(seed);
            }
            for (; k < stretch; ++k) {
                starts[passing] = seed;
                int32_t highest = fixed;
                for (int j = 0; j < drawing; ++j) {
                    const auto d = static_cast<size_t>(j);
                    seed = Random::Step(seed);
                    highest = std::max(highest, static_cast<int32_t>(Random::Scaled(size[d], seed)) + low[d]);
                }
                passing += rejects[static_cast<size_t>(highest - firstDrawnLow_)] ^ 1u;
            }
            for (size_t r = 0; r < passing; ++r) {
                SeedDraws from{starts[r]};
                RandomRow(from, true);
            }
        }
        draws_.MoveTo(seed);
    }

    // `count` steps of the generator at once: seed x A + C.
    struct Jump {
        uint32_t a = 1, c = 0;
        static Jump Of(uint32_t count) {
            Jump j;
            for (uint32_t k = 0; k < count; ++k) {
                j.a *= 134775813u;
                j.c = Random::Step(j.c);
            }
            return j;
        }
        uint32_t From(uint32_t seed) const { return seed * a + c; }
    };

    // Per highest pitch drawn, from `firstDrawnLow_` on: 1 when FirstDrawnRejects, for the
    // bounds in force.
    const uint8_t* FirstDrawnRejectTable() {
        if (rejectTableBounds_ != boundsSet_ || rejectTableChosen_ != chosen_) {
            for (int32_t k = 0; k < firstDrawnCount_; ++k)
                firstRejects_[static_cast<size_t>(k)] = FirstDrawnRejects(firstDrawnLow_ + k) ? 1 : 0;
            rejectTableBounds_ = boundsSet_;
            rejectTableChosen_ = chosen_;
        }
        return firstRejects_.data();
    }

    // Whether a random row whose highest pitch drawn is `highest` cannot count, from the
    // terms of its first voice alone.
    bool FirstDrawnRejects(int32_t highest) const {
        const FirstDrawn& first = firstDrawn_[static_cast<size_t>(highest - firstDrawnLow_)];
        return first.vertical >= cuts_[kCutVertical] || first.horizontal >= cuts_[kCutHorizontal] ||
               first.range >= cuts_[kCutRange] ||
               first.vertical + first.horizontal + first.range >= unitCut_ ||
               (first.repeats && chosen_ && !in_.repetitionsAllowed);
    }

    // Pitches drawn from the voice ranges, high to low from the top voice, bent toward
    // consonance with the melody when the dissonance limit is low. A row whose first voice's
    // terms reach a cut is passed over on its highest pitch (`checked`: it was already).
    template <class RowDraws>
    void RandomRow(RowDraws& draws, bool checked = false) {
        std::array<int32_t, kMaxChordVoices> drawn;
        int count = 0;
        int32_t highest = std::numeric_limits<int32_t>::min();
        for (int v = 0; v < n_; ++v) {
            if (v == mel_) continue;
            const auto i = static_cast<size_t>(v);
            const int32_t lo = in_.rangeLow[i];
            const int32_t x = DrawBelow(draws, int64_t{in_.rangeHigh[i]} - lo + 1) + lo;
            highest = std::max(highest, x);
            drawn[static_cast<size_t>(count++)] = x;
        }
        if (!checked && firstDrawnCount_ > 0 && FirstDrawnRejects(highest)) return;
        // The highest pitch goes to the first voice drawn for, and so on down.
        SortHighToLow(drawn.data(), count);

        // The voices are taken in order, and a term reaching its cut ends the row.
        const bool narrow = in_.maxDissonance < 17;  // unisons, fourths and fifths only
        const bool bend = in_.maxDissonance < 40;
        const int32_t c = melodyClass_;
        int32_t second = -1;
        int32_t third = -1;
        uint32_t fits = firstFits_;
        int32_t vertical = 0;
        int32_t horizontal = 0;
        int32_t range = 0;
        int32_t repeats = 0;
        int next = 0;
        for (int v = 0; v < n_; ++v) {
            const auto i = static_cast<size_t>(v);
            int32_t pitch = melody_;
            if (v != mel_) {
                pitch = drawn[static_cast<size_t>(next++)];
                if (bend) {
                    // The melody's class always fits, so a pitch moves at most 11 steps, up
                    // in the even voices and down in the odd ones.
                    const int32_t pc = PitchClass(pitch);
                    int32_t moved = 0;
                    if (v % 2 == 0) {
                        const int steps = std::countr_zero(DownBy(fits, pc));
                        pitch += steps;
                        moved = pc + steps >= 12 ? pc + steps - 12 : pc + steps;
                    } else {
                        const int steps = std::countr_zero(RotatedUp(kMirroredSets[fits], pc));
                        pitch -= steps;
                        moved = pc - steps < 0 ? pc - steps + 12 : pc - steps;
                    }
                    // The classes a later pitch may take, by the classes found so far: the
                    // first class other than the melody's is the second, and then, unless
                    // only fourths and fifths fit, the first other than both the third.
                    const bool takeSecond = (second < 0) & (moved != c);
                    const bool takeThird =
                        !narrow & (second >= 0) & (third < 0) & (moved != c) & (moved != second);
                    const uint32_t withSecond = narrow ? (1u << c) | (1u << moved)
                                                       : firstFits_ & RotatedUp(kUnisonThirdsToSixths, moved);
                    const uint32_t withThird = (1u << c) | (1u << (second & 15)) | (1u << moved);
                    fits = takeSecond ? withSecond : takeThird ? withThird : fits;
                    second = takeSecond ? moved : second;
                    third = takeThird ? moved : third;
                }
            }
            // A bent or drawn pitch past the MIDI range is never sent.
            const int32_t x = IClamp(0, 127, pitch);
            pitch_[i] = x;
            if (v > 0)
                vertical =
                    std::max(vertical, OrderedExcess(pitch_[i - 1] - x, pairLow_[i - 1], pairHigh_[i - 1]));
            if (v != mel_) {
                if (hasPrevious_)
                    horizontal = std::max(horizontal, OrderedExcess(x, horizLow_[i], horizHigh_[i]));
                range = std::max(range, OrderedExcess(x, in_.rangeLow[i], in_.rangeHigh[i]));
                repeats += x == in_.previous[i] ? 1 : 0;
            }
            if (vertical >= cuts_[kCutVertical] || horizontal >= cuts_[kCutHorizontal] ||
                range >= cuts_[kCutRange] || vertical + horizontal + range >= unitCut_)
                return;
        }
        ScoreRandomRow(vertical, horizontal, range, repeats);
    }

    // The terms the first voice drawn for gives alone, per pitch drawn, bent and clamped as
    // a random row bends and clamps it: most random rows end on them.
    void PrepareFirstDrawn() {
        firstDrawnCount_ = 0;
        rejectTableBounds_ = 0;
        int32_t lo = std::numeric_limits<int32_t>::max();
        int32_t hi = std::numeric_limits<int32_t>::min();
        for (int v = 0; v < n_; ++v) {
            if (v == mel_) continue;
            lo = std::min(lo, in_.rangeLow[static_cast<size_t>(v)]);
            hi = std::max(hi, in_.rangeHigh[static_cast<size_t>(v)]);
        }
        if (int64_t{hi} - lo >= static_cast<int64_t>(firstDrawn_.size())) return;
        const int v = mel_ == 0 ? 1 : 0;
        const auto i = static_cast<size_t>(v);
        const bool bend = in_.maxDissonance < 40;
        firstDrawnLow_ = lo;
        for (int32_t drawn = lo; drawn <= hi; ++drawn) {
            int32_t pitch = drawn;
            if (bend) {
                const int32_t pc = PitchClass(pitch);
                pitch += v % 2 == 0 ? std::countr_zero(RotatedUp(firstFits_, (12 - pc) % 12))
                                    : -std::countr_zero(RotatedUp(kMirroredSets[firstFits_], pc));
            }
            const int32_t x = IClamp(0, 127, pitch);
            FirstDrawn f{};
            if (v == 1) f.vertical = OrderedExcess(melody_ - x, pairLow_[0], pairHigh_[0]);
            if (hasPrevious_) f.horizontal = OrderedExcess(x, horizLow_[i], horizHigh_[i]);
            f.range = OrderedExcess(x, in_.rangeLow[i], in_.rangeHigh[i]);
            f.repeats = x == in_.previous[i];
            firstDrawn_[static_cast<size_t>(firstDrawnCount_++)] = f;
        }
    }

    // High to low: a few values through a network of exchanges, which takes no branch on
    // them, more one by one into place.
    static void SortHighToLow(int32_t* d, int count) {
        if (count <= 8) {
            for (int last = count - 1; last > 0; --last)
                for (int j = 0; j < last; ++j) {
                    const int32_t a = d[j];
                    const int32_t b = d[j + 1];
                    d[j] = std::max(a, b);
                    d[j + 1] = std::min(a, b);
                }
            return;
        }
        for (int i = 1; i < count; ++i) {
            const int32_t x = d[i];
            int j = i;
            for (; j > 0 && d[j - 1] < x; --j) d[j] = d[j - 1];
            d[j] = x;
        }
    }

    // A random row from its terms: its dissonance only when the others leave it a chance.
    void ScoreRandomRow(int32_t vertical, int32_t horizontal, int32_t range, int32_t repeats) {
        const int n = n_;
        const bool ineligible = !in_.repetitionsAllowed && repeats > 0;
        if (chosen_ && ineligible) return;
        if (bounded_ && seenRow_) {
            const int32_t contrary = Contrary(pitch_[0], pitch_[static_cast<size_t>(n - 1)]);
            if (ScoreOf(vertical, horizontal, 0, range, contrary) >= BoundFor(ineligible)) return;
        }
        std::array<int32_t, 12> counts{};
        uint32_t present = 0;
        int32_t sum = 0;
        for (int v = 0; v < n; ++v) {
            const int32_t x = pitch_[static_cast<size_t>(v)];
            const int32_t pc = PitchClass(x);
            ++counts[static_cast<size_t>(pc)];
            present |= 1u << pc;
            sum += x;
        }
        Consider(vertical, horizontal, range, repeats, static_cast<int32_t>(ClassWeightSum(counts, present)),
                 present, sum);
    }

    const CandidateSearchInput& in_;
    const CandidateSearchState& s_;
    Draws draws_;  // a copy the walk keeps to itself, handed back by UsedDraws
    const int n_;
    const int mel_;
    const int32_t melody_;
    const bool hasPrevious_;
    const int32_t moved_;      // the melody voice's move from the previous chord
    const int32_t windowTop_;  // the dissonance window's upper edge, however it is stored
    int32_t melodyClass_ = 0;
    uint32_t firstFits_ = 0;  // the classes a random row's first bent pitch may take
    const DissonanceScale scale_;
    bool bounded_ = false;      // weights that cannot lower a score, so bounds hold
    bool unitWeights_ = false;  // every weight 1

    std::array<int32_t, kMaxChordVoices> pairLow_{}, pairHigh_{};
    std::array<int32_t, kMaxChordVoices> horizLow_{}, horizHigh_{};
    std::array<int, kMaxChordVoices> voiceOfDigit_{};

    // The row being placed: per voice v its pitch and what voices 0..v add up to.
    RowKind kind_ = kVerticalRow;
    std::array<int32_t, kMaxChordVoices> pitch_{};
    std::array<int32_t, kMaxChordVoices> verticalMax_{}, horizontalMax_{}, rangeMax_{}, repeats_{};
    std::array<int32_t, kMaxChordVoices> weightSum_{};  // the dissonance weights D
    std::array<uint32_t, kMaxChordVoices> present_{};
    std::array<int32_t, kMaxChordVoices> pitchSum_{};
    int classesPlaced_ = 0;                                        // leading voices whose classes are placed
    std::array<std::array<int16_t, 16>, kMaxChordVoices> upTo_{};  // per class c (PlaceClasses)
    int32_t contraryLeast_ = 0;
    // Per voice: the pitches the rows of this kind can give it, and what the voices after
    // it add at least.
    std::array<int32_t, kMaxChordVoices> lowest_{}, highest_{};
    std::array<int32_t, kMaxChordVoices> pairAfter_{}, horizontalAfter_{}, rangeAfter_{}, highestAfter_{};
    // Vertical rows: per voice v at or below the melody and its pitch p, the highest sum the
    // voices below it can reach, each one the least interval lower; written for the pitches
    // the voice can take, before they are read.
    std::array<std::array<int16_t, 128>, kMaxChordVoices> lowerSum_;

    // The systematic rows' odometer and what the last row placed read of it.
    Odometer odo_;
    std::array<uint64_t, kMaxChordVoices> digit_{};
    // Per block digit read: the value of the digits after it less the block's value, which
    // stays so while the digit keeps its value (wrapping).
    std::array<uint64_t, kMaxChordVoices> restOffset_{};
    int read_ = 0;
    uint64_t remainder_ = 0;
    int knownDigits_ = 0;  // leading digits read for a row whose values still hold
    int knownVoices_ = 0;  // leading voices placed from them
    std::array<int32_t, kMaxChordVoices> upper_{};
    bool upperBuilt_ = false;

    // Random rows: per pitch drawn from `firstDrawnLow_` on, the first voice's terms; empty
    // for ranges too wide to list.
    struct FirstDrawn {
        int32_t vertical, horizontal, range;
        bool repeats;
    };
    std::array<FirstDrawn, 256> firstDrawn_;  // written before it is read
    int32_t firstDrawnCount_ = 0;
    int32_t firstDrawnLow_ = 0;
    std::array<uint8_t, 256> firstRejects_;  // see FirstDrawnRejectTable
    uint32_t rejectTableBounds_ = 0;         // boundsSet_ and chosen_ when it was made
    bool rejectTableChosen_ = false;

    // The best rows so far, and the cuts their scores give each term.
    enum CutTerm : size_t { kCutVertical = 0, kCutHorizontal, kCutWindow, kCutRange };
    static constexpr std::array<size_t, 4> kCutWeight{kWeightVertical, kWeightHorizontal, kWeightDissonance,
                                                      kWeightRange};
    std::array<int32_t, 4> cuts_{};
    // With every weight 1: the least sum of the terms but the dissonance that takes a row to
    // the bound.
    int32_t unitCut_ = 0;
    uint32_t boundsSet_ = 0;                               // how often the bounds changed
    std::array<uint32_t, kMaxChordVoices> passedUnder_{};  // per voice placed: the bounds it passed
    // Leading voices that passed under the bounds `leadingBounds_`, and stay placed since.
    int leadingPassed_ = 0;
    uint32_t leadingBounds_ = 0;
    bool seenRow_ = false;
    bool chosen_ = false;
    int32_t bestScore_ = kNoChoiceScore;
    int32_t fallbackScore_ = 0;
    CandidateRow best_;
    CandidateRow fallback_;
};

template <class Draws>
CandidateChoice Search(const CandidateSearchInput& in, Draws& draws) {
    Walk<Draws> walk(in, draws);
    const CandidateChoice choice = walk.Run();
    draws = walk.UsedDraws();
    return choice;
}

}  // namespace

int64_t ClassWeightSum(const std::array<int32_t, 12>& counts, uint32_t present) {
    // Each class a weighs the intervals from a up to every class present: the set moved
    // down by a, looked up whole.
    int64_t d = 0;
    for (uint32_t left = present; left != 0; left &= left - 1) {
        const auto a = static_cast<int32_t>(std::countr_zero(left));
        d += int64_t{counts[static_cast<size_t>(a)]} *
             kPitchClassTables.weightOfSet[RotatedUp(present, (12 - a) % 12)];
    }
    return d;
}

DissonanceScale::DissonanceScale(int voices)
    : voices_(std::max(voices, 1)),
      halfReciprocal_(((uint64_t{1} << 32) + 2 * static_cast<uint64_t>(voices_) - 1) /
                      (2 * static_cast<uint64_t>(voices_))),
      reciprocal_(((uint64_t{1} << 32) + static_cast<uint64_t>(voices_) - 1) /
                  static_cast<uint64_t>(voices_)) {
    for (size_t a = 0; a < raise_.size(); ++a)
        raise_[a] = 1.0 + static_cast<double>(60 - static_cast<int64_t>(a)) / 24.0;
}

CandidateChoice SearchCandidates(const CandidateSearchInput& in, RandomRun& draws) {
    return Search(in, draws);
}

CandidateChoice SearchCandidates(const CandidateSearchInput& in, SharedDraws& draws) {
    return Search(in, draws);
}

}  // namespace zelvo

#pragma once
// The chord search of a rule set: walks one melody note's candidate rows in the rules' order
// (the vertical enumeration, the horizontal one, the random supplement), drawing from the
// generator exactly as a walk that filled every row would, and finds the row the rules
// choose without keeping the rows. A row, or a run of rows sharing their upper voices,
// whose score cannot beat the best so far is passed over on the strength of a bound.
//
// Pure functions of their input: the rule set calls them under its lock.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "AkkordProduktionsRegeln.h"
#include "Random.h"

namespace zelvo {

// Sets of pitch classes are 12-bit masks, bit i for class i.
inline constexpr uint32_t kAllClasses = 0xFFF;
inline constexpr std::array<int32_t, 12> kDissonanceWeights{0, 20, 10, 4, 4, 1, 5, 1, 4, 4, 10, 20};

struct PitchClassTables {
    std::array<int32_t, 4096> weightOfSet{};  // the summed weights of a set of intervals
    std::array<uint8_t, 4096> classCount{};   // the classes in a set
    std::array<uint8_t, 128> classOf{};
};

constexpr PitchClassTables MakePitchClassTables() {
    PitchClassTables t;
    for (uint32_t set = 0; set < 4096; ++set)
        for (size_t i = 0; i < 12; ++i)
            if ((set >> i) & 1u) {
                t.weightOfSet[set] += kDissonanceWeights[i];
                ++t.classCount[set];
            }
    for (size_t p = 0; p < 128; ++p) t.classOf[p] = static_cast<uint8_t>(p % 12);
    return t;
}
inline constexpr PitchClassTables kPitchClassTables = MakePitchClassTables();

inline int32_t PitchClass(int32_t pitch) {
    if (pitch >= 0 && pitch < 128) return kPitchClassTables.classOf[static_cast<size_t>(pitch)];
    return ((pitch % 12) + 12) % 12;
}

// The set moved up by `by` classes (0..11): class i becomes class (i + by) mod 12.
inline uint32_t RotatedUp(uint32_t set, int32_t by) {
    return ((set << by) | (set >> (12 - by))) & kAllClasses;
}

// 0 inside [lo, hi], else the distance to the nearer edge.
inline int32_t Excess(int32_t x, int32_t lo, int32_t hi) {
    if ((int64_t{x} - hi) * (int64_t{x} - lo) <= 0) return 0;
    return x < lo ? lo - x : x - hi;
}

// The summed dissonance weights D of a chord: each voice of class a weighs the intervals
// from a up to every class sounding. `counts` per class, `present` the classes sounding.
int64_t ClassWeightSum(const std::array<int32_t, 12>& counts, uint32_t present);
// A chord's dissonance value (position 29) from its D and the sum of its pitches, for chords
// of one voice count n: trunc(5 D / n + 0.5), raised for a low register, compressed above
// 64. The divisions by n are multiplications, exact for what a chord gives.
class DissonanceScale {
public:
    explicit DissonanceScale(int voices);
    // The value, and the value before the register raise when asked.
    int32_t Value(int64_t weightSum, int64_t pitchSum, int32_t* beforeRaise) const {
        const int64_t scaled = 10 * weightSum + voices_;
        const auto dissonance = static_cast<int32_t>(
            scaled >= 0 && scaled < kExactBelow ? (static_cast<uint64_t>(scaled) * halfReciprocal_) >> 32
                                                : scaled / (2 * int64_t{voices_}));
        if (beforeRaise != nullptr) *beforeRaise = dissonance;
        // Low chords sound rougher: the raise is a fraction, so it is computed in double.
        const int64_t average =
            pitchSum >= 0 && pitchSum < kExactBelow
                ? static_cast<int64_t>((static_cast<uint64_t>(pitchSum) * reciprocal_) >> 32)
                : pitchSum / voices_;
        if (average >= 60) return dissonance < 64 ? dissonance : 64 + (dissonance - 64) / 4;
        if (average >= 0 && dissonance >= 0 && dissonance < kExactDissonance) {
            // x = dissonance (84 - average) / 24: whole, it may land on either side of an
            // integer in double, as the value has always been computed; otherwise its
            // integer part is the one the double gives.
            const uint32_t num = static_cast<uint32_t>(dissonance) * static_cast<uint32_t>(84 - average);
            if (num % 24 != 0) return static_cast<int32_t>(num < 64 * 24 ? num / 24 : (num + 48 * 96) / 96);
        }
        double x = dissonance;
        if (average < 60) x = dissonance * Raise(average);
        return static_cast<int32_t>(x < 64.0 ? x : (x - 64.0) / 4.0 + 64.0);
    }

    // Never above Value and the same but where its x is whole (below, the double may land
    // just under it): the cheaper test for a bound.
    int32_t AtLeast(int64_t weightSum, int64_t pitchSum) const {
        const int64_t scaled = 10 * weightSum + voices_;
        if (scaled < 0 || scaled >= kExactBelow || pitchSum < 0 || pitchSum >= kExactBelow)
            return Value(weightSum, pitchSum, nullptr);
        const auto dissonance =
            static_cast<uint32_t>((static_cast<uint64_t>(scaled) * halfReciprocal_) >> 32);
        const auto average = static_cast<uint32_t>((static_cast<uint64_t>(pitchSum) * reciprocal_) >> 32);
        if (average >= 60)
            return static_cast<int32_t>(dissonance < 64 ? dissonance : 64 + (dissonance - 64) / 4);
        const uint32_t num = dissonance * (84 - average);
        return static_cast<int32_t>(num == 0         ? 0
                                    : num <= 64 * 24 ? (num - 1) / 24
                                                     : (num - 1 + 48 * 96) / 96);
    }

private:
    static constexpr int64_t kExactBelow = int64_t{1} << 20;  // x * ceil(2^32 / d) >> 32 = x / d
    static constexpr int32_t kExactDissonance = 1 << 20;      // times 84 and more within 32 bits
    double Raise(int64_t average) const {
        if (average >= 0) return raise_[static_cast<size_t>(average)];
        return 1.0 + static_cast<double>(60 - average) / 24.0;
    }

    int32_t voices_;
    uint64_t halfReciprocal_;         // ceil(2^32 / 2n)
    uint64_t reciprocal_;             // ceil(2^32 / n)
    std::array<double, 60> raise_{};  // by average pitch
};

// What a search reads, copied from the rule set under its lock.
struct CandidateSearchInput {
    int voices = 2;  // 2..20
    int melodyVoice = 0;
    int32_t melody = 0;  // 0..127
    int32_t limit = 0;   // the highest row index a search may fill
    bool hasPrevious = false;
    std::array<int32_t, kMaxChordVoices> previous{};
    int32_t contraryCarry = 0;
    std::array<int32_t, kMaxChordVoices> rangeLow{}, rangeHigh{};  // ordered
    int32_t minDissonance = 0, maxDissonance = 0;
    bool repetitionsAllowed = false, richChords = false, parallelsAllowed = false, contraryMotion = false;
    std::array<float, 5> weights{};                // in ChordWeight order
    const CandidateSearchState* search = nullptr;  // the windows and steps
};

// The row chosen, with its scores at their positions, and how far the rows went.
struct CandidateChoice {
    CandidateRow row;
    int32_t lastSystematicRow = 0;
    int32_t lastRow = 0;
};

// The shared generator, one compare-and-swap a draw: for a search that must not keep a run.
struct SharedDraws {
    uint32_t Below(uint32_t n) { return Random::Below(n); }
};

CandidateChoice SearchCandidates(const CandidateSearchInput& in, RandomRun& draws);
CandidateChoice SearchCandidates(const CandidateSearchInput& in, SharedDraws& draws);

}  // namespace zelvo

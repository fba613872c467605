// The pulse and tempo sensor: beat grids scored against the recent inter-onset intervals,
// a histogram of tempo votes, the perceived tempo with its confidence, the next beat, and
// the time signature of a loop.
#include <array>
#include <cstdlib>
#include <string>

#include "Evaluation.h"
#include "Memory.h"
#include "NumericHelpers.h"

namespace zelvo {

namespace {
constexpr int32_t kPlaceholder = -1000;  // a chord's later note, waiting for its first note's interval
constexpr int32_t kMaxIntervals = kIntervalEntries - 1;
constexpr int32_t kResetWindow = 1;
constexpr int32_t kResetHistogram = 2;

// A note 5..15 ticks before its next one is neither a chord note nor a beat of its own.
bool SkippedInIntervals(const EineMemoryNote& note) {
    return note.TicksToNext >= 5 && note.TicksToNext <= 15;
}
}  // namespace

int32_t Evaluation::ScorePulsePeriods(int32_t window, int32_t longList, int32_t fixed) {
    std::array<int32_t, kIntervalEntries>& list = longList != 0 ? LongIntervals : ShortIntervals;
    std::array<int32_t, kPulsePeriods>& scores = longList != 0 ? LongScores : ShortScores;
    std::array<int32_t, kPulsePeriods>& multiples = longList != 0 ? LongMultiples : ShortMultiples;
    const int32_t newest = CurrentIndex;
    const int32_t newestOnset = Note(newest).Onset;

    // The window's notes.
    int32_t first = newest;
    int32_t count = 1;
    int32_t i = newest;
    StepBack(i);
    while (i >= 0 && count < Capacity && newestOnset - Note(i).Onset < window && Note(i).Velocity != 0) {
        first = i;
        ++count;
        StepBack(i);
    }
    const int32_t span = newestOnset - Note(first).Onset;
    const int32_t earlier = count - 1;

    // Every pair's interval, newest first.
    int32_t n = 0;
    for (int32_t b = newest; b >= 0 && b != first && n < kMaxIntervals;) {
        const EineMemoryNote& noteB = Note(b);
        if (!SkippedInIntervals(noteB)) {
            int32_t a = b;
            StepBack(a);
            while (a >= 0 && n < kMaxIntervals) {
                const EineMemoryNote& noteA = Note(a);
                if (!SkippedInIntervals(noteA)) {
                    const int32_t position = noteA.ChordPosition;
                    if (position == 0) {
                        list[static_cast<size_t>(n++)] = noteB.Onset - noteA.Onset;
                    } else if (position == 1) {
                        const int32_t interval = noteB.Onset - noteA.Onset;
                        for (int32_t k = n - 1; k >= 0 && list[static_cast<size_t>(k)] == kPlaceholder; --k)
                            list[static_cast<size_t>(k)] = interval;
                        list[static_cast<size_t>(n++)] = interval;
                    } else {
                        list[static_cast<size_t>(n++)] = kPlaceholder;
                    }
                }
                if (a == first) break;
                StepBack(a);
            }
        }
        StepBack(b);
    }
    list[static_cast<size_t>(n)] = -1;

    if (longList != 0) {
        if (n < 4) return -1;
        if (fixed == 0 && (span < window / 2 || earlier < 4)) return -1;
    } else {
        ShortNoteCount = 1;
        if (n == 0) return -1;
        // The first non-decreasing run; the end mark ends it.
        for (int32_t k = 1; k < n; ++k) {
            const int32_t x = list[static_cast<size_t>(k)];
            const int32_t before = list[static_cast<size_t>(k - 1)];
            if (x < before) break;
            if (x > before) ++ShortNoteCount;
        }
    }

    int32_t best = -1;
    // The entries up to the first negative one (the end mark, or a placeholder never
    // replaced), merged into distinct intervals with their counts, in the order of their
    // first appearance: a period's score and smallest multiple depend on nothing else, as a
    // repeated interval cannot lower the smallest multiple again.
    std::array<float, kIntervalEntries> values;
    std::array<int32_t, kIntervalEntries> counts;
    int32_t distinct = 0;
    for (int32_t k = 0; k < n && list[static_cast<size_t>(k)] >= 0; ++k) {
        const int32_t x = list[static_cast<size_t>(k)];
        int32_t* slot = x < kIntervalSlots ? &intervalSlot_[static_cast<size_t>(x)] : nullptr;
        if (slot != nullptr && *slot >= 0) {
            ++counts[static_cast<size_t>(*slot)];
            continue;
        }
        if (slot != nullptr) *slot = distinct;
        values[static_cast<size_t>(distinct)] = static_cast<float>(x);
        counts[static_cast<size_t>(distinct)] = 1;
        ++distinct;
    }
    for (int32_t u = 0; u < distinct; ++u) {
        const auto x = static_cast<int32_t>(values[static_cast<size_t>(u)]);
        if (x < kIntervalSlots) intervalSlot_[static_cast<size_t>(x)] = -1;
    }
    int32_t bestScore = 0;
    int64_t sum = 0;
    for (int32_t p = 0; p < kPulsePeriods; ++p) {
        const int32_t period = kFirstPulsePeriod + p;
        const float grid = 0.1f * static_cast<float>(period);
        int32_t score = 0;
        int32_t smallest = 100;
        for (int32_t u = 0; u < distinct; ++u) {
            const float q = values[static_cast<size_t>(u)] / grid;
            // q is not negative: truncation is its floor.
            const auto d = static_cast<int32_t>((q - static_cast<float>(static_cast<int32_t>(q))) * 100.0f);
            if (d >= 10 && d <= 90) continue;
            score += counts[static_cast<size_t>(u)] * (d < 10 ? 10 - d : d - 90);
            // NOLINTNEXTLINE(bugprone-incorrect-roundings): q is not negative (above): + 0.5 rounds half up
            const auto multiple = static_cast<int32_t>(q + 0.5f);
            if (multiple != 0 && multiple < smallest) {
                smallest = multiple;
                if (smallest == 4) smallest = 2;
            }
        }
        if (smallest == 3)
            score /= 2;
        else if (smallest > 4)
            score /= smallest;
        scores[static_cast<size_t>(p)] = score;
        multiples[static_cast<size_t>(p)] = smallest;
        sum += score;
        if (score > bestScore) {
            bestScore = score;
            best = period;
        }
    }
    if (longList != 0) {
        const auto mean = static_cast<int32_t>(sum / kPulsePeriods);
        if (mean != 0) PeakRatio = static_cast<float>(bestScore) / static_cast<float>(mean);
    }
    return best;
}

int32_t Evaluation::PeriodToTempo(int32_t period, int32_t& deviation) {
    if (period == -1) return -1;
    float bpm = 120000.0f / static_cast<float>(period);
    while (bpm > static_cast<float>(TempoWindow)) bpm /= 2.0f;
    while (bpm < static_cast<float>(TempoHalfWindow)) bpm *= 2.0f;
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): a tempo is above 0: + 0.5 rounds half up
    const auto b = static_cast<int32_t>(bpm + 0.5f);
    const int32_t w = WinnerBin;
    if (PerceivedTempo == 0 || w <= 0) {
        deviation = 1000;
        return b;
    }
    TempoRelation = 0;
    const int32_t tolerance = IMax(0, (b - 100) / 20);
    // The deviation of b from `factor` of the winner, and its share of a beat in q.
    const auto relate = [&](float factor, float& q) {
        // NOLINTNEXTLINE(bugprone-incorrect-roundings): w is above 0: + 0.5 rounds half up
        int32_t c = static_cast<int32_t>(static_cast<float>(w) * factor + 0.5f);
        if (c < TempoHalfWindow) c *= 2;
        if (std::abs(b - c) > TempoHalfWindow / 2) c = b < c ? c / 2 : 2 * c;
        deviation = b - c;
        const float r = static_cast<float>(b) / static_cast<float>(w);
        q = (static_cast<float>(std::abs(deviation)) + r * 0.5f) / r;
        if (deviation < 0) q = -q;
        return std::abs(deviation) < tolerance + 5;
    };
    float q = 0.0f;
    if (relate(0.75f, q)) {
        deviation = static_cast<int32_t>(q);
        TempoRelation = 1;
        return deviation + w;
    }
    // A count of 0 is never left by the short list; read it as 1.
    if (ShortTEval / IMax(1, ShortNoteCount) < 50) {
        deviation = 1000;
        return b;
    }
    if (relate(0.66f, q)) {
        deviation = static_cast<int32_t>(q);
        TempoRelation = 2;
        return deviation + w;
    }
    deviation = 1000;
    return b;
}

void Evaluation::UpdatePulseSensor(int32_t fixedWindow) {
    ApplyPulseReset();
    if (CurrentIndex < 7 && NotYetWrapped != 0) return;
    int32_t periodLong = -1;
    int32_t periodShort = -1;
    if (fixedWindow > 0) {
        TempoHistogram.fill(0);
        periodLong = ScorePulsePeriods(fixedWindow, 1, 1);
    } else {
        periodLong = ScorePulsePeriods(LongTEval, 1, 0);
        periodShort = ScorePulsePeriods(ShortTEval, 0, 0);
    }

    int32_t deviation = 100000;
    const int32_t half = TempoHalfWindow;
    // How far a tempo lies from the winner, folded into the window's octave.
    const auto penalty = [&](int32_t bpm) {
        int32_t d = IMin(std::abs(deviation), std::abs(bpm - WinnerBin));
        if (d > half / 2) d = half - d;
        return IMax(2, d);
    };
    const int32_t bpmLong = PeriodToTempo(periodLong, deviation);
    const int32_t penaltyLong = penalty(bpmLong);
    const int32_t bpmShort = PeriodToTempo(periodShort, deviation);
    const int32_t penaltyShort = penalty(bpmShort);
    if (bpmLong < 0 && bpmShort < 0) return;
    if (PerceivedTempo == 0 && PeakRatio < 2.0f) return;

    int32_t candidate = 0;
    int32_t loss = 0;
    if (periodShort > 0 && penaltyShort < penaltyLong) {
        candidate = bpmShort;
        loss = penaltyShort;
    } else {
        if (periodLong < 1) return;
        candidate = bpmLong;
        loss = penaltyLong;
    }

    // Votes.
    int32_t reach = (candidate - 100) / 20 + 5;
    if (PerceivedTempo == 0) reach /= 2;
    const int32_t partner = candidate >= static_cast<int32_t>(1.5f * static_cast<float>(half))
                                ? candidate - half
                                : candidate + half;
    const int32_t tempo = IClamp(0, kTempoBins - 1, PerceivedTempo);
    for (int32_t i = half; i < TempoWindow; ++i) {
        int32_t& bin = TempoHistogram[static_cast<size_t>(i)];
        if (tempo != 0 && TempoHistogram[static_cast<size_t>(tempo)] > OffThreshold + 100) {
            bin -= 2;
            if (TempoHistogram[static_cast<size_t>(tempo)] > OffThreshold + 135) bin -= 10;
        }
        const int32_t toCandidate = std::abs(i - candidate);
        const int32_t toPartner = std::abs(i - partner);
        const int32_t nearest = IMin(toCandidate, toPartner);
        if (nearest == 0)
            bin += 3;
        else if (nearest == 1)
            bin += 2;
        else if (nearest == 2)
            bin += 1;
        else if (toCandidate > reach && toPartner > reach)
            bin -= loss;
        if (bin < 0) bin = 0;
    }

    // A winner stuck two thirds off the tempo moves there.
    if (PerceivedTempo == 0 && TempoRelation == 2) {
        if (++StuckCount > 6) {
            const int32_t w = IClamp(0, kTempoBins - 1, WinnerBin);
            // NOLINTNEXTLINE(bugprone-incorrect-roundings): a bin is not negative: + 0.5 rounds half up
            int32_t x = static_cast<int32_t>(static_cast<float>(WinnerBin) * 0.66f + 0.5f);
            if (x < half) x *= 2;
            const int32_t votes = TempoHistogram[static_cast<size_t>(w)];
            for (int32_t i = half; i < TempoWindow; ++i) TempoHistogram[static_cast<size_t>(i)] = 0;
            TempoHistogram[static_cast<size_t>(IClamp(0, kTempoBins - 1, x))] = votes;
            StuckCount = 0;
        }
    } else {
        StuckCount = 0;
    }

    int32_t winner = -1;
    for (int32_t i = half; i < TempoWindow; ++i) {
        const int32_t votes = TempoHistogram[static_cast<size_t>(i)];
        if (votes > 0 && (winner < 0 || votes > TempoHistogram[static_cast<size_t>(winner)])) winner = i;
    }
    WinnerBin = winner;
    HesitationCount = PerceivedTempo == 0 && penaltyLong + 10 < penaltyShort ? HesitationCount + 1 : 0;
    if (fixedWindow > 0 && winner >= 0) TempoHistogram[static_cast<size_t>(winner)] = OnThreshold + 10;

    if (winner >= 0 && TempoHistogram[static_cast<size_t>(winner)] > OnThreshold) {
        int32_t& bin = TempoHistogram[static_cast<size_t>(winner)];
        if (HesitationCount != 0) {
            bin = IMax(0, bin - 10);
        } else {
            if (PerceivedTempo == 0 && fixedWindow == 0 && NextBeat == 0) PredictNextBeat(winner);
            if (fixedWindow > 0 || PulseCanSwitchOn == 1) PerceivedTempo = winner;
            TempoWindow = IMin(IMax(120, winner + 50), 240);
            TempoHalfWindow = TempoWindow / 2;
        }
    } else if (PulseCanSwitchOff == 1 && PerceivedTempo != 0 &&
               (winner < 0 || TempoHistogram[static_cast<size_t>(winner)] < OffThreshold)) {
        DropTempoNow();
    }

    // A reset that came from another thread during this update wins over it.
    ApplyPulseReset();
    WinnerVotes = WinnerBin >= 0 ? TempoHistogram[static_cast<size_t>(WinnerBin)] : 0;
    if (WinnerVotes == 0) return;  // the confidence keeps its value
    if (PerceivedTempo != 0) {
        TempoConfidence = IMin(100, (WinnerVotes - OffThreshold) / 2 + 50);
    } else if (OnThreshold <= 0) {
        TempoConfidence = 100;  // no threshold: any vote is certainty
    } else {
        const float share = static_cast<float>(OnThreshold) / static_cast<float>(WinnerVotes);
        TempoConfidence = static_cast<int32_t>(50.0f / share);
    }
}

void Evaluation::PredictNextBeat(int32_t winner) {
    const int32_t limit = 9000 / winner;  // three quarters of a beat
    int32_t i = CurrentIndex;
    int32_t from = -1;
    for (int32_t steps = 0; steps < Capacity; ++steps) {
        const EineMemoryNote& note = Note(i);
        if (note.TicksToNext > limit || note.RestBefore > limit) {
            from = note.Onset;
            break;
        }
        StepBack(i);
        if (i < 0) {
            from = Note(1).Onset;
            break;
        }
    }
    if (from < 0) return;  // no phrase start within the ring
    const int32_t now = NowTick();
    const int32_t beat = 12000 / winner;
    while (now > from) from += beat;
    NextBeat = from;
}

void Evaluation::ResetPulseSensor() {
    NextBeat = 0;
    int32_t request = kResetWindow;
    if (PerceivedTempo.Exchange(0) != 0) {
        StopRequest = 1;
        request |= kResetHistogram;
    }
    pulseResetRequest_.fetch_or(request, std::memory_order_acq_rel);
}

void Evaluation::DropTempoNow() {
    ResetPulseSensor();
    ApplyPulseReset();
}

void Evaluation::ApplyPulseReset() {
    const int32_t request = pulseResetRequest_.exchange(0, std::memory_order_acq_rel);
    if (request == 0) return;
    // A beat predicted by an update that the reset overtook is stale.
    NextBeat = 0;
    if ((request & kResetWindow) != 0) {
        TempoWindow = 200;
        TempoHalfWindow = 100;
    }
    if ((request & kResetHistogram) != 0) {
        TempoHistogram.fill(0);
        // A tempo switched on during the update that the reset overtook is dropped too.
        PerceivedTempo = 0;
    }
}

void Evaluation::DeriveTimeSignature(int32_t before, int32_t loopTicks, int32_t setsTimeSignature) {
    const int32_t now = NowTick();
    int32_t i = before;
    StepForward(i);
    if (i < 0) return;
    int32_t t = Note(i).Onset;
    UpdatePulseSensor(2 * loopTicks);
    if (PerceivedTempo == 0) return;

    // The beat tolerance: half the melody step at the loop's first repetition.
    const int32_t target = t + loopTicks;
    int32_t j = i;
    for (int32_t steps = 0; steps < Capacity && j != CurrentIndex && Note(j).Onset < target; ++steps) {
        int32_t next = j;
        StepForward(next);
        if (next < 0) break;
        j = next;
    }
    // The melody note before `from`, or -1 when the ring holds none.
    const auto melodyBefore = [this](int32_t from) {
        int32_t k = from;
        for (int32_t steps = 0; steps < Capacity; ++steps) {
            StepBack(k);
            if (k < 0 || k == from) return -1;
            if (Note(k).IsMelody != 0) return k;
        }
        return -1;
    };
    int32_t kept = j;
    const int32_t m = melodyBefore(j);
    if (m >= 0 && std::abs(Note(m).Onset - target) < std::abs(Note(j).Onset - target)) kept = m;
    const int32_t p = melodyBefore(kept);
    // Without an earlier melody note the widest tolerance stands.
    const int32_t tolerance = p >= 0 ? IMin(50, (Note(kept).Onset - Note(p).Onset) / 2) : 50;
    BeatTolerance = tolerance;

    // The loop's repetitions up to now.
    int32_t count = 0;
    const int32_t advance = IMax(1, loopTicks - tolerance);
    for (int32_t rounds = 0; t < now && rounds <= Capacity; ++rounds) {
        t += advance;
        for (int32_t steps = 0; steps < Capacity && i != CurrentIndex && Note(i).Onset < t; ++steps) {
            int32_t next = i;
            StepForward(next);
            if (next < 0) break;
            i = next;
        }
        if (now > t && i != CurrentIndex) {
            ++count;
            t = Note(i).Onset;
        } else {
            if (i != CurrentIndex) return;  // the loop broke off: nothing is predicted
            ++count;
            t += tolerance;
        }
    }
    if (count % 2 == 1 && loopTicks < 600) t += loopTicks;
    NextBeat = t - tolerance;
    TimeSignatureOfLoop(loopTicks, setsTimeSignature);
}

void Evaluation::TimeSignatureOfLoop(int32_t loopTicks, int32_t setsTimeSignature) {
    int32_t tempo = PerceivedTempo;
    if (tempo <= 0) return;
    int32_t numerator = Numerator;
    int32_t denominator = Denominator;
    if (setsTimeSignature == 1) {
        const float sixteenth = 3000.0f / static_cast<float>(tempo);
        auto n = static_cast<int32_t>((static_cast<float>(loopTicks) + sixteenth * 0.5f) / sixteenth);
        if (n % 4 == 0 || n < 33) {
            if (n % 2 == 1 && n >= 17) n = (n + 2) - ((n + 2) % 4);
        } else {
            n = (n + 4) - ((n + 4) % 8);
        }
        if (n % 2 == 1) {
            denominator = 8;
            numerator = n;
        } else {
            denominator = 4;
            numerator = n / 2;
        }
        while (numerator > 4 && numerator % 2 == 0) numerator /= 2;
        if ((numerator == 3 && denominator == 8) || numerator < 3) numerator *= 2;
    }
    // The bar may not be much longer than the loop.
    const int32_t limit = IMax(loopTicks / 10 + loopTicks, 400);
    while (numerator * 48000 / (tempo * denominator) > limit) {
        if (tempo < 120 && denominator == 4)
            tempo *= 2;
        else if (denominator == 4)
            denominator = 8;
        else
            break;
    }
    PerceivedTempo = tempo;
    Numerator = numerator;
    Denominator = denominator;
    TimeSignatureText.Set(std::to_string(numerator) + "/" + std::to_string(denominator));
}

}  // namespace zelvo

// The loop sensor: a lag at which the recent melody notes recur, with their pitches (a
// pitch ostinato) or only at their times (a rhythm ostinato).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "Evaluation.h"
#include "Memory.h"
#include "NumericHelpers.h"

namespace zelvo {

namespace {
constexpr int32_t kPassedOver = -888888;  // a lag the coarse scan skipped
constexpr int32_t kTooFewMatches = -111111;
}  // namespace

void Evaluation::UpdateLoopSensor() {
    const int32_t current = CurrentIndex;
    const int32_t now = NowTick();

    // The scanned range: the notes of the last 2 x MaxLoopLength.
    const int32_t oldest = now - MaxLoopLength * 2 / 5;
    for (int32_t steps = 0;
         steps < Capacity && LoopScanStart != current && Note(LoopScanStart).Onset < oldest; ++steps) {
        int32_t next = LoopScanStart;
        StepForward(next);
        if (next < 0) break;
        LoopScanStart = next;
    }
    int32_t start = LoopScanStart;
    int32_t before = start;
    StepBack(before);

    // Calls visit(index) for the notes from `from` up to the current note, excluded.
    const auto forEachScanned = [this, current](int32_t from, auto&& visit) {
        int32_t k = from;
        for (int32_t steps = 0; steps < Capacity && k >= 0 && k != current; ++steps) {
            visit(k);
            StepForward(k);
        }
    };

    // A clear pause starts the scan behind it.
    for (int32_t rounds = 0; rounds < Capacity; ++rounds) {
        int32_t widest = -1;
        int32_t widestGap = -1;
        forEachScanned(start, [&](int32_t k) {
            if (Note(k).TicksToNext > widestGap) {
                widestGap = Note(k).TicksToNext;
                widest = k;
            }
        });
        if (widestGap < 51) break;
        int32_t second = 0;
        forEachScanned(start, [&](int32_t k) {
            if (k != widest) second = IMax(second, Note(k).TicksToNext);
        });
        const float ratio = second == 0 ? 0.0f : static_cast<float>(widestGap) / static_cast<float>(second);
        if (ratio <= 1.3f) break;
        before = widest;
        start = widest;
        StepForward(start);
        if (start == current || start < 0) return;
    }

    // The gaps between the scanned notes.
    const int32_t chordDelta = Owner->ChordDeltaTime();
    int32_t maxGap = 0;
    int32_t minGap = 100000;
    forEachScanned(start, [&](int32_t k) {
        const EineMemoryNote& note = Note(k);
        maxGap = IMax(maxGap, note.TicksToNext);
        if (note.MsToNext > chordDelta) minGap = IMin(minGap, note.TicksToNext);
    });
    // Dense notes without chords would give a lag below 1.
    const int32_t lower = IMax(1, IMax(2 * minGap, maxGap) - 10);
    const int32_t tolerance = maxGap > 100 ? IMin(50, (maxGap - 100) / 2 + 25) : 25;
    const bool irregular = minGap + tolerance < maxGap;
    LargestGap = maxGap;

    // The melody and its pitch changes.
    CollectLoopNotes(current, before);
    int32_t melodyNotes = 0;
    int32_t changes = 0;
    int32_t lastPitch = -1;
    for (int32_t k = 0; k < loopNotes_; ++k) {
        if (loopMelody_[static_cast<size_t>(k)] == 0) continue;
        const int32_t pitch = loopPitches_[static_cast<size_t>(k)];
        if (melodyNotes > 0 && std::abs(pitch - lastPitch) > 1) ++changes;
        lastPitch = pitch;
        ++melodyNotes;
    }
    if (melodyNotes < 5) return;
    const bool pitchPossible = changes > 3;

    if (!pitchPossible && !irregular) {
        if (LoopCanSwitchOff == 1 && PerceivedTempo != 0) DropTempoNow();
        PitchLoopLength = 0;
        RhythmLoopLength = 0;
        return;
    }
    const int32_t upper = PitchLoopLength < 1 ? (Note(current).Onset - Note(start).Onset) / 2 + maxGap
                                              : PitchLoopLength / 5 + 21;
    if (upper <= lower) {
        PitchLoopLength = 0;
        return;
    }

    // Coarse every tenth lag, fine near acceptance, until 19 lags past the last accepted one.
    const int32_t limit = IMin(kLoopLags, upper);
    int32_t end = limit;
    int32_t fine = 0;
    int32_t stop = -1;
    for (int32_t lag = lower; lag < limit; ++lag) {
        const auto at = static_cast<size_t>(lag);
        if (fine < 1 && lag % 10 != 0 && stop < 0) {
            PitchLoopScores[at] = kPassedOver;
            RhythmLoopScores[at] = kPassedOver;
            if (!loopWalkUpdate_.empty()) loopWalkUpdate_[at] = -1;  // its scores are gone
            continue;
        }
        ScoreLoopLag(lag);
        --fine;
        const int32_t pitch = PitchLoopScores[at];
        const int32_t rhythm = RhythmLoopScores[at];
        if ((pitchPossible && pitch > -6) || (irregular && rhythm > -3)) stop = 20;
        if (fine < 0 && ((pitchPossible && pitch > -15) || (irregular && rhythm > -15))) {
            lag = IMax(0, lag - 10);
            fine = 20;
        }
        if (stop >= 0 && --stop == 0) {
            end = lag;
            break;
        }
    }

    if (pitchPossible) {
        int32_t b = SelectLoop(PitchLoopScores, lower, end, 5);
        const int32_t acceptance = PitchLoopLength != 0 ? -5 : 0;
        if (b > 0 && PitchLoopScores[static_cast<size_t>(b)] < acceptance - 7) b = 0;
        if (PerceivedTempo == 0 && PitchLoopLength < 1 && b > 0 && PitchLoopCanSwitchOn == 1)
            DeriveTimeSignature(before, b, PitchLoopSetsTimeSignature);
        PitchLoopLength = b * 5;
    }
    if (irregular && PitchLoopLength < 1) {
        int32_t b = SelectLoop(RhythmLoopScores, lower, end, 3);
        const int32_t activity = (*Main)[EvalWord::MelodyNoteActivity];
        int32_t acceptance = activity / 20;
        if (activity < 10) acceptance -= 10 - activity;
        if (RhythmLoopLength != 0) acceptance -= 5;
        if (b < 100) acceptance += 4;
        if (b > 0 && RhythmLoopScores[static_cast<size_t>(b)] < acceptance - 7) b = 0;
        if (PerceivedTempo == 0 && RhythmLoopLength < 1 && b > 0 && RhythmLoopCanSwitchOn == 1)
            DeriveTimeSignature(before, b, RhythmLoopSetsTimeSignature);
        RhythmLoopLength = b * 5;
    } else {
        RhythmLoopLength = 0;
    }
    if (RhythmLoopLength == 0) RhythmLoopLength = PitchLoopLength.Load();
    if (!irregular && PitchLoopLength == 0) RhythmLoopLength = 0;
    if (PerceivedTempo != 0 && PitchLoopLength == 0 && RhythmLoopLength == 0 && LoopCanSwitchOff == 1)
        DropTempoNow();
}

void Evaluation::CollectLoopNotes(int32_t current, int32_t before) {
    std::swap(loopOnsets_, previousOnsets_);
    std::swap(loopPitches_, previousPitches_);
    std::swap(loopMelody_, previousMelody_);
    std::swap(loopSlots_, previousSlots_);
    previousNotes_ = loopNotes_;
    ++loopUpdates_;
    loopNotes_ = 0;
    const auto size = static_cast<int32_t>(loopOnsets_.size());
    int32_t k = current;
    while (k >= 0 && k != before && loopNotes_ < size) {
        const EineMemoryNote& note = Note(k);
        const auto at = static_cast<size_t>(loopNotes_++);
        loopOnsets_[at] = note.Onset;
        loopPitches_[at] = note.Pitch;
        loopMelody_[at] = note.IsMelody != 0 ? 1 : 0;
        loopSlots_[at] = k;
        StepBack(k);
    }

    loopOnsetsOrdered_ = true;
    for (int32_t y = 1; y < loopNotes_ && loopOnsetsOrdered_; ++y)
        loopOnsetsOrdered_ = loopOnsets_[static_cast<size_t>(y)] <= loopOnsets_[static_cast<size_t>(y - 1)];

    // Where the previous update's notes lie now, and from where on they are unchanged.
    loopSameFrom_ = -1;
    if (previousNotes_ < 1) return;
    int32_t shift = 0;
    while (shift < loopNotes_ && loopSlots_[static_cast<size_t>(shift)] != previousSlots_[0]) ++shift;
    if (shift == loopNotes_) return;
    const auto same = [this, shift](int32_t y) {
        const auto now = static_cast<size_t>(y);
        const auto then = static_cast<size_t>(y - shift);
        return loopOnsets_[now] == previousOnsets_[then] && loopPitches_[now] == previousPitches_[then] &&
               loopMelody_[now] == previousMelody_[then];
    };
    int32_t from = IMin(loopNotes_, previousNotes_ + shift);
    while (from > shift && same(from - 1)) --from;
    loopShift_ = shift;
    loopSameFrom_ = from;
}

void Evaluation::ScoreLoopLag(int32_t lag) {
    // Positions in the collected notes: 0 is the current note, loopNotes_ the note before
    // the scan (or the ring's start).
    const int32_t* onsets = loopOnsets_.data();
    const int32_t* pitches = loopPitches_.data();
    const uint8_t* melody = loopMelody_.data();
    const int32_t end = loopNotes_;
    // A lag scored before in this update (the fine scan steps back over it) keeps its scores.
    if (lag >= 0 && lag < kLoopLags && !loopWalkUpdate_.empty() &&
        loopWalkUpdate_[static_cast<size_t>(lag)] == loopUpdates_)
        return;
    LoopWalkState w{0, 1, 1, 1, 0, 0, 0, 0};
    bool firstMatch = true;

    // The states kept by the previous update's walk at this lag, and those of this one.
    const bool keeps = lag >= 0 && lag < kLoopLags && !loopCheckpoints_.empty();
    const size_t base = keeps ? static_cast<size_t>(lag) * kLoopStatesPerLag : 0;
    const LoopWalkState* kept = keeps ? &loopCheckpoints_[base] : nullptr;
    int32_t keptCount = 0;
    if (keeps && ReuseLoopWalks && loopSameFrom_ >= 0 &&
        loopWalkUpdate_[static_cast<size_t>(lag)] == loopUpdates_ - 1)
        keptCount = loopWalkStates_[static_cast<size_t>(lag)];
    const int32_t shift = loopShift_;
    int32_t next = 0;
    // This walk's states: the first ones, and a ring of the last ones.
    std::array<LoopWalkState, kLoopFrontStates> front;
    std::array<LoopWalkState, kLoopEndStates> ending;
    int32_t fronts = 0;
    int32_t lasts = 0;
    int32_t oldestLast = 0;
    int32_t lastKept = -kLoopCheckpointEvery;
    const auto keep = [&](const LoopWalkState& s) {
        if (!keeps || s.i < lastKept + kLoopCheckpointEvery) return;
        lastKept = s.i;
        if (fronts < kLoopFrontStates) {
            front[static_cast<size_t>(fronts++)] = s;
        } else if (lasts < kLoopEndStates) {
            ending[static_cast<size_t>((oldestLast + lasts++) % kLoopEndStates)] = s;
        } else {
            ending[static_cast<size_t>(oldestLast)] = s;
            oldestLast = (oldestLast + 1) % kLoopEndStates;
        }
    };

    // The first step searches from the note before the current one for the note nearest the
    // lag, all the way for a long lag. Over onsets that only grow older the distances fall to
    // the lag and then rise, so the search ends where bisection finds the lag reached: on
    // the last melody note before, or on the melody notes of the first onset from there on
    // when they come no further from the lag.
    if (ReuseLoopWalks && loopOnsetsOrdered_ && end > 1 && melody[0] != 0 &&
        onsets[0] - onsets[end - 1] < 500000) {
        const int32_t onset = onsets[0];
        const int32_t reached =
            static_cast<int32_t>(std::partition_point(onsets + 1, onsets + end,
                                                      [onset, lag](int32_t o) { return onset - o < lag; }) -
                                 onsets);
        bool found = false;
        int32_t best = 0;
        int32_t earlier = reached - 1;
        while (earlier >= 1 && melody[earlier] == 0) --earlier;
        if (earlier >= 1) {
            w.p = earlier;
            best = lag - (onset - onsets[earlier]);
            found = true;
        }
        int32_t j = reached;
        while (j < end && melody[j] == 0) ++j;
        if (j < end && (!found || (onset - onsets[j]) - lag <= best)) {
            const int32_t at = onsets[j];
            w.p = j;
            best = (onset - at) - lag;
            found = true;
            for (++j; j < end && (melody[j] == 0 || onsets[j] == at); ++j)
                if (melody[j] != 0) w.p = j;
        }
        w.j = j;
        w.furthest = IMax(1, j);
        if (found) {
            const int32_t step = std::abs(pitches[0] - pitches[w.p]);
            w.pitchScore -= step > 1 ? 50 : step;
            w.sum = best;
        }
        w.matches = 1;
        w.i = 1;
        firstMatch = false;
    }

    while (w.i != w.j && w.j < end) {
        if (!firstMatch) {
            while (next < keptCount && kept[next].i + shift < w.i) ++next;
            // The previous walk was here in the same state: it goes on the same way over the
            // same notes, as far as its kept states stay clear of the scan's end.
            if (next < keptCount && kept[next].i + shift == w.i && kept[next].j + shift == w.j &&
                kept[next].p + shift == w.p && w.i >= loopSameFrom_ && w.p >= loopSameFrom_ &&
                kept[next].furthest + shift < end) {
                const LoopWalkState from = kept[next];
                const LoopWalkState at = w;
                const auto resumed = [&](const LoopWalkState& s) {
                    return LoopWalkState{s.i + shift,
                                         s.j + shift,
                                         s.p + shift,
                                         IMax(at.furthest, s.furthest + shift),
                                         at.matches + s.matches - from.matches,
                                         at.near + s.near - from.near,
                                         at.pitchScore + s.pitchScore - from.pitchScore,
                                         at.sum + s.sum - from.sum};
                };
                int32_t upTo = next;
                while (upTo + 1 < keptCount && kept[upTo + 1].furthest + shift < end) ++upTo;
                // The first and the last states taken over are this walk's too: kept, they
                // let the next update meet this walk near its start and still find a state
                // clear of its end when the scan's start has moved on by a few checkpoints.
                constexpr int32_t kLastTakenOver = 6;
                keep(w);
                for (int32_t k = next + 1; k <= upTo; ++k)
                    if (k < next + kLoopFrontStates || k > upTo - kLastTakenOver) keep(resumed(kept[k]));
                w = resumed(kept[upTo]);
                next = keptCount;
                ++LoopWalksTakenOver;
                continue;
            }
            keep(w);
        }
        ++LoopNotesWalked;
        if (melody[w.i] == 0) {
            ++w.i;
            continue;
        }
        const int32_t onset = onsets[w.i];
        const int32_t d1 = std::abs(lag - (onset - onsets[w.j]));
        const int32_t d2 = std::abs(lag - (onset - onsets[w.p]));
        bool isNear = false;
        if (d2 < d1) {
            w.j = w.p;
            isNear = true;
        }
        // The melody note whose distance comes nearest the lag.
        int32_t best = 1000000;
        int32_t penalty = 0;
        int32_t j = w.j;
        for (; j < end; ++j) {
            if (melody[j] == 0) continue;
            const int32_t e = std::abs(lag - (onset - onsets[j]));
            if (e > best) break;
            w.p = j;
            best = e;
            const int32_t step = std::abs(pitches[w.i] - pitches[j]);
            penalty = step > 1 ? 50 : step;
            w.sum = firstMatch ? e : w.sum + e;
        }
        w.j = j;
        w.furthest = IMax(w.furthest, j);
        firstMatch = false;
        ++w.matches;
        if (isNear) ++w.near;
        w.pitchScore -= penalty;
        ++w.i;
    }
    if (keeps) {
        LoopWalkState* states = &loopCheckpoints_[base];
        std::copy_n(front.begin(), fronts, states);
        for (int32_t k = 0; k < lasts; ++k)
            states[fronts + k] = ending[static_cast<size_t>((oldestLast + k) % kLoopEndStates)];
        loopWalkStates_[static_cast<size_t>(lag)] = fronts + lasts;
        loopWalkUpdate_[static_cast<size_t>(lag)] = loopUpdates_;
    }
    const auto at = static_cast<size_t>(lag);
    if (w.matches < 4) {
        PitchLoopScores[at] = kTooFewMatches;
        RhythmLoopScores[at] = kTooFewMatches;
        return;
    }
    PitchLoopScores[at] = (w.pitchScore * 10 - w.sum / 2) / w.matches;
    RhythmLoopScores[at] = -w.sum / IMax(1, w.matches - w.near);
}

int32_t Evaluation::SelectLoop(const std::vector<int32_t>& scores, int32_t lower, int32_t end,
                               int32_t closeness) {
    if (end <= lower) return 0;
    const auto score = [&scores](int32_t lag) { return scores[static_cast<size_t>(lag)]; };
    int32_t b = lower;
    for (int32_t lag = lower + 1; lag < end; ++lag)
        if (score(lag) > score(b)) b = lag;
    int32_t plateau = 0;
    for (int32_t lag = b; lag < end && score(lag) == score(b); ++lag) ++plateau;
    b += plateau / 2;
    // The shortest loop that scores nearly as well.
    while (b > 2 * lower && score(b) >= -9 && score(b / 2) > score(b) - closeness) b /= 2;
    while (b > 3 * lower && score(b) >= -9 && score(b / 3) > score(b) - closeness) b /= 3;
    return b;
}

}  // namespace zelvo

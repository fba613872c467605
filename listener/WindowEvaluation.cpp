// The window evaluation of a Listener: what the Main and Aux windows and the live block
// report about the notes heard, the rests in silence, and where a group ends. Slow thread.
//
// Sums of squares and the other sums run in 64 bits: one rest of 46.3 s squared in ms
// already passes 2^31, and a negative sum would reach the square root. Quotients are the
// same as in 32 bits wherever those did not overflow.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "AudioMemory.h"
#include "Evaluation.h"
#include "Memory.h"
#include "NumericHelpers.h"
#include "Table.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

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

    void Add(int32_t v) {
        sum += v;
        squares += int64_t{v} * v;
        max = std::max(max, v);
        min = std::min(min, v);
        ++count;
    }
    int32_t Average() const { return count != 0 ? static_cast<int32_t>(sum / count) : 0; }
    int32_t RootMeanSquare() const {
        return count != 0 ? static_cast<int32_t>(std::sqrt(static_cast<double>(squares / count))) : 0;
    }
    // Average, maximum and minimum into three consecutive words, each times `scale` (the
    // average scaled before it is divided).
    template <class Block>
    void Put(Block& block, int at, int32_t scale = 1) const {
        block[at] = count != 0 ? static_cast<int32_t>(sum * scale / count) : 0;
        block[at + 1] = max * scale;
        block[at + 2] = min * scale;
    }
};

int32_t Mod12(int32_t v) {
    return ((v % 12) + 12) % 12;
}

// Steps back `steps` slots along a ring of `capacity` slots.
int32_t SlotBefore(int32_t from, int32_t steps, int32_t capacity) {
    return static_cast<int32_t>(((int64_t{from} - steps) % capacity + capacity) % capacity);
}

// trunc(10 x a) of a note activity: `notes` over `spanMs`, 1.0 when there is no span.
int32_t Activity(int32_t notes, int32_t spanMs, bool enough) {
    const float a =
        enough && spanMs != 0 ? static_cast<float>(notes) * 1000.0f / static_cast<float>(spanMs) : 1.0f;
    return static_cast<int32_t>(10.0f * a);
}

}  // namespace

int32_t Evaluation::NowTick() const {
    return Owner->OwnerEngine().Now();
}

int32_t Evaluation::ChordDissonance(int32_t first, int32_t size) {
    size = std::min(size, Capacity);
    if (size < 1) return 0;
    std::array<int32_t, 12> present{};
    int64_t pitchSum = 0;
    int32_t i = first;
    for (int32_t k = 0; k < size; ++k) {
        present[static_cast<size_t>(Mod12(Note(i).Pitch))] += 1;
        pitchSum += Note(i).Pitch;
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
    const auto r = static_cast<int32_t>(static_cast<float>(d) / total * 5.0f + 0.5f);
    const auto meanPitch = static_cast<int32_t>(pitchSum / size);
    const int32_t f = meanPitch < 60 ? (60 - meanPitch) / 24 : 0;
    const float v = static_cast<float>(f + 1) * static_cast<float>(r);
    return v < 64.0f ? static_cast<int32_t>(v) : static_cast<int32_t>((v - 64.0f) * 0.25f + 64.0f);
}

int32_t Evaluation::WindowStart(EvalParsAlteEinzelEvaluation& block, int32_t nowMs) {
    const int32_t s = (nowMs - block[1]) / 5;
    int32_t first = IClamp(0, LastIndex, block[0]);
    for (int32_t steps = 0; steps < Capacity; ++steps) {
        if (Note(first).Onset >= s || first == CurrentIndex) break;
        int32_t next = first;
        StepForward(next);
        if (next < 0) break;
        first = next;
    }
    block[0] = first;
    return s;
}

void Evaluation::UpdateRests(int32_t tick, EvalParsAlteEinzelEvaluation& block) {
    if (Notes == nullptr || Memory == nullptr) return;
    LiveBlock& live = *Live;
    const int32_t s = WindowStart(block, tick * 5);
    const int32_t ignoreBelow = IgnoreRestsBelow;
    int32_t max = -1;
    int32_t min = 1000000;
    int64_t covered = 0;
    int32_t count = 0;
    int64_t squares = 0;
    int32_t j = block[0];
    for (int32_t steps = 0; steps < Capacity && j >= 0; ++steps) {
        const EineMemoryNote& note = Note(j);
        if (note.Onset > s && note.ChordPosition < 2) {
            const int32_t r = note.RestBefore * 5;
            max = std::max(max, r);
            if (r > ignoreBelow) {
                min = std::min(min, r);
                const int32_t part = std::min<int32_t>(note.RestBefore, note.Onset - s);
                if (part > 0) covered += int64_t{part} * 5;
                ++count;
                squares += int64_t{r} * r;
            }
        }
        if (j == CurrentIndex) break;
        StepForward(j);
    }
    // The current rest.
    const int32_t c = tick - Memory->LatestEnd;
    live[0] = c;
    live[1] = c * 5;
    live[7] = std::max<int32_t>(live[1], live[6]);
    const int32_t cm = std::min(c * 5, 25000);
    max = std::max(max, cm);
    if (block[28] < cm) {
        ++count;
        squares += int64_t{cm} * cm;
    }
    if (count >= 1 && squares >= 1)
        block[28] = static_cast<int32_t>(std::sqrt(static_cast<double>(squares / count)));
    block[29] = max;
    block[30] = min < 100000 ? min : max;
    const int32_t length = block[1];
    if (length == 0) {
        block[31] = 0;
        block[32] = 0;
    } else {
        block[31] = static_cast<int32_t>(std::min<int64_t>(100, (covered + cm) * 100 / length));
        block[32] = static_cast<int32_t>(int64_t{max} * 100 / length);
    }
}

void Evaluation::EvaluateWindow(EvalParsAlteEinzelEvaluation& block, int32_t aux) {
    if (Notes == nullptr || Memory == nullptr) return;
    const bool main = aux == 0;
    LiveBlock& live = *Live;
    const int32_t nowMs = NowTick() * 5;

    // The window's first note; a window never starts inside a chord.
    const int32_t s = WindowStart(block, nowMs);
    if (main) live[21] = -1;
    int32_t first = block[0];
    for (int32_t steps = 0; steps < Capacity && Note(first).ChordPosition > 1; ++steps) {
        int32_t before = first;
        StepBack(before);
        if (before < 0) break;
        first = before;
    }
    block[0] = first;

    // How full the memories are.
    MidiMemoryPosition = static_cast<int32_t>(int64_t{CurrentIndex} * 100 / Capacity);
    const AudioMemory& audio = *Memory->Audio;
    if (audio.Capacity() > 0)
        AudioMemoryPosition = static_cast<int32_t>(int64_t{audio.WritePosition()} * 100 / audio.Capacity());

    // The walk.
    const int32_t maxIntervalRest = MaxIntervalRest;
    const int32_t ignoreBelow = IgnoreRestsBelow;
    const Table* deltaTable = DeltaTimesTable;
    const int32_t currentGroupStart = CurrentGroupStart;
    const int32_t nextGroupStart = NextGroupStart;
    const auto scaled = [deltaTable](int32_t dt) {
        return deltaTable != nullptr ? deltaTable->Scaled(dt * 5) : -1;
    };

    int32_t n = 0;
    int32_t nonMelody = 0;
    int32_t singles = 0;
    Tally pitch, velocity, length, interval;
    int32_t maxRest = -1;
    int32_t minRest = 1000000;
    int64_t covered = 0;
    int32_t restCount = 0;
    int64_t restSquares = 0;
    Tally melodyPitch, melodyVelocity, melodyLength, melodyInterval, delta, scaledDelta;
    int32_t recentMelody = 0;
    int32_t peaks = 0;
    int32_t tension = 0;
    bool rising = false;
    int32_t lastPeak = -1;
    int32_t previousMelody = -1;
    Tally chordPitch, chordVelocity, chordLength, inner, chordSize, chordWidth, chordTop, dissonance;
    Tally chordDelta, chordScaledDelta;
    int32_t chords = 0;
    int32_t previousChord = -1;
    // Gesture state of the group in progress.
    int32_t groupFirstMelody = -1;
    int32_t groupLastMelody = -1;
    int32_t groupMelody = 0;
    int32_t firstDelta = 0;
    int32_t previousDelta = 0;
    int32_t activityTally = 0;
    // Legato and closed groups.
    int64_t legato = 0;
    int64_t restsInside = 0;
    int32_t lastLength = 0;
    int32_t groupStart = -1;
    Tally groupNotes, groupDuration;
    int32_t groups = 0;

    int32_t previous = -1;
    int32_t j = first;
    for (int32_t steps = 0; steps < Capacity && j >= 0; ++steps) {
        const EineMemoryNote& note = Note(j);
        const int32_t p = note.Pitch;
        const int32_t onset = note.Onset;
        const int32_t position = note.ChordPosition;
        ++n;

        // All notes.
        pitch.Add(p);
        if (previous >= 0 && note.RestBefore < maxIntervalRest)
            interval.Add(std::abs(p - Note(previous).Pitch));
        velocity.Add(note.Velocity);
        if (note.Length != 0) length.Add(note.Length);

        // Rests.
        int32_t countedRest = -1;
        if (onset > s && position < 2) {
            const int32_t r = note.RestBefore * 5;
            maxRest = std::max(maxRest, r);
            if (r > ignoreBelow) {
                countedRest = r;
                minRest = std::min(minRest, r);
                const int32_t part = std::min<int32_t>(note.RestBefore, onset - s);
                if (part > 0) covered += int64_t{part} * 5;
                ++restCount;
                restSquares += int64_t{r} * r;
            }
        }

        // A group begins: its gestures start afresh.
        if (j == currentGroupStart) {
            groupFirstMelody = -1;
            groupLastMelody = -1;
            groupMelody = 0;
            firstDelta = 0;
            previousDelta = 0;
            activityTally = 0;
        }

        // Melody notes.
        if (note.IsMelody == 1) {
            if (main && nowMs - note.TimeMs < kRecentMs) {
                ++recentMelody;
                if (live[21] == -1) live[21] = note.TimeMs.Load();
            }
            melodyPitch.Add(p);
            if (main) {
                live[13] = p;
                LastMelodyIndex = j;
            }
            if (groupFirstMelody == -1)
                groupFirstMelody = j;
            else
                groupLastMelody = j;
            if (previousMelody >= 0) {
                const EineMemoryNote& q = Note(previousMelody);
                const int32_t step = p - q.Pitch;
                if (main) live[18] = step + 64;
                if (onset - (q.Onset + q.Length) < maxIntervalRest) melodyInterval.Add(std::abs(step));
                if (q.Pitch < p) rising = true;
                if (rising && p < q.Pitch) {
                    ++peaks;
                    rising = false;
                    if (lastPeak >= 0) tension += q.Pitch - Note(lastPeak).Pitch;
                    lastPeak = previousMelody;
                }
            }
            melodyVelocity.Add(note.Velocity);
            if (main) {
                live[14] = note.Velocity.Load();
                if (position != 0) live[22] = note.Velocity.Load();
            }
            if (note.Length != 0) melodyLength.Add(note.Length);
            ++groupMelody;
            if (main && onset != LastMelodyOnset) {
                if (LastMelodyOnset != 0) live[19] = (onset - LastMelodyOnset) * 5;
                LastMelodyOnset = onset;
            }
            if (previousMelody >= 0) {
                const int32_t dt = onset - Note(previousMelody).Onset;
                if (groupMelody < 3) {
                    firstDelta = dt;
                } else {
                    if (previousDelta < dt) --activityTally;
                    if (dt < previousDelta) ++activityTally;
                }
                previousDelta = dt;
                delta.Add(dt);
                scaledDelta.Add(scaled(dt));
            }
            previousMelody = j;
        } else {
            ++nonMelody;  // not a melody note
        }

        // Chords.
        if (position == 0) {
            ++singles;
        } else {
            chordPitch.Add(p);
            chordVelocity.Add(note.Velocity);
            if (note.Length != 0) chordLength.Add(note.Length);
            const int32_t z = note.ChordSize;
            if (position == 1 && z != 0) {
                // The slot at chord position k names the k-th highest note.
                const auto ordered = [&](int32_t k) {
                    return Note(Note((j + k - 1) % Capacity).ChordOrder).Pitch.Load();
                };
                const int32_t highest = ordered(1);
                const int32_t lowest = ordered(z);
                if (main && (j + z - 1) % Capacity == CurrentIndex && z > 1)
                    live[24] = (highest - lowest) / (z - 1);
                NameChord(j);  // in both windows: the newest chord is named last
                chordSize.Add(z);
                chordWidth.Add(highest - lowest);
                chordTop.Add(highest);
                const int32_t d = ChordDissonance(j, z);
                dissonance.Add(d);
                if (main) {
                    live[25] = z;
                    live[26] = highest - lowest;
                    live[27] = highest;
                    live[28] = d;
                    LastChordIndex = j;
                    if (onset != LastChordOnset) {
                        if (LastChordOnset != 0) live[29] = (onset - LastChordOnset) * 5;
                        LastChordOnset = onset;
                    }
                }
                if (previousChord >= 0) {
                    const int32_t dt = onset - Note(previousChord).Onset;
                    chordDelta.Add(dt);
                    chordScaledDelta.Add(scaled(dt));
                }
                previousChord = j;
                ++chords;
            } else if (position >= 2) {
                const int32_t above = SlotBefore(j, 1, Capacity);
                inner.Add(Note(Note(above).ChordOrder).Pitch - Note(note.ChordOrder).Pitch);
            }
        }

        // Legato and closed groups.
        if (note.GroupNumber == 0 && j != nextGroupStart) {
            if (position < 2) {
                const int32_t l = note.Length * 5;
                legato += l;
                lastLength = l;
            }
            if (countedRest >= 0) restsInside += countedRest;
        } else if (note.GroupNumber != 0) {
            legato += int64_t{note.Length} * 5;
            if (lastLength == 0) {
                if (j != first && countedRest >= 0) restsInside += countedRest;
            } else {
                legato -= lastLength;
            }
            lastLength = 0;
            if (groupStart >= 0) {
                ++groups;
                int32_t notes = j - groupStart;
                if (notes < 0) notes += Capacity;
                groupNotes.Add(notes);
                const EineMemoryNote& before = Note(previous);
                groupDuration.Add(before.Onset + before.Length - Note(groupStart).Onset);
            }
            groupStart = j;
        }

        previous = j;
        if (j == CurrentIndex) break;
        StepForward(j);
    }
    if (n == 0) return;

    // Results.
    const EineMemoryNote& current = Note(CurrentIndex);
    const int32_t span = current.TimeMs - Note(first).TimeMs;
    const bool inGroup = live[0] < MinGroupRest;
    const int32_t m = n - nonMelody;
    const int32_t c = n - singles;

    pitch.Put(block, 4);
    velocity.Put(block, 19);
    if (interval.count <= 0) {
        block[25] = 0;
        block[26] = 0;
        block[27] = 0;
    } else {
        interval.Put(block, 25);
    }
    if (length.count != 0) {
        length.Put(block, 22, 5);
    }
    if (restCount == 0) {
        block[28] = -1;
        block[30] = -1;
        block[33] = -1;
        block[35] = -1;
    } else {
        const auto rms = static_cast<int32_t>(std::sqrt(static_cast<double>(restSquares / restCount)));
        block[28] = rms;
        block[33] = rms;
        block[30] = minRest;
        block[35] = minRest;
    }
    block[29] = maxRest;
    block[34] = maxRest;
    const int32_t windowMs = block[1];
    if (windowMs == 0) {
        block[31] = 0;
        block[32] = 0;
        block[36] = 0;
        block[37] = 0;
    } else {
        const auto coveredShare = static_cast<int32_t>(covered * 100 / windowMs);
        const auto biggestShare = static_cast<int32_t>(int64_t{maxRest} * 100 / windowMs);
        block[31] = coveredShare;
        block[36] = coveredShare;
        block[32] = biggestShare;
        block[37] = biggestShare;
    }
    if (inGroup) block[38] = Activity(n - std::max<int32_t>(1, current.ChordPosition), span, n >= 2);

    if (m <= 0) {
        block[39] = -1;
        block[54] = -1;
        block[57] = -1;
        block[60] = -1;
        block[63] = 0;
    } else {
        melodyPitch.Put(block, 39);
        melodyVelocity.Put(block, 54);
        if (melodyInterval.count == 0) {
            block[60] = 0;
            block[61] = 0;
            block[62] = 0;
        } else {
            melodyInterval.Put(block, 60);
        }
        if (lastPeak >= 0 && Note(lastPeak).Pitch < current.Pitch)
            tension += current.Pitch - Note(lastPeak).Pitch;
        block[63] = tension;
        block[64] = peaks;
        if (melodyLength.count != 0) {
            melodyLength.Put(block, 57, 5);
        }
        if (delta.count == 0) {
            block[65] = -1;
            block[66] = -1;
            block[67] = -1;
            block[68] = -1;
            block[69] = -1;
            block[70] = -1;
        } else {
            block[65] = delta.RootMeanSquare() * 5;
            block[66] = delta.max * 5;
            block[67] = delta.min * 5;
            block[68] = deltaTable == nullptr ? -1 : scaledDelta.RootMeanSquare();
            block[69] = scaledDelta.max;
            block[70] = scaledDelta.min;
        }
    }
    if (inGroup) block[73] = Activity(m - 1, span, m >= 2);
    if (main) {
        if (recentMelody >= 3) {
            // Notes that all arrived in the same ms count as one note per second.
            const int32_t recentSpan = current.TimeMs - live[21];
            live[20] = Activity(recentMelody - 1, recentSpan, true);
        } else if (recentMelody == 2) {
            live[20] = 20;
        }
        // Fewer keep the value.
    }

    if (c <= 0) {
        block[75] = -1;
        block[90] = -1;
        block[93] = -1;
        block[96] = -1;
    } else {
        chordPitch.Put(block, 75);
        chordVelocity.Put(block, 90);
        if (inner.count == 0) {
            block[96] = -1;
        } else {
            inner.Put(block, 96);
        }
        if (chordLength.count != 0) {
            chordLength.Put(block, 93, 5);
        }
    }
    if (inGroup) block[99] = Activity(c - std::max<int32_t>(1, current.ChordPosition), span, chords >= 2);
    if (chords > 0) {
        chordSize.Put(block, 100);
        chordWidth.Put(block, 103);
        chordTop.Put(block, 106);
        dissonance.Put(block, 109);
        if (chordDelta.count == 0) {
            block[112] = -1;
            block[113] = -1;
            block[114] = -1;
            block[115] = -1;
            block[116] = -1;
            block[117] = -1;
        } else {
            chordDelta.Put(block, 112, 5);
            block[115] = deltaTable == nullptr ? -1 : chordScaledDelta.Average();
            block[116] = chordScaledDelta.max;
            block[117] = chordScaledDelta.min;
        }
    }
    block[118] = chords;

    // Groups: the last closed group runs up to the note before the next group.
    if (groupStart >= 0) {
        const int32_t e = nextGroupStart == 0 ? LastIndex : nextGroupStart - 1;
        int32_t notes = e - groupStart + 1;
        if (notes < 0) notes += Capacity;
        const int32_t duration = Note(e).Onset + Note(e).Length - Note(groupStart).Onset;
        groupNotes.sum += notes;
        groupNotes.max = std::max(groupNotes.max, notes);
        groupNotes.min = std::min(groupNotes.min, notes);
        groupDuration.sum += duration;
        groupDuration.max = std::max(groupDuration.max, duration);
        if (duration != 0) groupDuration.min = std::min(groupDuration.min, duration);
        ++groups;
    }
    if (legato != 0) {
        const auto sounding = static_cast<float>(legato);
        block[72] =
            static_cast<int32_t>(sounding / (0.01f * (static_cast<float>(restsInside) + sounding - 1.0f)));
    }
    if (main) UpdateCurrentLegato(nowMs);
    {
        // The group in progress counts when it is the longest yet.
        int32_t notes = CurrentIndex - currentGroupStart + 1;
        if (notes < 0) notes += Capacity;
        const int32_t duration = current.Onset + current.Length - Note(currentGroupStart).Onset;
        if (notes > groupNotes.max || duration > groupDuration.max) {
            groupNotes.sum += notes;
            groupDuration.sum += duration;
            groupNotes.max = notes;
            groupDuration.max = duration;
            if (groups == 0) {
                groupNotes.min = notes;
                groupDuration.min = duration;
            }
            ++groups;
        }
    }
    if (groups != 0) {
        block[120] = static_cast<int32_t>(groupNotes.sum / groups);
        block[121] = groupNotes.max;
        block[122] = groupNotes.min;
        block[123] = static_cast<int32_t>(groupDuration.sum * 5 / groups);
        block[124] = groupDuration.max * 5;
        block[125] = groupDuration.min * 5;
        block[119] = groups;
    }

    // Gestures of the group in progress.
    if (main && NewNote == 1 && groupLastMelody >= 0) {
        const int32_t pull = 1000 - std::min(1000, GroupRest);
        const auto pulled = [pull](int32_t previousGesture) {
            return pull * (previousGesture - 64) / 1000 + 64;
        };
        live[10] = pulled(PreviousPitchGesture) + PitchContour(groupFirstMelody, groupLastMelody);
        live[11] = Note(groupLastMelody).Velocity + pulled(PreviousVelocityGesture) -
                   Note(groupFirstMelody).Velocity;
        live[12] = (firstDelta != 0 ? (firstDelta - previousDelta) / 10 : 0) +
                   pulled(PreviousActivityGesture) + activityTally;
    }
}

void Evaluation::UpdateCurrentLegato(int32_t nowMs) {
    LiveBlock& live = *Live;
    const int32_t maxIntervalRest = MaxIntervalRest;
    int32_t v = maxIntervalRest;
    int32_t i = CurrentIndex;
    int32_t steps = 0;
    for (; steps < Capacity && i >= 0; ++steps) {
        if (Note(i).ChordPosition <= 1 || Note(i).Velocity == 0) break;
        StepBack(i);
    }
    for (steps = 0; steps < Capacity && i >= 0; ++steps) {
        const EineMemoryNote& note = Note(i);
        if (nowMs - note.TimeMs >= kRecentMs) break;
        if (note.ChordPosition < 2) v = std::min<int32_t>(v, note.RestBefore);
        if (note.Velocity == 0) break;
        StepBack(i);
    }
    if (v < 25)
        live[9] = 100 - 4 * v;
    else if (v < maxIntervalRest)
        live[9] = 0;
}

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
        if (previous == first) {
            if (d > 0) firstLow = first;
            if (d < 0) firstHigh = first;
        } else if (direction * d < 0) {
            if (d > 0) (firstLow < 0 ? firstLow : lastLow) = previous;
            if (d < 0) (firstHigh < 0 ? firstHigh : lastHigh) = previous;
        }
        if (d != 0) {
            previous = j;
            direction = d;
        }
    }
    if (j != last) return 0;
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

void Evaluation::UpdateGroups(int32_t i, int32_t tick) {
    if (Notes == nullptr) return;
    LiveBlock& live = *Live;
    // Input activity.
    if (live[1] > ActivityRest) {
        ActivityStartTick = tick;
        live[5] = 0;
    } else if (live[1] == 0) {
        live[5] = (tick - ActivityStartTick) * 5;
    }
    // Nothing new, or neither a long enough rest nor a long enough note.
    if (NewNote == 0 && NextGroupStart == (i + 1) % Capacity) return;
    if (live[17] <= MinGroupNoteLength && live[0] <= MinGroupRest) return;
    // A rest or a held note ends a group when it is longer than one and a half times
    // the last melodic delta time, or longer than 5 s, or when the group is this one note
    // or chord.
    int32_t g = i;
    const int32_t z = Note(i).ChordSize;
    if (z != 0) {
        g = i - z + 1;
        if (g < 0) g += Capacity;
    }
    const int32_t t = std::max<int32_t>(live[0] * 5, live[17]);
    if (NextGroupStart != g && t / 3 * 2 <= live[19] && t <= 5000) return;
    // The group ends at i.
    PreviousPitchGesture = live[10];
    PreviousVelocityGesture = live[11];
    PreviousActivityGesture = live[12];
    const int32_t s = IClamp(0, LastIndex, CurrentGroupStart);
    NewNote = 0;
    NextGroupStart = (i + 1) % Capacity;
    PreviousGroupLast = i;
    ++GroupCounter;
    Notes[static_cast<size_t>(s)].GroupNumber = GroupCounter;
    GroupFirst[static_cast<size_t>(GroupWrite)] = s;
    GroupLast[static_cast<size_t>(GroupWrite)] = i;
    GroupWrite = (GroupWrite + 1) % kGroupRing;
    GroupFirst[kGroupRing] = -1;
    GroupLast[kGroupRing] = -1;
    live[4] = live[2].Load();
    EvaluateWindow(*Aux, 1);
    EvaluateWindow(*Main, 0);
}

}  // namespace zelvo

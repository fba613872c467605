// The Listener's harmony: chord names from the chord's pitch classes, the current scale,
// and the general and local tonal regions with their clarity and harmonic activity.
// Slow thread; the GUI reads the results as relaxed words and sequence-counted texts.
#include <array>
#include <limits>
#include <string>

#include "Evaluation.h"
#include "Memory.h"
#include "NumericHelpers.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

using Classes = std::array<int32_t, 12>;

// Rows of the chord-to-key weights.
constexpr size_t kMajorChordToMajorKey = 0;
constexpr size_t kMajorChordToMinorKey = 1;
constexpr size_t kMinorChordToMinorKey = 2;
constexpr size_t kMinorChordToMajorKey = 3;
// Rows of the region distances (from the old region's type to the new one's).
constexpr size_t kMajorToMajor = 0;
constexpr size_t kMinorToMajor = 1;
constexpr size_t kMinorToMinor = 2;
constexpr size_t kMajorToMinor = 3;
// Rows of the clarity weights.
constexpr size_t kMajorRegion = 0;
constexpr size_t kMinorRegion = 1;

// Chord codes beyond the root-coded ones (major 0..11, minor 12..23, seventh 24..35).
constexpr int32_t kCodeSeventh = 24;
constexpr int32_t kCodeDiminished = 36;
constexpr int32_t kCodeAugmented = 37;
constexpr int32_t kCodeSuspended = 38;

// Onsets within these many ticks count as the latest notes and as the clarity classes.
constexpr int32_t kLatestNotesTicks = 1000;
constexpr int32_t kClarityTicks = 400;
constexpr int32_t kLatestNotesTaken = 5;
constexpr int32_t kMaxValue = 127;  // the MIDI scale of the clarity and the activity

// A pitch class or a difference of classes or tonics, 0..11. `%` keeps the sign of a
// negative value, which would index before a table.
size_t Class(int32_t v) {
    return static_cast<size_t>((v % 12 + 12) % 12);
}

// For every class x present: votes[x], votes[x + a] and votes[x + b] gain one, so that
// votes[r] counts which of r, r - a and r - b are present.
void Vote(const Classes& present, int32_t a, int32_t b, Classes& votes) {
    for (int32_t x = 0; x < 12; ++x) {
        if (present[static_cast<size_t>(x)] == 0) continue;
        ++votes[static_cast<size_t>(x)];
        ++votes[Class(x + a)];
        ++votes[Class(x + b)];
    }
}

// The first index with the highest score above 0 and that score; 0 and 0 when none.
void BestKey(const Classes& scores, int32_t& key, int32_t& score) {
    key = 0;
    score = 0;
    for (size_t k = 0; k < 12; ++k) {
        if (scores[k] > score) {
            key = static_cast<int32_t>(k);
            score = scores[k];
        }
    }
}

// The distance row for a change from region `from` to region `to`.
size_t DistanceRow(int32_t to, int32_t from) {
    if (to < 12) return from < 12 ? kMajorToMajor : kMinorToMajor;
    return from < 12 ? kMajorToMinor : kMinorToMinor;
}

}  // namespace

void Evaluation::NameChord(int32_t firstIndex) {
    if (Notes == nullptr || Capacity < 1 || firstIndex < 0 || firstIndex > LastIndex) return;
    const int32_t z = IMin(Note(firstIndex).ChordSize, Capacity);
    if (z < 1) return;
    // The slot at chord position p names the chord's p-th highest note: p = z is the lowest.
    const auto classAt = [this, firstIndex](int32_t p) {
        const int32_t slot = (firstIndex + p - 1) % Capacity;
        return Class(Note(Note(slot).ChordOrder).Pitch);
    };
    Classes present{};
    for (int32_t p = 1; p <= z; ++p) present[classAt(p)] = 1;
    const int32_t bass = static_cast<int32_t>(classAt(z));

    Classes major{};
    Classes minor{};
    Classes seventh{};
    Vote(present, 5, 8, major);    // r, r + 7, r + 4
    Vote(present, 5, 9, minor);    // r, r + 7, r + 3
    Vote(present, 8, 2, seventh);  // r, r + 4, r + 10
    int32_t code = -1;
    int32_t root = -1;
    for (int32_t p = z; p >= 1 && code < 0; --p) {
        const size_t r = classAt(p);
        const int32_t ri = static_cast<int32_t>(r);
        if (seventh[r] > 2) {
            code = ri + kCodeSeventh;
            DominantSeventhFlag = ri + 7;
        } else if (major[r] > 2) {
            code = ri;
        } else if (minor[r] > 2) {
            code = ri + 12;
        }
        if (code >= 0) root = ri;
    }
    if (code < 0) {
        Classes dim{};
        Classes aug{};
        Classes sus{};
        Vote(present, 9, 6, dim);  // r, r + 3, r + 6
        Vote(present, 8, 4, aug);  // r, r + 4, r + 8
        Vote(present, 7, 2, sus);  // r, r + 5, r + 10
        for (int32_t p = z; p >= 1 && code < 0; --p) {
            const size_t r = classAt(p);
            if (dim[r] > 2) {
                code = kCodeDiminished;
            } else if (aug[r] > 2) {
                code = kCodeAugmented;
            } else if (sus[r] > 2 && present[Class(static_cast<int32_t>(r) + 3)] == 0 &&
                       present[Class(static_cast<int32_t>(r) + 6)] == 0) {
                code = kCodeSuspended;
                root = static_cast<int32_t>(r);
            }
        }
        // Diminished and augmented chords are named from their lowest note, never over a bass.
        if (code == kCodeDiminished || code == kCodeAugmented) root = bass;
    }

    int32_t quality = 0;
    const char* suffix = " Maj";
    if (code == kCodeDiminished) {
        quality = 3;
        suffix = " dim.";
    } else if (code == kCodeAugmented) {
        quality = 4;
        suffix = " +";
    } else if (code == kCodeSuspended) {
        quality = 5;
        suffix = "7sus4";
    } else if (code >= kCodeSeventh) {
        quality = 2;
        suffix = "7";
    } else if (code >= 12) {
        quality = 1;
        suffix = "m";
    }
    const std::string& bassName = PitchNames[static_cast<size_t>(bass + 1)];
    std::string text;
    if (code < 0) {
        text = bassName;
    } else {
        text = PitchNames[static_cast<size_t>(root + 1)] + suffix;
        if (root != bass) text += "/" + bassName;
    }
    LastChordTonality.Set(text);
    LastChordRoot = code < 0 ? -1 : code % 12;
    LastChordBass = bass;
    LastChordQuality = quality;
    NewChordFlag = 1;
}

void Evaluation::ScanScale() {
    for (int32_t steps = 0; steps < Capacity && ScaleScanIndex != CurrentIndex; ++steps) {
        int32_t next = ScaleScanIndex;
        StepForward(next);
        if (next < 0) break;
        ScaleScanIndex = next;
        const int32_t pitch = Note(next).Pitch;
        const int32_t step = pitch - LastScannedPitch;
        LastScannedPitch = pitch;
        const size_t x = Class(pitch);
        if (CurrentScale[x] == 0 && (ScaleAccepted == 1 || SavedScale[x] == 0)) {
            ScaleAccepted = 0;
        } else {
            // A chromatic run after an unaccepted class: that class was a passing note.
            const bool chromatic =
                (LastMelodicStep == 1 && step == 1) || (LastMelodicStep == -1 && step == -1);
            if (chromatic && ScaleAccepted == 0 && AvoidChromatics == 1)
                for (size_t k = 0; k < 12; ++k) CurrentScale[k] = SavedScale[k];
            ScaleAccepted = 1;
            for (size_t k = 0; k < 12; ++k) SavedScale[k] = CurrentScale[k];
        }
        LastMelodicStep = step;
        CurrentScale[x] = 1;
        ScaleAges[x] = 0;
        const int32_t discardAfter = DiscardPitchAfter;
        for (size_t k = 0; k < 12; ++k) {
            if (ScaleAges[k] < std::numeric_limits<int32_t>::max()) ++ScaleAges[k];
            if (ScaleAges[k] > discardAfter) CurrentScale[k] = 0;
        }
        if (AvoidChromatics != 1) continue;
        for (int32_t k = 0; k < 12; ++k) {
            const std::array<size_t, 3> three = {Class(k), Class(k + 1), Class(k + 2)};
            if (CurrentScale[three[0]] == 0 || CurrentScale[three[1]] == 0 || CurrentScale[three[2]] == 0)
                continue;
            size_t oldest = three[0];
            for (size_t c : three)
                if (ScaleAges[c] > ScaleAges[oldest]) oldest = c;
            CurrentScale[oldest] = 0;
        }
    }
}

int32_t Evaluation::MarkLatestClasses(Classes& classes, int32_t now) {
    classes.fill(0);
    int32_t n = 0;
    int32_t j = CurrentIndex;
    for (int32_t steps = 0; steps < Capacity && j >= 0; ++steps) {
        const EineMemoryNote& note = Note(j);
        const bool recent =
            n < kLatestNotesTaken && now - note.Onset <= kLatestNotesTicks && note.Velocity != 0;
        if (!recent && note.ChordPosition <= 1) break;
        classes[Class(note.Pitch)] = 1;
        // A chord of three or more ends the latest notes; its first note is not counted.
        if (note.ChordPosition == 1 && note.ChordSize >= 3) break;
        ++n;
        StepBack(j);
    }
    return n;
}

int32_t Evaluation::MarkClarityClasses(int32_t now) {
    PresentPitchClasses.fill(0);
    int32_t c = 0;
    int32_t j = CurrentIndex;
    for (int32_t steps = 0; steps < Capacity && j >= 0; ++steps) {
        const EineMemoryNote& note = Note(j);
        // The ring holds notes in the order they arrived: the slots before are older still.
        if (now - note.Onset > kClarityTicks) break;
        const size_t x = Class(note.Pitch);
        if (note.Velocity != 0 && PresentPitchClasses[x] == 0) {
            PresentPitchClasses[x] = 1;
            ++c;
        }
        // Slot 0 before the first wrap is the memory's start: the walk ends there, which is
        // no wrap problem to report.
        if (j == 0 && NotYetWrapped != 0) break;
        StepBack(j);
    }
    return c;
}

void Evaluation::UpdateTonality() {
    if (Notes == nullptr || Capacity < 1) return;
    const int32_t now = Owner->OwnerEngine().Now();
    ScanScale();
    Classes latest{};
    if (MarkLatestClasses(latest, now) < 2) {
        NewChordFlag = 0;
        return;
    }

    // Chord votes by root.
    Classes major{};
    Classes minor{};
    Vote(latest, 5, 8, major);
    Vote(latest, 5, 9, minor);
    const int32_t previousGeneral = GeneralRegion;
    if (DominantSeventhFlag == -1) {
        // A minor seventh over a major root points a fifth down.
        for (int32_t r = 0; r < 12; ++r) {
            const size_t ru = static_cast<size_t>(r);
            if (major[ru] == 0 || latest[Class(r + 10)] == 0) continue;
            --major[ru];
            ++major[Class(r + 5)];
            ++minor[Class(r + 5)];
        }
    } else {
        // The named dominant seventh resolves to the tonic closer to the general region.
        DominantSeventhFlag = -1;
        const size_t t = Class(LastChordRoot + 5);
        if (previousGeneral >= 0) {
            const size_t d = Class(previousGeneral - static_cast<int32_t>(t));
            const bool toMajor = previousGeneral < 12
                                     ? RegionDistance[kMajorToMinor][d] < RegionDistance[kMajorToMajor][d]
                                     : RegionDistance[kMinorToMinor][d] < RegionDistance[kMinorToMajor][d];
            (toMajor ? major : minor)[t] = 5;
        }
    }
    if (previousGeneral >= 0) {
        if (previousGeneral < 12)
            ++major[static_cast<size_t>(previousGeneral)];
        else
            ++minor[static_cast<size_t>(previousGeneral - 12)];
    }

    // Key scores.
    Classes majorKey{};
    Classes minorKey{};
    for (int32_t r = 0; r < 12; ++r) {
        const size_t ru = static_cast<size_t>(r);
        for (int32_t j = 0; j < 12; ++j) {
            const size_t ju = static_cast<size_t>(j);
            const size_t k = Class(r + j);
            majorKey[k] += ChordKeyWeights[kMajorChordToMajorKey][ju] * major[ru] +
                           ChordKeyWeights[kMinorChordToMajorKey][ju] * minor[ru];
            minorKey[k] += ChordKeyWeights[kMinorChordToMinorKey][ju] * minor[ru] +
                           ChordKeyWeights[kMajorChordToMinorKey][ju] * major[ru];
        }
    }
    int32_t bestMajor = 0;
    int32_t majorScore = 0;
    int32_t bestMinor = 0;
    int32_t minorScore = 0;
    BestKey(majorKey, bestMajor, majorScore);
    BestKey(minorKey, bestMinor, minorScore);

    // The general region follows the whole history; the strongest is kept at 100.
    for (size_t k = 0; k < 12; ++k) {
        KeyStrength[k] += static_cast<float>(majorKey[k]);
        KeyStrength[12 + k] += static_cast<float>(minorKey[k]);
    }
    int32_t strongest = -1;
    float top = 0.0f;
    for (size_t k = 0; k < KeyStrength.size(); ++k) {
        if (KeyStrength[k] > top) {
            top = KeyStrength[k];
            strongest = static_cast<int32_t>(k);
        }
    }
    if (strongest >= 0) {
        GeneralRegion = strongest;
        const float factor = 100.0f / top;
        for (float& s : KeyStrength) s *= factor;
    }
    const int32_t general = GeneralRegion;
    int32_t generalChange = 0;
    if (general >= 0 && general != LastGeneralRegion) {
        const auto& row = RegionDistance[DistanceRow(general, LastGeneralRegion)];
        // A return to the region before last is no change of harmony.
        if (general != SecondLastGeneralRegion)
            generalChange = (10 - row[Class(LastGeneralRegion - general)]) * 10;
        SecondLastGeneralRegion = LastGeneralRegion;
        LastGeneralRegion = general;
    }

    // Tonal clarity: how well the classes of the last 2 s fit the general region.
    const int32_t c = MarkClarityClasses(now);
    if (general >= 0) {
        int32_t raw = 0;
        if (general < 12) {
            for (int32_t x = 0; x < 12; ++x)
                if (PresentPitchClasses[static_cast<size_t>(x)] != 0)
                    raw += ClarityWeights[kMajorRegion][Class(x - general)];
        } else {
            const int32_t t = general - 12;
            const auto marked = [this, t](int32_t d) { return PresentPitchClasses[Class(t + d)] != 0; };
            // Raised sixth and seventh belong to the minor key.
            const int32_t extra = (marked(8) && marked(9) ? 14 : 0) + (marked(10) && marked(11) ? 14 : 0);
            for (int32_t x = 0; x < 12; ++x) {
                if (PresentPitchClasses[static_cast<size_t>(x)] == 0) continue;
                const size_t d = Class(x - t);
                raw += ClarityWeights[kMinorRegion][d] + (d >= 8 ? extra : 0);
            }
        }
        // NOLINTNEXTLINE(bugprone-integer-division): the clarity divides by a whole half of c + 2
        const float quotient = static_cast<float>(raw) / static_cast<float>((c + 2) / 2);
        // NOLINTNEXTLINE(bugprone-incorrect-roundings): the weights are not negative: + 0.5 rounds half up
        TonalClarity = kMaxValue - IMin(static_cast<int32_t>(quotient * 5.0f + 0.5f), kMaxValue);
    }

    // The local region and the harmonic activity of its changes.
    const int32_t local = majorScore < minorScore ? bestMinor + 12 : bestMajor;
    LocalRegion = local;
    int32_t activity = HarmonicActivity;
    if (local != LastLocalRegion) {
        const auto& row = RegionDistance[DistanceRow(local, LastLocalRegion)];
        const int32_t h = 10 - row[Class(LastLocalRegion - local)];
        if (h != 0 && local != SecondLastLocalRegion) activity += h;
        SecondLastLocalRegion = LastLocalRegion;
        LastLocalRegion = local;
    }
    HarmonicActivity = IMin(activity + generalChange, kMaxValue);
    GeneralTonalRegion.Set(KeyNames[static_cast<size_t>(general + 1)]);
    LocalTonalRegion.Set(KeyNames[static_cast<size_t>(local + 1)]);
    NewChordFlag = 0;
}

}  // namespace zelvo

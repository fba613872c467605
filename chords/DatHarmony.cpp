/*
 * Turns incoming notes into a wandering chord progression and names each chord for the status
 * line. Receive chooses under HarmonyLock() and sends after releasing it. NextChord runs its steps
 * in a fixed order, since later ones rework the degree, scale and scale root that earlier ones
 * left. PendingResolution and PendingModulation carry a half-finished move to the next note: while
 * either is set the degree draws are skipped, and a later step supplies the resolving chord. Voice
 * then turns degrees into pitches, which HarmonyChordName reads back.
 */
#include "DatHarmony.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "Random.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// place(pc, base): pitch classes F# to F from `base` up.
int32_t Place(int32_t pitchClass, int32_t base) {
    // Shifting by six puts F# (6) on the base and F (5) eleven above it, so pitch classes 0..11
    // fill one octave. With base 42, C gives (0 + 6) % 12 + 42 = 48.
    return (pitchClass + 6) % 12 + base;
}

// The bases lie twelve apart, so the bass octave ends just below the upper one. The bass is
// therefore the lowest note, where HarmonyChordName begins its search.
constexpr int32_t kBassBase = 42;
constexpr int32_t kUpperBase = 54;

}  // namespace

PriorityInheritanceMutex& HarmonyLock() {
    // Built on the first call, thread-safely, so the lock exists even if another static object
    // asks for it during start-up.
    static PriorityInheritanceMutex lock;
    return lock;
}

DatHarmony::DatHarmony(ZelvoEngine& engine)
    : MidiModul(engine), draw([](uint32_t n) { return zelvo::Random::Below(n); }) {
    type = kTypeHarmony;
    // Gives a Note-Off that comes before any open chord a defined set of pitches: the starting
    // values of Upper and Bass.
    releaseChord_ = CurrentChord();
}

DatHarmony::~DatHarmony() = default;

// Zero is answered before the subtraction, because n - 1 would wrap to the largest unsigned value.
uint32_t DatHarmony::DrawBelow(uint32_t n) {
    // Whatever draws, a value beyond n - 1 never becomes an index.
    return n == 0 ? 0 : std::min(draw(n), n - 1);
}

bool DatHarmony::Chance(int32_t percent) {
    // Draws run 0..99, so 10 percent succeeds on 91..99, nine draws in a hundred, and 0 or 1
    // percent never succeeds.
    return static_cast<int32_t>(DrawBelow(100)) > 100 - percent;
}

void DatHarmony::Receive(MidiChannelMessage* event) {
    const bool starts = event->status == kNoteOn && event->data2 > 0;
    const bool ends = event->status == kNoteOff || (event->status == kNoteOn && event->data2 == 0);
    if (!starts && !ends) return;
    const int32_t noteId = event->noteId;
    // A negative length means the note waits for its Note-Off; a length of 0 already counts as
    // ending by itself.
    const bool endsByItself = starts && event->length >= 0;
    Chord chord;
    {
        std::lock_guard lock(HarmonyLock());
        if (ends) {
            // Copied under the lock, because a Note-On on another thread may replace it while this
            // thread is still sending.
            chord = releaseChord_;
        } else {
            chord = NextChord();
            if (!endsByItself) releaseChord_ = chord;
        }
    }
    if (ends)
        Send(chord, kNoteOff, 0, 0, noteId);
    else
        Send(chord, kNoteOn, event->data2, endsByItself ? event->length : kOpenLength, noteId);
}

void DatHarmony::Send(const Chord& chord, int32_t status, int32_t data2, int32_t length, int32_t noteId) {
    // Read once, so the notes of one chord share the same time.
    const int32_t now = engine_.Now();
    for (int i = 0; i < chord.count; ++i) {
        MidiChannelMessage e(now, status, 1, chord.pitches[static_cast<size_t>(i)], data2, length);
        e.noteId = noteId;
        SendToOutput(&e);
    }
}

DatHarmony::Chord DatHarmony::CurrentChord() const {
    Chord c;
    for (int i = 0; i < 3; ++i) c.pitches[static_cast<size_t>(c.count++)] = Upper[static_cast<size_t>(i)];
    if (Seventh != 0) c.pitches[static_cast<size_t>(c.count++)] = Upper[3];
    c.pitches[static_cast<size_t>(c.count++)] = Bass;
    return c;
}

DatHarmony::Chord DatHarmony::NextChord() {
    // A key change is the note's only harmonic move: when it is true, steps 4 to 6 start nothing.
    const bool keyChanged = ChangeKey();
    int32_t newChordRoot = -1;
    if (MinorKey == 0)
        newChordRoot = DrawMajorDegree();
    else
        newChordRoot = DrawMinorDegree();
    SwitchMajorMinor(keyChanged);
    SecondaryDominant(keyChanged);
    Modulate(keyChanged, newChordRoot);
    Voice();

    const std::string key =
        std::string(kNoteNames[static_cast<size_t>(KeyRoot)]) + (MinorKey != 0 ? "m" : "");
    // The name is read from Bass and Upper, so this must follow Voice.
    const std::string chord = HarmonyChordName(*this, Seventh);
    ShowStatusText(kHarmonyStatusX, kHarmonyStatusY, kHarmonyStatusFormat, chord.c_str(), key.c_str(),
                   PreviousChordName.c_str());
    // Stored only after the status line is formatted, which still needs the chord before this one.
    PreviousChordName = chord;
    return CurrentChord();
}

// Step 1. The draw repeats until the new key differs from the current and the two before;
// when none of the three moves can, or the draws run out, the key stays.
bool DatHarmony::ChangeKey() {
    // The chance is drawn before the other tests, so a note uses up this draw even when the key
    // may not change. Steps 4 to 6 do the same, and a scripted draw sequence must count them.
    if (!Chance(KeyChangeChance) || MinorKey != 0 || PendingResolution != 0 || PendingModulation != 0)
        return false;
    const int32_t old = KeyRoot;
    static constexpr std::array<int32_t, 3> kNearMoves = {0, 5, 7};
    static constexpr std::array<int32_t, 3> kFarMoves = {3, 8, 10};
    // The current chord serves as pivot, belonging to the old key and the new. A major chord is I,
    // V or IV of the candidates, a minor one vi, iii or ii. In C on degree 4 (G), the candidates
    // are 7, 0 and 2: G, C and D.
    const auto& moves = (Degree == 0 || Degree == 3 || Degree == 4) ? kNearMoves : kFarMoves;
    const auto candidate = [&](int32_t move) { return (move + T(0, Degree) + old) % 12; };
    const auto allowed = [&](int32_t k) { return k != old && k != PreviousKeyRoot && k != KeyRootBefore; };
    if (std::none_of(moves.begin(), moves.end(), [&](int32_t m) { return allowed(candidate(m)); }))
        return false;
    for (int i = 0; i < kMaxDraws; ++i) {
        const int32_t k = candidate(moves[DrawBelow(3)]);
        if (!allowed(k)) continue;
        KeyRoot = k;
        KeyRootBefore = PreviousKeyRoot;
        PreviousKeyRoot = KeyRoot;
        return true;
    }
    return false;
}

// Step 2: a degree 0..5 whose root is neither of the last two chord roots.
int32_t DatHarmony::DrawMajorDegree() {
    // -1 says that no chord was drawn. Degree and Scale stay as the last note left them for the
    // resolving step, and Modulate cannot start.
    if (PendingResolution != 0 || PendingModulation != 0) return -1;
    int32_t c = -1;
    // If all draws hit a recent root, the last one stands, so a degree always results.
    for (int i = 0; i < kMaxDraws; ++i) {
        Degree = static_cast<int32_t>(DrawBelow(6));
        c = (T(0, Degree) + KeyRoot) % 12;
        if (c != LastChordRoot && c != ChordRootBefore) break;
    }
    Scale = 0;
    HarmonyScaleRoot = KeyRoot;
    HarmonyScaleDegree = Degree;
    return c;
}

// Step 3. The minor tonic is degree 1 of the major scale a whole tone below the key, the
// relative major degree 0 of the major scale a minor third above.
int32_t DatHarmony::DrawMinorDegree() {
    if (PendingResolution != 0 || PendingModulation != 0) return -1;
    int32_t newChordRoot = -1;
    bool restart = false;
    for (int round = 0; round < kMaxDraws; ++round) {
        if (Degree == 1) {
            // The second degree moves on by weighted choice: half the time to 4, otherwise to 2 on
            // draws 7..9 (15 percent overall) or to 3 (35 percent).
            if (DrawBelow(10) > 4)
                Degree = 4;
            else if (DrawBelow(10) > 6)
                Degree = 2;
            else
                Degree = 3;
        } else if (Degree == 6) {
            // The seventh degree leads to the tonic even if that root was just heard; the flag
            // lets it past the repeat test below.
            restart = true;
            Degree = 0;
        } else {
            for (int i = 0; i < kMaxDraws; ++i) {
                Degree = static_cast<int32_t>(DrawBelow(7));
                Scale = 1;
                HarmonyScaleRoot = KeyRoot;
                HarmonyScaleDegree = Degree;
                // Harmonic minor would give the tonic a major seventh and degree 2 an augmented
                // fifth, so both are taken from a major scale. In A minor the tonic is degree 1 of
                // G major, A C E G, and degree 2 is C major's C E G B.
                if (Degree == 0) {
                    Scale = 0;
                    HarmonyScaleRoot = (KeyRoot + 10) % 12;
                    HarmonyScaleDegree = 1;
                }
                if (Degree == 2) {
                    Scale = 0;
                    HarmonyScaleRoot = (KeyRoot + 3) % 12;
                    HarmonyScaleDegree = 0;
                }
                newChordRoot = (T(Scale, HarmonyScaleDegree) + HarmonyScaleRoot) % 12;
                if (newChordRoot != LastChordRoot && newChordRoot != ChordRootBefore) break;
            }
        }
        // The moves from degrees 1 and 6 change Degree alone, so the scale root and scale degree
        // are brought into line here.
        if (Scale == 1) {
            if (Degree == 0) {
                Scale = 0;
                HarmonyScaleRoot = (KeyRoot + 10) % 12;
                HarmonyScaleDegree = 1;
            } else if (Degree == 2) {
                Scale = 0;
                HarmonyScaleRoot = (KeyRoot + 3) % 12;
                HarmonyScaleDegree = 0;
            } else {
                HarmonyScaleRoot = KeyRoot;
                HarmonyScaleDegree = Degree;
            }
        }
        const int32_t c = (T(Scale, Degree) + KeyRoot) % 12;
        if ((c != LastChordRoot && c != ChordRootBefore) || restart) break;
    }
    return newChordRoot;
}

// Step 4: the chord becomes the dominant of the new key; the next note resolves it.
void DatHarmony::SwitchMajorMinor(bool keyChanged) {
    if (Chance(SwitchChance) && !keyChanged && PendingResolution == 0 && PendingModulation == 0) {
        if (MinorKey == 0) {
            Degree = 0;
            // Down a minor third to the relative minor, C to A; the way back adds 3. Scale degree
            // 4 then gives E7 going to A minor, or G7 going to C major.
            KeyRoot = (KeyRoot + 9) % 12;
            Scale = 1;
            MinorKey = 1;
        } else {
            KeyRoot = (KeyRoot + 3) % 12;
            Scale = 0;
            MinorKey = 0;
        }
        HarmonyScaleDegree = 4;
        PendingResolution = 2;
        HarmonyScaleRoot = KeyRoot;
    } else if (PendingResolution == 2) {
        // This branch is reached on the following note, since the branch that sets the value 2
        // excludes it.
        HarmonyScaleDegree = 0;
        PendingResolution = 0;
        if (MinorKey != 0) {
            Scale = 0;
            HarmonyScaleRoot = (KeyRoot + 10) % 12;
            HarmonyScaleDegree = 1;
        }
    }
}

// Step 5: the dominant of the chord just drawn; the next note plays the chord itself.
void DatHarmony::SecondaryDominant(bool keyChanged) {
    if (Chance(SecondaryDominantChance) && !keyChanged && PendingResolution == 0 && PendingModulation == 0 &&
        Degree != 0) {
        if (MinorKey == 0) {
            PendingResolution = 1;
            Scale = 0;
            // The drawn chord's root becomes a temporary tonic, so it must be computed before the
            // scale degree is overwritten with 4. In C major with degree 1, the tonic is D and the
            // chord A7.
            HarmonyScaleRoot = (T(0, HarmonyScaleDegree) + KeyRoot) % 12;
            HarmonyScaleDegree = 4;
            // Degree 4 has the offsets 7, 11, 2 and 5 in all three scales, so this choice leaves
            // the dominant's pitches unchanged.
            if (Degree == 1 || Degree == 2 || Degree == 5) Scale = 1;
        } else if (Degree == 3 || Degree == 4) {
            Scale = 1;
            HarmonyScaleRoot = (T(1, HarmonyScaleDegree) + KeyRoot) % 12;
            HarmonyScaleDegree = 4;
            PendingResolution = 3;
        } else if (Degree == 2) {
            // In A minor, degree 2 is prepared by G7 in C major. Value 4 then keeps that scale and
            // only drops to its tonic.
            Scale = 0;
            HarmonyScaleRoot = (KeyRoot + 3) % 12;
            HarmonyScaleDegree = 4;
            PendingResolution = 4;
        } else if (Degree == 5) {
            Scale = 0;
            HarmonyScaleRoot = (KeyRoot + 8) % 12;
            HarmonyScaleDegree = 4;
            PendingResolution = 3;
        }
        // Leaves before the switch below, which would otherwise resolve the new dominant within
        // the same note.
        return;
    }
    // Value 2 falls to the default: it was set by step 4 on this note and must last until the
    // next.
    switch (PendingResolution) {
        case 1:
            Scale = 0;
            HarmonyScaleRoot = KeyRoot;
            HarmonyScaleDegree = Degree;
            PendingResolution = 0;
            break;
        case 3:
            HarmonyScaleRoot = KeyRoot;
            HarmonyScaleDegree = Degree;
            Scale = 1;
            PendingResolution = 0;
            break;
        case 4:
            HarmonyScaleDegree = 0;
            PendingResolution = 0;
            break;
        default:
            break;
    }
}

// Step 6: the dominant of a neighbouring key in melodic minor; the next note lands on its tonic.
void DatHarmony::Modulate(bool keyChanged, int32_t newChordRoot) {
    if (Chance(ModulationChance) && !keyChanged && PendingResolution == 0 && PendingModulation == 0 &&
        newChordRoot >= 0) {
        const bool major = MinorKey == 0;
        const int32_t d = Degree;
        if ((major && (d == 1 || d == 2 || d == 5)) || (!major && (d == 0 || d == 3))) {
            // From major, the drawn root stays and turns into the minor fourth of the new key. In
            // C with degree 1, the key becomes (2 + 0 + 7) % 12 = 9, A, and D is played from
            // melodic minor before A major.
            KeyRoot = (T(Scale, HarmonyScaleDegree) + KeyRoot + 7) % 12;
            Scale = 2;
            HarmonyScaleDegree = 0;
            HarmonyScaleRoot = (KeyRoot + 5) % 12;
            PendingModulation = 1;
            Degree = 0;
        } else if ((major && (d == 0 || d == 3 || d == 4)) || (!major && (d == 2 || d == 5))) {
            // From major, the drawn root stays as the dominant of the new key. In C with degree 3,
            // the key becomes (5 + 0 + 5) % 12 = 10, B flat, so F7 sounds first and B flat minor
            // follows.
            KeyRoot = (T(Scale, HarmonyScaleDegree) + KeyRoot + 5) % 12;
            Scale = 2;
            PendingModulation = 1;
            Degree = 4;
            HarmonyScaleDegree = 4;
            HarmonyScaleRoot = KeyRoot;
        }
        return;
    }
    if (PendingModulation != 0) {
        Scale = 0;
        // The scale degree left by the first half tells the two moves apart: 0 lands on a major
        // tonic, 4 on a minor one, taken as degree 1 of the major scale a whole tone below.
        if (HarmonyScaleDegree == 0) {
            HarmonyScaleRoot = KeyRoot;
        } else {
            HarmonyScaleRoot = (KeyRoot + 10) % 12;
            HarmonyScaleDegree = 1;
            MinorKey = 1;
        }
        PendingModulation = 0;
    }
}

// Step 7: root position, the bass in 42..53, fifth, third, root and seventh in 54..65.
void DatHarmony::Voice() {
    const int32_t r = HarmonyScaleRoot;
    const int32_t g = HarmonyScaleDegree;
    const int32_t x = (T(Scale, g) + r) % 12;
    // Shift the older root first, or both memories would hold the new one. The degree draws
    // compare against this pair.
    ChordRootBefore = LastChordRoot;
    LastChordRoot = x;
    Bass = Place(x, kBassBase);
    // Degrees wrap at seven and Place settles the octave. G7 in C (degree 4, root 0) gives bass 43
    // and upper voices 62, 59, 55 and 65.
    Upper[0] = Place((T(Scale, (g + 4) % 7) + r) % 12, kUpperBase);
    Upper[1] = Place((T(Scale, (g + 2) % 7) + r) % 12, kUpperBase);
    Upper[2] = Place(x, kUpperBase);
    if (Seventh != 0) Upper[3] = Place((T(Scale, (g + 6) % 7) + r) % 12, kUpperBase);
}

void DatHarmony::ShowStatusText(int32_t x, int32_t y, const char* format, const char* chord, const char* key,
                                const char* previous) {
    HarmonyStatusLine line;
    std::snprintf(line.text.data(), line.text.size(), format, chord, key, previous);
    line.x = x;
    line.y = y;
    {
        // Taken while HarmonyLock() is held, and only for the copy; taking the two locks in the
        // opposite order elsewhere could deadlock.
        std::lock_guard lock(statusMutex_);
        status_ = line;
    }
    PostNotification(kHarmonyShowStatus);
}

HarmonyStatusLine DatHarmony::StatusLine() const {
    std::lock_guard lock(statusMutex_);
    return status_;
}

void DatHarmony::HandleNotification(int code) {
    // Reads the line as it is now, so when several notifications queue up, each shows the newest
    // text. View is null while no panel exists.
    if (code == kHarmonyShowStatus && View != nullptr) View->ShowStatusLine(StatusLine());
}

std::string HarmonyChordName(const DatHarmony& module, int32_t seventh) {
    std::array<int32_t, 5> notes{};
    size_t n = 0;
    notes[n++] = module.Bass;
    for (size_t i = 0; i < 3; ++i) notes[n++] = module.Upper[i];
    if (seventh != 0) notes[n++] = module.Upper[3];
    const auto sounding = std::span(notes).first(n);
    std::sort(sounding.begin(), sounding.end());  // walked from the lowest upward
    const auto cls = [](int32_t pitch) { return ((pitch % 12) + 12) % 12; };
    const auto name = [](int32_t pc) { return std::string(DatHarmony::kNoteNames[static_cast<size_t>(pc)]); };
    std::array<bool, 12> present{};
    for (const int32_t p : sounding) present[static_cast<size_t>(cls(p))] = true;
    // counts[q] reaches 3 when q and the two intervals above it are present.
    const auto counts = [&present](int32_t a, int32_t b) {
        // Each note votes for itself and for the roots it could complete. With C E G and intervals
        // 4 and 7, C gets one vote from each note and reaches 3.
        std::array<int32_t, 12> c{};
        for (int32_t p = 0; p < 12; ++p) {
            if (!present[static_cast<size_t>(p)]) continue;
            ++c[static_cast<size_t>(p)];
            ++c[static_cast<size_t>((p + 12 - a) % 12)];
            ++c[static_cast<size_t>((p + 12 - b) % 12)];
        }
        return c;
    };
    const int32_t bass = cls(sounding.front());
    const auto withBass = [&](int32_t root, const std::string& chord) {
        return root == bass ? chord : chord + "/" + name(bass);
    };

    const auto major = counts(4, 7);
    const auto minor = counts(3, 7);
    const auto dominant = counts(4, 10);
    // The lowest matching root wins, so A C E G is Am although it also contains C major.
    for (const int32_t p : sounding) {
        const int32_t q = cls(p);
        const auto at = static_cast<size_t>(q);
        // Tested before the plain triad, which a full G7 also satisfies. The fifth is not
        // required.
        if (dominant[at] > 2) return withBass(q, name(q) + "7");
        if (major[at] > 2) return withBass(q, name(q) + " Maj");
        if (minor[at] > 2) return withBass(q, name(q) + "m");
    }
    // Reached only when no pitch matched above: B D F A is already named Dm/B from its D.
    const auto diminished = counts(3, 6);
    const auto augmented = counts(4, 8);
    const auto suspended = counts(5, 10);
    for (const int32_t p : sounding) {
        const int32_t q = cls(p);
        const auto at = static_cast<size_t>(q);
        if (diminished[at] > 2) return name(bass) + " dim.";
        if (augmented[at] > 2) return name(bass) + " +";
        if (suspended[at] > 2 && !present[static_cast<size_t>((q + 3) % 12)] &&
            !present[static_cast<size_t>((q + 6) % 12)])
            return withBass(q, name(q) + "7sus4");
    }
    return name(bass);
}

}  // namespace zelvo

#pragma once
// The chord rules shared by the MidiChords module and the Player's tracks: each melody note
// becomes a chord of 1 to 20 voices, chosen among candidate chords by voice-leading rules
// (vertical intervals, horizontal motion, a dissonance window, voice ranges, contrary
// motion) with the lowest weighted score.
//
// Threads: a rule set is reached from the MIDI-in thread (notes), the slow thread (a
// Player's audio requests) and the GUI thread (its editor). Its search state, previous
// chord and sounding table are guarded by `lock_`, a short mutex of its own that the audio
// thread never takes. A chord is chosen under it and sent after it is released, so a chord
// wired back into the same module comes back into a free lock.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "MidiChannelMessage.h"
#include "Relaxed.h"

namespace zelvo {

class MidiModul;

inline constexpr int kMaxChordVoices = 20;
inline constexpr int kCandidateLimit = 9999;  // the highest candidate row a search walks
inline constexpr int kCandidateRows = 11000;  // rows 0..10999 at most, whatever the limit
inline constexpr int kCandidateWords = 40;
inline constexpr int kRandomCandidateRows = 1000;
inline constexpr int kSoundingSlots = 128;
inline constexpr int kSoundingPitches = 128;
inline constexpr int kNoPreviousChord = -1;
// Marks of a returned row: the melody voice's place, and the end of the chord.
inline constexpr int32_t kRowMelodyMark = -1;
inline constexpr int32_t kRowEndMark = -2;

// Owner kinds.
enum ChordRuleKind : int32_t { kChordRulesMidiChords = 0, kChordRulesPlayerTrack = 1 };

// Score positions of a candidate row.
enum CandidateColumn : int {
    kColDissonance = 29,
    kColVerticalExcess = 30,
    kColHorizontalExcess = 31,
    kColWindowExcess = 32,
    kColContraryMotion = 33,
    kColRangeExcess = 34,
    kColScore = 36,
    kColReject = 37,
};

// Reject marks (position 37); 0 = eligible.
enum CandidateReject : int32_t {
    kRejectNone = 0,
    kRejectRepetition = -1,
    kRejectThinChord = -2,
    kRejectDoubledPitch = -3,
    kRejectParallelChord = -4,
};

// Weights of the five score terms, in this order.
enum ChordWeight : int {
    kWeightVertical = 0,
    kWeightHorizontal,
    kWeightDissonance,
    kWeightContrary,
    kWeightRange
};

// One candidate chord: the voice pitches from position 0, its scores at fixed positions.
struct CandidateRow {
    std::array<int32_t, kCandidateWords> words{};
    int32_t& operator[](int i) { return words[static_cast<size_t>(i)]; }
    int32_t operator[](int i) const { return words[static_cast<size_t>(i)]; }
};

// One voice's rules and settings (Daten pro Stimme = data per voice). The Player's tracks
// add their meters, parameters and tables; a MidiChords module reads the horizontal
// window, the range and the mute word.
struct DatenProStimme {
    // The words a Player track's voice parameters drive are relaxed atomics: a controller
    // writes them on the thread that delivers it while the slow thread plays the voice.
    Relaxed<int32_t> MinHorizontal = -2;  // "Min Horiz. Intvl"
    Relaxed<int32_t> MaxHorizontal = 2;   // "Max Horiz. Intvl"
    Relaxed<int32_t> MaxRange = 79;       // "Max Voice Range"
    Relaxed<int32_t> MinRange = 60;       // "Min Voice Range"
    Relaxed<int32_t> Transpose = 0;
    Relaxed<int32_t> VolumePercent = 100;
    Relaxed<int32_t> PitchCleanPercent = 0;
    int32_t MidiOn = 1;
    int32_t MidiChannel = 1;
    int32_t ControllersOn = 0;
    int32_t ControllerNumber = 2;
    int32_t AudioOn = 1;
    Relaxed<int32_t> AudioPanning = 0;
    int32_t Solo = 0;
    Relaxed<int32_t> Mute = 0;
    int32_t Reserved16 = 0;  // copied with the voice
    int32_t SaveCopy = 0;
    int32_t KeepParameters = 0;
    int32_t IndividualMidiOutput = 0;
    int32_t IndividualMidiConnector = 0;
    int32_t IndividualControllerOutput = 0;
    int32_t IndividualControllerConnector = 0;
    int32_t IndividualAudioOutput = 0;
    int32_t IndividualAudioConnector = 0;
};

// The vertical window of a pair of adjacent voices (Stimmenpaar = voice pair).
struct DatenProStimmenPaar {
    Relaxed<int32_t> MinVertical = 5;  // "Min Vertical Intvl"; a track's controller may write it
    Relaxed<int32_t> MaxVertical = 5;  // "Max Vertical Intvl"
};

// One slot of the sounding table: a chord's pitches (ended by -1) under the melody note's id.
struct SoundingChord {
    std::array<int32_t, kSoundingPitches> pitches{};
    int32_t key = -1;  // the melody note's id; -1 = free
};

// The window of one odometer counter: a voice pair's vertical interval, or a voice's
// horizontal one; `size` = max - min + 1.
struct CounterWindow {
    int32_t min = 0, max = 0, size = 1;
};

// The enumeration state that PrepareCandidateSearch fills.
struct CandidateSearchState {
    std::array<CounterWindow, kMaxChordVoices> pairs{};
    std::array<CounterWindow, kMaxChordVoices> voices{};
    int64_t verticalCombinations = 1;    // P, capped so it cannot overflow
    int64_t horizontalCombinations = 1;  // H, without the melody voice
    int32_t verticalStep = 0;            // at most kLargestCandidateStep
    int32_t horizontalStep = 0;
    float stepRatio = 0.0f;
    int32_t lastSystematicRow = 0;  // of the last search
};
inline constexpr int32_t kLargestCandidateStep = int32_t{1} << 30;

// How SetVoiceCount carries the voices over when their number changes.
enum VoiceCarryRule : int32_t {
    // The chords editor's: added voices copy old voice 1 when the melody voice was 0 (and
    // there were two or more), else old voice 0; every record keeps its windows.
    kCarryKeepWindows = 0,
    // The player editor's: added voices copy old voice 0 when the melody voice was 1 or
    // there was one voice, else old voice 1; added and moved voices lose their individual
    // outputs, except the first copy of old voice 1, which takes them over; every window
    // goes back to its default.
    kCarryPlayerEditor = 1,
};

// Whoever keeps words that point into a rule set's voice records (a Player track's voice
// parameters): an editor changes the voice count through it, so those words move over.
class VoiceCountKeeper {
public:
    virtual ~VoiceCountKeeper() = default;
    // As AkkordProduktionsRegeln::SetVoiceCount, rebinding the keeper's words. GUI thread.
    virtual void SetVoiceCount(int32_t count, VoiceCarryRule rule) = 0;
};

// The chord rule set (Akkord-Produktions-Regeln = chord production rules).
class AkkordProduktionsRegeln {
public:
    // GUI thread: the owner builds it. `keeper` is null for a MidiChords module.
    AkkordProduktionsRegeln(MidiModul* owner, int32_t kind, VoiceCountKeeper* keeper);
    AkkordProduktionsRegeln(const AkkordProduktionsRegeln&) = delete;
    AkkordProduktionsRegeln& operator=(const AkkordProduktionsRegeln&) = delete;

    // The chord of the melody note event->data1, recorded under event->noteId unless the
    // event carries its length (length >= 0), when its copies end by themselves. A MidiChords
    // rule set sends it (one copy of the event per unmuted voice) through the owner's main
    // output; a track's rule set, and an audio request's chord, send nothing. The row comes
    // back with -1 at the melody voice and -2 after the last voice, its scores at their
    // positions. Any engine thread but the audio thread; takes the lock, sends after
    // releasing it; allocates nothing.
    CandidateRow Harmonize(const MidiChannelMessage* event);
    // Releases the chord recorded under event->noteId (one copy of the event per recorded
    // pitch); an unrecorded note passes on unchanged. As Harmonize.
    void ReleaseChord(const MidiChannelMessage* event);

    // Changes settings under the lock, then prepares the next search. GUI thread (editors,
    // tests); `change` must not call back into the rule set. The voice count changes only
    // through SetVoiceCount.
    template <class Change>
    void Edit(Change&& change) {
        std::lock_guard guard(lock_);
        change(*this);
        PrepareCandidateSearchLocked();
    }
    // Reads settings under the lock, preparing nothing; `look` must not call back into the
    // rule set. Any engine thread but the audio thread.
    template <class Look>
    void Inspect(Look&& look) {
        std::lock_guard guard(lock_);
        look(static_cast<const AkkordProduktionsRegeln&>(*this));
    }
    // A new voice count (1..20), the voices carried over by `rule`. GUI thread.
    // `rebind` runs after the new records are in place and before the old ones are retired,
    // so whatever points into them (a track's voice parameters) can move over first.
    void SetVoiceCount(int32_t count, const std::function<void()>& rebind = {},
                       VoiceCarryRule rule = kCarryKeepWindows);
    // Prepares the enumeration from the pairs and voices. GUI thread.
    void PrepareCandidateSearch();

    // Settings; change them through Edit. The owner and kind never change.
    MidiModul* const owner;
    const int32_t kind;
    VoiceCountKeeper* const keeper;
    int32_t VoiceCount = 4;
    int32_t PairCount = 3;  // always VoiceCount - 1
    // A Player track's controllers write these (relaxed atomics) while a search may run.
    Relaxed<int32_t> RepetitionsAllowed = 0;
    Relaxed<int32_t> RichChords = 1;
    Relaxed<int32_t> ParallelsAllowed = 0;
    Relaxed<int32_t> MaxDissonance = 25;
    Relaxed<int32_t> MinDissonance = 25;
    Relaxed<int32_t> MinMaxLock = 1;
    Relaxed<int32_t> ContraryMotion = 1;
    int32_t MelodyVoice = 0;
    std::array<Relaxed<float>, 5> Weights{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};  // a track's priorities write them
    int32_t RestLimitMs = 1000;
    int32_t CandidateLimit = kCandidateLimit;
    std::vector<DatenProStimmenPaar> Pairs;  // one per voice; the last one joins no pair
    std::vector<DatenProStimme> Voices;

    // Chord memory (under the lock).
    int32_t ContraryMotionCarry = 0;  // the contrary-motion value of the last chosen chord
    std::array<int32_t, kMaxChordVoices> PreviousChord{};
    int32_t LastNoteTick = 0;
    // Empty in a track's rule set: its chords carry their lengths and are never recorded.
    std::vector<SoundingChord> SoundingChordTable;

    // The search (under the lock); tests read it.
    CandidateSearchState Search;
    int32_t LastRow = 0;  // the last row walked by the last search

    // The dissonance value of a chord (position 29), its value before the register raise and
    // the number of pitch classes it holds.
    static int32_t DissonanceOf(const int32_t* pitches, int n, int32_t* beforeRaise = nullptr,
                                int* classCount = nullptr);

private:
    // Sets every pair to 5..5 and every voice to its default windows.
    void CreateVoiceParameters();
    void PrepareCandidateSearchLocked();
    // The chosen row with its scores, the melody voice's pitch in its place; lock held.
    CandidateRow ChooseLocked(const MidiChannelMessage& event);

    std::mutex lock_;
};

}  // namespace zelvo

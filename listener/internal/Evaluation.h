#pragma once
// A Listener's analysis of the notes in its memory: a live block of the last events and
// two sliding windows (Main and Aux) of averages, maxima and minima, with the settings,
// tables and running state the analysis keeps.
//
// Threads: built, reset and destroyed on the GUI thread (reset while the Listener's
// input is frozen); Tick and everything it calls on the slow thread, where the memory
// also sets the note bookkeeping while it takes notes in; the GUI thread reads the blocks
// and texts (relaxed words; texts under a sequence counter) and writes the live surprise
// word and the settings; other modules reach it only through the Listener's ports: phrase
// readers read the ring position, the group ring and the blocks (PhraseSource), a linked
// clock reads and writes the tempo words (TempoHandOver). FindParameterTable and
// LoadParameterTable: GUI thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EvaluationWords.h"
#include "ListenerOwner.h"
#include "ParameterCatalogue.h"
#include "Relaxed.h"
#include "SharedText.h"
#include "TempoHandOver.h"

namespace zelvo {

class Memory;
class Table;
struct EineMemoryNote;

inline constexpr int32_t kGroupRing = 100;
inline constexpr int32_t kParameterTablePairs = 200;
inline constexpr int32_t kLoopScores = 4000;
inline constexpr int32_t kLoopLags = 1999;  // the loop sensor scores lags below it
inline constexpr int32_t kTempoBins = 241;
inline constexpr int32_t kIntervalEntries = 1000;   // per interval list, the end mark included
inline constexpr int32_t kFirstPulsePeriod = 300;   // tenths of a tick
inline constexpr int32_t kPulsePeriods = 300;       // periods 300..599
inline constexpr int32_t kIntervalSlots = 4096;     // intervals the pulse scoring merges directly
inline constexpr int32_t kEvaluationInterval = 25;  // ticks between two cycles
inline constexpr size_t kSharedTextSize = 32;

// A result block of one window (EvalParsAlteEinzelEvaluation: evaluation parameters, one
// single evaluation): 126 words, -1 = no value. The slow thread writes, the GUI reads.
struct EvalParsAlteEinzelEvaluation {
    EvalParsAlteEinzelEvaluation() { (*this)[EvalWord::WindowStart] = 1; }
    std::array<Relaxed<int32_t>, kEvaluationWords> Words{};
    Relaxed<int32_t>& operator[](EvalWord w) { return Words[WordIndex(w)]; }
    int32_t operator[](EvalWord w) const { return Words[WordIndex(w)]; }
    // By number, for walks over the whole block.
    Relaxed<int32_t>& operator[](size_t i) { return Words[i]; }
    int32_t operator[](size_t i) const { return Words[i]; }
};

// The live block: the "last events" words. The slow thread writes, the GUI reads (and
// writes the surprise word).
struct LiveBlock {
    std::array<Relaxed<int32_t>, kLiveWords> Words{};
    Relaxed<int32_t>& operator[](LiveWord w) { return Words[WordIndex(w)]; }
    int32_t operator[](LiveWord w) const { return Words[WordIndex(w)]; }
    // By number, for walks over the whole block.
    Relaxed<int32_t>& operator[](size_t i) { return Words[i]; }
    int32_t operator[](size_t i) const { return Words[i]; }
};

// A value table of the Listener's parameters: its place in the table store and the
// parameter table number in its name ("PT_Li " + number). Index -1 ends the list.
struct ParameterTablePair {
    int32_t Index = -1;
    int32_t Number = -1;
};

// A Listener's analysis: the live block, the Main and Aux windows and what they keep.
class Evaluation {
public:
    // GUI thread, after the owner's memory exists.
    explicit Evaluation(ListenerOwner* owner);
    ~Evaluation();
    Evaluation(const Evaluation&) = delete;
    Evaluation& operator=(const Evaluation&) = delete;

    void Reset();        // GUI thread, input frozen
    void SetDefaults();  // GUI thread
    // GUI thread: the pair of that number, or null.
    ParameterTablePair* FindParameterTable(int32_t number);
    // GUI thread: asks the user to restore the missing "PT_Li " table of that number
    // and records it; null when nothing could be recorded.
    ParameterTablePair* LoadParameterTable(int32_t number);
    // Slow thread: one step along the note ring; -1 past either end before the first wrap.
    void StepForward(int32_t& i);
    void StepBack(int32_t& i);
    // Slow thread, every 25 ticks while the Listener listens: one evaluation cycle.
    void Tick(int32_t tick);
    // Slow thread: tells the Listener's window that new values stand.
    void NotifyModule();

    // The memory's note bookkeeping; slow thread.
    void EndCurrentRest();
    void LinkChordNotes(int32_t flag, int32_t index, int32_t heldNotes, int32_t chordCount, int32_t joined);
    // The slot that started the oldest group is reused: the group leaves the ring.
    void DropOldestGroup();

    // Pulse and tempo sensor; slow thread. UpdatePulseSensor(0) is the update after a new
    // note; a positive window (ticks) is a loop update over it with the result forced on.
    void UpdatePulseSensor(int32_t fixedWindow);
    // The best beat period (tenths of a tick, 300..599) of the intervals within `window`
    // ticks of the newest note, or -1; `longList` picks the long or the short list.
    int32_t ScorePulsePeriods(int32_t window, int32_t longList, int32_t fixed);
    // A period's tempo in bpm folded into the tempo window, or -1 for period -1; writes
    // the deviation from the perceived tempo (1000 when it is not related to it).
    int32_t PeriodToTempo(int32_t period, int32_t& deviation);
    // Drops the perceived tempo. Any thread but the audio thread (the slow thread, a linked
    // Metronome on the timer thread or on a producer's): the three hand-over words are
    // written at once, and the histogram and the tempo window are cleared by the slow
    // thread before its next update, as only it reads them.
    void ResetPulseSensor();
    // After a loop of `loopTicks` found behind note `before`: a loop update, the beat
    // tolerance and the next beat, and with `setsTimeSignature` 1 the time signature.
    void DeriveTimeSignature(int32_t before, int32_t loopTicks, int32_t setsTimeSignature);
    // The time signature of a loop of `loopTicks` at the perceived tempo (with
    // `setsTimeSignature` 1), and a bar no longer than the loop; the last steps of
    // DeriveTimeSignature.
    void TimeSignatureOfLoop(int32_t loopTicks, int32_t setsTimeSignature);
    // Window evaluation: `aux` 1 for the Aux block, 0 for the Main block, which alone
    // writes live words. Aux first, then Main.
    void EvaluateWindow(EvalParsAlteEinzelEvaluation& block, int32_t aux);
    // In silence: the rest words of a block and the current rest.
    void UpdateRests(int32_t tick, EvalParsAlteEinzelEvaluation& block);
    // Every cycle: the input activity, and whether the group ends at note `index`.
    void UpdateGroups(int32_t index, int32_t tick);
    // Loop sensor: pitch and rhythm ostinati among the notes of the last
    // 2 x MaxLoopLength; slow thread.
    void UpdateLoopSensor();
    // Chord names, scale and tonal regions; slow thread. NameChord names the complete
    // chord whose chord-position-1 note is at `firstIndex` into the LastChord* fields;
    // UpdateTonality follows the scale and the regions after a new note.
    void NameChord(int32_t firstIndex);
    void UpdateTonality();

    // --- links ---
    ListenerOwner* const Owner;
    zelvo::Memory* Memory = nullptr;
    EineMemoryNote* Notes = nullptr;
    int32_t CurrentIndex = 0;
    int32_t LastMelodyIndex = 0;
    int32_t LastChordIndex = -1;
    std::unique_ptr<LiveBlock> Live;
    std::unique_ptr<EvalParsAlteEinzelEvaluation> Aux;
    std::unique_ptr<EvalParsAlteEinzelEvaluation> Main;
    int32_t Capacity = 0;
    int32_t LastIndex = 0;
    Relaxed<int32_t> NotYetWrapped{1};

    // --- note and group rules (settings; the GUI writes) ---
    Relaxed<int32_t> MaxIntervalRest{100};      // ticks
    Relaxed<int32_t> IgnoreRestsBelow{50};      // ms
    Relaxed<int32_t> MinGroupRest{150};         // ticks
    Relaxed<int32_t> MinGroupNoteLength{1200};  // ms

    // --- group state ---
    int32_t NewNote = 0;
    int32_t PreviousGroupLast = -1;  // the last note of the previous group
    std::array<Relaxed<int32_t>, kGroupRing + 1> GroupFirst{};
    std::array<Relaxed<int32_t>, kGroupRing + 1> GroupLast{};
    Relaxed<int32_t> GroupWrite{0};  // phrase readers read the group ring
    Relaxed<int32_t> GroupRead{0};
    Relaxed<int32_t> CurrentGroupStart{1};
    Relaxed<int32_t> NextGroupStart{1};
    Relaxed<int32_t> GroupCounter{0};  // phrase readers read it
    int32_t GroupRest = 0;             // ticks before the current group
    int32_t PreviousPitchGesture = 64;
    int32_t PreviousVelocityGesture = 64;
    int32_t PreviousActivityGesture = 64;
    Relaxed<int32_t> ActivityRest{1500};  // ms
    int32_t ActivityStartTick = 0;
    int32_t LastMelodyOnset = 0;
    int32_t LastChordOnset = 0;

    // --- pulse, tempo and time signature ---
    // The hand-over words (PerceivedTempo, Numerator, Denominator, TempoStart, StopRequest,
    // BeatTolerance, NextBeat) are also read and written by linked clocks on other threads,
    // through the Listener's TempoHandOver; TempoStart changes from an armed deadline only
    // by compare-and-swap.
    Relaxed<int32_t> PerceivedTempo{0};
    Relaxed<int32_t> Numerator{4};
    Relaxed<int32_t> Denominator{4};
    SharedText<kSharedTextSize> TimeSignatureText;
    Relaxed<int32_t> TempoStart{0};
    Relaxed<int32_t> StopRequest{0};
    Relaxed<int32_t> BeatTolerance{0};
    Relaxed<int32_t> NextBeat{0};
    Relaxed<int32_t> OnThreshold{30};
    Relaxed<int32_t> OffThreshold{16};
    Relaxed<int32_t> ShortTEval{300};  // the pulse sensor's short evaluation window (T = time), ticks
    Relaxed<int32_t> LongTEval{800};   // its long evaluation window, ticks
    int32_t TempoWindow = 200;
    int32_t TempoHalfWindow = 100;
    Relaxed<int32_t> TempoConfidence{0};
    int32_t WinnerVotes = 0;
    std::array<int32_t, kTempoBins> TempoHistogram{};
    int32_t WinnerBin = -1;
    int32_t TempoRelation = 0;
    int32_t StuckCount = 0;
    int32_t HesitationCount = 0;
    int32_t ShortNoteCount = 0;
    float PeakRatio = 0.0f;
    // The pulse sensor's interval lists (onset differences in ticks, ended by -1) and, per
    // period 300..599, each list's scores and smallest hit multiples; slow thread.
    std::array<int32_t, kIntervalEntries> LongIntervals{};
    std::array<int32_t, kIntervalEntries> ShortIntervals{};
    std::array<int32_t, kPulsePeriods> LongScores{};
    std::array<int32_t, kPulsePeriods> LongMultiples{};
    std::array<int32_t, kPulsePeriods> ShortScores{};
    std::array<int32_t, kPulsePeriods> ShortMultiples{};

    // --- switches (settings, 0 or 1) ---
    Relaxed<int32_t> PulseCanSwitchOn{1};
    Relaxed<int32_t> PitchLoopCanSwitchOn{0};
    Relaxed<int32_t> RhythmLoopCanSwitchOn{0};
    Relaxed<int32_t> PulseCanSwitchOff{1};
    Relaxed<int32_t> LoopCanSwitchOff{0};
    Relaxed<int32_t> PitchLoopSetsTimeSignature{1};
    Relaxed<int32_t> RhythmLoopSetsTimeSignature{1};

    // --- loop sensors ---
    Relaxed<int32_t> MaxLoopLength{5000};  // ms
    Relaxed<int32_t> PitchLoopLength{0};   // ms, 0 = none
    Relaxed<int32_t> RhythmLoopLength{0};  // ms, 0 = none
    int32_t LargestGap = 0;                // ticks
    int32_t LoopScanStart = 1;
    std::vector<int32_t> PitchLoopScores;   // kLoopScores
    std::vector<int32_t> RhythmLoopScores;  // kLoopScores

    // --- tonality and chords ---
    // Rows: major chord to major key, major chord to minor key, minor chord to minor key,
    // minor chord to major key; index = key tonic - chord root, modulo 12.
    std::array<std::array<int32_t, 12>, 4> ChordKeyWeights{};
    // Rows: major to major, minor to major, minor to minor, major to minor; index = old
    // tonic - new tonic, modulo 12; 10 = the same key, 0 = far.
    std::array<std::array<int32_t, 12>, 4> RegionDistance{};
    std::array<float, 24> KeyStrength{};  // 12 major, then 12 minor
    int32_t LastGeneralRegion = 0;
    int32_t SecondLastGeneralRegion = 0;
    int32_t LastLocalRegion = 0;
    int32_t SecondLastLocalRegion = 0;
    Relaxed<int32_t> AvoidChromatics{1};
    Relaxed<int32_t> DiscardPitchAfter{15};         // notes
    std::array<int32_t, 12> PresentPitchClasses{};  // heard in the last 2 s
    // Rows: a major region, a minor region; index = pitch class - tonic, modulo 12.
    std::array<std::array<int32_t, 12>, 2> ClarityWeights{};
    SharedText<kSharedTextSize> GeneralTonalRegion;
    SharedText<kSharedTextSize> LocalTonalRegion;
    std::array<std::string, 25> KeyNames;  // region r shows name r + 1; set once
    Relaxed<int32_t> DominantSeventhFlag{-1};
    Relaxed<int32_t> GeneralRegion{-1};  // 0..11 major, 12..23 minor, -1 none
    Relaxed<int32_t> LocalRegion{0};
    Relaxed<int32_t> LastChordRoot{0};
    Relaxed<int32_t> LastChordBass{0};
    Relaxed<int32_t> LastChordQuality{0};
    Relaxed<int32_t> TonalClarity{0};
    Relaxed<int32_t> HarmonicActivity{0};
    int32_t NewChordFlag = 0;
    std::array<std::string, 13> PitchNames;  // pitch class p shows name p + 1; set once
    SharedText<kSharedTextSize> LastChordTonality;
    std::array<Relaxed<int32_t>, 12> CurrentScale{};
    std::array<int32_t, 12> ScaleAges{};
    int32_t LastMelodicStep = 0;
    int32_t ScaleAccepted = 0;
    std::array<int32_t, 12> SavedScale{};
    int32_t ScaleScanIndex = 0;
    int32_t LastScannedPitch = 0;

    Relaxed<int32_t> MidiMemoryPosition{0};   // percent
    Relaxed<int32_t> AudioMemoryPosition{0};  // percent

    // --- note bookkeeping set by the memory ---
    int32_t NoteStarted = 0;
    int32_t NoteEnded = 0;

    // Scales delta times; null = none. The parameter window sets it (GUI thread) while
    // the slow thread reads it.
    Relaxed<const Table*> DeltaTimesTable{nullptr};
    std::array<ParameterTablePair, kParameterTablePairs> ParameterTables{};

    // --- chord gathering ---
    int32_t ChordInProgress = 0;
    int32_t ChordTop = 0;
    int32_t LastInserted = 0;
    int32_t ChordFirst = 0;

private:
    void RecordParameterTables();
    ParameterTablePair* AddParameterTablePair(int32_t index, int32_t number);
    // Closes the chord from ChordFirst whose size is `size`, up to the slot before `end`
    // (or including `end` when `inclusive`), and marks the melody notes.
    void CloseChord(int32_t size, int32_t end, bool inclusive);
    void MarkMelodyFrom(int32_t first);
    void MarkMelodyBackFrom(int32_t index);
    void Alert(ListenerAlert alert);
    EineMemoryNote& Note(int32_t i);
    // Window evaluation helpers.
    int32_t NowTick() const;
    // Moves the block's first note up to the window start; returns that start, in ticks.
    int32_t WindowStart(EvalParsAlteEinzelEvaluation& block, int32_t nowMs);
    int32_t ChordDissonance(int32_t first, int32_t size);
    // One walk over a window takes each note through the tallies of every topic; then
    // each topic writes its words (and, for the Main window, its live words). The tallies
    // are defined inline with the walk, the only place that calls them, once per note.
    struct WindowWalk;
    void TallyNote(WindowWalk& w, const EineMemoryNote& note);  // all notes
    void TallyMelodyNote(WindowWalk& w, int32_t j, const EineMemoryNote& note);
    // A melody note's share in the gestures of the group in progress.
    void TallyGesture(WindowWalk& w, int32_t j, const EineMemoryNote& note);
    void TallyChordNote(WindowWalk& w, int32_t j, const EineMemoryNote& note);
    void TallyLegatoAndGroups(WindowWalk& w, int32_t j, const EineMemoryNote& note);
    void PutNoteWords(const WindowWalk& w);
    void PutRestWords(const WindowWalk& w);
    void PutMelodyWords(const WindowWalk& w);
    void PutChordWords(const WindowWalk& w);
    void PutGroupWords(const WindowWalk& w);
    void PutGestures(const WindowWalk& w);
    void UpdateCurrentLegato(int32_t nowMs);
    int32_t PitchContour(int32_t first, int32_t last);
    // Tonality steps: the scale from the notes not yet scanned; the classes of the latest
    // notes (returns how many notes count); the classes of the last 2 s (returns how many).
    void ScanScale();
    int32_t MarkLatestClasses(std::array<int32_t, 12>& classes, int32_t now);
    int32_t MarkClarityClasses(int32_t now);
    // Pulse sensor steps on the slow thread: a reset right away; the reset requests of
    // other threads; the prediction of the next beat from winner bin `winner`.
    void DropTempoNow();
    void ApplyPulseReset();
    void PredictNextBeat(int32_t winner);
    // Loop sensor steps: one lag's scores; the loop length a score table selects.
    // ScoreLoopLag reads the scanned notes as CollectLoopNotes copied them, newest first.
    void ScoreLoopLag(int32_t lag);
    void CollectLoopNotes(int32_t current, int32_t before);
    int32_t SelectLoop(const std::vector<int32_t>& scores, int32_t lower, int32_t end, int32_t closeness);
    // What ResetPulseSensor asks of the slow thread: bit 1 the tempo window, bit 2 the histogram.
    std::atomic<int32_t> pulseResetRequest_{0};
    // For each interval below kIntervalSlots, its place among the distinct intervals being
    // scored, -1 between scorings.
    std::array<int32_t, kIntervalSlots> intervalSlot_;
    // The notes the loop sensor scans, from the current note back to the one before the
    // scan (excluded): onset, pitch, melody flag and ring slot; the same of the previous
    // update. Sized with the memory (GUI thread).
    std::vector<int32_t> loopOnsets_;
    std::vector<int32_t> loopPitches_;
    std::vector<uint8_t> loopMelody_;
    std::vector<int32_t> loopSlots_;
    int32_t loopNotes_ = 0;
    std::vector<int32_t> previousOnsets_;
    std::vector<int32_t> previousPitches_;
    std::vector<uint8_t> previousMelody_;
    std::vector<int32_t> previousSlots_;
    int32_t previousNotes_ = 0;

public:
    // A lag's walk over the scanned notes at the top of a step: positions i, j, p, the
    // furthest position j reached, and the sums so far (after the first match).
    struct LoopWalkState {
        int32_t i, j, p, furthest, matches, near, pitchScore, sum;
    };
    // Every lag's walk keeps a state every kLoopCheckpointEvery notes: the first
    // kLoopFrontStates and the last kLoopEndStates. In the next update, once a walk over the
    // shifted notes meets a kept state, the stretch up to the last kept state that stays
    // clear of the scan's end is taken over instead of walked again.
    static constexpr int32_t kLoopCheckpointEvery = 16;
    static constexpr int32_t kLoopFrontStates = 4;
    static constexpr int32_t kLoopEndStates = 12;
    static constexpr int32_t kLoopStatesPerLag = kLoopFrontStates + kLoopEndStates;
    // Off: every lag is walked in full (the comparison in the tests).
    bool ReuseLoopWalks = true;
    int64_t LoopWalksTakenOver = 0;  // how often a walk took the previous one's stretch over
    int64_t LoopNotesWalked = 0;     // the notes the lags' walks stepped over themselves

private:
    // The update count at which each lag's states were kept (-1: none), their number, and
    // the states (kLoopStatesPerLag per lag, in the order of the walk).
    std::vector<int32_t> loopWalkUpdate_;
    std::vector<int32_t> loopWalkStates_;
    std::vector<LoopWalkState> loopCheckpoints_;
    int32_t loopUpdates_ = 0;
    // The previous update's notes sit this many positions further back now; from position
    // loopSameFrom_ on they are unchanged (-1: nothing can be taken over).
    int32_t loopShift_ = 0;
    bool loopOnsetsOrdered_ = false;  // each scanned onset at or before the one after it
    int32_t loopSameFrom_ = -1;
};

// The parameter table number a table name carries: the four digits after "PT_Li "; -1 when
// the name does not start so. Any thread.
int32_t ParameterTableNumberOfName(const std::string& name);

}  // namespace zelvo

#pragma once
// The rule-based event transformer: when all of its set conditions (ten filters) hold, up
// to sixteen modifications change an event; it shapes the audio notes that pass it. Every
// Midi Out module owns a panel-less one for the audio notes of player requests.
//
// Threads: Receive runs on whichever engine thread delivers (MIDI-in, timer, slow, possibly
// several at once). Its per-event state, references, note maps and random generator are
// guarded by `receiveLock_`, which the audio thread never takes and which is released
// before an event leaves the module (a wiring loop brings it back on the same thread).
// Settings that the GUI thread, the save image and real-time controllers write (slot and
// filter records, general values) are read and written atomically field by field
// (std::atomic_ref); an event may see one field of a record changed and another not yet.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "EineAudioNote.h"
#include "MidiModul.h"
#include "ModifierView.h"

namespace zelvo {

class AudioStretchShift;
class BeatGrid;

inline constexpr int kModifierFilters = 15;  // records 0..14; 1..10 are evaluated
inline constexpr int kModifierSlots = 16;    // modification slots 0..15
inline constexpr int kModifierRemoteIds = 250;
inline constexpr int kModifierMapPairs = 1000;
inline constexpr int kModifierRemoteTables = 126;  // bound; the image reserves 130
inline constexpr int kModifierGrids = 20;

// Comparison choices of a filter.
enum ModifierComparison : int32_t {
    kCmpIgnore = 0,
    kCmpEqual = 1,
    kCmpUnequal = 2,
    kCmpGreater = 3,
    kCmpSmaller = 4,
    kCmpInside = 5,
    kCmpOutside = 6,
};

// Notification codes a Modifier posts to itself; the GUI thread answers them.
enum ModifierNotification : int32_t {
    kNoticeSecondAudioNote = 0,  // an audio note came while another was in progress
    kNoticeRefreshEditor = 1,    // a remote value or a Control Change 6 arrived
    kNoticeAudioFeedback = 2,    // the audio note in progress came back
    kNoticeBindTables = 3,       // the constructor's: bind the tables, then the image's copies
    kNoticeActiveChanged = 4,
    kNoticeActiveRawValue = 5,  // the Active parameter's last raw controller value
    kNoticeMuteChanged = 6,
    kNoticeMuteRawValue = 7,  // the Mute parameter's last raw controller value
};

// Operation choices of a modification slot.
enum ModifierOperation : int32_t {
    kOpKeep = 0,
    kOpSet = 1,
    kOpPlus = 2,
    kOpMinus = 3,
    kOpMultiply = 4,
    kOpDivide = 5,
    kOpRandomSet = 6,
    kOpRandomOffset = 7,
    kOpReverse = 8,
    kOpTableTransform = 9,
    kOpUseInstead = 10,
    kOpToControllerOut = 11,
};

// One filter slot (Ein = one): a comparison with a left and a right value, and 48 words
// without meaning that the save image carries.
struct EinFilterParameter {
    int32_t Comparison = 0;
    int32_t Left = 0;
    int32_t Right = 0;
    std::array<int32_t, 48> unused{};
};

// One modification slot: an operation and the values it works with.
struct EinModifierParameter {
    int32_t Min = 0;
    int32_t Max = 127;
    int32_t SlotIndex = 0;
    int32_t Operation = 0;
    int32_t StatusItem = 0;
    int32_t SpareNoteStatus = 144;  // holds Note's status; read by nothing
    int32_t SetValue = 64;
    int32_t PlusValue = 0;
    int32_t MinusValue = 0;
    float LegacyFactor = 1.0f;   // word 9: an older image's multiply factor
    float LegacyDivisor = 1.0f;  // word 10: an older image's divisor
    int32_t RandomMin = 64;
    int32_t RandomMax = 64;
    int32_t OffsetMin = 0;
    int32_t OffsetMax = 0;
    int32_t ReverseCenter = 64;
    int32_t SpareAfterReverseCenter = 0;  // read by nothing
    int32_t UseSource = 1;
    int32_t SpareAfterUseSource = 1;  // read by nothing
    int32_t ControllerChannel = 1;
    int32_t Owner = 0;  // a back reference in memory; 0 in images, never read
};

// The reserve words of one slot (Reserve-Vars für einen Modifier-Parameter = spare ints
// for one modification slot); int 0 is the direction of "table transf.".
struct ReserveVarsFuerEinModifierParameter {
    std::array<int32_t, 101> ints{};
};

// The spare doubles of one slot; double 0 is the multiply factor, double 1 the divisor.
struct ReserveDoublesFuerEinModifierParameter {
    ReserveDoublesFuerEinModifierParameter() { doubles.fill(1.0); }
    std::array<double, 12> doubles{};
};

// A pair of a note map: the note id of a moved Note-On and its shift in ticks.
struct ModifierNotePair {
    int32_t noteId = -1;
    int32_t shift = -1;
};

// A played note the module dropped (a rule muted it, or it would have left with velocity 0,
// which reads as a Note-Off), as it arrived; kept until its own Note-Off, which is dropped
// too. Ends are found by note id, as the output schedule pairs them (a Modifier before this
// one transposes a Note-On, never its Note-Off); a note without id by channel and key.
struct SilencedNote {
    int32_t noteId = -1;
    int32_t channel = 0;
    int32_t key = -1;
};
// Every key of every channel twice over: more than any playing holds at once. When full, a
// new entry takes the place of one long kept (an end lost on the way never comes).
inline constexpr size_t kSilencedNotesMax = 4096;

// The Modifier engine (module type 3).
class Modifier : public MidiModul {
public:
    // `withPanel` false: the Out module's own Modifier, which posts nothing and binds no tables.
    explicit Modifier(ZelvoEngine& engine, bool withPanel = true);
    ~Modifier() override;

    // --- the event path (any delivering thread) ---
    void Receive(MidiChannelMessage* event) override;
    // Controller 6 on the control input is remembered too (kNoticeRefreshEditor).
    void ReceiveControl(MidiChannelMessage* event) override;
    void ReceiveAudioNoteRequest(AudioNoteRequest* request) override;
    float* ProcessAudioNoteChunk(MidiModul* caller, EineAudioNote* note, float* samples, int& start,
                                 int& count, bool first, bool last) override;
    bool TakesRawControllerValues() const override { return true; }
    void PrepareAudioStream(const AudioStreamFormat& format) override;

    // --- real-time parameters (the dispatching thread) ---
    void SetRemoteFloatParameter(int id, float value) override;
    void SetRemoteParameterByTable(int value, int id, int raw, AReceiveParameter* p) override;
    void SetRemoteFloatParameterByTable(float value, int id, int raw, AReceiveParameter* p) override;

    // --- GUI thread ---
    void HandleNotification(int code) override;
    // Finds its tables in the desktop's store by name, restoring what is missing.
    void BindTables();
    void RestoreParameterTable(int slot);
    // The panel, told after the tables were bound and of every other code; set by the
    // panel while it exists. GUI thread.
    ModifierView* View = nullptr;
    // The editor's Active and Mute switches show the flag the panel's buttons or a
    // notification set.
    void ShowActiveState(bool down) override;
    void ShowMuteState(bool down) override;
    // The open editor's Active and Mute switches; set by the editor's rows while they
    // exist. GUI thread.
    ModifierSwitchesView* Switches = nullptr;
    bool HasPanel() const { return withPanel_; }
    // The controller value a parameter (by its index) received last; -1 before the first.
    // Written by the dispatching thread, read by the GUI thread after notice 1.
    int LastRawOf(int index) const;

    // Seeds the module's random generator (tests). Any thread.
    void Seed(uint32_t seed);

    // --- settings: written by the GUI thread, the image and remote setters; read per event ---
    std::array<EinFilterParameter, kModifierFilters> Filters{};
    std::array<EinModifierParameter, kModifierSlots> Slots{};
    std::array<ReserveVarsFuerEinModifierParameter, kModifierSlots> SlotVars{};
    std::array<ReserveDoublesFuerEinModifierParameter, kModifierSlots> SlotDoubles{};
    int32_t PitchRangePercentStored = 100;  // the image's general value (the per-event one is below)
    int32_t RestThreshold = 100;            // ticks
    int32_t FilterGrid = 2;
    int32_t SoftQuantizeGrid = 2;
    int32_t FilterStatusItem = 0;
    int32_t reserved = 0;
    static constexpr std::array<int32_t, 8> StatusList = {144, 128, 176, 192, 224, 208, 160, -1};
    // The modification slots whose values pass through a table of their own.
    static constexpr std::array<int, 12> TableSlots = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13};

    // The last Control Change 6 value, -1000000 = none yet. Delivering thread writes.
    std::atomic<int32_t> lastController6{-1000000};
    // The four numbers of the last event received, for the input's "Last In:" hint, which
    // the GUI thread formats.
    LastMessage lastReceived;
    // The table of a parameter-table slot (1..9, 11, 12, 13) engine threads read; null
    // until bound (an unbound slot works as the identity).
    const Table* SlotTable(int slot) const;
    bool TablesBound() const { return tablesBound_; }

    // The names of the remote variables by id (empty: no such parameter).
    static const std::array<std::string, 200>& RemoteTexte();
    // The name of real-time parameter `id` (slot variables and filter bounds); empty when
    // the id names none.
    static std::string RemoteParameterName(int id);
    // The remote id of list position i, and its stored variable, for tests and the editor.
    int RemoteIdOfPosition(int position) const;
    // The remote table name of a parameter name: "PT_MO Rem " + the name cut before " (".
    static std::string RemoteTableName(const std::string& parameterName);

    // --- per-event state (guarded by receiveLock_; tests read it after an event) ---
    int32_t LastNoteEnd = 0;
    int32_t HeldNotes = 0;
    int32_t PitchRangePercent = 100;
    int32_t QuantizeDistance = -1;
    int32_t RestBefore = 0;
    bool RestReset = false;
    int32_t FilterPrevPitch = -1;
    int32_t FilterPrevVelocity = -1;
    int32_t IntervalPrevIn = -1;
    int32_t IntervalPrevOut = 0;
    int32_t VelIntervalPrevIn = -1;
    int32_t VelIntervalPrevOut = 0;
    bool IntervalFold = false;
    int32_t IntervalAlternate = 0;
    bool ScaledIntervalFold = false;
    int32_t VelIntervalFold = 0;
    std::array<ModifierNotePair, kModifierMapPairs> DelayMap{};
    std::array<ModifierNotePair, kModifierMapPairs> SoftQuantizeMap{};
    // One entry per dropped note whose end is still to come; fixed, so that no thread that
    // delivers events allocates.
    std::array<SilencedNote, kSilencedNotesMax> SilencedNotes{};
    size_t SilencedCount = 0;
    size_t SilencedCursor = 0;
    const int32_t SoftQuantizeLead = 10;
    std::array<int32_t, 3> UseInsteadPrev = {-1, -1, -1};
    int32_t Detune = 0;
    int32_t AudioTargetPitch = -1;
    int32_t AudioTargetLength = -1;
    float AudioGain = 1.0f;
    MidiChannelMessage AudioEvent;

    // Taken pairs of a map; a Note-On that finds none stays unmoved. Any thread.
    int TakenPairs(const std::array<ModifierNotePair, kModifierMapPairs>& map) const;

    // Quantize distance for a due tick against grid `grid` of `clock` (-1 without a running
    // clock). Pure; any thread.
    static int32_t QuantizeDistanceOf(const BeatGrid* clock, int grid, int32_t dueTick);

    // Loads, stores through atomic_ref (relaxed): the setting fields above.
    static int32_t Get(const int32_t& field);
    static void Put(int32_t& field, int32_t value);
    static double GetD(const double& field);
    static void PutD(double& field, double value);

    // The clock now wired into the control input, or null. Any engine thread inside a read section.
    const BeatGrid* LinkedClock() const;

private:
    // What an event sends besides itself, held until the lock is released.
    struct Outgoing;
    // Filter stage; true when the event passes. Under the lock.
    bool PassesFilters(const MidiChannelMessage& e);
    // Modification stage. Under the lock.
    void Modify(MidiChannelMessage& e, Outgoing& out);
    void Operate(MidiChannelMessage& e, int slot, int64_t& q, Outgoing& out);
    int32_t UseInsteadValue(const MidiChannelMessage& e, int source, int32_t q);
    void IntervalSlot(MidiChannelMessage& e, int slot, Outgoing& out);
    void ScaledIntervalSlot(MidiChannelMessage& e, int slot, Outgoing& out);
    void VelIntervalSlot(MidiChannelMessage& e, int slot, Outgoing& out);
    void DelaySlot(MidiChannelMessage& e, int slot, Outgoing& out);
    void SoftQuantizeSlot(MidiChannelMessage& e, int slot, Outgoing& out);
    // A Note-Off's pairs: moves it by what its Note-On was moved and frees them.
    void MoveNoteOffByPairs(MidiChannelMessage& e);
    // Remembers a dropped note by what it arrived with; true for (and forgets) its Note-Off.
    void RememberSilenced(int32_t noteId, int32_t channel, int32_t key);
    bool EndOfSilenced(const MidiChannelMessage& e);
    int32_t Random(int32_t a, int32_t b);
    int32_t TableScaled(int slot, int64_t index) const;
    int32_t TableIndex(int slot, int64_t value) const;
    // The Receive body; the caller holds the lock. False: nothing is sent.
    bool ReceiveLocked(MidiChannelMessage& e, Outgoing& out);
    void CreateRemoteParameters();
    void WriteRemote(int id, double value);

    const bool withPanel_;
    std::mutex receiveLock_;
    std::mt19937 random_;
    std::unique_ptr<AudioStretchShift> pitchShifter_;
    std::unique_ptr<AudioStretchShift> stretcher_;
    float floatMarker_ = 0;                            // marks the float parameters; never written
    int remoteIntMarker_ = 1;                          // the same for the int ones
    std::unique_ptr<std::atomic<int32_t>[]> lastRaw_;  // one per parameter, sized once when made
    size_t lastRawCount_ = 0;
    void NoteRaw(const AReceiveParameter* p, int raw);
    // The parameter tables as engine threads see them; owned by tables1, set once when bound.
    std::array<std::atomic<const Table*>, 20> slotTables_{};
    bool tablesBound_ = false;  // GUI thread
    // The note in progress (same-source guard) and whether its two notices were posted.
    std::atomic<EineAudioNote*> noteInProgress_{nullptr};
    std::array<std::atomic<bool>, 2> guardAlertPosted_{};
    int32_t audioPercent_ = 100;
    std::array<int, 200> remoteIdOfPosition_{};
};

}  // namespace zelvo

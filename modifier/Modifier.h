#pragma once
// The rule-based event transformer: when all of its set conditions (ten filters) hold, up
// to sixteen modifications change an event; it shapes the audio notes that pass it. Every
// Midi Out module owns a panel-less one for the audio notes of player requests.
//
// Threads: Receive runs on whichever engine thread delivers (MIDI-in, timer, slow, possibly
// several at once). One event's pass (ModifierPass) lives on the delivering thread; what
// the module keeps between events (ModifierMemory) and its random generator are guarded by
// `receiveLock_`, which the audio thread never takes and which is released before an event
// leaves the module (a wiring loop brings it back on the same thread).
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
#include "ModifierReceiveState.h"
#include "ModifierView.h"

namespace zelvo {

class AudioStretchShift;
class BeatGrid;

inline constexpr int kModifierFilters = 15;  // records 0..14; 1..10 are evaluated
inline constexpr int kModifierRemoteIds = 250;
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
    int32_t PitchRangePercentStored = 100;  // the image's general value (each event has its own)
    int32_t RestThreshold = 100;            // ticks
    int32_t FilterGrid = 2;
    int32_t SoftQuantizeGrid = 2;
    int32_t FilterStatusItem = 0;
    int32_t reserved = 0;
    static constexpr std::array<int32_t, 8> StatusList = {144, 128, 176, 192, 224, 208, 160, -1};
    // The modification slots whose values pass through a table of their own.
    static constexpr std::array<int, 12> TableSlots = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13};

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

    // --- what the panel and the editor read of the event path ---
    // The last Control Change 6 value, -1000000 = none yet. The delivering thread writes it;
    // the editor shows it, and a value typed there is stored here.
    std::atomic<int32_t> lastController6{-1000000};
    // The four numbers of the last event received, for the input's "Last In:" hint, which
    // the GUI thread formats.
    LastMessage lastReceived;
    // The editor changed slot 4: the last note end moves back by twice the rest threshold,
    // so that the next note restarts the interval references. GUI thread.
    void RestartIntervals();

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
    // The event path (ModifierStages.cpp). Runs one event's pass under the lock, then sends
    // what the pass sends besides the event; true when the event itself goes on.
    bool RunPass(ModifierPass& pass);
    // The stages in their order, each over the one pass; each answers whether the event goes
    // on. Under the lock.
    bool ReceiveLocked(ModifierPass& pass);
    bool Arrival(ModifierPass& pass);
    bool MuteAndRests(ModifierPass& pass);
    bool Quantize(ModifierPass& pass);
    bool FollowItsNoteOn(ModifierPass& pass);
    bool CheckFilters(ModifierPass& pass);
    bool Modifications(ModifierPass& pass);
    bool DropOrSend(ModifierPass& pass);
    // Parts of the stages.
    void MeterEvent(int meter, const MidiChannelMessage& e, bool fromPlayer);
    bool AttachedCurvesGoOn(MidiChannelMessage& e);
    bool PassesFilters(ModifierPass& pass);
    void MoveNoteOffByPairs(MidiChannelMessage& e);

    // The modification slots (ModifierModifications.cpp). Under the lock.
    void Modify(ModifierPass& pass);
    void Operate(ModifierPass& pass, int slot, int64_t& q);
    int32_t UseInsteadValue(ModifierPass& pass, int source, int32_t q);
    void IntervalSlot(ModifierPass& pass, int slot);
    void ScaledIntervalSlot(ModifierPass& pass, int slot);
    void VelIntervalSlot(ModifierPass& pass, int slot);
    void DelaySlot(ModifierPass& pass, int slot);
    void SoftQuantizeSlot(ModifierPass& pass, int slot);
    int32_t Random(int32_t a, int32_t b);
    static constexpr int32_t SoftQuantizeLead = 10;  // ticks added to every soft-quantized time
    int32_t TableScaled(int slot, int64_t index) const;
    int32_t TableIndex(int slot, int64_t value) const;

    void CreateRemoteParameters();
    void WriteRemote(int id, double value);

    const bool withPanel_;
    std::mutex receiveLock_;
    ModifierMemory memory_;  // guarded by receiveLock_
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
    // How the chunks of the note in progress are shaped, set by its first chunk; only the
    // thread that streams that note touches them.
    int32_t AudioTargetPitch = -1;   // 1/64 semitone, -1 unchanged
    int32_t AudioTargetLength = -1;  // ms, -1 unchanged
    float AudioGain = 1.0f;
    int32_t audioPercent_ = 100;
    std::array<int, 200> remoteIdOfPosition_{};
};

}  // namespace zelvo

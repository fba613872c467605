#pragma once
// The Listener module's engine object: it remembers what reaches it in its Memory,
// evaluates the memory every 125 ms, forgets on request and sends chosen evaluation
// parameters as controllers through its parameter outputs.
//
// Threads: built, destroyed, forgotten and resized on the GUI thread. Receive and
// ReceiveAudioNoteRequest: any delivering thread; ReceiveAudio and ProcessAudio: the audio
// thread; SlowTick, and with it the parameter sends after each evaluation: the slow
// thread; notifications and making the parameter outputs: the GUI thread, which changes
// the outputs under the slow-work lock. The memory is published through an atomic pointer: every engine
// thread loads it inside its read section, and a replaced memory is freed only after a grace period. The
// evaluation is reset under the slow-work lock, which the slow thread only tries: it skips
// a tick rather than wait for the GUI thread. Other modules reach the memory and the
// evaluation only through its ports (TempoHandOver, PhraseSource), each with its own rule.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Asio_IO_Info.h"
#include "ListenerOwner.h"
#include "ListenerView.h"
#include "ListenerWindowLink.h"
#include "ListenerWindowState.h"
#include "MidiModul.h"
#include "ParameterSends.h"
#include "PhraseSource.h"
#include "RememberedNotes.h"
#include "SurpriseMeasure.h"
#include "TempoHandOver.h"
#include "WireKinds.h"

namespace zelvo {

// The Audio to Midi engine (Dat: engine half) each Listener keeps as its own pitch tracker.
class DatPitchToMidi;

inline constexpr int32_t kParameterMapSize = 1000;
inline constexpr int32_t kParameterOutputs = kIndexedLists;   // 300
inline constexpr int32_t kDefaultChordDeltaTime = 40;         // ms
inline constexpr int32_t kListenerStartListening = 4;         // notification: listening on
inline constexpr int32_t kListenerStopListening = 5;          // notification: listening off
inline constexpr int32_t kListenerAlertBase = 100;            // notification: alert code + this
inline constexpr int32_t kListeningParameter = 0;             // real-time parameter id
inline constexpr int32_t kForgetParameter = 1;                // real-time parameter id
inline constexpr char kListeningTableName[] = "PT_LiActive";  // the listening parameter's table
inline constexpr char kForgetTableName[] = "PT_LiForget";     // the forget parameter's table

// One parameter output of a Listener: which evaluation parameter it sends and what its
// connector shows (caption, hint, meter). GUI thread; the meter request as any meter's.
struct ListenerParameterOutput {
    int32_t parameter = -1;  // the evaluation parameter it sends
    int32_t slot = -1;       // its index, the indexed output list it sends on
    std::string name;        // the parameter's name as the window gave it
    std::string caption;     // the name without leading blanks, cut to 11, then "...>"
    int32_t channel = 1;
    int32_t controller = 1;
    bool switchedOff = false;  // the window stopped sending it; re-used when switched on
    std::string channelText;
    std::string controllerText;
    std::string lastValueText;
    std::string hint;
    MeterRequest meter;  // the output's meter: the last value sent, shown at once
    // The slow thread's sends: the last value and their count; the GUI thread shows a new
    // count's value in the texts above.
    std::atomic<int32_t> lastSent{0};
    std::atomic<uint32_t> sentCount{0};
    uint32_t shownCount = 0;  // GUI thread

    // The hint its connector shows.
    void UpdateHintString();
};

// The Listener module's engine (Dat = the engine half): memory, evaluation, parameter outputs.
class DatListener : public MidiModul, public ListenerOwner, public PhraseSource, public TempoHandOver {
public:
    // GUI thread. A memory of `notes` notes and `samples` samples of audio.
    explicit DatListener(ZelvoEngine& engine, int32_t notes = kDefaultMemoryNotes,
                         int32_t samples = kDefaultAudioSamples);
    ~DatListener() override;

    // --- MidiModul ---
    void Receive(MidiChannelMessage* event) override;
    void ReceiveAudio(float* block, int count) override;
    // Audio notes are not taken: the sender keeps them.
    bool ReceiveAudioNote(EineAudioNote* /*note*/) override { return false; }
    void ReceiveAudioNoteRequest(AudioNoteRequest* request) override;
    void SlowTick(int32_t tick) override;
    void ProcessAudio(float* block, int count) override;
    void ShowActiveState(bool down) override;
    void SetRemoteParameter(int id, int value) override;
    void HandleNotification(int code) override;
    void PrepareAudioStream(const AudioStreamFormat& format) override;
    // The private pitch tracker joins the fast list with the Listener, in its room, leaves the
    // tick lists with it and is freed with it.
    std::vector<MidiModul*> OwnModules() const override;
    // Deleted: the tracker's count in its type is taken back.
    void Unpublishing() override;
    bool ServesOnSlowThread() const override { return true; }
    bool WantsSlowTick() const override { return Listening(); }
    int32_t SyncOutputKind() const override { return kKindListenerSync; }
    int32_t OutputNumberOfList(int list) const override;
    std::vector<int> ListsOfOutputNumber(int32_t number) const override;

    // --- ListenerOwner ---
    ZelvoEngine& OwnerEngine() override { return engine_; }
    bool Listening() const override { return active.load(std::memory_order_relaxed) != 0; }
    void PostToListener(int code) override { PostNotification(code); }
    void PostAlert(ListenerAlert alert) override;
    int32_t ChordDeltaTime() const override { return chordDeltaTime_.load(std::memory_order_relaxed); }
    void QueueInputMeter(int32_t target, int32_t deadline, int32_t steps) override;
    // The published memory: engine threads call it inside their read section and keep
    // the pointer no longer than that section.
    Memory* CurrentMemory() override { return memory_.load(std::memory_order_acquire); }
    Evaluation* Analysis() override { return evaluation_.get(); }
    const Asio_IO_Info* AudioStream() const override;
    MidiModul* OwnerModule() override { return this; }

    // --- TempoHandOver: the evaluation's hand-over words; any thread but audio ---
    Found FoundTempo() const override;
    int32_t PredictedBeat() const override;
    int32_t BeatTolerance() const override;
    int32_t StartWindow() const override;
    void ArmStartWindow(int32_t deadline) override;
    bool CloseStartWindow(int32_t deadline) override;
    bool TakeStopRequest() override;
    void ResetTempo() override;

    // --- forgetting (GUI thread) ---
    // Replaces the memory by an empty one of the same sizes; the listening state stays.
    void Forget();
    // Replaces the memory by an empty one of these sizes (the memory-size editor).
    void ResizeMemory(int32_t notes, int32_t samples);
    // Raised with every replaced memory: a remembered note named by (Listener id,
    // generation, index) is the same note only while the generation matches. Any thread.
    uint64_t MemoryGeneration() const { return memoryGeneration_.load(std::memory_order_acquire); }

    // --- PhraseSource: remembered notes by handle (any thread but audio) ---
    // The handle of note `index` of the memory in use now.
    RememberedNoteRef NoteRef(int32_t index) override;
    bool CopyRememberedCurve(const RememberedNoteRef& note, CopiedNoteCurve& out) override;
    bool IsCurrent(const RememberedNoteRef& note) const override;
    PhraseRing Ring() const override;
    bool ReadNote(const RememberedNoteRef& note, RememberedNoteWords& out) const override;
    PhraseGroup GroupBack(int back) const override;
    int32_t EvaluationValue(PhraseBlock block, int word) const override;
    bool Rebuilding() const override;
    RecordedAudio AudioState() const override;
    PhraseSource* LinkedSource() const override;
    bool ReadNoteAudio(const RememberedNoteRef& note, RecordedNoteCopy& copy,
                       RememberedNoteAudio& out) const override;

    // --- evaluation timing (slow thread) ---
    void EvaluateIfDue(int32_t tick);
    int32_t EvaluationDeadline() const { return evaluationDeadline_.load(std::memory_order_relaxed); }
    int32_t SurpriseDeadline() const { return surpriseDeadline_.load(std::memory_order_relaxed); }
    int32_t EvaluationCount() const { return evaluations_.load(std::memory_order_relaxed); }

    // --- the private pitch tracker ---
    // Turns the audio that reaches the Listener into notes it takes in; ticked with the fast
    // modules of the Listener's room (the panel puts it there), never in the module list.
    DatPitchToMidi* Tracker() const { return tracker_.get(); }

    // --- the panel and window (GUI thread) ---
    // The panel while it exists; told of evaluations, listening and forgetting.
    ListenerView* View = nullptr;
    // What the parameter window sets and the save image stores.
    ListenerWindowState Window;
    // Takes the listening and forget parameters' tables from the table store (a missing one
    // is restored through the store's dialogs) into the module's two real-time tables and
    // binds the parameters to them. Once, when the window's settings are built.
    void BindControlTables();
    // Appends a value-table copy (the window's parameter boxes each take one); returns its
    // slot, -1 when every slot is taken.
    int32_t AddTableCopy(std::unique_ptr<Table> table);
    // Removes the parameter outputs the window switched off, as saving does: the later
    // outputs move down with their wires and their numbers follow. Returns the slots the
    // removed outputs had, in increasing order.
    std::vector<int32_t> RemoveSwitchedOffOutputs();

    // --- settings ---
    // GUI thread writes, any thread reads; 0 switches chord gathering off.
    void SetChordDeltaTime(int32_t ms) { chordDeltaTime_.store(ms, std::memory_order_relaxed); }
    int32_t ValueTableCopies = 0;  // the parameter window's value-table copies; GUI thread
    int32_t CopySerial = 0;        // the serial of the next parameter copy; GUI thread
    // The parameter window, once built; it clears this before it goes. GUI thread.
    ListenerWindowLink* ParameterWindow = nullptr;
    // The surprise measure; the slow thread updates it every 25 ticks.
    SurpriseMeasure Surprise;
    // What the Listener sends after each evaluation; the window edits its settings.
    ParameterSends& Sends() { return *sends_; }

    // --- parameter outputs (GUI thread) ---
    // Creates the output of evaluation parameter n, or switches its existing one on again;
    // returns its slot, -1 when n is out of range or all 300 outputs are taken.
    int32_t AddParameterOutput(int32_t n, const std::string& name, int32_t channel, int32_t controller);
    // The parameter window stopped sending parameter n; its output stays for re-use.
    void SwitchOffParameterOutput(int32_t n);
    // Stores the channel (isChannel) or controller text of parameter n's output and
    // rebuilds its hint; nothing when n has no output.
    void SetParameterOutputHint(int32_t n, const std::string& text, bool isChannel);
    // Sends one Control Change on parameter n's output: its meter and hint always, the
    // event only when the output has wires.
    void SendParameterValue(const MidiChannelMessage& event, int32_t n);
    // The outputs' texts and connectors show what the slow thread sent since.
    void ShowSentValues();
    // The output of parameter n; null when none.
    const ListenerParameterOutput* ParameterOutputOf(int32_t n) const;
    const ListenerParameterOutput* ParameterOutput(int32_t slot) const;
    int32_t ParameterOutputCount() const { return outputCount_; }

protected:
    std::atomic<int32_t> rebuilding_{0};  // 1 while the memory is replaced: audio is not stored
    std::atomic<int32_t> frozen_{0};      // 1 while the memory is replaced: input is dropped

private:
    // The memory in use when the handle names one of its notes; null otherwise.
    const Memory* MemoryOf(const RememberedNoteRef& note) const;
    friend class ParameterSends;
    // The slow thread under the slow-work lock, or the GUI thread: the meter and the event
    // of SendParameterValue; the texts are left to the GUI thread.
    void PassParameterValue(const MidiChannelMessage& event, int32_t n);
    void ReplaceMemory(int32_t notes, int32_t samples);
    void ShowAlert(int code);

    std::atomic<int32_t> chordDeltaTime_{kDefaultChordDeltaTime};
    std::array<int32_t, kParameterMapSize> parameterMap_{};  // parameter -> output slot, -1 none; GUI thread
    std::array<std::unique_ptr<ListenerParameterOutput>, kParameterOutputs> outputs_;  // GUI thread
    int32_t outputCount_ = 0;                                                          // GUI thread
    std::atomic<int32_t> surpriseDeadline_{0};                                         // slow thread
    std::atomic<int32_t> evaluationDeadline_{0};                                       // slow thread
    std::atomic<int32_t> evaluations_{0};                                              // slow thread
    std::atomic<Memory*> memory_{nullptr};  // owned; replaced on the GUI thread
    std::atomic<uint64_t> memoryGeneration_{1};
    const StableId noteSourceId_ = NewStableId();  // names this Listener in note handles
    // The words the listening and forget parameters are bound to: markers only, as the
    // Listener applies their values itself.
    std::array<int, 2> boundWords_{};
    std::unique_ptr<Evaluation> evaluation_;
    std::unique_ptr<ParameterSends> sends_;
    std::unique_ptr<DatPitchToMidi> tracker_;  // owned; freed with the Listener
    std::mutex slowWork_;  // the slow tick holds it; Forget and output changes wait for it
    // The stream record when the program has no audio engine: sized by PrepareAudioStream.
    Asio_IO_Info ownStream_;
};

// The engine of module type 8, a Listener with a memory of its own (Lokal = local, Mem =
// memory); the one kind of Listener there is.
using DatLokalMemListener = DatListener;

}  // namespace zelvo

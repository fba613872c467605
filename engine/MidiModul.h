#pragma once
// Base of every engine module. Threads: the GUI thread builds, wires and destroys
// modules; engine threads (MIDI-in, timer, slow, audio) call the receive and tick
// operations, always inside a grace-period read section, and see wires only through the
// published copy of each module's output lists. Each operation and shared field below
// names its threads. "The delivering thread" is whichever engine thread passes an event
// along the wires: MIDI-in, timer or slow, possibly two at once, never the audio thread
// and never the GUI thread (a Listener's parameter sends leave from its slow tick).
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "AudioStreamFormat.h"
#include "GuiNotifier.h"
#include "MeterFahrplan.h"
#include "MidiChannelMessage.h"
#include "Wiring.h"

namespace zelvo {

class ZelvoEngine;
class Table;
class AReceiveParameter;
class RemoteReceiverTable;
struct EineAudioNote;  // one audio note: a sound to play at a given tick (audio engine)
struct AudioNoteRequest;
struct Asio_IO_Info;  // the audio stream record

enum ModuleType : int32_t {
    kTypeNone = -1,
    kTypeThru = 0,
    kTypeIn = 1,
    kTypeOut = 2,
    kTypeModifier = 3,
    kTypeTempo = 4,
    kTypePitchToMidi = 6,
    kTypePlayer = 7,
    kTypeListener = 8,
    kTypeMidiChords = 9,
    kTypeHarmony = 10,
};
inline constexpr int32_t kCheckWord = 333333333;
inline constexpr int kMaxDeliveryDepth = 64;

// The five connector meters an engine module drives; the GUI finds them by meter id.
enum MeterSlot : uint32_t {
    kMeterMainOutput = 0,
    kMeterSignalInput = 1,
    kMeterControlInput = 2,
    kMeterAudioOutput = 3,
    kMeterDataOutput = 4,
    // Individual output n (from 1) has the slot kMeterIndividualFirst + n - 1.
    kMeterIndividualFirst = 5,
    // The meters a Player's tracks queue for their editor panels: from here on, a block of
    // kTrackMeterBlock per track, a track's own meters and its voices' in it.
    kMeterTrackFirst = 1u << 31
};
inline constexpr uint32_t kTrackMeterBlock = 64;

// The base record of every module (EinModul = a module): the fields all types share.
struct EinModul {
    const int32_t checkWord = kCheckWord;
    // GUI thread, before the module is published; read-only afterwards (the tick passes).
    int32_t roomNumber = 0;
    std::atomic<int32_t> audioSourceCount{0};  // the GUI thread's wiring writes, the audio thread reads
    int32_t missingBlocks = -1;                // audio thread only
    int32_t bufferNumber = -1;                 // audio thread only
    int32_t forwardAudio = 0;                  // set by the constructor; read-only afterwards
    std::atomic<int32_t> mute{0};              // the GUI thread's button writes, engine threads read
    std::atomic<int32_t> active{1};            // the GUI thread's button writes, engine threads read
    int32_t type = kTypeNone;                  // set by the constructor; read-only afterwards
};

// The base class of every engine module (Modul = module): receiving, ticking, wiring, fan-out.
class MidiModul : public EinModul {
public:
    explicit MidiModul(ZelvoEngine& engine);
    virtual ~MidiModul();
    MidiModul(const MidiModul&) = delete;
    MidiModul& operator=(const MidiModul&) = delete;

    // Virtual operations, in slot order.
    // An event on the signal input; the delivering thread.
    virtual void Receive(MidiChannelMessage* /*event*/) {}
    // An event on any other input; the delivering thread.
    virtual void ReceiveControl(MidiChannelMessage* event);
    // An audio block; the audio thread, so it never blocks, allocates or frees.
    virtual void ReceiveAudio(float* /*block*/, int /*count*/) {}
    // An audio note to take over or pass on; the delivering thread. True when the receiver
    // took it over (queued it, passed it on or freed it): the sender must not touch it
    // again. False: it is still the sender's.
    virtual bool ReceiveAudioNote(EineAudioNote* /*note*/) { return false; }
    // A request to play a remembered note; the delivering thread (a Player's: the slow thread).
    virtual void ReceiveAudioNoteRequest(AudioNoteRequest* /*request*/) {}
    // The timer thread, every 4 ms while the module's room is active; a Listener's sync
    // also runs it at once on the thread that delivered to the Listener.
    virtual void FastTick(int32_t /*tick*/) {}
    // Whether its fast tick has work now; while no module of the active room has, the
    // timer sleeps until the next scheduled event. The timer thread.
    virtual bool WantsFastTick() const { return true; }
    // The slow thread, about every 20 ms while the module's room is active.
    virtual void SlowTick(int32_t /*tick*/) {}
    // Whether its slow tick has work now; while nothing has, the slow thread sleeps until
    // woken. A module that gets work on another thread wakes the slow thread. The slow thread.
    virtual bool WantsSlowTick() const { return true; }
    // The timer thread, once at its next pass after the module's room was left
    // (ZelvoEngine::LeaveRoom), whichever room is active by then.
    virtual void RoomLeftTick(int32_t /*tick*/) {}
    // The summed audio of one driver buffer; the audio thread: never blocks, allocates or frees.
    virtual void ProcessAudio(float* /*block*/, int /*count*/) {}
    // One chunk of an audio note streamed through the module; the thread that streams it
    // (the delivering thread of the note or request that started it).
    virtual float* ProcessAudioNoteChunk(MidiModul* /*caller*/, EineAudioNote* /*note*/, float* /*samples*/,
                                         int& /*start*/, int& /*count*/, bool /*first*/, bool /*last*/) {
        return nullptr;
    }
    // GUI thread, after the Active button stored the flag (or a notification of the module).
    virtual void ShowActiveState(bool /*down*/) {}
    // GUI thread, after the Mute button stored the flag.
    virtual void ShowMuteState(bool /*down*/) {}
    // GUI thread: the Listener this module reads (linkedListener) replaced its memory
    // (forgot it, or took a new size).
    virtual void LinkedMemoryReplaced() {}
    // GUI thread, after one of the module's parameters was registered or unregistered.
    virtual void RemoteAssignmentChanged(int /*index*/, bool /*added*/, AReceiveParameter* /*p*/) {}
    // A controller value for an own parameter (four setters); the delivering thread, maybe two at once.
    virtual void SetRemoteParameter(int /*id*/, int /*value*/) {}
    virtual void SetRemoteFloatParameter(int /*id*/, float /*value*/) {}
    virtual void SetRemoteParameterByTable(int /*value*/, int /*id*/, int /*raw*/, AReceiveParameter* /*p*/) {
    }
    virtual void SetRemoteFloatParameterByTable(float /*value*/, int /*id*/, int /*raw*/,
                                                AReceiveParameter* /*p*/) {}
    // GUI thread: a code this module posted, delivered while the module still exists.
    virtual void HandleNotification(int /*code*/) {}

    // What a type says of itself where the base code must know it.
    // The kind the "Audio   >" connector's wires carry. GUI thread.
    virtual int32_t AudioOutputKind() const { return kKindAudio; }
    // The kind the sync connector's wires carry: notes unless the type says otherwise (a
    // Metronome's sync, a Listener's). GUI thread.
    virtual int32_t SyncOutputKind() const { return kKindNotes; }
    // The kind the sync list's wires were made with: a Listener's, or a Metronome's. GUI thread.
    int32_t SyncListKind() const {
        return SyncOutputKind() == kKindListenerSync ? kKindListenerSync : kKindMetronomeSync;
    }
    // True when real-time parameters also get the controller's raw value. The delivering
    // thread; a constant of the type.
    virtual bool TakesRawControllerValues() const { return false; }
    // The table behind real-time parameter `index`; null when there is none. GUI thread.
    virtual Table* ParameterTable(int index);
    // The number a parameter output shows on the panel, by its indexed list; room files
    // store that output's wires under it. GUI thread.
    virtual int32_t OutputNumberOfList(int list) const { return list; }
    // The indexed lists whose outputs show `number`; a wire to that number goes to each.
    // GUI thread.
    virtual std::vector<int> ListsOfOutputNumber(int32_t /*number*/) const { return {}; }
    // The slot of list `id` that the wires a room image stores under `slot` go to now; -1:
    // the output is gone and its wires with it. A module that renumbers its outputs when
    // read tells here. GUI thread.
    virtual int32_t RoomSlotOf(WireListId /*id*/, int32_t slot) const { return slot; }
    // True for the module that takes the room's MIDI and audio input (the In module).
    virtual bool IsRoomInput() const { return false; }
    // The meter of individual output `index` (from 0); null when there is none. Any thread.
    virtual MeterRequest* IndividualMeter(uint32_t /*index*/) { return nullptr; }
    // The track meter `index` (slot - kMeterTrackFirst); null when its track is gone. GUI thread.
    virtual MeterRequest* TrackMeter(uint32_t /*index*/) { return nullptr; }
    // A wire from `source` now ends at this module's input `input`. GUI thread.
    virtual void SourceWired(const MidiModul& /*source*/, int32_t /*input*/) {}
    // Modules this one keeps for itself outside the module list (the Out module's
    // Modifier): they are sized with it and leave the tick lists with it. GUI thread.
    virtual std::vector<MidiModul*> OwnModules() const { return {}; }
    // A driver is about to start with this stream: make the audio blocks and whatever
    // depends on the rate. A module with rate-dependent parts adds them and calls this one.
    // GUI thread, while no stream runs.
    virtual void PrepareAudioStream(const AudioStreamFormat& format) {
        ResizeAudioBlocks(format.framesPerBuffer);
    }

    // Wiring; GUI thread. Each makes or removes one wire by the rules of its kind
    // (WireKinds.h), publishes the source's lists and says what came of it: the desktop
    // tells the user of a refusal.
    static WireResult ConnectOutput(MidiModul* source, MidiModul* target, int32_t kind, int32_t input,
                                    int32_t index);
    // Removes the first wire of the kind's list to `target`, whatever its input; `input`
    // says whether an audio wire counted.
    static WireResult DisconnectOutput(MidiModul* source, MidiModul* target, int32_t kind, int32_t input,
                                       int32_t index);
    // The kind the wires of list `id` were made with, as this module's connector of that
    // list carries it (a track's list: its first kind).
    int32_t KindOfList(WireListId id, int slot) const;
    // Calls visit(list id, slot, kind, wires) for each list of this module that holds a wire,
    // in `order`, the indexed and individual lists slot by slot (slot -1 for the others).
    // Every walk over all of a module's lists goes through here. A visitor that removes
    // this module's wires copies the list it is given first.
    template <class Visit>
    void ForEachOutputList(Visit&& visit, std::span<const WireListId> order = kStoredListOrder) const;
    // The module serves work on the slow thread (its SlowTick), so the engine ticks it
    // there from the moment it is added. GUI thread.
    virtual bool ServesOnSlowThread() const { return false; }
    // The module serves work on the timer thread (its FastTick), so the engine ticks it
    // there from the moment it is added; a module another keeps for itself (OwnModules)
    // joins with its owner, in its owner's room. GUI thread.
    virtual bool ServesOnTimerThread() const { return false; }
    // GUI-side lists (what the room window draws and the room file stores). GUI thread.
    const OutputLists& Wires() const { return wires_; }
    // What engine threads walk; any thread, valid inside a read section.
    const OutputLists& PublishedWires() const { return *published_.load(std::memory_order_acquire); }

    // Fan-out of events; the delivering thread.
    void SendToOutput(MidiChannelMessage* event);
    void SendToDataOutput(MidiChannelMessage* event);
    void SendToIndexedOutput(MidiChannelMessage* event, int list);
    void SendToTrackOutput(MidiChannelMessage* event, int list);
    // Fan-out and summing of audio blocks; the audio thread: no lock, no allocation.
    void SendAudio(float* block, int count);
    void ReceiveAudioMixed(float* block, int count);
    // Fan-out of an audio note; the delivering thread, never the audio thread. Takes the
    // note over: every receiver but the last gets its own copy, the last the note itself,
    // and whatever no receiver took over is freed here, once. What the mixer takes over it
    // frees when it has played.
    void SendAudioNote(EineAudioNote* note);
    // Fan-out of a request: every receiver but the last gets its own copy; the delivering
    // thread. Nothing while muted.
    void SendAudioNoteRequest(AudioNoteRequest* request);
    void SendAudioNoteRequestToTrackOutput(AudioNoteRequest* request, int list);
    // Streams the chunk [start, start + count) of `note` through `module`'s auxiliary
    // module, then through `module` itself; `samples` is the note's whole buffer. An
    // auxiliary that processes the note fills the note's own replacement buffer and returns
    // it; on the last chunk that buffer becomes the note's samples, and the samples it
    // replaces stay with the note (a voice may still be playing them), freed with it.
    static void PassAudioNoteChunk(MidiModul* module, MidiModul* caller, EineAudioNote* note, float* samples,
                                   int start, int count, bool first, bool last);
    static void CopyBlock(const float* source, float* destination, int count);  // any thread
    static void AddBlock(const float* source, float* destination, int count);   // any thread

    // Any engine thread but the audio thread; the GUI thread answers with HandleNotification.
    void PostNotification(int code);
    // GUI thread (the Active and Mute buttons).
    // A Listener switched on has slow work from now on.
    void SetActive(bool on);
    void SetMute(bool on) { mute.store(on ? 1 : 0, std::memory_order_relaxed); }

    // Target getters: n-th target of a list (null past the end); the delivering thread. They
    // set the calling thread's delivery flag from the wire's input number.
    MidiModul* OutputTarget(int n);
    MidiModul* DataOutputTarget(int n);
    MidiModul* IndexedOutputTarget(int list, int n);
    MidiModul* TrackOutputTarget(int list, int n);
    MidiModul* SyncTarget(int n);
    MidiModul* AudioTarget(int n);
    // 1 when the wire of the current delivery on this thread ends at an input other than 0.
    static int DeliveryFlag();

    // Real-time control: GUI thread (the receiver table's Dispatch runs on the delivering thread).
    void AddReceiver(AReceiveParameter* p);
    void AddReceiverAt(int index);
    void RemoveReceiver(AReceiveParameter* p);
    void RemoveReceiverAt(int index);
    bool ChannelHasReceivers(const AReceiveParameter* p) const;
    bool ChannelHasReceiversAt(int index) const;
    RemoteReceiverTable& Receivers() { return *receivers_; }
    // The module's own parameters; it owns them.
    std::vector<std::unique_ptr<AReceiveParameter>>& Parameters() { return parameters_; }
    const std::vector<std::unique_ptr<AReceiveParameter>>& Parameters() const { return parameters_; }

    // Meters of this module's connectors: any engine thread, the audio thread included,
    // writes a request and queues it without a lock; the GUI thread reads it.
    MeterRequest& Meter(MeterSlot slot) { return meters_[slot]; }
    // Any slot, the individual outputs' included; null when the module has no such meter.
    // The track slots only on the GUI thread.
    MeterRequest* FindMeter(uint32_t slot) {
        if (slot < kMeterIndividualFirst) return &meters_[slot];
        if (slot >= kMeterTrackFirst) return TrackMeter(slot - kMeterTrackFirst);
        return IndividualMeter(slot - kMeterIndividualFirst);
    }
    MeterId MeterIdOf(uint32_t slot) const { return MakeMeterId(id_, slot); }
    void QueueMeter(uint32_t slot, int32_t target, int32_t deadline, int32_t steps);
    // The same for a meter the caller holds (a Player track's), queued under `slot`.
    void QueueMeter(uint32_t slot, MeterRequest& r, int32_t target, int32_t deadline, int32_t steps);

    // The last message sent on the main output and the last received on the control
    // input, for the connector hints the GUI builds. The delivering thread stores, the GUI
    // thread reads; each field is atomic, so two senders at once can mix fields, not tear one.
    struct LastMessage {
        std::atomic<int32_t> channel{0}, status{0}, data1{0}, data2{0};
        std::atomic<bool> valid{false};
        void Store(const MidiChannelMessage& e);
    };
    LastMessage lastSent;
    LastMessage lastControlInput;

    // Any thread.
    ModuleId Id() const { return id_; }
    ZelvoEngine& Engine() { return engine_; }
    // The audio engine's stream record; null when the program has no audio engine.
    const Asio_IO_Info* AudioStreamRecord() const;
    bool Published() const { return publishedToEngine_.load(std::memory_order_acquire); }

    // Links set by sync and listener wires: the GUI thread's wiring writes, engine threads read.
    std::atomic<MidiModul*> linkedMetronome{nullptr};
    std::atomic<MidiModul*> linkedListener{nullptr};
    // Processes audio-note chunks first (the Out module's Modifier). Set by the constructor;
    // read-only afterwards.
    MidiModul* auxiliary = nullptr;
    int32_t fastIndex = -1;  // GUI thread only
    int32_t slowIndex = -1;  // GUI thread only

    // The module's own table copies; it owns them. GUI thread: engine threads reach a table
    // only through a registered parameter's `table`, whose values are atomics.
    std::array<std::unique_ptr<Table>, 250> tables1;
    std::array<std::unique_ptr<Table>, 250> tables2;
    std::array<std::unique_ptr<Table>, 2> tables3;

    // Audio blocks, one interleaved stereo driver buffer each: made at construction from the
    // stream record and remade when a driver starts. GUI thread, while no stream runs; the
    // audio thread uses them in between.
    void ResizeAudioBlocks(int framesPerBuffer);
    std::vector<float> mixBlock;
    std::vector<float> workBuffer;
    std::atomic<float> outputLevel{0.0f}, inputLevel{0.0f};  // the audio thread writes, the GUI reads
    float outputLevelShown = 0.0f, inputLevelShown = 0.0f;   // the audio thread's meter updates only
    std::atomic<float> outputEnvelope{1.0f};                 // the audio thread writes, the GUI reads
    std::atomic<int32_t> overloadMark{0};  // the In module's input overloaded; the audio thread writes
    // Queues the meters of the output and input levels when they changed since last shown
    // (the output level on the signal input's meter, the input level on the audio output's).
    // The audio thread: no lock, no allocation.
    void UpdateAudioLevelMeters();
    const int chunkSize = 4000;

protected:
    // Called by the engine on the GUI thread when the module is taken out of the engine,
    // before it is freed: the place for effects on the outside (closing devices).
    virtual void Unpublishing() {}

    // Delivers an event along one wire with the loop guard; the delivering thread.
    void Deliver(const AusgangSystem& wire, MidiChannelMessage* event);
    void FanOut(const WireList& list, MidiChannelMessage* event);
    void Publish();  // GUI thread
    // Removes indexed list n; the later lists move down one place with their wires, and
    // the lists are published. GUI thread.
    void EraseIndexedList(int n);
    // The same for individual list n.
    void EraseIndividualList(int n);

    ZelvoEngine& engine_;

private:
    friend class ZelvoEngine;

    const ModuleId id_;
    OutputLists wires_;                           // GUI thread only
    std::atomic<const OutputLists*> published_;   // the GUI thread publishes, engine threads read
    std::atomic<bool> publishedToEngine_{false};  // the GUI thread writes, any thread reads
    std::atomic<bool> roomLeft_{false};           // the GUI thread sets it, the timer pass takes it
    // The table publishes its own lists to the delivering threads.
    const std::unique_ptr<RemoteReceiverTable> receivers_;
    // GUI thread only; engine threads reach a parameter through the receiver table.
    std::vector<std::unique_ptr<AReceiveParameter>> parameters_;
    std::array<MeterRequest, kMeterIndividualFirst> meters_{};  // see Meter
    std::vector<float> copyBlock_;  // scratch for the copies of an audio fan-out; as mixBlock
};

template <class Visit>
void MidiModul::ForEachOutputList(Visit&& visit, std::span<const WireListId> order) const {
    for (const WireListId id : order) {
        const bool slotted = id == WireListId::Indexed || id == WireListId::Individual;
        for (size_t n = 0; n < wires_.Slots(id); ++n) {
            const int slot = slotted ? static_cast<int>(n) : -1;
            const WireList* list = wires_.List(id, slot);
            if (list != nullptr && !list->empty()) visit(id, slot, KindOfList(id, slot), *list);
        }
    }
}

}  // namespace zelvo

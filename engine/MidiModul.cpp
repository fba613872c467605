#include "MidiModul.h"

#include <algorithm>
#include <array>

#include "EineAudioNote.h"
#include "NumericHelpers.h"
#include "ReceiveParameter.h"
#include "Table.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// Per-thread delivery state: the wire's input of the current delivery, the depth of
// nested deliveries and how many deliveries one outer event has caused. An event's loop
// stops where it comes back (below); the last two bound long chains, chains of modules
// that each send several events for one, and loops of audio.
thread_local int tlsDeliveryFlag = 0;
thread_local int tlsDepth = 0;
thread_local int tlsDeliveries = 0;
constexpr int kMaxDeliveriesPerEvent = 20000;

// The modules handling the current event on this thread: the one that sent it, then each
// one it was delivered to, innermost last. An event coming back into one of them is a
// wiring loop and goes no further: a loop costs one round, however much it branches.
// Each nested delivery adds one, and the depth limit bounds them. Beside each entry, a
// bit per module id of the entries up to it, so most deliveries need no search.
thread_local std::array<const MidiModul*, kMaxDeliveryDepth + 1> tlsHandling{};
thread_local std::array<uint64_t, kMaxDeliveryDepth + 1> tlsHandlingBits{};
thread_local int tlsHandlingCount = 0;

uint64_t BitOf(const MidiModul* module) {
    return uint64_t{1} << (module->Id() & 63u);
}

void Enter(const MidiModul* module) {
    const auto n = static_cast<size_t>(tlsHandlingCount++);
    tlsHandling[n] = module;
    tlsHandlingBits[n] = (n == 0 ? 0 : tlsHandlingBits[n - 1]) | BitOf(module);
}

// Whether `module` is on the list.
bool Handling(const MidiModul* module) {
    const auto top = static_cast<size_t>(tlsHandlingCount - 1);
    if ((tlsHandlingBits[top] & BitOf(module)) == 0) return false;
    const auto end = tlsHandling.begin() + tlsHandlingCount;
    return std::find(tlsHandling.begin(), end, module) != end;
}

// Enters a delivery from `sender` to `target` on the list; false, with nothing entered,
// when the target already handles the event. Only below the depth limit, so the list never
// fills; were it full, the delivery would count as looped.
bool EnterHandling(const MidiModul* sender, const MidiModul* target) {
    if (tlsHandlingCount == 0) Enter(sender);
    if (target == sender || Handling(target) || tlsHandlingCount == static_cast<int>(tlsHandling.size())) {
        if (tlsHandlingCount == 1) tlsHandlingCount = 0;  // the sender, entered for this one
        return false;
    }
    Enter(target);
    return true;
}

// Leaves an entered delivery: its target, and its sender when that began the event.
void LeaveHandling() {
    tlsHandlingCount -= tlsHandlingCount == 2 ? 2 : 1;
}

}  // namespace

void MidiModul::LastMessage::Store(const MidiChannelMessage& e) {
    channel.store(e.channel, std::memory_order_relaxed);
    status.store(e.status, std::memory_order_relaxed);
    data1.store(e.data1, std::memory_order_relaxed);
    data2.store(e.data2, std::memory_order_relaxed);
    valid.store(true, std::memory_order_release);
}

const Asio_IO_Info* MidiModul::AudioStreamRecord() const {
    const AudioOutputLink* audio = engine_.AudioOutput.load(std::memory_order_acquire);
    return audio != nullptr ? audio->StreamRecord() : nullptr;
}

MidiModul::MidiModul(ZelvoEngine& engine)
    : engine_(engine),
      id_(engine.NextModuleId()),
      published_(new OutputLists),
      receivers_(std::make_unique<RemoteReceiverTable>()) {
    roomNumber = engine.ActiveRoom();
    ResizeAudioBlocks(engine.FramesPerBuffer.load(std::memory_order_relaxed));
}

MidiModul::~MidiModul() {
    // Freed only after every engine thread has left the module, so no reader remains.
    delete published_.load(std::memory_order_relaxed);
}

void MidiModul::Publish() {
    const OutputLists* old = published_.exchange(new OutputLists(wires_), std::memory_order_acq_rel);
    GracePeriod::Instance().Retire([old] { delete old; });
}

void MidiModul::EraseIndexedList(int n) {
    if (n < 0 || static_cast<size_t>(n) >= wires_.indexed.size()) return;
    wires_.indexed.erase(wires_.indexed.begin() + n);
    Publish();
}

void MidiModul::EraseIndividualList(int n) {
    if (n < 0 || static_cast<size_t>(n) >= wires_.individual.size()) return;
    wires_.individual.erase(wires_.individual.begin() + n);
    Publish();
}

int32_t MidiModul::KindOfList(WireListId id, int slot) const {
    switch (id) {
        case WireListId::Main:
            return kKindNotes;
        case WireListId::Data:
            return kKindControl;
        case WireListId::Sync:
            return SyncListKind();
        case WireListId::ListenerToPlayer:
            return kKindListenerToPlayer;
        case WireListId::Audio:
            return AudioOutputKind();
        case WireListId::Indexed:
            return kKindIndexedBase + slot;
        case WireListId::Individual:
            return kKindTrackFirst;
        case WireListId::None:
            break;
    }
    return kKindHarmony;  // the kind that joins no list
}

namespace {
std::atomic<MidiModul*>* LinkOf(MidiModul& target, WireLink link) {
    if (link == WireLink::Metronome) return &target.linkedMetronome;
    if (link == WireLink::Listener) return &target.linkedListener;
    return nullptr;
}
}  // namespace

WireResult MidiModul::ConnectOutput(MidiModul* source, MidiModul* target, int32_t kind, int32_t input,
                                    int32_t index) {
    if (source == nullptr || target == nullptr) return WireResult::NoWire;
    if (input != kInputControl) target->SourceWired(*source, input);

    const WireKind* k = FindWireKind(kind);
    if (k == nullptr || k->list == WireListId::None || !k->Accepts(input)) return WireResult::NoWire;
    if (k->slot == WireSlot::FromOutputNumber) {
        bool any = false;
        for (const int i : source->ListsOfOutputNumber(kind - k->first)) {
            if (WireList* list = source->wires_.Make(WireListId::Indexed, i)) {
                list->push_back({target, k->KeptInput(input)});
                any = true;
            }
        }
        if (!any) return WireResult::NoWire;
        source->Publish();
        return WireResult::Done;
    }
    const int slot = k->slot == WireSlot::FromKind ? kind - k->first : index;
    WireList* list = source->wires_.Make(k->list, slot);
    if (list == nullptr) return WireResult::NoWire;
    std::atomic<MidiModul*>* link = LinkOf(*target, k->link);
    if (link != nullptr && link->load() != nullptr) return k->refusal;
    list->push_back({target, k->KeptInput(input)});
    source->Publish();
    if (link != nullptr) link->store(source);
    if (k->CountsAudioSource(input)) target->audioSourceCount.fetch_add(1);
    return WireResult::Done;
}

WireResult MidiModul::DisconnectOutput(MidiModul* source, MidiModul* target, int32_t kind, int32_t input,
                                       int32_t index) {
    if (source == nullptr || target == nullptr) return WireResult::NoWire;
    const ZelvoEngine& engine = source->engine_;
    if (engine.NumberOf(source) <= 0 || engine.NumberOf(target) <= 0) return WireResult::NoWire;
    // A kind that joins no list of its own (harmony, by output number) removes nothing.
    const WireKind* k = FindWireKind(kind);
    if (k == nullptr || k->slot == WireSlot::FromOutputNumber) return WireResult::NoWire;
    WireList* list = source->wires_.List(k->list, k->slot == WireSlot::FromKind ? kind - k->first : index);
    if (list == nullptr) return WireResult::NoWire;
    const auto it = std::find_if(list->begin(), list->end(),
                                 [target](const AusgangSystem& w) { return w.target == target; });
    if (it == list->end()) return WireResult::NoWire;
    list->erase(it);
    if (std::atomic<MidiModul*>* link = LinkOf(*target, k->link)) link->store(nullptr);
    if (k->CountsAudioSource(input)) {
        // Never below 0: a count that went negative would stop two later sources from
        // being summed.
        int32_t n = target->audioSourceCount.load();
        while (n > 0 && !target->audioSourceCount.compare_exchange_weak(n, n - 1)) {
        }
    }
    source->Publish();
    return WireResult::Done;
}

void MidiModul::Deliver(const AusgangSystem& wire, MidiChannelMessage* event) {
    if (tlsDepth == 0) tlsDeliveries = 0;
    if (tlsDepth >= kMaxDeliveryDepth || ++tlsDeliveries > kMaxDeliveriesPerEvent ||
        !EnterHandling(this, wire.target)) {
        engine_.ReportWiringLoop();
        return;
    }
    ++tlsDepth;
    const int savedFlag = tlsDeliveryFlag;
    tlsDeliveryFlag = wire.input != kInputSignal ? 1 : 0;
    if (wire.input == kInputSignal)
        wire.target->Receive(event);
    else
        wire.target->ReceiveControl(event);
    tlsDeliveryFlag = savedFlag;
    --tlsDepth;
    LeaveHandling();
}

void MidiModul::FanOut(const WireList& list, MidiChannelMessage* event) {
    const size_t n = list.size();
    if (n == 0) return;
    for (size_t k = 0; k + 1 < n; ++k) {
        MidiChannelMessage copy = *event;
        Deliver(list[k], &copy);
    }
    Deliver(list[n - 1], event);
}

void MidiModul::SendToOutput(MidiChannelMessage* event) {
    if (mute.load(std::memory_order_relaxed) != 0 && event->status != kNoteOff) return;
    lastSent.Store(*event);
    FanOut(PublishedWires().main, event);
}

void MidiModul::SendToDataOutput(MidiChannelMessage* event) {
    if (mute.load(std::memory_order_relaxed) != 0) return;
    FanOut(PublishedWires().data, event);
}

void MidiModul::SendToIndexedOutput(MidiChannelMessage* event, int list) {
    if (mute.load(std::memory_order_relaxed) != 0) return;
    FanOut(PublishedWires().Indexed(list), event);
}

void MidiModul::SendToTrackOutput(MidiChannelMessage* event, int list) {
    if (mute.load(std::memory_order_relaxed) != 0) return;
    FanOut(PublishedWires().Individual(list), event);
}

void MidiModul::ResizeAudioBlocks(int framesPerBuffer) {
    const size_t n = static_cast<size_t>(IMax(framesPerBuffer, 0)) * 2;
    mixBlock.assign(n, 0.0f);
    workBuffer.assign(n, 0.0f);
    copyBlock_.assign(n, 0.0f);
}

void MidiModul::UpdateAudioLevelMeters() {
    float out = outputLevel.load(std::memory_order_relaxed);
    float in = inputLevel.load(std::memory_order_relaxed);
    if (out == outputLevelShown && in == inputLevelShown) return;
    const int32_t hold = engine_.Now() + 50;
    // A level below its threshold is shown as 0 and left to fall back by itself; one that
    // is no number at all counts as below.
    const auto steps = [](float level) { return static_cast<int32_t>(std::min(level, 1e6f) * 128.0f); };
    if (!(out >= 0.1f)) out = outputLevelShown = 0.0f;
    if (out != outputLevelShown) {
        outputLevelShown = out;
        QueueMeter(kMeterSignalInput, steps(out), hold, 3);
    }
    if (!(in >= 0.014f)) in = inputLevelShown = 0.0f;
    if (in != inputLevelShown) {
        inputLevelShown = in;
        MeterRequest& meter = Meter(kMeterAudioOutput);
        if (meter.clip.load(std::memory_order_relaxed) == 0)
            meter.clip.store(overloadMark.load(std::memory_order_relaxed), std::memory_order_relaxed);
        QueueMeter(kMeterAudioOutput, steps(in) * 10 / 13 + 30, hold, 3);
    }
}

void MidiModul::SendAudio(float* block, int count) {
    if (mute.load(std::memory_order_relaxed) != 0) return;
    const WireList& list = PublishedWires().audio;
    const size_t n = list.size();
    if (n == 0 || count < 0) return;
    // Every target but the last gets its own copy; one scratch block serves them in turn,
    // since each delivery finishes before the next starts.
    // A wiring loop of audio forwarders drops the block at the depth limit; the audio
    // thread posts nothing, so the loop is reported by the MIDI path that shares its wires.
    if (tlsDepth >= kMaxDeliveryDepth) return;
    ++tlsDepth;
    const bool fits = static_cast<size_t>(count) <= copyBlock_.size();
    for (size_t k = 0; k + 1 < n && fits; ++k) {
        CopyBlock(block, copyBlock_.data(), count);
        list[k].target->ReceiveAudio(copyBlock_.data(), count);
    }
    list[n - 1].target->ReceiveAudio(block, count);
    --tlsDepth;
}

void MidiModul::SendAudioNote(EineAudioNote* note) {
    if (note == nullptr) return;
    const WireList& list = PublishedWires().audio;
    const size_t n = list.size();
    if (mute.load(std::memory_order_relaxed) != 0 || n == 0 || tlsDepth >= kMaxDeliveryDepth) {
        delete note;
        return;
    }
    // Whatever a receiver takes over may already be played and parked by the time it
    // returns, so what to free is decided from the receivers' answers alone. The copies
    // are made before the note itself goes out. A note coming back into a module passing
    // it (a loop of Thru modules) goes no further, as an event does.
    note->freeWhenFinished = 1;
    ++tlsDepth;
    for (size_t k = 0; k < n; ++k) {
        const bool lastWire = k + 1 == n;
        if (!EnterHandling(this, list[k].target)) {
            engine_.ReportWiringLoop();
            if (lastWire) delete note;
            continue;
        }
        EineAudioNote* given = note;
        if (!lastWire) {
            given = new EineAudioNote(*note);
            given->freeWhenFinished = 1;
        }
        if (!list[k].target->ReceiveAudioNote(given)) delete given;
        LeaveHandling();
    }
    --tlsDepth;
}

namespace {

// Called below the depth limit.
void SendRequest(MidiModul& sender, const WireList& list, AudioNoteRequest* request) {
    const size_t n = list.size();
    if (request == nullptr || n == 0) return;
    for (size_t k = 0; k < n; ++k) {
        if (!EnterHandling(&sender, list[k].target)) {
            sender.Engine().ReportWiringLoop();
            continue;
        }
        // A receiver may change what it gets; each one but the last gets its own copy.
        if (k + 1 < n) {
            AudioNoteRequest copy = *request;
            list[k].target->ReceiveAudioNoteRequest(&copy);
        } else {
            list[k].target->ReceiveAudioNoteRequest(request);
        }
        LeaveHandling();
    }
}

}  // namespace

void MidiModul::SendAudioNoteRequest(AudioNoteRequest* request) {
    if (mute.load(std::memory_order_relaxed) != 0 || tlsDepth >= kMaxDeliveryDepth) return;
    ++tlsDepth;
    SendRequest(*this, PublishedWires().audio, request);
    --tlsDepth;
}

void MidiModul::SendAudioNoteRequestToTrackOutput(AudioNoteRequest* request, int list) {
    if (mute.load(std::memory_order_relaxed) != 0 || tlsDepth >= kMaxDeliveryDepth) return;
    ++tlsDepth;
    SendRequest(*this, PublishedWires().Individual(list), request);
    --tlsDepth;
}

void MidiModul::PassAudioNoteChunk(MidiModul* module, MidiModul* caller, EineAudioNote* note, float* samples,
                                   int start, int count, bool first, bool last) {
    if (module == nullptr || note == nullptr) return;
    // Never past the note's samples, nor past the buffer it holds.
    int32_t total = note->sampleCount;
    if (samples == note->samples.data()) total = std::min(total, static_cast<int32_t>(note->samples.size()));
    start = std::max(start, 0);
    if (int64_t{start} + count > total) count = std::max(total - start, 0);
    count = std::max(count, 0);
    if (module->auxiliary != nullptr) {
        float* processed =
            module->auxiliary->ProcessAudioNoteChunk(caller, note, samples, start, count, first, last);
        // Only the note's own replacement buffer is taken: its owner is then clear.
        if (processed != nullptr && !note->replacement.empty() && processed == note->replacement.data()) {
            samples = processed;
            if (last) {
                note->samples.swap(note->replacement);
                samples = note->samples.data();
            }
        }
    }
    module->ProcessAudioNoteChunk(caller, note, samples, start, count, first, last);
}

void MidiModul::ReceiveAudioMixed(float* block, int count) {
    if (audioSourceCount.load(std::memory_order_relaxed) < 2) {
        ProcessAudio(block, count);
        if (forwardAudio != 0) SendAudio(block, count);
        return;
    }
    if (count < 0 || static_cast<size_t>(count) > mixBlock.size()) return;  // sized for another driver
    const int32_t buffer = engine_.AudioCallCounter.load(std::memory_order_relaxed);
    if (buffer != bufferNumber) {
        bufferNumber = buffer;
        missingBlocks = audioSourceCount.load(std::memory_order_relaxed) - 1;
        CopyBlock(block, mixBlock.data(), count);
        return;
    }
    --missingBlocks;
    AddBlock(block, mixBlock.data(), count);
    if (missingBlocks == 0) {
        ProcessAudio(mixBlock.data(), count);
        if (forwardAudio != 0) SendAudio(mixBlock.data(), count);
    }
}

void MidiModul::CopyBlock(const float* source, float* destination, int count) {
    std::copy(source, source + IMax(count, 0), destination);
}

void MidiModul::AddBlock(const float* source, float* destination, int count) {
    for (int i = 0; i < count; ++i) destination[i] += source[i];
}

void MidiModul::ReceiveControl(MidiChannelMessage* event) {
    lastControlInput.Store(*event);
    if (event->status != kController) return;
    receivers_->Dispatch(TakesRawControllerValues(), event->channel, event->data1, event->data2);
    QueueMeter(kMeterControlInput, event->data2, event->dueTick + 50, 2);
}

Table* MidiModul::ParameterTable(int index) {
    auto entry = [](auto& array, int i) -> Table* {
        if (i < 0 || static_cast<size_t>(i) >= array.size()) return nullptr;
        return array[static_cast<size_t>(i)].get();
    };
    if (index < 2) return entry(tables3, index);
    return entry(tables2, index - 2);
}

void MidiModul::QueueMeter(uint32_t slot, int32_t target, int32_t deadline, int32_t steps) {
    // A track's meter comes with its request: engine threads cannot look tracks up.
    MeterRequest* found = slot < kMeterTrackFirst ? FindMeter(slot) : nullptr;
    if (found != nullptr) QueueMeter(slot, *found, target, deadline, steps);
}

void MidiModul::QueueMeter(uint32_t slot, MeterRequest& r, int32_t target, int32_t deadline, int32_t steps) {
    r.target.store(target, std::memory_order_relaxed);
    r.deadline.store(deadline, std::memory_order_relaxed);
    r.steps.store(steps, std::memory_order_relaxed);
    engine_.MeterQueue.AddMeter(MeterIdOf(slot), r);
}

void MidiModul::SetActive(bool on) {
    active.store(on ? 1 : 0, std::memory_order_relaxed);
    engine_.WakeSlowThread();
}

void MidiModul::PostNotification(int code) {
    engine_.Notifier().Post({code, id_});
}

namespace {
MidiModul* NthTarget(const WireList& list, int n) {
    if (n < 0 || static_cast<size_t>(n) >= list.size()) return nullptr;
    const AusgangSystem& w = list[static_cast<size_t>(n)];
    tlsDeliveryFlag = w.input != kInputSignal ? 1 : 0;
    return w.target;
}
}  // namespace

MidiModul* MidiModul::OutputTarget(int n) {
    return NthTarget(PublishedWires().main, n);
}
MidiModul* MidiModul::DataOutputTarget(int n) {
    return NthTarget(PublishedWires().data, n);
}
MidiModul* MidiModul::IndexedOutputTarget(int list, int n) {
    return NthTarget(PublishedWires().Indexed(list), n);
}
MidiModul* MidiModul::TrackOutputTarget(int list, int n) {
    return NthTarget(PublishedWires().Individual(list), n);
}
MidiModul* MidiModul::SyncTarget(int n) {
    const WireList& l = PublishedWires().sync;
    return n >= 0 && static_cast<size_t>(n) < l.size() ? l[static_cast<size_t>(n)].target : nullptr;
}
MidiModul* MidiModul::AudioTarget(int n) {
    const WireList& l = PublishedWires().audio;
    return n >= 0 && static_cast<size_t>(n) < l.size() ? l[static_cast<size_t>(n)].target : nullptr;
}
int MidiModul::DeliveryFlag() {
    return tlsDeliveryFlag;
}

}  // namespace zelvo

#include "MidiModul.h"

#include <algorithm>

#include "NumericHelpers.h"
#include "ReceiveParameter.h"
#include "Table.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// Per-thread delivery state: the wire's input of the current delivery, the depth of
// nested deliveries and how many deliveries one outer event has caused. The last two
// stop wiring loops, which would otherwise recurse until the stack overflows or, with
// branching loops, never finish.
thread_local int tlsDeliveryFlag = 0;
thread_local int tlsDepth = 0;
thread_local int tlsDeliveries = 0;
constexpr int kMaxDeliveriesPerEvent = 20000;

}  // namespace

void MidiModul::LastMessage::Store(const MidiChannelMessage& e) {
    channel.store(e.channel, std::memory_order_relaxed);
    status.store(e.status, std::memory_order_relaxed);
    data1.store(e.data1, std::memory_order_relaxed);
    data2.store(e.data2, std::memory_order_relaxed);
    valid.store(true, std::memory_order_release);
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

WireList* MidiModul::ListOf(int32_t kind, int32_t index) {
    switch (kind) {
        case kKindNotes:
            return &wires_.main;
        case kKindControl:
            return &wires_.data;
        case kKindMetronomeSync:
        case kKindListenerSync:
            return &wires_.sync;
        case kKindListenerToPlayer:
            return &wires_.listenerToPlayer;
        case kKindAudio:
        case kKindAudioFromPlayer:
        case kKindAudioFromIn:
            return &wires_.audio;
        default:
            break;
    }
    if (kind >= kKindTrackFirst && kind <= kKindTrackLast) {
        if (index < 0 || index >= kIndividualLists) return nullptr;
        if (wires_.individual.size() <= static_cast<size_t>(index))
            wires_.individual.resize(static_cast<size_t>(index) + 1);
        return &wires_.individual[static_cast<size_t>(index)];
    }
    if (kind >= kKindIndexedBase && kind < kKindIndexedBase + kIndexedLists) {
        const int n = kind - kKindIndexedBase;
        if (wires_.indexed.size() <= static_cast<size_t>(n))
            wires_.indexed.resize(static_cast<size_t>(n) + 1);
        return &wires_.indexed[static_cast<size_t>(n)];
    }
    return nullptr;
}

void MidiModul::ConnectOutput(MidiModul* source, MidiModul* target, int32_t kind, int32_t input,
                              int32_t index) {
    if (source == nullptr || target == nullptr) return;
    ZelvoEngine& engine = source->engine_;

    if (engine.WireDeleteMode) {
        engine.WireDeleteMode = false;
        if (engine.NumberOf(source) <= 0 || engine.NumberOf(target) <= 0) return;
        WireList* list = source->ListOf(kind, index);
        if (list == nullptr) return;
        auto it = std::find_if(list->begin(), list->end(),
                               [target](const AusgangSystem& w) { return w.target == target; });
        if (it == list->end()) return;
        list->erase(it);
        if (kind == kKindMetronomeSync) target->linkedMetronome.store(nullptr);
        if (kind == kKindListenerSync || kind == kKindListenerToPlayer) target->linkedListener.store(nullptr);
        if ((kind == kKindAudioFromPlayer || kind == kKindAudioFromIn || (kind == kKindAudio && input != 0)))
            target->audioSourceCount.fetch_sub(1);
        source->Publish();
        return;
    }

    if (input != kInputControl) target->SourceWired(*source, input);

    const auto append = [&](WireList& list, int32_t storedInput) {
        list.push_back({target, storedInput});
        source->Publish();
    };
    UserDialogs& dialogs = engine.Dialogs();

    if (kind == kKindNotes || kind == kKindControl ||
        (kind >= kKindIndexedBase && kind < kKindIndexedBase + kIndexedLists)) {
        append(*source->ListOf(kind, index), input);
        return;
    }
    if (kind >= kKindByOutputNumberBase && kind < kKindByOutputNumberBase + kIndexedLists) {
        const int n = kind - kKindByOutputNumberBase;
        bool any = false;
        for (const int i : source->ListsOfOutputNumber(n)) {
            if (i < 0 || i >= kIndexedLists) continue;
            source->ListOf(kKindIndexedBase + i, 0)->push_back({target, input});
            any = true;
        }
        if (any) source->Publish();
        return;
    }
    if (kind >= kKindTrackFirst && kind <= kKindTrackLast) {
        if (WireList* list = source->ListOf(kind, index)) append(*list, input);
        return;
    }
    switch (kind) {
        case kKindMetronomeSync:
            if (input != kInputControl) return;
            if (target->linkedMetronome.load() != nullptr) {
                dialogs.MessageBox("Only one metronome for each sync-input!", "Message");
                return;
            }
            append(source->wires_.sync, kInputControl);
            target->linkedMetronome.store(source);
            return;
        case kKindListenerToPlayer:
            if (input != kInputListener) return;
            if (target->linkedListener.load() != nullptr) {
                dialogs.MessageBox("Only one Listener for each Player!", "Message");
                return;
            }
            append(source->wires_.listenerToPlayer, kInputListener);
            target->linkedListener.store(source);
            return;
        case kKindListenerSync:
            if (input != kInputListenerSync && input != kInputControl) return;
            if (target->linkedListener.load() != nullptr) {
                dialogs.MessageBox("Only one Listener for each metronome-sync-input!", "Message");
                return;
            }
            append(source->wires_.sync, kInputControl);
            target->linkedListener.store(source);
            return;
        case kKindAudio:
        case kKindAudioFromPlayer:
        case kKindAudioFromIn:
            if (input != kInputSignal && input != kInputAudio) return;
            append(source->wires_.audio, kInputSignal);
            if (!(kind == kKindAudio && input == kInputSignal)) target->audioSourceCount.fetch_add(1);
            return;
        default:
            return;  // no wire for any other combination
    }
}

int MidiModul::RemoveWiresTo(const MidiModul* target) {
    int removed = 0;
    const auto strip = [&](WireList& list) {
        const auto before = list.size();
        std::erase_if(list, [target](const AusgangSystem& w) { return w.target == target; });
        removed += static_cast<int>(before - list.size());
    };
    strip(wires_.main);
    strip(wires_.data);
    strip(wires_.sync);
    strip(wires_.audio);
    strip(wires_.listenerToPlayer);
    for (auto& l : wires_.indexed) strip(l);
    for (auto& l : wires_.individual) strip(l);
    if (removed > 0) Publish();
    return removed;
}

void MidiModul::Deliver(const AusgangSystem& wire, MidiChannelMessage* event) {
    if (tlsDepth == 0) tlsDeliveries = 0;
    if (tlsDepth >= kMaxDeliveryDepth || ++tlsDeliveries > kMaxDeliveriesPerEvent) {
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

void MidiModul::QueueMeter(MeterSlot slot, int32_t target, int32_t deadline, int32_t steps) {
    MeterRequest& r = meters_[slot];
    r.target.store(target, std::memory_order_relaxed);
    r.deadline.store(deadline, std::memory_order_relaxed);
    r.steps.store(steps, std::memory_order_relaxed);
    engine_.MeterQueue.AddMeter(MeterIdOf(slot), r);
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

/*
 * Remembers the notes and audio it receives, evaluates them at a steady interval and sends the
 * results as controller values. Incoming events are queued into the current Memory; SlowTick
 * processes those that are due, runs the Evaluation and lets the sends leave. Work for the GUI
 * thread is posted as codes and done in HandleNotification. ReplaceMemory swaps the whole Memory
 * while other threads run: they use it inside GracePeriod read sections, the old one is freed
 * after these end, and slowWork_ holds the slow thread off. Note handles carry the memory's
 * generation, so they fail after a swap.
 */
#include "DatListener.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "DatPitchToMidi.h"
#include "Evaluation.h"
#include "GracePeriod.h"
#include "Memory.h"
#include "NumericHelpers.h"
#include "ReceiveParameter.h"
#include "Table.h"
#include "TableStore.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// The Listeners in the engine now. A memory that links to another names it only by the
// address its requests carried: the link is followed only while that one is listed here.
struct ListenerRoll {
    std::mutex mutex;
    std::vector<DatListener*> listeners;
};

// Never destroyed: a Listener may outlive the statics at exit.
ListenerRoll& RollOfListeners() {
    static auto* roll = new ListenerRoll;
    return *roll;
}

void UnlistListener(const DatListener* listener) {
    ListenerRoll& roll = RollOfListeners();
    const std::lock_guard lock(roll.mutex);
    // Runs from Unpublishing and again from the destructor; erasing an address that is no longer
    // listed changes nothing.
    std::erase(roll.listeners, listener);
}

constexpr int32_t kHintCaptionLength = 11;
constexpr float kInputLevelFloor = 0.014f;

}  // namespace

// A name "Tempo" on channel 1, controller 20 gives "Tempo", then "Channel 1, Controller 20", and a
// third line once a value was sent. A text set by SetParameterOutputHint replaces its number. Call
// this after changing any of these fields, since the hint is stored.
void ListenerParameterOutput::UpdateHintString() {
    hint = name + "\nChannel " + (channelText.empty() ? std::to_string(channel) : channelText) +
           ", Controller " + (controllerText.empty() ? std::to_string(controller) : controllerText);
    if (!lastValueText.empty()) hint += "\nLast value " + lastValueText;
}

// The order counts: the sends hold references to the Listener and its evaluation, so the
// evaluation is made first. Registering as a note source and joining the roll come after memory
// and evaluation exist, because other threads can find the Listener from then on.
DatListener::DatListener(ZelvoEngine& engine, int32_t notes, int32_t samples) : MidiModul(engine) {
    evaluationDeadline_.store(engine.Now() + kEvaluationInterval, std::memory_order_relaxed);
    // The two real-time control parameters: listening (channel 1, controller 64) and forget
    // (channel 1, controller 1). Owned, so values reach SetRemoteParameter.
    Parameters().push_back(std::make_unique<AReceiveParameter>(
        &boundWords_[0], ReceiveParameterSettings{.ownIndex = 0,
                                                  .channel = 1,
                                                  .controller = 64,
                                                  .minimum = 0,
                                                  .maximum = 1,
                                                  .parameterId = kListeningParameter,
                                                  .owner = this}));
    Parameters().push_back(std::make_unique<AReceiveParameter>(
        &boundWords_[1], ReceiveParameterSettings{.ownIndex = 1,
                                                  .channel = 1,
                                                  .controller = 1,
                                                  .minimum = 0,
                                                  .maximum = 1,
                                                  .parameterId = kForgetParameter,
                                                  .owner = this}));
    ProbeMemory(sizeof(Memory));
    memory_.store(new Memory(this, notes, samples, AudioStream(), &engine.Dialogs()),
                  std::memory_order_release);
    // -1 marks a parameter number that has no output.
    parameterMap_.fill(-1);
    surpriseDeadline_.store(engine.Now() + kEvaluationInterval, std::memory_order_relaxed);
    ProbeMemory(sizeof(Evaluation));
    evaluation_ = std::make_unique<Evaluation>(this);
    ProbeMemory(sizeof(ParameterSends));
    sends_ = std::make_unique<ParameterSends>(*this, *evaluation_);
    type = kTypeListener;
    forwardAudio = 0;
    engine.NoteSources.Register(noteSourceId_, this);
    {
        ListenerRoll& roll = RollOfListeners();
        const std::lock_guard lock(roll.mutex);
        roll.listeners.push_back(this);
    }
    // The private tracker counts as an Audio to Midi module while the Listener lives.
    ProbeMemory(sizeof(DatPitchToMidi));
    tracker_ = std::make_unique<DatPitchToMidi>(engine);
    tracker_->PrivateTarget = this;
    engine.CountOwnModule(kTypePitchToMidi, 1);
}

DatListener::~DatListener() {
    // A lookup that found this Listener has returned once this returns.
    engine_.NoteSources.Unregister(noteSourceId_);
    UnlistListener(this);
    // The engine frees a module only after no engine thread can reach it, its tracker too.
    tracker_.reset();
    evaluation_.reset();
    delete memory_.exchange(nullptr, std::memory_order_acq_rel);
}

// Never null: without a stream record the Listener's own one serves, which PrepareAudioStream
// fills.
const Asio_IO_Info* DatListener::AudioStream() const {
    if (const Asio_IO_Info* stream = AudioStreamRecord()) return stream;
    return &ownStream_;
}

// --- the tempo hand-over ---

TempoHandOver::Found DatListener::FoundTempo() const {
    return {evaluation_->PerceivedTempo, evaluation_->Numerator, evaluation_->Denominator};
}

int32_t DatListener::PredictedBeat() const {
    return evaluation_->NextBeat;
}

int32_t DatListener::BeatTolerance() const {
    return evaluation_->BeatTolerance;
}

int32_t DatListener::StartWindow() const {
    return evaluation_->TempoStart;
}

void DatListener::ArmStartWindow(int32_t deadline) {
    evaluation_->TempoStart = deadline;
    evaluation_->NextBeat = 0;
}

// Closes the window only if it still has this deadline. Armed for 5000 and then again for 6000, a
// late close for 5000 returns false and leaves the newer window open.
bool DatListener::CloseStartWindow(int32_t deadline) {
    return evaluation_->TempoStart.CompareExchange(deadline, 0);
}

// Reports a request once, as reading it also clears it. Test and clear are separate steps, so one
// thread should do the taking.
bool DatListener::TakeStopRequest() {
    if (evaluation_->StopRequest == 0) return false;
    evaluation_->StopRequest = 0;
    return true;
}

void DatListener::ResetTempo() {
    evaluation_->ResetPulseSensor();
}

// --- remembered notes by handle ---

RememberedNoteRef DatListener::NoteRef(int32_t index) {
    GracePeriod::ReadSection section;
    const Memory* memory = CurrentMemory();
    if (memory == nullptr) return {};
    // The index is not checked here; MemoryOf tests it when the handle is used. The generation is
    // what makes the handle stale after a replacement.
    return {.listener = noteSourceId_, .generation = memory->Generation(), .index = index};
}

bool DatListener::CopyRememberedCurve(const RememberedNoteRef& note, CopiedNoteCurve& out) {
    GracePeriod::ReadSection section;
    const Memory* memory = CurrentMemory();
    if (memory == nullptr || note.listener != noteSourceId_ || memory->Generation() != note.generation)
        return false;
    return memory->CopyNoteCurve(note.index, out);
}

bool DatListener::IsCurrent(const RememberedNoteRef& note) const {
    GracePeriod::ReadSection section;
    return MemoryOf(note) != nullptr;
}

// Gives the reader the indices it needs to walk the notes itself. No lock spans these reads, so
// the fields need not all belong to the same evaluation. The group still being played sits in slot
// kGroupRing, one past the finished ones, so the group arrays need that extra entry.
PhraseRing DatListener::Ring() const {
    GracePeriod::ReadSection section;
    const Memory* memory = memory_.load(std::memory_order_acquire);
    if (memory == nullptr) return {};
    const Evaluation& e = *evaluation_;
    return {.generation = memory->Generation(),
            .capacity = memory->Capacity,
            .writeIndex = memory->WriteIndex,
            .wrapped = e.NotYetWrapped == 0,
            .nextGroupStart = e.NextGroupStart,
            .heldNotes = memory->HeldNotes,
            .oldestAudioNote = memory->OldestAudioNote,
            .groupCount = e.GroupCounter,
            .live = {.first = e.GroupFirst[kGroupRing], .last = e.GroupLast[kGroupRing]}};
}

// The memory in use when the handle names one of its notes; null otherwise. Inside a read
// section.
const Memory* DatListener::MemoryOf(const RememberedNoteRef& note) const {
    const Memory* memory = memory_.load(std::memory_order_acquire);
    if (memory == nullptr || note.listener != noteSourceId_ || memory->Generation() != note.generation ||
        note.index < 0 || note.index > memory->LastIndex)
        return nullptr;
    return memory;
}

bool DatListener::ReadNote(const RememberedNoteRef& note, RememberedNoteWords& out) const {
    GracePeriod::ReadSection section;
    const Memory* memory = MemoryOf(note);
    if (memory == nullptr) return false;
    const EineMemoryNote& n = memory->Notes[static_cast<size_t>(note.index)];
    out = {.onset = n.Onset,
           .pitch = n.Pitch,
           .velocity = n.Velocity,
           .length = n.Length,
           .ticksToNext = n.TicksToNext,
           .restBefore = n.RestBefore,
           .chordSize = n.ChordSize,
           .chordPosition = n.ChordPosition,
           .chordOrder = n.ChordOrder,
           .melody = n.IsMelody != 0,
           .groupNumber = n.GroupNumber,
           .hasAudio = n.HasAudio()};
    return true;
}

// Finds a finished group by age, 0 being the latest. GroupWrite is the next slot to fill, and
// adding twice the ring size keeps the sum from going negative before the modulo: with a ring of
// 8, GroupWrite 2 and back 3, 2 - 1 - 3 + 16 = 14 gives slot 6.
PhraseGroup DatListener::GroupBack(int back) const {
    if (back < 0 || back >= kGroupRing) return {};
    const Evaluation& e = *evaluation_;
    // A dropped group's slot holds -1, as does one never written.
    const auto slot = static_cast<size_t>((e.GroupWrite - 1 - back + 2 * kGroupRing) % kGroupRing);
    const int32_t first = e.GroupFirst[slot];
    if (first < 0) return {};
    return {.first = first, .last = e.GroupLast[slot]};
}

bool DatListener::Rebuilding() const {
    return frozen_.load(std::memory_order_acquire) != 0;
}

// Audio of its own comes before a link: a memory that kept any segment reports Records even if it
// also holds a reference.
RecordedAudio DatListener::AudioState() const {
    GracePeriod::ReadSection section;
    const Memory* memory = memory_.load(std::memory_order_acquire);
    if (memory == nullptr) return RecordedAudio::None;
    if (memory->Audio->Kept()) return RecordedAudio::Records;
    return memory->LastAudioRef.Load() != nullptr ? RecordedAudio::Linked : RecordedAudio::None;
}

// The stored address is only compared, never dereferenced, so one left by a deleted Listener
// matches nothing here. The comparison goes through PhraseSource because that base may lie at
// another address than the DatListener itself. Lock and read section both end on return, so a
// caller that uses the result needs a read section of its own.
PhraseSource* DatListener::LinkedSource() const {
    GracePeriod::ReadSection section;
    const Memory* memory = memory_.load(std::memory_order_acquire);
    if (memory == nullptr || memory->Audio->Kept()) return nullptr;
    const void* linked = memory->LastAudioRef.Load();
    if (linked == nullptr) return nullptr;
    ListenerRoll& roll = RollOfListeners();
    const std::lock_guard lock(roll.mutex);
    for (DatListener* l : roll.listeners)
        if (l != this && static_cast<const void*>(static_cast<PhraseSource*>(l)) == linked) return l;
    return nullptr;
}

// Copies a note's samples and marks into the caller's buffer, so the result stays usable when the
// ring is overwritten or the memory replaced. It points into that copy, though, and lasts only
// until the copy is changed or destroyed.
bool DatListener::ReadNoteAudio(const RememberedNoteRef& note, RecordedNoteCopy& copy,
                                RememberedNoteAudio& out) const {
    GracePeriod::ReadSection section;
    const Memory* memory = MemoryOf(note);
    if (memory == nullptr) return false;
    const EineMemoryNote& n = memory->Notes[static_cast<size_t>(note.index)];
    const int32_t start = n.AudioStart;
    const int32_t capacity = memory->Audio->Capacity();
    if (start < 0 || start >= capacity) return false;
    const int32_t length = n.Length;
    const int64_t rate = memory->Audio->SampleRate();
    // A note cannot run past the ring's end, as recording starts a new segment there. A known
    // length also limits the copy: length 500 at 48000 Hz allows 500 * 48000 / 200 = 120000
    // samples. The product is taken in 64 bits because 60000 * 48000 already exceeds 32.
    int64_t most = capacity - start;
    if (length > 0) most = std::min<int64_t>(most, int64_t{length} * rate / 200);
    // The buffer only grows, so reading one note after another seldom allocates. Its size is
    // therefore no measure of the note; count is.
    if (copy.samples.size() < static_cast<size_t>(most)) copy.samples.resize(static_cast<size_t>(most));
    const int32_t count = memory->CopyNoteAudio(note.index, copy.samples.data(), static_cast<int32_t>(most));
    if (count <= 0) return false;
    {
        // The marks are lists that can grow while they are read, so they are copied under their
        // lock.
        std::lock_guard lock(memory->MarksLock);
        copy.marks.pitchBends.assign(n.Marks.pitchBends.begin(), n.Marks.pitchBends.end());
        copy.marks.controllers.assign(n.Marks.controllers.begin(), n.Marks.controllers.end());
    }
    out = {};
    out.ring = copy.samples.data();
    out.ringSize = count;
    out.first = 0;
    out.count = count;
    out.length = length;
    out.pitch = n.Pitch;
    out.velocity = n.Velocity;
    out.marks = &copy.marks;
    out.note = note;
    return true;
}

// -1 answers a word outside the block; a stored -1 looks the same to the caller.
int32_t DatListener::EvaluationValue(PhraseBlock block, int word) const {
    const Evaluation& e = *evaluation_;
    if (word < 0) return -1;
    const auto w = static_cast<size_t>(word);
    switch (block) {
        case PhraseBlock::Main:
            return word < kEvaluationWords ? (*e.Main)[w].Load() : -1;
        case PhraseBlock::Aux:
            return word < kEvaluationWords ? (*e.Aux)[w].Load() : -1;
        case PhraseBlock::Live:
            return word < kLiveWords ? (*e.Live)[w].Load() : -1;
    }
    return -1;
}

// --- input: the delivering threads and the audio thread ---

void DatListener::Receive(MidiChannelMessage* event) {
    // Events that arrive during a replacement are dropped, not held back. The read section keeps
    // the memory alive while the event is queued, even if it is swapped at that moment.
    if (event == nullptr || frozen_.load(std::memory_order_acquire) != 0) return;
    GracePeriod::ReadSection section;
    if (Memory* memory = CurrentMemory()) memory->QueueMidiEvent(*event);
}

void DatListener::ReceiveAudioNoteRequest(AudioNoteRequest* request) {
    if (request == nullptr || frozen_.load(std::memory_order_acquire) != 0) return;
    GracePeriod::ReadSection section;
    if (Memory* memory = CurrentMemory()) memory->QueueAudioNoteRequest(*request);
}

void DatListener::ReceiveAudio(float* block, int count) {
    // A block an Audio to Midi module tracked already is only stored; any other goes
    // through the private tracker, whose notes come back through Receive and whose delayed
    // block comes back to be stored.
    if (engine_.AudioAlreadyTracked.load(std::memory_order_relaxed))
        ReceiveAudioMixed(block, count);
    else
        tracker_->ReceiveAudio(block, count);
    // The mark holds for one block; left set, it would keep the next block from the tracker and
    // its notes would be missed.
    engine_.AudioAlreadyTracked.store(false, std::memory_order_relaxed);
}

std::vector<MidiModul*> DatListener::OwnModules() const {
    return {tracker_.get()};
}

void DatListener::Unpublishing() {
    // Before the engine retires it: a reader that still finds it here holds it safely.
    UnlistListener(this);
    // Takes back the one counted in the constructor.
    engine_.CountOwnModule(kTypePitchToMidi, -1);
}

void DatListener::ProcessAudio(float* block, int count) {
    if (block == nullptr || count <= 0) return;
    // Only the recording pauses during a replacement; the input meter below goes on.
    if (rebuilding_.load(std::memory_order_acquire) == 0) {
        GracePeriod::ReadSection section;
        Memory* memory = CurrentMemory();
        if (memory != nullptr && memory->Audio->Capacity() >= kAudioRecordingMinimum)
            memory->Audio->StoreBlock(block, count);
    }
    MidiModul* in = engine_.ActiveInForEngine();
    float level = in != nullptr ? in->inputLevel.load(std::memory_order_relaxed) : 0.0f;
    // Written as a negated comparison so that NaN becomes 0 as well. At the floor the meter gets
    // 0.014 * 128, cut to 1; a level of 0.5 gives 64.
    if (!(level >= kInputLevelFloor)) level = 0.0f;
    if (level != 0.0f) QueueInputMeter(static_cast<int32_t>(level * 128.0f), engine_.Now() + 50, 3);
}

void DatListener::QueueInputMeter(int32_t target, int32_t deadline, int32_t steps) {
    QueueMeter(kMeterSignalInput, target, deadline, steps);
}

// --- the slow thread ---

void DatListener::SlowTick(int32_t tick) {
    if (!Listening()) return;
    // Forget holds the lock while it replaces the memory and resets the evaluation.
    std::unique_lock lock(slowWork_, std::try_to_lock);
    // Skips the tick when the lock is taken, so the slow thread never waits for a replacement or
    // for outputs being rearranged.
    if (!lock.owns_lock()) return;
    GracePeriod::ReadSection section;
    Memory* memory = CurrentMemory();
    if (memory == nullptr || frozen_.load(std::memory_order_acquire) != 0) return;
    // Due notes go in first, so the evaluation of the same tick already counts them.
    memory->ProcessDueBufferNotes();
    EvaluateIfDue(tick);
}

void DatListener::EvaluateIfDue(int32_t tick) {
    const int32_t deadline = evaluationDeadline_.load(std::memory_order_relaxed);
    if (tick > deadline) {
        evaluation_->Tick(tick);
        // The controllers leave from here, whatever the GUI thread is doing.
        sends_->AfterEvaluation(engine_.Now());
        evaluations_.fetch_add(1, std::memory_order_relaxed);
        // Whole steps keep the cycle at 25 ticks on average, however the slow passes fall;
        // restarting from now would add the lateness of every pass to every cycle. Only a
        // cycle missed whole (not listening, frozen) restarts from now, so none come in a burst.
        const int32_t now = engine_.Now();
        // With a deadline of 1000 and a pass at 1003 the next is 1025, not 1028. If the pass only
        // comes at 1060, 1025 has gone by and the next is 1085.
        const int32_t next = deadline + kEvaluationInterval;
        evaluationDeadline_.store(next >= now ? next : now + kEvaluationInterval, std::memory_order_relaxed);
    }
    const int32_t surprise = surpriseDeadline_.load(std::memory_order_relaxed);
    // One step of 25 ticks per slow tick, so a lagging deadline catches up gradually.
    if (tick > surprise) {
        surpriseDeadline_.store(surprise + kEvaluationInterval, std::memory_order_relaxed);
        if (Surprise.Enabled.Load() != 0) Surprise.UpdateSurprise(*evaluation_->Live);
    }
}

// --- real-time control: the delivering thread ---

void DatListener::SetRemoteParameter(int id, int value) {
    // Runs on the delivering thread, so it only posts and leaves the change to HandleNotification
    // on the GUI thread. Comparing with the present state keeps a repeated controller value from
    // posting again. Forget reacts to 1 and ignores the return to 0.
    if (id == kListeningParameter) {
        if (value >= 1 && !Listening()) PostNotification(kListenerStartListening);
        if (value == 0 && Listening()) PostNotification(kListenerStopListening);
    } else if (id == kForgetParameter && value >= 1) {
        PostNotification(kListenerForget);
    }
}

// --- the GUI thread ---

void DatListener::PostAlert(ListenerAlert alert) {
    // An alert travels as the base code plus its number, and ShowAlert subtracts the base again.
    // HandleNotification accepts codes up to WrapProblemBack, so an alert added behind that one
    // needs the bound moved.
    PostNotification(kListenerAlertBase + static_cast<int>(alert));
}

void DatListener::ShowAlert(int code) {
    if (!engine_.Settings.DebugAlerts.load(std::memory_order_relaxed)) return;
    const std::string name =
        View != nullptr ? View->StoredModuleName() : "Listener " + std::to_string(engine_.NumberOf(this));
    const ListenerAlertText t =
        TextOfListenerAlert(static_cast<ListenerAlert>(code - kListenerAlertBase), name);
    engine_.Dialogs().MessageBox(t.text, t.title);
}

void DatListener::ShowActiveState(bool down) {
    // The window's listening switch writes the flag as its own click does.
    if (ParameterWindow != nullptr)
        ParameterWindow->ShowListening(down);
    else
        SetActive(down);
    if (View != nullptr) View->ShowListening(down);
}

void DatListener::HandleNotification(int code) {
    switch (code) {
        case kListenerEvaluated:
            ShowSentValues();
            if (ParameterWindow != nullptr) ParameterWindow->Refresh();
            if (View != nullptr) View->ListenerEvaluated();
            break;
        case kListenerStartListening:
            ShowActiveState(true);
            break;
        case kListenerStopListening:
            ShowActiveState(false);
            break;
        case kListenerForget:
            if (View != nullptr) View->ShowForgetBlank(true);
            Forget();
            // Has to follow Forget, which puts a new Memory in place: the flag belongs on that
            // one.
            if (Memory* memory = CurrentMemory()) memory->Suspended = 1;
            break;
        case kListenerSuspended:
            if (View != nullptr) View->ShowForgetBlank(false);
            break;
        default:
            if (code >= kListenerAlertBase &&
                code <= kListenerAlertBase + static_cast<int>(ListenerAlert::WrapProblemBack))
                ShowAlert(code);
            break;
    }
}

// Asks for the audio size the old ring really got, so one that was halved for lack of RAM is not
// first tried at full size again. The note count is the one requested.
void DatListener::Forget() {
    const Memory* old = CurrentMemory();
    if (old == nullptr) return;
    ReplaceMemory(old->RequestedCapacity, old->Audio->Capacity());
}

void DatListener::ResizeMemory(int32_t notes, int32_t samples) {
    ReplaceMemory(IMax(notes, 2), IMax(samples, 0));
}

// Works in a fixed order: frozen_ stops new events, active and rebuilding_ stop listening and
// recording, and only then is the memory exchanged. The evaluation is reset before the flags are
// lifted, since its groups hold note indices into the old memory. Listening returns to what it
// was. Opening any flag earlier would let notes into the new memory while the evaluation still
// describes the old one.
void DatListener::ReplaceMemory(int32_t notes, int32_t samples) {
    // The slow thread finishes its tick first and skips ticks until the evaluation is reset.
    std::unique_lock lock(slowWork_);
    frozen_.store(1, std::memory_order_release);
    const int32_t listening = active.exchange(0, std::memory_order_acq_rel);
    rebuilding_.store(1, std::memory_order_release);

    // Threads already past the frozen check may still hold the old memory: it is freed
    // once every one has left its read section.
    auto* fresh = new Memory(this, notes, samples, AudioStream(), &engine_.Dialogs());
    memoryGeneration_.fetch_add(1, std::memory_order_acq_rel);
    Memory* old = memory_.exchange(fresh, std::memory_order_acq_rel);
    GracePeriod::Instance().Retire([old] { delete old; });

    evaluation_->Reset();
    // Covers the whole array, the live group's slot included: index 0 is a real note, so only -1
    // can mean no group.
    for (size_t i = 0; i < evaluation_->GroupFirst.size(); ++i) {
        evaluation_->GroupFirst[i] = -1;
        evaluation_->GroupLast[i] = -1;
    }
    evaluation_->GroupWrite = 0;
    evaluation_->GroupRead = 0;

    active.store(listening, std::memory_order_release);
    rebuilding_.store(0, std::memory_order_release);
    frozen_.store(0, std::memory_order_release);
    // Released before the other modules are told, so their handlers run without this lock and may
    // call back into the Listener.
    lock.unlock();
    // What the modules reading it took from the old memory goes with it.
    for (MidiModul* m : engine_.Modules)
        if (m != nullptr && m->linkedListener.load(std::memory_order_acquire) == this)
            m->LinkedMemoryReplaced();
}

void DatListener::PrepareAudioStream(const AudioStreamFormat& format) {
    MidiModul::PrepareAudioStream(format);
    // The own record is filled before the memory is prepared, because AudioStream may hand out
    // just this record.
    ownStream_.frames.store(format.framesPerBuffer, std::memory_order_relaxed);
    ownStream_.samplesPerBlock.store(format.samplesPerBlock, std::memory_order_relaxed);
    ownStream_.sampleRate.store(format.sampleRate, std::memory_order_relaxed);
    ownStream_.bufferDuration.store(format.bufferDurationMs, std::memory_order_relaxed);
    if (Memory* memory = CurrentMemory()) memory->PrepareAudioStream(*AudioStream());
}

// --- parameter outputs: the GUI thread ---

int32_t DatListener::AddParameterOutput(int32_t n, const std::string& name, int32_t channel,
                                        int32_t controller) {
    // Returns the slot of the output for n, or -1. An output that exists is switched on again and
    // keeps its name, channel and controller; the arguments are then ignored. The search may stop
    // at the first empty slot because the used ones are kept without gaps.
    if (n < 0 || n >= kParameterMapSize) return -1;
    int32_t i = 0;
    for (; i < kParameterOutputs && outputs_[static_cast<size_t>(i)] != nullptr; ++i) {
        ListenerParameterOutput& o = *outputs_[static_cast<size_t>(i)];
        if (o.parameter == n) {
            o.switchedOff = false;
            return i;
        }
    }
    // Every output taken: refused rather than written past the last.
    if (i >= kParameterOutputs) return -1;
    auto out = std::make_unique<ListenerParameterOutput>();
    out->parameter = n;
    out->slot = i;
    out->name = name;
    const size_t first = name.find_first_not_of(' ');
    // Leading spaces go and 11 characters stay: "  Tempo of the beat" becomes "Tempo of th...>". A
    // name of spaces alone gives "...>".
    out->caption =
        (first == std::string::npos ? std::string() : name.substr(first, kHintCaptionLength)) + "...>";
    out->channel = channel;
    out->controller = controller;
    out->UpdateHintString();
    {
        // The slow thread's sends look outputs up under the lock.
        std::lock_guard lock(slowWork_);
        outputs_[static_cast<size_t>(i)] = std::move(out);
        parameterMap_[static_cast<size_t>(n)] = i;
        outputCount_ = i + 1;
    }
    if (View != nullptr) View->ParameterOutputAdded(i);
    return i;
}

// Only marks the output. Slot and wires stay until RemoveSwitchedOffOutputs, so AddParameterOutput
// can still bring it back unchanged.
void DatListener::SwitchOffParameterOutput(int32_t n) {
    if (n < 0 || n >= kParameterMapSize) return;
    const int32_t i = parameterMap_[static_cast<size_t>(n)];
    if (i >= 0) outputs_[static_cast<size_t>(i)]->switchedOff = true;
}

const ListenerParameterOutput* DatListener::ParameterOutput(int32_t slot) const {
    if (slot < 0 || slot >= kParameterOutputs) return nullptr;
    return outputs_[static_cast<size_t>(slot)].get();
}

// A number without an output maps to -1, which ParameterOutput turns into null.
const ListenerParameterOutput* DatListener::ParameterOutputOf(int32_t n) const {
    if (n < 0 || n >= kParameterMapSize) return nullptr;
    return ParameterOutput(parameterMap_[static_cast<size_t>(n)]);
}

void DatListener::SetParameterOutputHint(int32_t n, const std::string& text, bool isChannel) {
    auto* out = const_cast<ListenerParameterOutput*>(ParameterOutputOf(n));
    if (out == nullptr) return;
    (isChannel ? out->channelText : out->controllerText) = text;
    out->UpdateHintString();
}

// The direct way for the GUI thread: it sends and shows at once. Taking over sentCount afterwards
// marks the value as shown, or ShowSentValues would report it a second time.
void DatListener::SendParameterValue(const MidiChannelMessage& event, int32_t n) {
    auto* out = const_cast<ListenerParameterOutput*>(ParameterOutputOf(n));
    if (out == nullptr) return;
    PassParameterValue(event, n);
    out->shownCount = out->sentCount.load(std::memory_order_relaxed);
    out->lastValueText = std::to_string(event.data2);
    out->UpdateHintString();
    if (View != nullptr) View->ParameterOutputSent(out->slot);
}

void DatListener::ShowSentValues() {
    for (int32_t i = 0; i < outputCount_; ++i) {
        ListenerParameterOutput* out = outputs_[static_cast<size_t>(i)].get();
        if (out == nullptr) continue;
        // Sends from the slow thread leave only a count and a value, and the GUI catches up here.
        // The acquire pairs with the release in PassParameterValue, so lastSent is at least as new
        // as the count. Three sends since the last look show up as one update with the latest
        // value.
        const uint32_t count = out->sentCount.load(std::memory_order_acquire);
        if (count == out->shownCount) continue;
        out->shownCount = count;
        out->lastValueText = std::to_string(out->lastSent.load(std::memory_order_relaxed));
        out->UpdateHintString();
        if (View != nullptr) View->ParameterOutputSent(out->slot);
    }
}

// Touches no strings and no window, which leaves it usable from the slow thread. The lookup needs
// slowWork_ there, as the GUI thread moves outputs under that lock.
void DatListener::PassParameterValue(const MidiChannelMessage& event, int32_t n) {
    if (n < 0 || n >= kParameterMapSize) return;
    const int32_t slot = parameterMap_[static_cast<size_t>(n)];
    ListenerParameterOutput* out = slot >= 0 ? outputs_[static_cast<size_t>(slot)].get() : nullptr;
    if (out == nullptr) return;
    // The meter shows the value at once; the panel's meters queue it.
    out->meter.target.store(event.data2, std::memory_order_relaxed);
    out->meter.deadline.store(-1, std::memory_order_relaxed);
    out->meter.steps.store(0, std::memory_order_relaxed);
    out->lastSent.store(event.data2, std::memory_order_relaxed);
    out->sentCount.fetch_add(1, std::memory_order_release);
    GracePeriod::ReadSection section;
    // The clamp works on a copy: 480 goes out as 127, where masking would give 96, while lastSent
    // keeps 480.
    MidiChannelMessage e = event;
    // Real values run past 127 (durations in ms): the output sends the nearest byte, never
    // a masked one, while the meter and hint above show the value itself.
    e.data2 = IClamp(0, 127, e.data2);
    if (!PublishedWires().Indexed(out->slot).empty())
        SendToIndexedOutput(&e, out->slot);
    else
        SendToDataOutput(&e);  // a Listener panel has no connector for it: nothing goes out
}

// Closes the gaps left by removed outputs, moving slot, map entry and wire list together. With A,
// B, C, D and B and D switched off, list 1 is erased at B, C moves to slot 1 with the list that
// slid down to it, and D's list, by now number 2, is erased next. The result is {1, 3}: slot
// numbers from before the move, in rising order.
std::vector<int32_t> DatListener::RemoveSwitchedOffOutputs() {
    std::vector<int32_t> removed;
    // The slow thread's sends look outputs up under the lock.
    std::lock_guard lock(slowWork_);
    int32_t kept = 0;
    for (int32_t i = 0; i < outputCount_; ++i) {
        auto& out = outputs_[static_cast<size_t>(i)];
        if (out == nullptr) continue;
        if (out->switchedOff) {
            parameterMap_[static_cast<size_t>(out->parameter)] = -1;
            out.reset();
            EraseIndexedList(kept);  // the later lists move down under the kept outputs
            removed.push_back(i);
            continue;
        }
        if (kept != i) {
            out->slot = kept;
            parameterMap_[static_cast<size_t>(out->parameter)] = kept;
            outputs_[static_cast<size_t>(kept)] = std::move(out);
        }
        ++kept;
    }
    outputCount_ = kept;
    return removed;
}

void DatListener::BindControlTables() {
    TableStore* store = engine_.Tables.get();
    // The order must match the constructor's: parameter 0 is listening, parameter 1 is forget.
    const char* names[2] = {kListeningTableName, kForgetTableName};
    for (size_t i = 0; i < 2; ++i) {
        std::unique_ptr<Table> copy;
        if (store == nullptr) {
            copy = std::make_unique<Table>();
            copy->name = names[i];
        } else if (const Table* t = store->Find(names[i])) {
            // The Listener works on its own copy, so the table in the store can change or go
            // without touching a dispatch in progress.
            copy = std::make_unique<Table>(*t);
        } else {
            store->RestoreMissingTable(names[i], copy);
        }
        // A table the parameter pointed at before is freed once no dispatch can hold it.
        std::unique_ptr<Table> old = std::move(tables3[i]);
        tables3[i] = std::move(copy);
        // The new pointer is published before the old table is retired; the other way round, a
        // dispatch starting later could still pick up the old one.
        Parameters()[i]->table.store(tables3[i].get(), std::memory_order_release);
        if (old != nullptr) GracePeriod::Instance().Retire([t = old.release()] { delete t; });
    }
}

// Puts the table into the first free slot and returns its index. With every slot taken it returns
// -1, and the table, already handed over, is destroyed with the parameter.
int32_t DatListener::AddTableCopy(std::unique_ptr<Table> table) {
    for (size_t i = 0; i < tables1.size(); ++i) {
        if (tables1[i] == nullptr) {
            tables1[i] = std::move(table);
            ValueTableCopies = static_cast<int32_t>(i) + 1;
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// A list without an output goes by its own number.
int32_t DatListener::OutputNumberOfList(int list) const {
    const ListenerParameterOutput* out = ParameterOutput(list);
    return out != nullptr ? out->parameter : list;
}

// One list at most, since AddParameterOutput never makes a second output for the same number.
std::vector<int> DatListener::ListsOfOutputNumber(int32_t number) const {
    const ListenerParameterOutput* out = ParameterOutputOf(number);
    if (out == nullptr) return {};
    return {out->slot};
}

}  // namespace zelvo

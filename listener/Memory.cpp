/*
 * Takes MIDI events and audio note requests from several threads into a lock-free ring and stores
 * them as notes in a circular note memory. Producers claim a ticket and write one slot each. The
 * slow thread walks the tickets, takes in entries whose due tick has come, drops duplicates and
 * turns the rest into note starts, note ends or curve marks. A played note waits in Pending until
 * its Note-Off gives its length, while player and audio notes bring theirs along. Slot sequence
 * numbers guard the queue, MarksLock guards the curves copied out, and sound is read
 * optimistically and discarded if overwritten meanwhile.
 */
#include "Memory.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Asio_IO_Info.h"
#include "AudioOutputLink.h"
#include "Evaluation.h"
#include "ListenerOwner.h"
#include "MidiModul.h"
#include "NumericHelpers.h"
#include "SerialFastTick.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {
// Gives each Memory its own number, starting at 1. Relaxed order is enough, as only uniqueness
// matters.
std::atomic<uint64_t> nextGeneration{1};

// A slot's sequence holds the ticket above two flag bits. Ticket 5 reads 21 while being written,
// 20 when ready and 22 once taken in; a slot never used reads 0, and tickets start at 1 so that no
// entry looks like that.
constexpr uint64_t kWritingBit = 1;
constexpr uint64_t kTakenBit = 2;
uint64_t TicketOf(uint64_t sequence) {
    return sequence >> 2;
}

// The same event delivered twice (by two wires, say): same note id at the same time. A
// pitch repeated at any velocity is a new note with a new id, and so is its Note-Off. The
// arrival time stands for the time: a queue entry taken in reads due tick 0.
bool SameEvent(const EineMemoryBufferNote& a, const EineMemoryBufferNote& b) {
    return a.status == b.status && a.noteId == b.noteId && a.timeMs == b.timeMs && a.pitch == b.pitch &&
           a.velocity == b.velocity && a.length == b.length && a.fromTracker == b.fromTracker &&
           a.fromPlayer == b.fromPlayer && a.audioRef == b.audioRef;
}
}  // namespace

// Capacity is at least 2, so that a new note's predecessor is never its own slot. A request for 1
// gives Capacity 2 and LastIndex 1, while RequestedCapacity keeps the 1.
Memory::Memory(ListenerOwner* owner, int32_t notes, int32_t samples, const Asio_IO_Info* stream,
               UserDialogs* dialogs, const AudioMemory::SampleAllocator& allocate)
    : Capacity(IMax(notes, 2)),
      LastIndex(Capacity - 1),
      RequestedCapacity(notes),
      Notes(std::make_unique<EineMemoryNote[]>(static_cast<size_t>(Capacity))),
      PitchBendMarks(kMarkCapacity),
      ControllerMarks(kMarkCapacity),
      Owner(owner),
      Audio(std::make_unique<AudioMemory>(owner, samples, stream, dialogs, allocate)),
      generation_(nextGeneration.fetch_add(1, std::memory_order_relaxed)),
      queue_(std::make_unique<QueueSlot[]>(kQueueEntries)) {}

Memory::~Memory() = default;

// --- queueing: any engine thread ---

void Memory::QueueMidiEvent(const MidiChannelMessage& event) {
    // A Note-Off skips these checks: if it were refused once listening stops, the note it ends
    // would stay in Pending and HeldNotes would not come down.
    if (event.status != kNoteOff) {
        if (!Owner->Listening()) return;
        // Player events other than Note-Offs are refused while a played note is held.
        if (event.fromPlayerTrack != 0 && HeldNotes != 0) return;
        StartLinkedMetronomes();
    }
    EineMemoryBufferNote e;
    e.status = event.status;
    e.timeMs = event.timeMs;
    e.dueTick = event.dueTick;
    e.pitch = event.data1;
    e.velocity = event.data2;
    e.length = event.length;
    e.noteId = event.noteId;
    // Reduced to 0 or 1, because CheckInputSource compares this flag directly with
    // SourceIsTracker.
    e.fromTracker = event.fromAudioToMidi != 0 ? 1 : 0;
    e.fromPlayer = event.fromPlayerTrack != 0 ? 1 : 0;
    PushBufferNote(e);
    QueueMeterOf(event);
    CheckBacklog();
}

void Memory::QueueMeterOf(const MidiChannelMessage& event) {
    if (event.status > kNoteOn || event.fromAudioToMidi != 0) return;
    // The bounds come first and the value last. A length of 10 ticks gives 1 step, 45 gives 2, and
    // 100 is held at 3.
    const int32_t steps = IClamp(1, 3, event.length / 20);
    const bool off = event.status == kNoteOff;
    if (event.fromPlayerTrack == 0) {
        // While another input note is still held, one note's end leaves the meter alone.
        if (off && Owner->OwnerEngine().HeldInputNotes.load(std::memory_order_relaxed) >= 1) return;
        // A played note's length is unknown when it starts, so the tick passed on lies 72000
        // ahead, six minutes at 5 ms per tick. Its Note-Off then passes the real tick.
        Owner->QueueInputMeter(event.data2, off ? event.dueTick : event.dueTick + 72000, steps);
    } else {
        Owner->QueueInputMeter(event.data2, off ? event.dueTick : event.dueTick + event.length, steps);
    }
}

void Memory::QueueAudioNoteRequest(const AudioNoteRequest& request) {
    if (!Owner->Listening() || HeldNotes != 0) return;
    StartLinkedMetronomes();
    EineMemoryBufferNote e;
    e.status = kAudioNoteStatus;
    // One tick is 5 ms, so due tick 1000 gives 5000 ms. The time is derived from the due tick
    // here, so two requests for the same tick carry the same time in SameEvent.
    e.timeMs = request.dueTick * 5;
    e.dueTick = request.dueTick;
    e.pitch = request.pitch;
    e.velocity = request.velocity;
    e.length = request.length;
    // An audio note has no Note-Off and never enters Pending, so it needs no id to be found by.
    e.noteId = -1;
    e.audioRef = request.sourceReference;
    PushBufferNote(e);
    Owner->QueueInputMeter(request.velocity, request.dueTick + request.length,
                           IClamp(1, 3, request.length / 20));
    CheckBacklog();
}

// Fires the linked Metronomes once for an armed start. The start word goes from its armed value to
// the marker and then to 0; whichever producer makes the first change does the firing, and the
// others return.
void Memory::StartLinkedMetronomes() {
    Evaluation* evaluation = Owner->Analysis();
    // The audio thread never waits for a Metronome's tick: its events leave the start armed.
    if (evaluation == nullptr || OnAudioThread()) return;
    const int32_t seen = evaluation->TempoStart;
    if (seen == 0 || seen == kTempoStartMarker) return;
    // Every linked Metronome's tick lock is held from the claim until the start word is
    // back at 0, so no tick but the fired one ever sees the start marker. Producers take
    // the locks in wire order; the timer takes one at a time.
    std::vector<std::unique_lock<std::recursive_mutex>> locks;
    if (MidiModul* listener = Owner->OwnerModule()) {
        for (int n = 0; MidiModul* target = listener->SyncTarget(n); ++n)
            if (auto* serial = dynamic_cast<SerialFastTick*>(target)) locks.emplace_back(serial->TickLock());
    }
    // Read again now that the locks are held: another producer may have fired the start while this
    // one waited for them.
    int32_t armed = evaluation->TempoStart;
    if (armed == 0 || armed == kTempoStartMarker) return;
    if (!evaluation->TempoStart.CompareExchange(armed, kTempoStartMarker)) return;
    FireLinkedMetronomes();
    int32_t marker = kTempoStartMarker;
    // Goes back to 0 only if the marker is still there, so a value stored during the ticks is not
    // wiped out.
    evaluation->TempoStart.CompareExchange(marker, 0);
}

void Memory::FireLinkedMetronomes() {
    MidiModul* listener = Owner->OwnerModule();
    if (listener == nullptr) return;
    const int32_t now = Owner->OwnerEngine().Now();
    for (int n = 0;; ++n) {
        MidiModul* target = listener->SyncTarget(n);
        if (target == nullptr) break;
        if (auto* serial = dynamic_cast<SerialFastTick*>(target)) {
            // The caller already holds this lock on the same thread. That works because the mutex
            // is recursive; a plain one would deadlock here.
            std::lock_guard lock(serial->TickLock());
            target->FastTick(now);
        } else {
            target->FastTick(now);
        }
    }
}

// Publishes an entry in three steps: claim a ticket, mark the slot as writing, then store the
// words and clear the writing bit. A reader that meets the slot halfway sees the bit, or a changed
// sequence, and leaves the entry alone.
void Memory::PushBufferNote(const EineMemoryBufferNote& e) {
    const uint64_t ticket = writeTicket_.fetch_add(1, std::memory_order_acq_rel) + 1;
    QueueSlot& slot = queue_[ticket % kQueueEntries];
    uint64_t seen = slot.sequence.load(std::memory_order_acquire);
    for (;;) {
        // A push 1000 places older still writing, or a newer one already there: this
        // entry counts as overwritten at once (the ring keeps the last 1000 pushes).
        if ((seen & kWritingBit) != 0 || TicketOf(seen) > ticket) return;
        if (slot.sequence.compare_exchange_weak(seen, (ticket << 2) | kWritingBit, std::memory_order_acq_rel,
                                                std::memory_order_acquire))
            break;
    }
    const int64_t words[12] = {
        e.status,  e.timeMs,     e.dueTick,     e.pitch,      e.velocity,
        e.length,  e.noteId,     e.fromTracker, e.fromPlayer, reinterpret_cast<intptr_t>(e.audioRef),
        e.segment, e.sampleCount};
    // Release stores: a reader that sees one of them also sees the slot marked as writing.
    for (size_t k = 0; k < 12; ++k) slot.words[k].store(words[k], std::memory_order_release);
    uint64_t mine = (ticket << 2) | kWritingBit;
    // The release order makes the twelve words visible to a reader that loads this sequence with
    // acquire.
    slot.sequence.compare_exchange_strong(mine, ticket << 2, std::memory_order_release,
                                          std::memory_order_relaxed);
}

// Raises the recorded maximum without a lock: when another producer changes it first, the failed
// exchange reloads it and the loop compares again. The exchange on BacklogWarned lets one producer
// alone send the alert and the forget message, however many see the limit passed.
void Memory::CheckBacklog() {
    const int32_t backlog = Backlog();
    int32_t seen = MaxBacklog.load(std::memory_order_relaxed);
    while (backlog > seen && !MaxBacklog.compare_exchange_weak(seen, backlog, std::memory_order_relaxed)) {
    }
    if (MaxBacklog.load(std::memory_order_relaxed) > kBacklogLimit &&
        BacklogWarned.exchange(1, std::memory_order_acq_rel) == 0) {
        Alert(ListenerAlert::TooMuchInput);
        Owner->PostToListener(kListenerForget);
    }
}

int32_t Memory::Backlog() const {
    const uint64_t written = writeTicket_.load(std::memory_order_acquire);
    const uint64_t read = readTicket_.Load();
    // The two counters are loaded one after the other, so the read ticket may already have passed
    // the written one. The comparison keeps that from wrapping into a huge unsigned number.
    return written > read ? static_cast<int32_t>(std::min<uint64_t>(written - read, kQueueEntries - 1)) : 0;
}

// --- the queue's slots ---

bool Memory::ReadSlot(int32_t slot, EineMemoryBufferNote& e, uint64_t& sequence) const {
    const QueueSlot& s = queue_[static_cast<size_t>(slot)];
    sequence = s.sequence.load(std::memory_order_acquire);
    if ((sequence & kWritingBit) != 0) return false;
    int64_t w[12];
    // Acquire loads keep the second look at the sequence after them.
    for (size_t k = 0; k < 12; ++k) w[k] = s.words[k].load(std::memory_order_acquire);
    if (s.sequence.load(std::memory_order_relaxed) != sequence) return false;
    e.status = static_cast<int32_t>(w[0]);
    e.timeMs = static_cast<int32_t>(w[1]);
    e.dueTick = (sequence & kTakenBit) != 0 ? 0 : static_cast<int32_t>(w[2]);
    e.pitch = static_cast<int32_t>(w[3]);
    e.velocity = static_cast<int32_t>(w[4]);
    e.length = static_cast<int32_t>(w[5]);
    e.noteId = static_cast<int32_t>(w[6]);
    e.fromTracker = static_cast<int32_t>(w[7]);
    e.fromPlayer = static_cast<int32_t>(w[8]);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): word 9 carries the pointer PushBufferNote put in
    e.audioRef = reinterpret_cast<const void*>(static_cast<intptr_t>(w[9]));
    e.segment = static_cast<int32_t>(w[10]);
    e.sampleCount = static_cast<int32_t>(w[11]);
    return true;
}

// An index out of range, or a slot being written, gives a default entry, so the caller cannot tell
// the two apart.
EineMemoryBufferNote Memory::QueueEntry(int32_t i) const {
    EineMemoryBufferNote e;
    uint64_t sequence = 0;
    if (i < 0 || i >= kQueueEntries || !ReadSlot(i, e, sequence)) return {};
    return e;
}

// Compares the ticket the reader expects with the one in the slot. With 1000 slots, tickets 7 and
// 1007 share slot 7: finding 1007 when looking for 7 means the older entry has been overwritten.
Memory::SlotState Memory::StateOf(uint64_t ticket, uint64_t sequence) const {
    if (ticket == 0) return SlotState::Taken;  // the start: nothing was pushed there
    const uint64_t holder = TicketOf(sequence);
    if (holder < ticket) return SlotState::Empty;  // claimed, not yet written
    if (holder > ticket) return SlotState::Overwritten;
    if ((sequence & kWritingBit) != 0) return SlotState::Writing;
    return (sequence & kTakenBit) != 0 ? SlotState::Taken : SlotState::Ready;
}

void Memory::MarkTaken(int32_t slot, uint64_t sequence) {
    // Fails when a producer has claimed the slot since: its entry stays to be taken in.
    queue_[static_cast<size_t>(slot)].sequence.compare_exchange_strong(
        sequence, sequence | kTakenBit, std::memory_order_acq_rel, std::memory_order_relaxed);
}

// --- taking in: the slow thread ---

void Memory::ProcessDueBufferNotes() {
    // Runs before any note is taken in, so the notes stored below meet the sound memory with its
    // horizon already applied.
    Audio->ApplyHorizon(*this);
    const int32_t now = Owner->OwnerEngine().Now();
    const uint64_t newest = writeTicket_.load(std::memory_order_acquire);
    uint64_t read = readTicket_.Load();
    // Past what was taken in or overwritten; never past an entry still being written, even
    // when more than 1000 pushes came meanwhile: its producer publishes it yet.
    while (read < newest) {
        const auto slot = static_cast<int32_t>(read % kQueueEntries);
        const uint64_t sequence = queue_[static_cast<size_t>(slot)].sequence.load(std::memory_order_acquire);
        const SlotState state = StateOf(read, sequence);
        if (state == SlotState::Ready) {
            EineMemoryBufferNote e;
            uint64_t seen = 0;
            // A ready entry with due tick 0 is passed over, since the loop below never takes one
            // in and it would otherwise hold the read ticket back for good.
            if (!ReadSlot(slot, e, seen) || e.dueTick != 0) break;
        } else if (state != SlotState::Taken && state != SlotState::Overwritten) {
            break;
        }
        ++read;
    }
    readTicket_ = read;
    // Entries are judged one by one, so a later push may be taken in first. With now at 100,
    // ticket 5 due at 120 stays and ticket 6 due at 100 is taken; the read ticket waits at 5, and
    // the taken bit keeps 6 from being stored twice.
    for (uint64_t t = read; t <= newest; ++t) {
        const auto i = static_cast<int32_t>(t % kQueueEntries);
        uint64_t sequence = 0;
        EineMemoryBufferNote e;
        if (!ReadSlot(i, e, sequence) || StateOf(t, sequence) != SlotState::Ready) continue;
        if (e.dueTick == 0 || e.dueTick > now) continue;
        // InsertIntoMemory may clamp this copy or turn it into a Note-Off. Current keeps the entry
        // as it arrived, so a second delivery still compares equal.
        taking_ = e;
        if (!IsDuplicateBufferNote(i)) {
            currentQueueIndex_ = i;
            Previous = Current;
            Current = e;
            InsertIntoMemory();
        } else {
            Alert(ListenerAlert::DuplicateDropped);
        }
        // Dropped duplicates are marked as well, or they would come up again on the next pass.
        MarkTaken(i, sequence);
    }
}

// Also refuses entries that are no usable event: a negative velocity, or a Note-On with velocity
// 0. A repeat is looked for in the slot pushed just before and in the last two entries taken in,
// because push order and taking order can differ.
bool Memory::IsDuplicateBufferNote(int32_t i) {
    const EineMemoryBufferNote& e = taking_;
    if (e.velocity < 0) return true;
    if (e.status == kNoteOn && e.velocity == 0) return true;
    EineMemoryBufferNote before;
    uint64_t sequence = 0;
    const int32_t b = i == 0 ? kQueueEntries - 1 : i - 1;
    // Sequence 0 marks a slot never written, whose zero words must not count as an earlier event.
    if (ReadSlot(b, before, sequence) && sequence != 0 && SameEvent(before, e)) return true;
    return SameEvent(Current, e) || SameEvent(Previous, e);
}

// Returns true when the entry must be dropped. The source, tracker or not, can change only while
// no note is held, so a held note cannot be ended or bent by the other source.
bool Memory::CheckInputSource(const EineMemoryBufferNote& e) {
    if (HeldNotes != 0) return e.fromTracker != SourceIsTracker;
    SourceIsTracker = e.fromTracker != 0 ? 1 : 0;
    return false;
}

void Memory::Alert(ListenerAlert alert) {
    if (Owner->OwnerEngine().Settings.DebugAlerts.load(std::memory_order_relaxed)) Owner->PostAlert(alert);
}

void Memory::InsertIntoMemory() {
    EineMemoryBufferNote& e = taking_;
    e.pitch = IClamp(0, 127, e.pitch);
    e.velocity = IClamp(0, 127, e.velocity);
    if (CheckInputSource(e)) return;
    if (SourceIsTracker == 1 && HeldNotes != 0 && e.fromTracker != 0 && e.status == kNoteOn) {
        // The tracker's new note ends its held one; the new one is not stored.
        Alert(ListenerAlert::SecondTrackerNoteOn);
        e.status = kNoteOff;
        // The new note's own id is not in Pending, so the id of the held note is put in its place
        // for TakeInNoteOff to find. The held note then ends at the new note's due tick.
        for (const PendingNote& p : Pending) {
            if (p.noteId >= 0) {
                e.noteId = p.noteId;
                break;
            }
        }
    }
    if (Suspended == 1) Owner->PostToListener(kListenerSuspended);
    if (e.status == kNoteOn || e.status == kAudioNoteStatus) {
        TakeInNoteOn(e);
    } else if (e.status == kNoteOff) {
        // A player's note got its length when it started and is not in Pending, so its Note-Off
        // has nothing to do here.
        if (e.fromPlayer == 0) TakeInNoteOff(e);
    } else if (e.fromTracker != 0 && e.status == kPitchBend) {
        StoreMark(PitchBendMarks, PitchBendCount, e, ListenerAlert::PitchBendBufferFull);
    } else if (e.fromTracker != 0 && e.status == kController) {
        StoreMark(ControllerMarks, ControllerCount, e, ListenerAlert::ControllerBufferFull);
    }
}

// Stores a note in the slot after WriteIndex, overwriting the oldest one once the memory has gone
// round. The analysis is moved off that slot first, then the slot is cleared and filled, then the
// gaps and the chord are worked out against the slot before it.
void Memory::TakeInNoteOn(EineMemoryBufferNote& e) {
    Evaluation* ev = Owner->Analysis();
    int32_t w = WriteIndex + 1;
    if (w > LastIndex) {
        w = 0;
        if (ev != nullptr) ev->NotYetWrapped = 0;
    }
    if (ev != nullptr) {
        // The group about to start would begin in the slot now being reused, so its start moves
        // one slot on, from LastIndex round to 0.
        if (ev->NextGroupStart == w && ev->NewNote != 0) {
            const int32_t next = (ev->NextGroupStart + 1) % Capacity;
            ev->NextGroupStart = next;
            ev->CurrentGroupStart = next;
        }
        ev->EndCurrentRest();
    }
    EineMemoryNote& slot = Notes[static_cast<size_t>(w)];
    const bool wrappedOnce = ev == nullptr || ev->NotYetWrapped == 0;
    if (slot.HasAudio() || wrappedOnce) OldestAudioNote = NextSlot(w);
    // The slot is reused: what the previous note left must not show through.
    ClearNoteAudio(w);
    slot.Length = 0;
    slot.TicksToNext = 0;
    slot.MsToNext = 0;
    slot.RestBefore = 0;

    const bool audioNote = e.status == kAudioNoteStatus;
    slot.AudioRef = audioNote ? e.audioRef : nullptr;
    // The last reference is left as it is while the sound memory is kept.
    if (audioNote && !Audio->Kept()) LastAudioRef = e.audioRef;
    slot.Link = -1;

    const int32_t p = w == 0 ? LastIndex : w - 1;
    EineMemoryNote& prev = Notes[static_cast<size_t>(p)];
    slot.Pitch = e.pitch;
    slot.Velocity = e.velocity;
    slot.Onset = e.dueTick;
    slot.TimeMs = e.timeMs;
    // Gives the silence before this note in ticks. With the previous note at 1000, 100 long,
    // LatestEnd at 1100 and this note at 1140, the rest is 40 ticks or 200 ms. It is 0 while
    // something still sounds or the previous length is not known yet.
    const auto restBefore = [&]() -> int32_t {
        const int32_t end = prev.Onset + prev.Length;
        return LatestEnd >= 0 && LatestEnd < e.dueTick && prev.Length > 0 ? e.dueTick - end : 0;
    };

    if (audioNote || e.fromPlayer != 0) {
        if (e.length > 0) {
            slot.Length = e.length;
            Suspended = 0;
            const int32_t end = e.dueTick + e.length;
            if (end > LatestFixedEnd) {
                // Must come before LatestEnd moves: afterwards LatestEnd would lie beyond this
                // note's start and the rest would come out as 0.
                slot.RestBefore = restBefore();
                LatestFixedEnd = end;
                LatestEnd = end;
            }
        }
    } else {
        HeldNotes += 1;
        bool stored = false;
        for (int32_t k = 0; k < kPendingEntries; ++k) {
            PendingNote& pending = Pending[static_cast<size_t>(k)];
            if (pending.index != -1) continue;
            pending = {w, e.noteId};
            // Bounds the search in TakeInNoteOff, which stops soon after this entry.
            HighestPending = IMax(HighestPending, k);
            stored = true;
            break;
        }
        if (!stored) Alert(ListenerAlert::PendingNotesFull);
        slot.Length = 0;
        // With no fixed end on record, the next note that brings its own length sets LatestEnd
        // again.
        LatestFixedEnd = -1;
    }

    slot.ChordPosition = 0;
    slot.ChordOrder = 0;
    slot.IsMelody = 0;
    slot.ChordSize = 0;
    if (slot.GroupNumber != 0) {
        if (ev != nullptr) ev->DropOldestGroup();
        slot.GroupNumber = 0;
    }
    EineMemoryNote& first = Notes[0];
    const bool veryFirst = first.Onset == 0;
    if (veryFirst) {
        // The very first note: slot 0 becomes the starting point it is measured from.
        first.Onset = IMax(0, e.dueTick - 37);
        first.TimeMs = first.Onset * 5;
        first.RestBefore = 200;
        first.IsMelody = 1;
        if (ev != nullptr) ev->ActivityStartTick = e.dueTick;
    }
    // Notes are taken in by queue order and not sorted by time, so an onset may lie before the
    // previous one; the gap is then 0 and not negative.
    prev.MsToNext = IMax(0, slot.TimeMs - prev.TimeMs);
    prev.TicksToNext = IMax(0, slot.Onset - prev.Onset);
    if (e.fromPlayer == 0) slot.RestBefore = restBefore();
    WriteIndex = w;

    const int32_t chordDelta = Owner->ChordDeltaTime();
    int32_t joined = 0;
    // The starting point lies 185 ms before the first note and sounds nothing: a chord
    // delta time above that must not make the two a chord.
    if (chordDelta != 0 && prev.MsToNext < chordDelta && !veryFirst) {
        joined = 1;
        if (ChordCount == 0) {
            ChordCount = 2;
            prev.ChordPosition = 1;
            slot.ChordPosition = 2;
        } else {
            ChordCount += 1;
            slot.ChordPosition = ChordCount.Load();
        }
    }
    if (ev != nullptr) {
        ev->LinkChordNotes(1, w, HeldNotes, ChordCount, joined);
        ev->NoteStarted = 1;
        ev->NewNote = 1;
    }
}

// Finds the held note by its id and sets its length to the distance from its onset: on at 1000 and
// off at 1120 gives 120 ticks. The marks collected meanwhile are then copied to it, measured from
// its onset.
void Memory::TakeInNoteOff(const EineMemoryBufferNote& e) {
    Evaluation* ev = Owner->Analysis();
    int32_t matched = -1;
    for (int32_t k = 0; k < kPendingEntries; ++k) {
        PendingNote& pending = Pending[static_cast<size_t>(k)];
        if (pending.index != -1 && pending.noteId == e.noteId) {
            EineMemoryNote& note = Notes[static_cast<size_t>(pending.index)];
            note.Length = e.dueTick - note.Onset;
            matched = pending.index;
            pending = {};
            if (ev != nullptr) ev->NoteEnded = 1;
            if (HeldNotes == 0 || e.noteId < 0) {
                Alert(ListenerAlert::UnmatchedNoteOff);
            } else {
                HeldNotes -= 1;
                Suspended = 0;
                if (HeldNotes == 0) {
                    LatestEnd = e.dueTick;
                    HighestPending = 0;
                }
            }
        }
        if (HeldNotes == 0 || k > HighestPending) break;
    }
    // Sound is attached only when the tracker's last held note has ended, since AttachSound works
    // on the finished length and may shorten it.
    if (HeldNotes == 0 && matched != -1 && e.fromTracker != 0) AttachSound(matched);
    if (matched != -1) {
        NoteInfo& marks = Notes[static_cast<size_t>(matched)].Marks;
        const int32_t onset = Notes[static_cast<size_t>(matched)].Onset;
        std::lock_guard lock(MarksLock);
        CopyMarks(marks.pitchBends, PitchBendMarks, PitchBendCount, onset, ListenerAlert::PitchBendNotFound);
        CopyMarks(marks.controllers, ControllerMarks, ControllerCount, onset,
                  ListenerAlert::ControllerNotFound);
    }
    // Reset even when no note matched, so that marks collected so far do not end up in a later
    // note's curve.
    PitchBendCount = 0;
    ControllerCount = 0;
}

// Works out where in the sound ring the note begins. At 48000 Hz with a 10 ms buffer, the latency
// is 30 + 25 = 55 ms; a note at 5000 ms in a segment from 4000 ms lies 945 ms in, so 45360 samples
// after the segment's start.
void Memory::AttachSound(int32_t index) {
    AudioMemory& audio = *Audio;
    const int32_t rate = audio.SampleRate();
    if (audio.Capacity() < 1 || rate <= 0) return;
    EineMemoryNote& note = Notes[static_cast<size_t>(index)];
    AudioSegment& s = audio.Segment(audio.CurrentSegmentIndex());
    if (s.noteIndex == -1) {
        s.note = &note;
        s.noteIndex = index;
    }
    const Asio_IO_Info* stream = Owner->AudioStream();
    const int64_t bufferMs = stream != nullptr ? stream->bufferDuration.load(std::memory_order_relaxed) : 0;
    // The arrival time less the tracker's and the driver's latency, from the segment's
    // start, counted in samples: the ring holds floats, and an offset in bytes would land
    // four times too far.
    const int64_t d = (int64_t{note.TimeMs} - 30 - (2 * bufferMs + 5) - s.timeMs) * rate / 1000;
    const int64_t start = int64_t{s.start} + d;
    if (start < 0 || start >= audio.Capacity()) {
        note.AudioStart = -1;
    } else if (d < 0) {
        note.AudioStart = s.start.Load();
        // The sound before the segment is not there, so the note begins with the segment and loses
        // that time: 4800 samples at 48000 Hz take 20 ticks off its length.
        note.Length = static_cast<int32_t>(note.Length - (-d) * 200 / rate);
    } else {
        note.AudioStart = static_cast<int32_t>(start);
    }
    if (OldestAudioNote == -1) OldestAudioNote = index;
}

// Copies the marks from the one a tick before the onset, or else from the first one at or after
// it. For onset 1000 and marks at 990, 999, 1010 and 1025, the copy holds -1, 10 and 25. The first
// mark gets -1 whatever its tick was, so the curve has a value before the note begins. If none
// fits, the list is left empty.
void Memory::CopyMarks(std::vector<NoteMark>& to, const std::vector<MemoryMark>& from, int32_t count,
                       int32_t onset, ListenerAlert notFound) {
    if (count == 0) return;
    to.clear();
    to.reserve(static_cast<size_t>(count));
    int32_t first = -1;
    for (int32_t k = 0; k < count && first < 0; ++k)
        if (from[static_cast<size_t>(k)].tick == onset - 1) first = k;
    if (first < 0) {
        for (int32_t k = 0; k < count && first < 0; ++k)
            if (from[static_cast<size_t>(k)].tick >= onset) first = k;
        if (first < 0) {
            Alert(notFound);
            return;
        }
    }
    for (int32_t k = first; k < count; ++k) {
        const MemoryMark& m = from[static_cast<size_t>(k)];
        to.push_back({k == first ? -1 : m.tick - onset, m.data1, m.data2});
    }
}

void Memory::StoreMark(std::vector<MemoryMark>& marks, int32_t& count, const EineMemoryBufferNote& e,
                       ListenerAlert fullAlert) {
    // When the buffer is full, all marks collected so far are given up along with this one, and
    // collecting starts afresh.
    if (count >= kMarkCapacity) {
        Alert(fullAlert);
        count = 0;
    } else {
        marks[static_cast<size_t>(count)] = {e.dueTick, e.pitch, e.velocity};
        ++count;
    }
    // Marks carry no note id, so with more than one note held they could not be assigned; both
    // kinds are discarded.
    if (HeldNotes > 1) {
        Alert(ListenerAlert::PolyphonicMarks);
        PitchBendCount = 0;
        ControllerCount = 0;
    }
}

void Memory::ClearNoteAudio(int32_t i) {
    EineMemoryNote& note = Notes[static_cast<size_t>(i)];
    note.AudioStart = -1;
    note.Reserved = 0;
    std::lock_guard lock(MarksLock);
    // Swapping with an empty vector frees the storage, which clear() would keep for each slot of
    // the memory.
    std::vector<NoteMark>().swap(note.Marks.pitchBends);
    std::vector<NoteMark>().swap(note.Marks.controllers);
}

// Copies up to max samples and returns how many, or 0 if there is no sound or it did not last
// through the copy. The overwrite count is read before the first sample and compared after the
// last one, so nothing has to be locked.
int32_t Memory::CopyNoteAudio(int32_t index, float* out, int32_t max) const {
    if (index < 0 || index > LastIndex || out == nullptr || max <= 0) return 0;
    const EineMemoryNote& note = Notes[static_cast<size_t>(index)];
    const AudioMemory& audio = *Audio;
    const int32_t start = note.AudioStart;
    const int32_t rate = audio.SampleRate();
    if (start < 0 || start >= audio.Capacity() || rate <= 0) return 0;
    const uint32_t overwrites = audio.OverwriteCount();
    const int32_t time = note.TimeMs;
    if (time < audio.HorizonTimeMs() || audio.PendingRelease() != -1) return 0;
    // The copy stops at the ring's end and does not wrap round to its start.
    int64_t count = std::min<int64_t>(max, audio.Capacity() - start);
    // There are 200 ticks in a second, so 100 ticks at 48000 Hz are 24000 samples. A note still
    // held has length 0 and is limited by max and the ring alone.
    if (note.Length > 0) count = std::min<int64_t>(count, int64_t{note.Length} * rate / 200);
    for (int64_t k = 0; k < count; ++k) out[k] = audio.Sample(static_cast<int32_t>(start + k));
    // Overwritten meanwhile: what was copied is not the note's.
    if (audio.OverwriteCount() != overwrites || time < audio.HorizonTimeMs() || note.AudioStart != start)
        return 0;
    return static_cast<int32_t>(count);
}

bool Memory::CopyNoteCurve(int32_t index, CopiedNoteCurve& out) const {
    if (index < 0 || index > LastIndex) return false;
    const EineMemoryNote& note = Notes[static_cast<size_t>(index)];
    out.referenceLength = note.Length;
    // The slow thread fills and frees these vectors under the same lock, so the copy cannot meet
    // one while it is being reallocated.
    std::lock_guard lock(MarksLock);
    out.pitchBends = note.Marks.pitchBends;
    out.controllers = note.Marks.controllers;
    return true;
}

}  // namespace zelvo

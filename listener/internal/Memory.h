#pragma once
// A Listener's note memory: a ring of remembered notes with the pitch-bend and controller
// marks recorded with them, an input queue that any engine thread may push to, and the
// audio memory.
//
// Threads: built and destroyed on the GUI thread (the Listener retires an old memory
// only after every engine thread has left it). QueueMidiEvent and QueueAudioNoteRequest:
// any engine thread, several at once (the MIDI-in, timer, slow and audio threads): a push
// claims its slot with one atomic step and publishes the entry's sequence last.
// ProcessDueBufferNotes and everything it calls: the slow thread, which alone writes the
// note ring. Readers of the ring on other threads read its words as relaxed atomics and
// check Generation(); audio they copy with CopyNoteAudio.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "AudioMemory.h"
#include "EineAudioNote.h"
#include "ListenerAlerts.h"
#include "MidiChannelMessage.h"
#include "Relaxed.h"
#include "RememberedNotes.h"

namespace zelvo {

class ListenerOwner;
class UserDialogs;

inline constexpr int32_t kQueueEntries = 1000;
inline constexpr int32_t kPendingEntries = 200;
inline constexpr int32_t kMarkCapacity = 100000;
inline constexpr int32_t kBacklogLimit = 400;

// One remembered note (eine = one): a slot of the note ring. The slow thread writes it;
// other threads read its words.
struct EineMemoryNote {
    Relaxed<int32_t> TimeMs;         // arrival time in ms (engine tick x 5)
    Relaxed<int32_t> Onset;          // engine tick of the onset
    Relaxed<int32_t> Pitch;          // 0..127
    Relaxed<int32_t> Reserved;       // always 0
    Relaxed<int32_t> Velocity;       // 0..127
    Relaxed<int32_t> Length;         // ticks; 0 while held
    Relaxed<int32_t> Link{-1};       // always -1 here
    Relaxed<int32_t> TicksToNext;    // onset distance to the following note, ticks
    Relaxed<int32_t> MsToNext;       // the same in ms
    Relaxed<int32_t> RestBefore;     // ticks between the previous note's end and this onset
    Relaxed<int32_t> ChordSize;      // notes of its chord once complete; 0 = no chord note
    Relaxed<int32_t> ChordPosition;  // 0 single; 1, 2, ... arrival order in its chord
    Relaxed<int32_t> ChordOrder;     // the slot at chord position k names the k-th highest note
    Relaxed<int32_t> IsMelody;       // 1: a single note or the top of a chord
    Relaxed<int32_t> GroupNumber;    // the number of the group this note starts, else 0
    // Where the note's sound begins in the audio ring, in samples; -1 = no audio.
    Relaxed<int32_t> AudioStart{-1};
    // Pitch-bend and controller marks recorded with the note: the slow thread writes them
    // under the memory's marks lock, other threads copy them under it.
    NoteInfo Marks;
    Relaxed<const void*> AudioRef{nullptr};  // an audio note's reference, else null

    bool HasAudio() const { return AudioStart.Load() >= 0; }
};

// One input queue entry (Buffer = queue): a plain copy, as the slow thread takes it in.
struct EineMemoryBufferNote {
    int32_t status = 0;  // 0x80, 0x90, 0xB0, 0xE0 or 253 (audio note)
    int32_t timeMs = 0;
    int32_t dueTick = 0;   // 0 = taken in or empty
    int32_t pitch = 0;     // or data1
    int32_t velocity = 0;  // or data2
    int32_t length = 0;    // ticks
    int32_t noteId = -1;
    int32_t fromTracker = 0;
    int32_t fromPlayer = 0;
    const void* audioRef = nullptr;
    int32_t segment = 0;      // the audio memory's segment index
    int32_t sampleCount = 0;  // samples
};

// A pitch-bend or controller mark waiting for its note: tick, data1, data2.
struct MemoryMark {
    int32_t tick = 0;
    int32_t data1 = 0;
    int32_t data2 = 0;
};

// A held note waiting for its Note-Off: its slot and its note id; both -1 when free.
struct PendingNote {
    int32_t index = -1;
    int32_t noteId = -1;
};

// A Listener's note memory: the note ring, its marks, the input queue and the audio memory.
class Memory {
public:
    // GUI thread. `dialogs` shows the audio allocation retries (null: none shown).
    Memory(ListenerOwner* owner, int32_t notes, int32_t samples, const Asio_IO_Info* stream,
           UserDialogs* dialogs, const AudioMemory::SampleAllocator& allocate = {});
    ~Memory();
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    // Any engine thread, several at once.
    void QueueMidiEvent(const MidiChannelMessage& event);
    void QueueAudioNoteRequest(const AudioNoteRequest& request);
    void PushBufferNote(const EineMemoryBufferNote& entry);
    // Runs the fast tick of every module on the Listener's sync output at once, each under
    // its tick lock (SerialFastTick). Any engine thread but the audio thread, inside its
    // read section.
    void FireLinkedMetronomes();

    // Slow thread.
    void ProcessDueBufferNotes();
    bool IsDuplicateBufferNote(int32_t i);
    bool CheckInputSource(const EineMemoryBufferNote& entry);
    void InsertIntoMemory();

    // GUI thread, while no stream runs (the driver-start prepare step).
    void PrepareAudioStream(const Asio_IO_Info& stream) { Audio->PrepareStream(stream); }

    // Any thread: copies up to `max` samples of note `index`'s recorded sound into `out`
    // and returns how many; 0 when the note has no audio or it was overwritten meanwhile.
    int32_t CopyNoteAudio(int32_t index, float* out, int32_t max) const;
    // Any thread but audio: copies note `index`'s length and recorded marks; false when
    // the index is out of range.
    bool CopyNoteCurve(int32_t index, CopiedNoteCurve& out) const;

    // Any thread. Unique per memory in a run: whatever names a remembered note by index
    // also names the memory by this, and a rebuilt memory never matches.
    uint64_t Generation() const { return generation_; }
    // Any thread: the queue's write index (the slot of the newest push).
    int32_t QueueWrite() const {
        return static_cast<int32_t>(writeTicket_.load(std::memory_order_acquire) % kQueueEntries);
    }
    // Any thread: entries pushed and not yet passed by the reading index (at most 999).
    int32_t Backlog() const;
    int32_t QueueRead() const { return static_cast<int32_t>(readTicket_.Load() % kQueueEntries); }
    // Slow thread: a copy of queue entry i as it stands (due tick 0 once taken in).
    EineMemoryBufferNote QueueEntry(int32_t i) const;
    // Slow thread: empties slot i's audio reference and its marks.
    void ClearNoteAudio(int32_t i);
    // Any thread: the slot after i, wrapping.
    int32_t NextSlot(int32_t i) const { return i >= LastIndex ? 0 : i + 1; }

    Relaxed<int32_t> WriteIndex{0};
    Relaxed<int32_t> HeldNotes{0};
    Relaxed<int32_t> LatestEnd{-1};
    Relaxed<int32_t> LatestFixedEnd{-1};
    Relaxed<int32_t> ChordCount{0};
    const int32_t Capacity;
    const int32_t LastIndex;
    const int32_t RequestedCapacity;
    std::unique_ptr<EineMemoryNote[]> Notes;
    std::vector<MemoryMark> PitchBendMarks;   // kMarkCapacity; slow thread
    std::vector<MemoryMark> ControllerMarks;  // kMarkCapacity; slow thread
    mutable std::mutex MarksLock;             // guards every note's Marks; never the audio thread
    int32_t PitchBendCount = 0;
    int32_t ControllerCount = 0;
    ListenerOwner* const Owner;
    std::array<PendingNote, kPendingEntries> Pending;  // slow thread
    int32_t HighestPending = 0;
    Relaxed<int32_t> SourceIsTracker{0};
    std::atomic<int32_t> MaxBacklog{0};
    std::atomic<int32_t> BacklogWarned{0};
    EineMemoryBufferNote Current;   // the last entry taken in; slow thread
    EineMemoryBufferNote Previous;  // the one before; slow thread
    Relaxed<int32_t> Suspended{1};
    Relaxed<int32_t> OldestAudioNote{-1};
    std::unique_ptr<AudioMemory> Audio;
    Relaxed<const void*> LastAudioRef{nullptr};

private:
    // A queue slot: the entry's words and a sequence word that says who wrote it and
    // whether it was taken in. Ticket t (from 1) goes to slot t mod 1000.
    struct QueueSlot {
        std::atomic<uint64_t> sequence{0};  // ticket << 2 | taken << 1 | writing
        std::array<std::atomic<int64_t>, 12> words{};
    };
    // Where a ticket's slot stands, as the reader sees it.
    enum class SlotState { Empty, Writing, Ready, Taken, Overwritten };
    SlotState StateOf(uint64_t ticket, uint64_t sequence) const;
    bool ReadSlot(int32_t slot, EineMemoryBufferNote& entry, uint64_t& sequence) const;
    void MarkTaken(int32_t slot, uint64_t sequence);
    void CheckBacklog();
    // An event arrived while a linked Metronome's start is armed: the one producer that
    // claims the start fires the Metronomes.
    void StartLinkedMetronomes();
    void QueueMeterOf(const MidiChannelMessage& event);
    void StoreMark(std::vector<MemoryMark>& marks, int32_t& count, const EineMemoryBufferNote& e,
                   ListenerAlert fullAlert);
    void CopyMarks(std::vector<NoteMark>& to, const std::vector<MemoryMark>& from, int32_t count,
                   int32_t onset, ListenerAlert notFound);
    void TakeInNoteOn(EineMemoryBufferNote& e);
    void TakeInNoteOff(const EineMemoryBufferNote& e);
    void AttachSound(int32_t slot);
    void Alert(ListenerAlert alert);

    const uint64_t generation_;
    std::unique_ptr<QueueSlot[]> queue_;
    std::atomic<uint64_t> writeTicket_{0};  // the newest ticket claimed
    Relaxed<uint64_t> readTicket_{0};       // slow thread writes; producers read for the backlog
    int32_t currentQueueIndex_ = 0;         // slow thread
    EineMemoryBufferNote taking_;           // the entry being taken in; slow thread
};

}  // namespace zelvo

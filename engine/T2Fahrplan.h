#pragma once
// The one MIDI output schedule (Fahrplan = timetable). Every operation takes the
// schedule's mutex, which also guards the table of sounding notes, the note-id counter,
// the curve ring and the MIDI output port. Callers: MIDI-in, timer, slow and GUI threads;
// never the audio thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

#include "AlertRateLimit.h"
#include "Clock.h"
#include "EngineSettings.h"
#include "GuiNotifier.h"
#include "MidiChannelMessage.h"
#include "MidiOutPort.h"
#include "PriorityInheritanceMutex.h"
#include "RememberedNotes.h"

namespace zelvo {

struct NoteIdEntry {
    int32_t channel = 0;  // 1..16 from the MIDI input, -1..-16 from a pitch tracker
    int32_t pitch = 0;
    int32_t noteId = 0;
    // A flag of its own, not pitch 0, marks a free entry: key 0 is a note like any other.
    bool taken = false;
};

// The timetable of later controller and pitch-bend (PB) points of replayed notes.
// Unlocked: its owner's callers hold the schedule's lock (tests drive a ring of their own
// on one thread).
class ControlPBFahrplan {
public:
    static constexpr int kSize = 2000;
    ControlPBFahrplan();

    // True when the ring was full and had to be cleared first.
    bool Add(int32_t tick, int32_t status, int32_t channel, int32_t data1, int32_t data2, int32_t noteId);
    void ProcessDue(int64_t nowMicros, MidiOutPort* out);
    void ClearOnOverflow();
    // The earliest due tick waiting in the ring; 0: none.
    int32_t EarliestDue() const;

    const MidiChannelMessage& Slot(int i) const { return ring_[static_cast<size_t>(i)]; }
    int WriteIndex() const { return write_; }
    int ReadIndex() const { return read_; }

private:
    std::array<MidiChannelMessage, kSize> ring_;
    int write_ = 0;
    int read_ = 0;
};

// The MIDI output schedule: timed messages, the sounding notes and their curve points.
class T2Fahrplan {
public:
    static constexpr int kSize = 2000;
    static constexpr int kNoteTableSize = 1000;
    static constexpr int32_t kOpenNoteTicks = 720000;     // one hour
    static constexpr int32_t kHeldNoteTicks = 12000;      // replays its marks unscaled
    static constexpr size_t kReservedReplayMarks = 2000;  // marks of one note copied without allocating

    T2Fahrplan(const Clock& clock, const EngineSettings& settings, GuiNotifier* notifier);

    // Any engine thread but audio; GUI thread.
    void Add(const MidiChannelMessage& event);
    void ProcessDue();
    // The tick of the earliest event waiting, as the last pass left it; 1 once anything was
    // scheduled since (look again now); 0: nothing waits. Any thread.
    int32_t NextDueTick() const { return nextDue_.load(std::memory_order_acquire); }
    // Called after anything was scheduled, outside the lock, on the scheduling thread; set
    // once before any engine thread runs.
    void SetOnChange(std::function<void()> f) { onChange_ = std::move(f); }
    void ScheduleNoteCurves(MidiChannelMessage& event, const NoteCurve* curve, bool initial);
    // The same for the remembered note the event names: its marks are copied now, and a
    // note whose memory is gone replays none.
    void ScheduleRememberedNote(MidiChannelMessage& event, bool initial);
    void AddRaw(int32_t tick, int32_t status, int32_t channel, int32_t data1, int32_t data2, int32_t noteId);
    // Before the output closes (shutdown, the In module deleted): pending note-offs go out
    // at once and waiting Note-Ons are dropped; then every channel gets its sustain pedal
    // released (CC 64 = 0), All Sound Off (CC 120) and All Notes Off (CC 123).
    void FlushAll();
    // Ends note `noteId` at `tick` unless it ends sooner by itself: a waiting Note-On keeps
    // at most the ticks up to then, a sounding note's note-off moves there (now, when that
    // has passed). Nothing when the note is no longer open, so no end goes out twice.
    void EndNoteAt(int32_t noteId, int32_t tick);

    // Table of sounding notes (parser and pitch trackers). channel is negated for tracker
    // notes. NoteOn returns the new id, or -1 when all entries are taken; NoteOff returns
    // the id of the first matching entry and frees it, or -1. A note without id is still
    // ended by its own release: the note-off search then matches channel and key.
    int32_t NoteOn(int32_t channel, int32_t pitch);
    int32_t NoteOff(int32_t channel, int32_t pitch);
    // A fresh note id for a note that keeps no entry here (a player track's note); the
    // counter is shared with NoteOn.
    int32_t TakeNoteId();
    // The MIDI input closed or changed: its held keys can never be released, so their
    // entries are freed and their notes ended. Returns how many there were.
    int ForgetInputNotes();
    // Frees the entries of pitch-tracker notes (negative channel) and copies them into
    // `ended`, as many as fit; returns how many. The caller ends them outside the lock.
    int TakeTrackerNotes(std::span<NoteIdEntry> ended);

    // Ends note `noteId` wherever it is still open: a pending note-off is sent now, a
    // waiting Note-On dropped.
    void EndNote(int32_t noteId);
    // The same for every note whose id is in `sortedIds` (ascending), in one walk.
    void EndNotes(std::span<const int32_t> sortedIds);

    // Where the remembered notes that waiting events name are looked up; set once, before
    // any event names one. Null: their marks are not replayed.
    void SetRememberedNoteSources(const RememberedNoteSources* sources) { sources_ = sources; }

    // The output port; swapped under the same mutex as every send. Null = nowhere.
    void SetOutput(MidiOutPort* out);
    // Sends one message now, outside the ring (device reset helpers).
    void SendDirect(uint32_t packed);

    // Tests and diagnostics: copies taken under the schedule's lock.
    MidiChannelMessage Slot(int i) const;
    int WriteIndex() const;
    int ReadIndex() const;
    NoteIdEntry NoteEntry(int i) const;
    int32_t NextNoteId() const;
    int32_t LastPitchBend(int channel) const;
    MidiChannelMessage CurveSlot(int i) const;
    int CurveWriteIndex() const;
    int CurveReadIndex() const;

private:
    void AddLocked(MidiChannelMessage event);
    int FindOpenNoteLocked(int32_t noteId) const;
    void SendNowLocked(const MidiChannelMessage& event);
    void ProcessDueLocked();
    void ScheduleNoteCurvesLocked(MidiChannelMessage& event, const NoteCurve* curve, bool initial);
    void ScheduleRememberedNoteLocked(MidiChannelMessage event, bool initial);
    void AddRawLocked(int32_t tick, int32_t status, int32_t channel, int32_t data1, int32_t data2,
                      int32_t noteId);
    void AddCurvePointLocked(int32_t tick, int32_t status, int32_t channel, int32_t data1, int32_t data2,
                             int32_t noteId);
    void NoteOffSearchLocked(const MidiChannelMessage& noteOff);
    void EndNoteLocked(int32_t noteId);
    int NextWriteSlotLocked();  // a free slot after the write index; overwrites only when none is
    void DropOverwrittenSlotLocked();
    void Send(uint32_t packed);
    // A message due at `dueTick`: the port learns how long ago that was.
    void SendDue(uint32_t packed, int32_t dueTick, int64_t nowMicros);
    void Alert(EngineAlert a);
    void Changed();  // after a change, outside the lock
    int32_t PitchbendRangeSafe() const;

    const Clock& clock_;
    const EngineSettings& settings_;
    GuiNotifier* notifier_;
    std::function<void()> onChange_;
    std::atomic<int32_t> nextDue_{0};

    // Everything from here on is guarded by mutex_.
    // The MIDI-in thread and the timer pass wait for it at real-time priority.
    mutable PriorityInheritanceMutex mutex_;
    MidiOutPort* out_ = nullptr;
    const RememberedNoteSources* sources_ = nullptr;
    // Where a remembered note's marks are copied under the lock: reserved once, so the
    // timer pass and the MIDI thread do not allocate for a note of ordinary length.
    CopiedNoteCurve replayMarks_;
    std::array<MidiChannelMessage, kSize> ring_;
    // Walks run from the read index to the write index (the slot written last), both
    // included, and every occupied slot lies in that stretch. When the stretch is the
    // whole ring the read index is the slot after the write index.
    int write_ = 0;
    int read_ = 0;
    int32_t nextNoteId_ = 0;
    std::array<NoteIdEntry, kNoteTableSize> notes_{};
    std::array<int32_t, 17> lastPitchBend_;  // index = channel; 0 unused
    ControlPBFahrplan curves_;
    AlertRateLimit overrunAlerts_;
};

}  // namespace zelvo

#pragma once
// The timed queue of an Audio to Midi module (PTMFahrplan = pitch-to-MIDI timetable): the
// tracker dates its notes, pitch bends and breath controller in the near future on the
// audio thread; the timer thread sends them when they are due, notes through the module's
// main output, the rest through its data output. A note with a known length lives on in
// its slot as its own note-off.
//
// Threads: one producer (the audio thread: QueueTimedNote, QueueTimedControl), one
// consumer (the timer thread: DispatchDueEvents, ServeFlushRequest). The producer never
// touches what the consumer keeps: it publishes each event into a ring whose slots carry a
// sequence number written last, and the consumer takes them over into its own table of
// pending events. Whatever changes pending events (a note-off dropping later ones, a
// lengthening, a flush) is carried out by the consumer. Flush may be asked for from any
// thread.
#include <array>
#include <atomic>
#include <cstdint>

#include "T2Fahrplan.h"
#include "ZelvoEngine.h"

namespace zelvo {

// The Audio to Midi module, whose queue this is.
class DatPitchToMidi;

// The Audio to Midi module's note queue.
class PTMFahrplan {
public:
    static constexpr int kSize = 1000;
    // A note of this length or more is open: it sounds until a note-off is queued.
    static constexpr int32_t kOpenNoteLength = 32000;

    // Ring and table empty, indexes 0, no note sounding.
    explicit PTMFahrplan(DatPitchToMidi& owner);
    PTMFahrplan(const PTMFahrplan&) = delete;
    PTMFahrplan& operator=(const PTMFahrplan&) = delete;

    // --- the producer (audio thread) ---
    // A note at `dueTick`: velocity 0 is a note-off, which drops every later pending event;
    // a Note-On lasts at least 2 ticks; length 32000 or more is open. A negative length
    // lengthens the newest queued Note-On by -length ticks instead. The channel argument is
    // not used: events go out on the owner's output channel.
    void QueueTimedNote(int32_t dueTick, int32_t channel, int32_t note, int32_t velocity, int32_t length);
    // A controller (0xB0) or pitch bend (0xE0); nothing unless the owner has a wire on its
    // data output or a private target. A pitch bend's data2, a deviation in pitch-table
    // steps, becomes deviation / pitch-bend range + 64, clamped to 0..127 with the limiter.
    void QueueTimedControl(int32_t dueTick, int32_t status, int32_t channel, int32_t data1, int32_t data2);
    // A Note-On of `length` ticks that the consumer puts straight into the engine's output
    // schedule, past the owner's outputs and its pending events.
    void QueueMarkerNote(int32_t dueTick, int32_t channel, int32_t note, int32_t velocity, int32_t length);

    // --- the consumer (timer thread) ---
    // Carries out a flush asked for, takes over what the producer published and sends
    // what is due.
    void DispatchDueEvents();
    // Carries out a flush asked for, if any: every pending event is dropped and every note
    // of a pitch tracker still sounding ends with a Note-Off through the owner's main
    // output, with its note id.
    void ServeFlushRequest();

    // Any thread: asks the timer thread to flush at its next pass.
    void Flush() { flushRequested_.store(true, std::memory_order_release); }
    // 1 after a Note-On was sent, 0 after a Note-Off. Any thread.
    bool NoteSounding() const { return noteSounding_.load(std::memory_order_acquire) != 0; }

private:
    // One place of the hand-over ring. The sequence is 2n + 1 while event n is written
    // and 2n + 2 once it is complete; fields are atomics so a lapped read is only stale.
    struct Slot {
        std::atomic<uint64_t> sequence{0};
        std::atomic<int32_t> status{0}, channel{0}, data1{0}, data2{0}, dueTick{0}, length{0};
        std::atomic<bool> marker{false};  // for the output schedule
    };

    void Publish(const ZelvoEngine::PitchNote& event, bool marker = false);  // producer
    void TakeOver();                                                         // consumer: ring -> table
    void Apply(ZelvoEngine::PitchNote event);                                // consumer
    void Store(const ZelvoEngine::PitchNote& event);                         // consumer: the next table slot
    void Lengthen(int32_t ticks);                                            // consumer
    void Send(ZelvoEngine::PitchNote& slot);                                 // consumer
    static int Next(int i) { return i < kSize - 1 ? i + 1 : 0; }

    DatPitchToMidi& owner_;
    ZelvoEngine& engine_;

    // The hand-over ring: the producer writes slots and the count, the consumer reads.
    std::array<Slot, kSize> ring_;
    std::atomic<uint64_t> published_{0};
    uint64_t written_ = 0;  // producer only
    uint64_t taken_ = 0;    // consumer only

    // The consumer's table of pending events (a due tick of 0 is an empty slot). Every
    // pending slot lies between the read index and the write index (the slot written
    // last), both included.
    std::array<ZelvoEngine::PitchNote, kSize> pending_{};
    int write_ = 0;
    int read_ = 0;

    std::atomic<int32_t> noteSounding_{0};  // the consumer writes, the producer reads
    std::atomic<bool> flushRequested_{false};
    std::array<NoteIdEntry, T2Fahrplan::kNoteTableSize> ended_{};  // consumer scratch for a flush
};

}  // namespace zelvo

/*
 * Carries a pitch tracker's events from a producer thread to a consumer thread and sends each one
 * when its tick arrives. Publish writes into a ring; TakeOver drains it into a table that the
 * consumer alone touches, or passes marker events on to the engine's output schedule. Each
 * dispatch pass first serves a requested flush, then takes over new events, then sends what is
 * due. A sent note of known length keeps its table slot and waits there as its own note-off.
 */
#include "PTMFahrplan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "DatPitchToMidi.h"

namespace zelvo {

namespace {

constexpr int32_t kMaxTick = std::numeric_limits<int32_t>::max();

// A due tick of 0 marks an empty slot: arithmetic must never land there or overflow.
int32_t TickAfter(int32_t tick, int64_t delta) {
    // The sum is made in 64 bits, so a tick near the maximum stops at kMaxTick instead of wrapping
    // to a negative one that would be due at once.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{tick} + delta, 1, kMaxTick));
}

// trunc(value x gain), kept inside int32 whatever the gain.
int32_t Scaled(int32_t value, float gain) {
    const double v = std::trunc(static_cast<double>(value) * static_cast<double>(gain));
    // A NaN fails its own comparison. It has to leave here, because clamp would pass it on to a
    // cast that is undefined for it.
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

PTMFahrplan::PTMFahrplan(DatPitchToMidi& owner) : owner_(owner), engine_(owner.Engine()) {}

// ---------------------------------------------------------------- producer

void PTMFahrplan::QueueTimedNote(int32_t dueTick, int32_t /*channel*/, int32_t note, int32_t velocity,
                                 int32_t length) {
    ZelvoEngine::PitchNote e;
    e.status = kNoteOn;
    e.channel = DatPitchToMidi::kOutputChannel;
    e.data1 = note;
    e.data2 = velocity;
    e.dueTick = dueTick;
    // A Note-On shorter than 2 ticks would end before the synthesizer sounds it.
    e.length = length >= 0 && velocity > 0 ? std::max(length, 2) : length;
    Publish(e);
}

void PTMFahrplan::QueueTimedControl(int32_t dueTick, int32_t status, int32_t /*channel*/, int32_t data1,
                                    int32_t data2) {
    // Notes have no such test, as they leave through the main output. Without a receiver, controls
    // would only fill the ring and push older events out.
    if (owner_.PrivateTarget == nullptr && owner_.PublishedWires().data.empty()) return;
    if (status == kPitchBend) {
        const EngineSettings& s = engine_.Settings;
        const int32_t range = std::max(1, s.PitchbendRange.load(std::memory_order_relaxed));
        // With range 2, a deviation of 100 gives 100 / 2 + 64 = 114. The division truncates
        // towards zero, so -3 gives -1 + 64 = 63.
        data2 = data2 / range + 64;
        if (s.PitchbendLimiter.load(std::memory_order_relaxed) != 0) data2 = std::clamp(data2, 0, 127);
    }
    ZelvoEngine::PitchNote e;
    e.status = status;
    e.channel = DatPitchToMidi::kOutputChannel;
    e.data1 = data1;
    e.data2 = data2;
    e.dueTick = dueTick;
    e.length = 0;
    Publish(e);
}

void PTMFahrplan::QueueMarkerNote(int32_t dueTick, int32_t channel, int32_t note, int32_t velocity,
                                  int32_t length) {
    ZelvoEngine::PitchNote e;
    e.status = kNoteOn;
    e.channel = channel;
    e.data1 = note;
    e.data2 = velocity;
    e.dueTick = dueTick;
    // The length stays as given; the 2-tick minimum applies to QueueTimedNote alone.
    e.length = length;
    Publish(e, true);
}

void PTMFahrplan::Publish(const ZelvoEngine::PitchNote& e, bool marker) {
    // An event with due tick 0 would be an empty slot: nothing to send.
    if (e.dueTick == 0) return;
    // Event n goes to slot n % 1000. Event 1000 reuses slot 0 and marks it 2001, then 2002, so a
    // reader still expecting event 0's 2 sees that its event is gone.
    const uint64_t n = written_++;
    Slot& slot = ring_[static_cast<size_t>(n % kSize)];
    // Each field is stored with release after the busy mark: a reader that sees any new
    // field also sees the mark when it checks the sequence again.
    slot.sequence.store(2 * n + 1, std::memory_order_relaxed);
    slot.status.store(e.status, std::memory_order_release);
    slot.channel.store(e.channel, std::memory_order_release);
    slot.data1.store(e.data1, std::memory_order_release);
    slot.data2.store(e.data2, std::memory_order_release);
    slot.dueTick.store(e.dueTick, std::memory_order_release);
    slot.length.store(e.length, std::memory_order_release);
    slot.marker.store(marker, std::memory_order_release);
    slot.sequence.store(2 * n + 2, std::memory_order_release);
    // Raised last: the consumer's acquire load of this count makes all events below it visible as
    // complete.
    published_.store(n + 1, std::memory_order_release);
}

// ---------------------------------------------------------------- consumer

void PTMFahrplan::TakeOver() {
    // With head 2500 and 1200 taken, 1300 events wait for 1000 slots, so reading resumes at 1500.
    const uint64_t head = published_.load(std::memory_order_acquire);
    // The producer came round more than once: the oldest events are gone.
    if (head - taken_ > kSize) taken_ = head - kSize;
    for (; taken_ < head; ++taken_) {
        Slot& slot = ring_[static_cast<size_t>(taken_ % kSize)];
        const uint64_t complete = 2 * taken_ + 2;
        if (slot.sequence.load(std::memory_order_acquire) != complete) continue;  // overwritten since
        ZelvoEngine::PitchNote e;
        e.status = slot.status.load(std::memory_order_acquire);
        e.channel = slot.channel.load(std::memory_order_acquire);
        e.data1 = slot.data1.load(std::memory_order_acquire);
        e.data2 = slot.data2.load(std::memory_order_acquire);
        e.dueTick = slot.dueTick.load(std::memory_order_acquire);
        e.length = slot.length.load(std::memory_order_acquire);
        const bool marker = slot.marker.load(std::memory_order_acquire);
        // The producer never waits, so it may lap the reader during the copy. The acquire loads
        // above keep this second check from being done before them.
        if (slot.sequence.load(std::memory_order_relaxed) != complete) continue;  // overwritten meanwhile
        if (marker) {
            engine_.OutputSchedule.Add(
                MidiChannelMessage(e.dueTick, e.status, e.channel, e.data1, e.data2, e.length));
            continue;
        }
        Apply(e);
    }
}

void PTMFahrplan::Apply(ZelvoEngine::PitchNote e) {
    if (e.status == kNoteOn && e.length < 0) {
        // Negated in 64 bits first, since the smallest int32 has no positive counterpart.
        Lengthen(-int64_t{e.length} > kMaxTick ? kMaxTick : -e.length);
        return;
    }
    // Controls are dropped as well as notes: a note-off at 500 removes a pitch bend dated 510,
    // while events at 500 or earlier stay.
    if (e.status == kNoteOn && e.data2 == 0) {
        // A note-off: what was dated after it would sound past its end.
        for (int i = read_;; i = Next(i)) {
            ZelvoEngine::PitchNote& slot = pending_[static_cast<size_t>(i)];
            if (slot.dueTick > e.dueTick) {
                slot.dueTick = 0;
                slot.length = 0;
            }
            if (i == write_) break;
        }
    }
    Store(e);
}

void PTMFahrplan::Store(const ZelvoEngine::PitchNote& e) {
    // The index moves before the write, so write_ names the slot filled last and the loops must
    // visit it before they stop.
    write_ = Next(write_);
    // Come round to the read index: the oldest slot is overwritten and the window is the
    // whole ring, ending at the new write index.
    if (write_ == read_) read_ = Next(write_);
    pending_[static_cast<size_t>(write_)] = e;
}

// Newest means the latest due tick, not the last one queued. For a note at 500 with length 20, 10
// more ticks make the length 30 if it is unsent; once sent, its slot is the note-off at 520 and
// moves to 530. With no Note-On slot pending, nothing changes.
void PTMFahrplan::Lengthen(int32_t ticks) {
    ZelvoEngine::PitchNote* newest = nullptr;
    for (int i = read_;; i = Next(i)) {
        ZelvoEngine::PitchNote& slot = pending_[static_cast<size_t>(i)];
        if (slot.dueTick != 0 && slot.status == kNoteOn &&
            (newest == nullptr || slot.dueTick > newest->dueTick))
            newest = &slot;
        if (i == write_) break;
    }
    if (newest == nullptr) return;
    if (newest->length == 0) {
        newest->dueTick = TickAfter(newest->dueTick, ticks);
    } else {
        newest->length = static_cast<int32_t>(std::min<int64_t>(int64_t{newest->length} + ticks, kMaxTick));
    }
}

void PTMFahrplan::DispatchDueEvents() {
    ServeFlushRequest();
    TakeOver();
    while (pending_[static_cast<size_t>(read_)].dueTick == 0 && read_ != write_) read_ = Next(read_);
    const int32_t now = engine_.Now();
    // Slots lie in order of arrival, not of due tick, so the whole window is searched. A note
    // whose end has also passed sends its note-off on a later pass, because its slot is not
    // visited twice.
    for (int i = read_;; i = Next(i)) {
        ZelvoEngine::PitchNote& slot = pending_[static_cast<size_t>(i)];
        if (slot.dueTick != 0 && slot.dueTick <= now) Send(slot);
        if (i == write_) break;
    }
}

void PTMFahrplan::Send(ZelvoEngine::PitchNote& slot) {
    MidiChannelMessage e;
    engine_.FromPitchToMidiEvent(e, slot);
    // Dated one driver buffer later, as the audio it was heard in.
    const int32_t bufferMs = engine_.BufferDurationMs.load(std::memory_order_relaxed);
    // Only the outgoing copy is shifted. The slot keeps its undelayed tick, so the note-off made
    // from it is delayed once, not twice.
    e.dueTick = TickAfter(e.dueTick, bufferMs / kMsPerTick);
    e.timeMs += bufferMs;
    const bool normalize = engine_.Settings.NormalizeVolumeTo.load(std::memory_order_relaxed) != 0;
    MidiModul* target = owner_.PrivateTarget;

    if (e.status < kPolyPressure) {
        if (target != nullptr) {
            target->Receive(&e);
        } else {
            owner_.SendToOutput(&e);
        }
        if (e.status == kNoteOn) {
            noteSounding_.store(1, std::memory_order_release);
        } else if (e.status == kNoteOff) {
            noteSounding_.store(0, std::memory_order_release);
            if (normalize)
                owner_.ControllerGain.store(owner_.NextNoteControllerGain.load(std::memory_order_relaxed),
                                            std::memory_order_relaxed);
        }
    } else {
        if (e.status == kController && normalize) {
            const float gain = owner_.ControllerGain.load(std::memory_order_relaxed);
            // A value of 100 with gain 1.5 becomes 150: 127 is sent and the gain drops to 1.5 x
            // 127 / 150 = 1.27.
            e.data2 = Scaled(e.data2, gain);
            if (e.data2 > 127) {
                // Capped, and the gain lowered for the values that follow.
                owner_.ControllerGain.store(gain * 127.0f / static_cast<float>(e.data2),
                                            std::memory_order_relaxed);
                e.data2 = 127;
            }
        }
        if (target != nullptr) {
            target->Receive(&e);
        } else {
            owner_.SendToDataOutput(&e);
        }
    }

    // A note at 500 with length 20 stays as velocity 0 at 520. Controls, note-offs and open notes
    // free their slot.
    if (slot.length != 0 && slot.length < kOpenNoteLength) {
        // The slot becomes the note's own note-off.
        slot.dueTick = TickAfter(slot.dueTick, slot.length);
        slot.length = 0;
        slot.data2 = 0;
    } else {
        slot.dueTick = 0;
        slot.length = 0;
    }
}

void PTMFahrplan::ServeFlushRequest() {
    // The plain load spares idle passes the exchange. The request is cleared before the work, so
    // one that arrives during a flush is served by the next pass.
    if (!flushRequested_.load(std::memory_order_acquire) || !flushRequested_.exchange(false)) return;
    // Events still in the ring belong to the flush too; left there, they would sound after it.
    TakeOver();
    for (ZelvoEngine::PitchNote& slot : pending_) {
        if (slot.dueTick == 0) continue;
        slot.dueTick = 0;
        slot.length = 0;
        slot.data2 = 0;
    }
    const int ended = engine_.OutputSchedule.TakeTrackerNotes(std::span<NoteIdEntry>(ended_));
    const int32_t now = engine_.Now();
    for (int k = 0; k < ended; ++k) {
        const NoteIdEntry& entry = ended_[static_cast<size_t>(k)];
        // Dated now, without the buffer delay that Send adds.
        MidiChannelMessage off(now, kNoteOff, -entry.channel, entry.pitch, 0, 0);
        off.noteId = entry.noteId;
        off.fromAudioToMidi = 1;
        // A Listener's own tracker ends the notes in the Listener it feeds.
        if (MidiModul* target = owner_.PrivateTarget)
            target->Receive(&off);
        else
            owner_.SendToOutput(&off);
    }
    // These note-offs bypass Send, which otherwise clears the flag.
    noteSounding_.store(0, std::memory_order_release);
}

}  // namespace zelvo

#include "T2Fahrplan.h"

#include <algorithm>
#include <limits>

namespace zelvo {

namespace {

constexpr int32_t kMaxTick = std::numeric_limits<int32_t>::max();

int NextIndex(int i, int size) {
    return i < size - 1 ? i + 1 : 0;
}

// A due tick of 0 marks an empty slot, so arithmetic must never land there or overflow.
int32_t TickAfter(int32_t tick, int64_t delta) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{tick} + delta, 1, kMaxTick));
}

// Curve points come from recorded data: no scale may turn them into an undefined conversion.
int32_t TruncateToInt(float x) {
    const double d = static_cast<double>(x);
    if (!(d == d)) return 0;
    if (d >= 2147483647.0) return kMaxTick;
    if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(d);
}

int32_t DataByte(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 127));
}

// A Note-Off always leaves as a Note-On with velocity 0.
uint32_t PackEvent(const MidiChannelMessage& e) {
    if (e.status <= kNoteOff) return PackShortMessage(kNoteOn, e.channel, e.data1, 0);
    return PackShortMessage(e.status, e.channel, e.data1, e.data2);
}

// A slot that ends a note: a note-off, or a Note-On of velocity 0 standing for one.
bool IsNoteEnd(const MidiChannelMessage& slot) {
    return slot.status == kNoteOn && slot.data2 == 0;
}

void EmptySlot(MidiChannelMessage& slot) {
    slot.dueTick = 0;
    slot.noteId = -1;
}

}  // namespace

// ---------------------------------------------------------------- ControlPBFahrplan

ControlPBFahrplan::ControlPBFahrplan() {
    for (auto& slot : ring_) slot.length = -1;
}

bool ControlPBFahrplan::Add(int32_t tick, int32_t status, int32_t channel, int32_t data1, int32_t data2,
                            int32_t noteId) {
    write_ = NextIndex(write_, kSize);
    const bool full = ring_[static_cast<size_t>(write_)].dueTick != 0;
    if (full) ClearOnOverflow();
    MidiChannelMessage& slot = ring_[static_cast<size_t>(write_)];
    slot = MidiChannelMessage{};
    slot.status = status;
    slot.channel = channel;
    slot.data1 = data1;
    slot.data2 = data2;
    slot.length = -1;
    slot.dueTick = tick;
    slot.timeMs = 0;
    slot.noteId = noteId;
    return full;
}

void ControlPBFahrplan::ClearOnOverflow() {
    for (auto& slot : ring_) {
        slot.data2 = 0;
        slot.noteId = -1;
        slot.length = -1;
        slot.dueTick = 0;
    }
}

int32_t ControlPBFahrplan::EarliestDue() const {
    int32_t earliest = 0;
    for (int i = read_;; i = NextIndex(i, kSize)) {
        const int32_t due = ring_[static_cast<size_t>(i)].dueTick;
        if (due != 0 && (earliest == 0 || due < earliest)) earliest = due;
        if (i == write_) break;
    }
    return earliest;
}

void ControlPBFahrplan::ProcessDue(int64_t nowMicros, MidiOutPort* out) {
    const auto now = static_cast<int32_t>(nowMicros / kMicrosPerTick);
    while (ring_[static_cast<size_t>(read_)].dueTick == 0 && read_ != write_) read_ = NextIndex(read_, kSize);

    // Ring distance from the read index: a link is followed only forward and never past the
    // slot after the write index, so a stale link cannot send the walk round in circles.
    const auto ahead = [this](int i) { return (i - read_ + kSize) % kSize; };
    const int end = NextIndex(write_, kSize);
    const int lastAhead = ahead(write_);

    bool waiting = false;
    int remembered = -1;
    int i = read_;
    for (int steps = 0; steps < kSize; ++steps) {
        MidiChannelMessage& slot = ring_[static_cast<size_t>(i)];
        if (slot.dueTick != 0) {
            if (remembered >= 0) ring_[static_cast<size_t>(remembered)].length = i;
            remembered = -1;
            if (slot.dueTick > now) {
                waiting = true;
            } else {
                if (out != nullptr)
                    out->SendScheduledMessage(PackEvent(slot),
                                              nowMicros - int64_t{slot.dueTick} * kMicrosPerTick);
                EmptySlot(slot);
                slot.length = -1;
                waiting = false;
            }
        } else {
            if (waiting) remembered = i;
            const int link = slot.length;
            const bool linkUsable = link >= 0 && link < kSize &&
                                    (link == end || (ahead(link) > ahead(i) && ahead(link) <= lastAhead));
            if (!waiting || !linkUsable) slot.length = -1;
            waiting = false;
            if (linkUsable) {
                if (link == end) return;
                i = link;
                continue;
            }
        }
        if (i == write_) return;
        i = NextIndex(i, kSize);
    }
}

// ---------------------------------------------------------------- T2Fahrplan

T2Fahrplan::T2Fahrplan(const Clock& clock, const EngineSettings& settings, GuiNotifier* notifier)
    : clock_(clock), settings_(settings), notifier_(notifier) {
    lastPitchBend_.fill(-100);
    replayMarks_.pitchBends.reserve(kReservedReplayMarks);
    replayMarks_.controllers.reserve(kReservedReplayMarks);
}

void T2Fahrplan::Add(const MidiChannelMessage& event) {
    {
        std::lock_guard lock(mutex_);
        AddLocked(event);
    }
    Changed();
}

void T2Fahrplan::Changed() {
    nextDue_.store(1, std::memory_order_release);
    if (onChange_) onChange_();
}

int T2Fahrplan::FindOpenNoteLocked(int32_t noteId) const {
    if (noteId < 0) return -1;
    const int window = (write_ - read_ + kSize) % kSize + 1;
    for (int i = read_, n = 0; n < window; ++n, i = NextIndex(i, kSize)) {
        const MidiChannelMessage& slot = ring_[static_cast<size_t>(i)];
        if (slot.dueTick != 0 && slot.noteId == noteId && slot.status == kNoteOn) return i;
    }
    return -1;
}

void T2Fahrplan::EndNote(int32_t noteId) {
    std::lock_guard lock(mutex_);
    EndNoteLocked(noteId);
}

void T2Fahrplan::EndNoteLocked(int32_t noteId) {
    if (noteId < 0) return;
    // Every open slot of the note, in one walk of the window.
    const int window = (write_ - read_ + kSize) % kSize + 1;
    for (int i = read_, n = 0; n < window; ++n, i = NextIndex(i, kSize)) {
        MidiChannelMessage& slot = ring_[static_cast<size_t>(i)];
        if (slot.dueTick == 0 || slot.noteId != noteId || slot.status != kNoteOn) continue;
        if (slot.length == 0) Send(PackEvent(slot));
        EmptySlot(slot);
    }
}

void T2Fahrplan::EndNotes(std::span<const int32_t> sortedIds) {
    if (sortedIds.empty()) return;
    std::lock_guard lock(mutex_);
    const int window = (write_ - read_ + kSize) % kSize + 1;
    for (int i = read_, n = 0; n < window; ++n, i = NextIndex(i, kSize)) {
        MidiChannelMessage& slot = ring_[static_cast<size_t>(i)];
        if (slot.dueTick == 0 || slot.status != kNoteOn || slot.noteId < 0 ||
            !std::binary_search(sortedIds.begin(), sortedIds.end(), slot.noteId))
            continue;
        if (slot.length == 0) Send(PackEvent(slot));
        EmptySlot(slot);
    }
}

void T2Fahrplan::ProcessDue() {
    std::lock_guard lock(mutex_);
    ProcessDueLocked();
}

void T2Fahrplan::ScheduleNoteCurves(MidiChannelMessage& event, const NoteCurve* curve, bool initial) {
    {
        std::lock_guard lock(mutex_);
        ScheduleNoteCurvesLocked(event, curve, initial);
    }
    Changed();
}

void T2Fahrplan::ScheduleRememberedNote(MidiChannelMessage& event, bool initial) {
    {
        std::lock_guard lock(mutex_);
        ScheduleRememberedNoteLocked(event, initial);
    }
    Changed();
}

void T2Fahrplan::ScheduleRememberedNoteLocked(MidiChannelMessage event, bool initial) {
    if (!event.rememberedNote.Names() || sources_ == nullptr) return;
    if (!sources_->CopyCurve(event.rememberedNote, replayMarks_)) return;
    ScheduleNoteCurvesLocked(event, &replayMarks_, initial);
}

void T2Fahrplan::AddRaw(int32_t tick, int32_t status, int32_t channel, int32_t data1, int32_t data2,
                        int32_t noteId) {
    {
        std::lock_guard lock(mutex_);
        AddRawLocked(tick, status, channel, data1, data2, noteId);
    }
    Changed();
}

void T2Fahrplan::EndNoteAt(int32_t noteId, int32_t tick) {
    {
        std::lock_guard lock(mutex_);
        const int i = FindOpenNoteLocked(noteId);
        if (i < 0) return;
        MidiChannelMessage& slot = ring_[static_cast<size_t>(i)];
        if (slot.length != 0) {
            const int64_t until = std::max<int64_t>(1, int64_t{tick} - slot.dueTick);
            slot.length = static_cast<int32_t>(std::min<int64_t>(until, slot.length));
        } else if (tick < slot.dueTick) {
            if (tick > clock_.EngineTick()) {
                slot.dueTick = std::max(tick, 1);
            } else {
                Send(PackEvent(slot));
                EmptySlot(slot);
            }
        }
    }
    Changed();  // an end moved earlier: the timer looks again
}

void T2Fahrplan::SetOutput(MidiOutPort* out) {
    std::lock_guard lock(mutex_);
    out_ = out;
}

void T2Fahrplan::SendDirect(uint32_t packed) {
    std::lock_guard lock(mutex_);
    Send(packed);
}

void T2Fahrplan::AddLocked(MidiChannelMessage event) {
    if (event.status <= kNoteOff) {
        NoteOffSearchLocked(event);
        return;
    }
    if (event.data1 < 0 || event.data1 > 127 || event.data2 < 0 || event.data2 > 127 ||
        event.status < kNoteOn || event.status > 0xFF || event.channel < 1 || event.channel > 16)
        return;

    if (event.status == kNoteOn && event.length < 0) event.length = kOpenNoteTicks;

    if (event.status == kNoteOn && event.perNotePitchBend != 0 && event.replayPitchBendMarks == 0) {
        const int32_t v = event.perNotePitchBend / PitchbendRangeSafe();
        int32_t& last = lastPitchBend_[static_cast<size_t>(event.channel)];
        if (v != last)
            AddRawLocked(TickAfter(event.dueTick, -1), kPitchBend, event.channel, 0,
                         DataByte(int64_t{v} + 64), event.noteId);
        last = v;
        event.perNotePitchBend = 0;
    }

    if (event.dueTick <= clock_.EngineTick()) {
        SendNowLocked(event);
        return;
    }
    ring_[static_cast<size_t>(NextWriteSlotLocked())] = event;
}

void T2Fahrplan::NoteOffSearchLocked(const MidiChannelMessage& noteOff) {
    // The same window as the due walk: read index to write index, both included. It ends at
    // the write index even when that is the last slot or the window spans the whole ring.
    const int window = (write_ - read_ + kSize) % kSize + 1;
    for (int i = read_, n = 0; n < window; ++n, i = NextIndex(i, kSize)) {
        MidiChannelMessage& slot = ring_[static_cast<size_t>(i)];
        if (slot.dueTick == 0 || slot.noteId != noteOff.noteId) continue;
        if (noteOff.noteId < 0) {
            // No id (its Note-On found the table of sounding notes full, or was never
            // seen): only a note without id on the same channel and key is this release's
            // own. Matching the id alone ended whichever id-less note came first.
            if (slot.status != kNoteOn || slot.channel != noteOff.channel || slot.data1 != noteOff.data1)
                continue;
        } else if (slot.status > kNoteOn) {
            EmptySlot(slot);  // a point of the ended note
            continue;
        }
        if (slot.status != kNoteOn) continue;
        if (slot.length != 0) {
            // The Note-On still waits: it becomes a note of at least one tick.
            slot.length = static_cast<int32_t>(
                std::clamp<int64_t>(int64_t{noteOff.dueTick} - slot.dueTick, 1, kMaxTick));
            slot.noteId = -1;
        } else if (noteOff.dueTick > TickAfter(clock_.EngineTick(), 9)) {
            slot.dueTick = noteOff.dueTick;
            slot.noteId = -1;
        } else {
            Send(PackEvent(slot));
            EmptySlot(slot);
        }
        return;
    }

    // Nothing to end in the ring: the Note-Off goes out by itself at its own time. One that
    // could not be packed as a channel message is dropped like any other invalid event.
    if (noteOff.channel < 1 || noteOff.channel > 16 || noteOff.data1 < 0 || noteOff.data1 > 127) return;
    MidiChannelMessage off = noteOff;
    off.status = kNoteOn;
    off.data2 = 0;
    off.length = 0;
    off.rememberedNote = {};
    off.dueTick = std::max(off.dueTick, 1);
    off.packed = static_cast<int32_t>(PackEvent(off));
    ring_[static_cast<size_t>(NextWriteSlotLocked())] = off;
}

void T2Fahrplan::SendNowLocked(const MidiChannelMessage& event) {
    // An end of this key that is due already leaves before the start, as the timer's pass
    // would have sent it had it come first.
    if (event.status == kNoteOn && event.data2 != 0) {
        const int32_t now = clock_.EngineTick();
        const int window = (write_ - read_ + kSize) % kSize + 1;
        for (int i = read_, n = 0; n < window; ++n, i = NextIndex(i, kSize)) {
            MidiChannelMessage& slot = ring_[static_cast<size_t>(i)];
            if (slot.dueTick == 0 || slot.dueTick > now || !IsNoteEnd(slot) ||
                slot.channel != event.channel || slot.data1 != event.data1)
                continue;
            SendDue(PackEvent(slot), slot.dueTick, clock_.EngineMicros());
            EmptySlot(slot);
        }
    }
    SendDue(PackEvent(event), event.dueTick, clock_.EngineMicros());
    if (event.status != kNoteOn) return;

    MidiChannelMessage off = event;
    off.data2 = 0;
    off.dueTick = TickAfter(event.dueTick, event.length);
    off.length = 0;
    off.rememberedNote = {};
    off.packed = static_cast<int32_t>(PackEvent(off));
    ring_[static_cast<size_t>(NextWriteSlotLocked())] = off;

    ScheduleRememberedNoteLocked(event, false);
}

void T2Fahrplan::ProcessDueLocked() {
    const int64_t nowMicros = clock_.EngineMicros();
    const auto now = static_cast<int32_t>(nowMicros / kMicrosPerTick);
    while (ring_[static_cast<size_t>(read_)].dueTick == 0 && read_ != write_) read_ = NextIndex(read_, kSize);

    // A late pass serves several ticks: they go out tick by tick, and within a tick the ends
    // before anything else, so a key that ends where it starts again is heard starting, not
    // cut. Points added while walking wait for the next pass.
    const int first = read_;
    const int last = write_;
    const auto walk = [&](auto&& visit) {
        for (int i = first;; i = NextIndex(i, kSize)) {
            visit(ring_[static_cast<size_t>(i)]);
            if (i == last) break;
        }
    };
    // The ticks due by now, from the earliest on; each walk of a tick finds the next one.
    const auto later = [now](const MidiChannelMessage& slot, int32_t after, int32_t next) {
        return slot.dueTick > after && slot.dueTick <= now && (next == 0 || slot.dueTick < next)
                   ? slot.dueTick
                   : next;
    };
    int32_t tick = 0;
    walk([&](const MidiChannelMessage& slot) { tick = later(slot, 0, tick); });
    while (tick != 0) {
        walk([&](MidiChannelMessage& slot) {
            if (slot.dueTick != tick || !IsNoteEnd(slot)) return;
            SendDue(PackEvent(slot), slot.dueTick, nowMicros);
            EmptySlot(slot);
        });
        int32_t next = 0;
        walk([&](MidiChannelMessage& slot) {
            if (slot.dueTick == tick) {
                SendDue(PackEvent(slot), slot.dueTick, nowMicros);
                if (slot.status != kNoteOn || slot.length == 0) {
                    EmptySlot(slot);
                    return;
                }
                const MidiChannelMessage note = slot;
                // The slot becomes the note's note-off before any point can overwrite it; a
                // length of at least one tick puts it after this tick.
                slot.dueTick = TickAfter(note.dueTick, note.length);
                slot.data2 = 0;
                slot.length = 0;
                slot.rememberedNote = {};
                slot.packed = static_cast<int32_t>(PackEvent(slot));
                ScheduleRememberedNoteLocked(note, false);
            }
            next = later(slot, tick, next);
        });
        tick = next;
    }

    curves_.ProcessDue(nowMicros, out_);

    // What waits now, for a timer that sleeps until then (points added during the walk
    // included).
    int32_t earliest = curves_.EarliestDue();
    for (int i = read_;; i = NextIndex(i, kSize)) {
        const int32_t due = ring_[static_cast<size_t>(i)].dueTick;
        if (due != 0 && (earliest == 0 || due < earliest)) earliest = due;
        if (i == write_) break;
    }
    nextDue_.store(earliest, std::memory_order_release);
}

void T2Fahrplan::ScheduleNoteCurvesLocked(MidiChannelMessage& event, const NoteCurve* curve, bool initial) {
    if (curve == nullptr) return;
    const int32_t reference = curve->ReferenceLength();
    // A missing reference length leaves the marks at their recorded times.
    float scale = reference > 0 ? static_cast<float>(event.length) / static_cast<float>(reference) : 1.0f;
    const bool held = event.length == kHeldNoteTicks;
    if (held) {
        scale = 1.0f;
        event.markDepthPercent = 0;
        event.perNotePitchBend = 0;
    }
    if (!(scale >= 1.0f)) scale = 1.0f;  // stretched, never compressed
    // Kept local: the second call for the same note must not divide again.
    const int32_t bend = event.perNotePitchBend / PitchbendRangeSafe();
    const float length = static_cast<float>(event.length);

    if (event.replayPitchBendMarks != 0) {
        const int count = curve->PitchBendMarkCount();
        for (int k = 0; k < count; ++k) {
            const NoteMark m = curve->PitchBendMark(k);
            const float t = static_cast<float>(m.time) * scale;
            const float f = m.time < 0 ? 1.0f : scale;
            const int32_t tick = TickAfter(event.dueTick, TruncateToInt(static_cast<float>(m.time) * f));
            const int32_t value =
                DataByte((int64_t{m.value} - 64) * event.markDepthPercent / 100 + bend + 64);
            if (initial) {
                if (t > 2.0f) break;
                AddRawLocked(tick, kPitchBend, event.channel, DataByte(m.number), value, event.noteId);
            } else if (t > 2.0f && t <= length) {
                AddCurvePointLocked(tick, kPitchBend, event.channel, DataByte(m.number), value, event.noteId);
            }
        }
    }

    if (event.replayControllerMarks != 0) {
        const int count = curve->ControllerMarkCount();
        const int32_t number = DataByte(event.markController);
        for (int k = 0; k < count; ++k) {
            const NoteMark m = curve->ControllerMark(k);
            const int64_t cap = int64_t{k + 1} * 25;
            if (held) {
                if (k >= 4) break;
                AddRawLocked(TickAfter(event.dueTick, m.time), kController, event.channel, number,
                             DataByte(std::min<int64_t>(m.value, cap)), event.noteId);
                continue;
            }
            const float t = static_cast<float>(m.time) * scale;
            const float f = m.time < 2 ? 1.0f : scale;
            const int32_t tick = TickAfter(event.dueTick, TruncateToInt(static_cast<float>(m.time) * f));
            const int32_t value = DataByte(k < 2 ? std::min<int64_t>(m.value, cap) : m.value);
            if (initial) {
                if (t > 2.0f) break;
                AddRawLocked(tick, kController, event.channel, number, value, event.noteId);
            } else if (t > 2.0f && t <= length) {
                AddCurvePointLocked(tick, kController, event.channel, number, value, event.noteId);
            }
        }
    }
}

void T2Fahrplan::AddRawLocked(int32_t tick, int32_t status, int32_t channel, int32_t data1, int32_t data2,
                              int32_t noteId) {
    MidiChannelMessage& slot = ring_[static_cast<size_t>(NextWriteSlotLocked())];
    slot = MidiChannelMessage{};
    slot.status = status;
    slot.channel = channel;
    slot.data1 = data1;
    slot.data2 = data2;
    slot.length = 0;
    slot.dueTick = tick;
    slot.timeMs = 0;
    slot.noteId = noteId;
}

void T2Fahrplan::AddCurvePointLocked(int32_t tick, int32_t status, int32_t channel, int32_t data1,
                                     int32_t data2, int32_t noteId) {
    if (curves_.Add(tick, status, channel, data1, data2, noteId)) Alert(kAlertControlScheduleFull);
}

int T2Fahrplan::NextWriteSlotLocked() {
    const int next = NextIndex(write_, kSize);
    if (next != read_ && ring_[static_cast<size_t>(next)].dueTick == 0) {
        write_ = next;  // outside the walk stretch, so free
        return write_;
    }
    // The write index has come round to the read index: the stretch is the whole ring.
    // A waiting event there (a held note's note-off) is stepped over, not overwritten; the
    // new event takes the next free slot, and the stretch starts after it again. Only a
    // ring without a free slot loses its oldest event.
    int slot = next;
    for (int n = 0; n < kSize && ring_[static_cast<size_t>(slot)].dueTick != 0; ++n)
        slot = NextIndex(slot, kSize);
    write_ = slot;
    if (ring_[static_cast<size_t>(slot)].dueTick != 0) DropOverwrittenSlotLocked();
    read_ = NextIndex(write_, kSize);
    return write_;
}

void T2Fahrplan::DropOverwrittenSlotLocked() {
    if (overrunAlerts_.Allow(clock_.EngineTick())) Alert(kAlertScheduleFull);
    MidiChannelMessage& slot = ring_[static_cast<size_t>(write_)];
    slot.data2 = 0;
    slot.length = 0;
    slot.noteId = 0;
    slot.dueTick = 0;
    // Whatever the slot held, a note whose note-off is lost here still ends.
    Send(PackShortMessage(kNoteOn, slot.channel, slot.data1, 0));
}

void T2Fahrplan::FlushAll() {
    constexpr int kSustainPedal = 64;
    constexpr int kAllSoundOff = 120;
    constexpr int kAllNotesOff = 123;
    std::lock_guard lock(mutex_);
    for (auto& slot : ring_) {
        if (slot.dueTick == 0) continue;
        if (slot.data2 != 0)
            EmptySlot(slot);
        else
            slot.dueTick = 1;
    }
    ProcessDueLocked();
    // A full ring can leave note-offs outside the read..write window; they must end too.
    for (auto& slot : ring_) {
        if (slot.dueTick != 1) continue;
        Send(PackEvent(slot));
        EmptySlot(slot);
    }
    // Notes under a held pedal would ring on after their note-offs, and the synthesizer's
    // pedal would stay down for whatever plays it next.
    for (int channel = 1; channel <= 16; ++channel) {
        for (const int controller : {kSustainPedal, kAllSoundOff, kAllNotesOff})
            Send(PackShortMessage(kController, channel, controller, 0));
    }
}

int32_t T2Fahrplan::NoteOn(int32_t channel, int32_t pitch) {
    std::lock_guard lock(mutex_);
    for (auto& entry : notes_) {
        if (entry.taken) continue;
        entry.taken = true;
        entry.pitch = pitch;
        entry.channel = channel;
        entry.noteId = nextNoteId_;
        nextNoteId_ = nextNoteId_ < kMaxTick ? nextNoteId_ + 1 : 0;
        return entry.noteId;
    }
    return -1;  // every entry taken: the note goes on without an id
}

int32_t T2Fahrplan::TakeNoteId() {
    std::lock_guard lock(mutex_);
    const int32_t id = nextNoteId_;
    nextNoteId_ = nextNoteId_ < kMaxTick ? nextNoteId_ + 1 : 0;
    return id;
}

int32_t T2Fahrplan::NoteOff(int32_t channel, int32_t pitch) {
    std::lock_guard lock(mutex_);
    for (auto& entry : notes_) {
        if (!entry.taken || entry.pitch != pitch || entry.channel != channel) continue;
        entry.taken = false;
        entry.pitch = 0;
        return entry.noteId;
    }
    return -1;
}

int T2Fahrplan::ForgetInputNotes() {
    std::lock_guard lock(mutex_);
    int forgotten = 0;
    for (auto& entry : notes_) {
        if (!entry.taken || entry.channel <= 0) continue;  // tracker notes end with their tracker
        entry.taken = false;
        entry.pitch = 0;
        EndNoteLocked(entry.noteId);
        ++forgotten;
    }
    return forgotten;
}

int T2Fahrplan::TakeTrackerNotes(std::span<NoteIdEntry> ended) {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (auto& entry : notes_) {
        if (!entry.taken || entry.channel >= 0 || n == ended.size()) continue;
        ended[n++] = entry;
        entry.taken = false;
        entry.pitch = 0;
    }
    return static_cast<int>(n);
}

MidiChannelMessage T2Fahrplan::Slot(int i) const {
    std::lock_guard lock(mutex_);
    return ring_.at(static_cast<size_t>(i));
}

int T2Fahrplan::WriteIndex() const {
    std::lock_guard lock(mutex_);
    return write_;
}

int T2Fahrplan::ReadIndex() const {
    std::lock_guard lock(mutex_);
    return read_;
}

NoteIdEntry T2Fahrplan::NoteEntry(int i) const {
    std::lock_guard lock(mutex_);
    return notes_.at(static_cast<size_t>(i));
}

int32_t T2Fahrplan::NextNoteId() const {
    std::lock_guard lock(mutex_);
    return nextNoteId_;
}

int32_t T2Fahrplan::LastPitchBend(int channel) const {
    std::lock_guard lock(mutex_);
    return lastPitchBend_.at(static_cast<size_t>(channel));
}

MidiChannelMessage T2Fahrplan::CurveSlot(int i) const {
    std::lock_guard lock(mutex_);
    return curves_.Slot(i);
}

int T2Fahrplan::CurveWriteIndex() const {
    std::lock_guard lock(mutex_);
    return curves_.WriteIndex();
}

int T2Fahrplan::CurveReadIndex() const {
    std::lock_guard lock(mutex_);
    return curves_.ReadIndex();
}

void T2Fahrplan::Send(uint32_t packed) {
    if (out_ != nullptr) out_->SendShortMessage(packed);
}

void T2Fahrplan::SendDue(uint32_t packed, int32_t dueTick, int64_t nowMicros) {
    if (out_ != nullptr) out_->SendScheduledMessage(packed, nowMicros - int64_t{dueTick} * kMicrosPerTick);
}

void T2Fahrplan::Alert(EngineAlert a) {
    if (settings_.DebugAlerts.load(std::memory_order_relaxed) && notifier_ != nullptr)
        notifier_->Post(Notification{a, 0});
}

int32_t T2Fahrplan::PitchbendRangeSafe() const {
    const int32_t range = settings_.PitchbendRange.load(std::memory_order_relaxed);
    return range > 0 ? range : 1;
}

}  // namespace zelvo

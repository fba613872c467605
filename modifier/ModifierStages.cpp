// The Modifier's event path: one event's pass through its stages, in their order.
#include <algorithm>

#include "BeatGrid.h"
#include "Modifier.h"
#include "NumericHelpers.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

bool Compare(int32_t cmp, int32_t v, int32_t left, int32_t right) {
    switch (cmp) {
        case kCmpEqual:
            return v == left;
        case kCmpUnequal:
            // A Note-Off counts as a Note-On here; compared without touching the value.
            return (v == kNoteOff ? kNoteOn : v) != left;
        case kCmpGreater:
            return v > left;
        case kCmpSmaller:
            return v < left;
        case kCmpInside:
            return left <= right ? (left <= v && v <= right) : (right < v && v < left);
        case kCmpOutside:
            return left <= right ? (v < left || v > right) : (v < right || v > left);
        default:
            return false;
    }
}

}  // namespace

bool Modifier::RunPass(ModifierPass& pass) {
    bool goesOn = false;
    {
        std::lock_guard lock(receiveLock_);
        goesOn = ReceiveLocked(pass);
    }
    if (pass.postController6 && withPanel_) PostNotification(kNoticeRefreshEditor);
    for (int i = 0; i < pass.controllerCount; ++i) SendToOutput(&pass.controllers[static_cast<size_t>(i)]);
    return goesOn;
}

bool Modifier::ReceiveLocked(ModifierPass& pass) {
    return Arrival(pass) && MuteAndRests(pass) && Quantize(pass) && FollowItsNoteOn(pass) &&
           CheckFilters(pass) && Modifications(pass) && DropOrSend(pass);
}

// What every event does as it arrives: the "Last In:" numbers, Control Change 6 (kept
// whatever the filters say) and the input meter. No count of events per tick holds anything
// back: dense playing, or a chain that answers one note with twenty, reaches such counts as
// a loop would, and a wiring loop is stopped where its event comes back (MidiModul::Deliver).
bool Modifier::Arrival(ModifierPass& pass) {
    const MidiChannelMessage& e = pass.e;
    lastReceived.Store(e);  // the GUI formats them
    if (e.status == kController && e.data1 == 6) {
        lastController6.store(e.data2, std::memory_order_relaxed);
        pass.postController6 = true;
    }
    MeterEvent(kMeterSignalInput, e, pass.fromPlayer);
    return true;
}

// Mute lets only Note-Offs on. Every other event moves the rest bookkeeping; a player's
// Note-Off ends here, since player notes carry their length.
bool Modifier::MuteAndRests(ModifierPass& pass) {
    const MidiChannelMessage& e = pass.e;
    if (mute.load(std::memory_order_relaxed) != 0 && !pass.noteOff) return false;
    ModifierMemory& m = memory_;
    const int32_t lastEnd = Get(m.LastNoteEnd);
    if (m.HeldNotes == 0 && int64_t{lastEnd} + Get(RestThreshold) < e.dueTick) pass.RestReset = true;
    pass.RestBefore = m.HeldNotes == 0 && lastEnd < e.dueTick ? e.dueTick - lastEnd : 0;
    if (!pass.fromPlayer && e.status == kNoteOn) ++m.HeldNotes;
    if (!pass.fromPlayer && pass.noteOff) m.HeldNotes = IMax(m.HeldNotes - 1, 0);
    if (pass.fromPlayer && pass.noteOff) return false;
    Put(m.LastNoteEnd,
        pass.fromPlayer || e.length >= 1 ? SaturatedInt32(int64_t{e.dueTick} + e.length) : e.dueTick);
    return true;
}

// The quantize distance on the clock wired now.
bool Modifier::Quantize(ModifierPass& pass) {
    pass.QuantizeDistance = QuantizeDistanceOf(LinkedClock(), Get(FilterGrid), pass.e.dueTick);
    return true;
}

// A played Note-Off follows its Note-On's move whatever the rules say now, and ends here
// with a note this module dropped.
bool Modifier::FollowItsNoteOn(ModifierPass& pass) {
    if (!pass.noteOff || pass.fromPlayer) return true;
    MoveNoteOffByPairs(pass.e);
    return !memory_.Silenced.IsEndOfOne(pass.e);
}

// The attached curves of a player's note, then the ten filters; the modifications follow
// when the filters pass and the module is active.
bool Modifier::CheckFilters(ModifierPass& pass) {
    if (!AttachedCurvesGoOn(pass.e)) return false;
    pass.modify = PassesFilters(pass) && active.load(std::memory_order_relaxed) != 0;
    return true;
}

bool Modifier::Modifications(ModifierPass& pass) {
    if (pass.modify) Modify(pass);
    return true;
}

// A muted event ends here, and so does a Note-On with velocity 0, which would end the key
// rather than strike it: a played note dropped here takes its own Note-Off with it, which
// no rule may recognise when it comes. An audio note ends here too: its caller goes on
// with it. What leaves is always a valid channel message.
bool Modifier::DropOrSend(ModifierPass& pass) {
    MidiChannelMessage& e = pass.e;
    if (e.status == -1 || (e.status == kNoteOn && e.data2 <= 0)) {
        if (pass.openNoteOn) memory_.Silenced.Remember(e.noteId, pass.inChannel, pass.inKey);
        return false;
    }
    if (e.status == kAudioNoteStatus) {
        QueueMeter(kMeterMainOutput, e.data2, e.dueTick + e.length, IClamp(1, 3, e.length / 20));
        return false;
    }
    MeterEvent(kMeterMainOutput, e, pass.fromPlayer);
    e.channel = std::clamp(e.channel, 1, 16);
    e.data1 = std::clamp(e.data1, 0, 127);
    e.data2 = std::clamp(e.data2, 0, 127);
    return true;
}

// A played event lights the meter until its end is known (a Note-Off, while keys are held
// on the MIDI input, leaves it); any status above a Note-On for 50 ticks, at least at 10. A
// player track's event for its length.
void Modifier::MeterEvent(int meter, const MidiChannelMessage& e, bool fromPlayer) {
    const int32_t steps = IClamp(1, 3, e.length / 20);
    const bool noteOff = e.status == kNoteOff;
    if (fromPlayer) {
        QueueMeter(meter, e.data2, noteOff ? e.dueTick : e.dueTick + e.length, steps);
    } else if (!(noteOff && engine_.HeldInputNotes.load(std::memory_order_relaxed) > 0)) {
        if (e.status > kNoteOn)
            QueueMeter(meter, IMax(e.data2, 10), e.dueTick + 50, steps);
        else
            QueueMeter(meter, e.data2, noteOff ? e.dueTick : e.dueTick + 72000, steps);
    }
}

// A player's note with attached curves, while filter 1 and slot 0 are both set: held back,
// unless filter 1 mutes a part of it instead (slot 0 "set" Mute) or names its controller
// curve.
bool Modifier::AttachedCurvesGoOn(MidiChannelMessage& e) {
    const int32_t filter1 = Get(Filters[1].Comparison);
    if (e.sourceTrack == 0 || filter1 == 0 || Get(Slots[0].Operation) == 0) return true;
    bool passes = false;
    const int32_t left = Get(Filters[1].Left);
    const bool isNote = left == kNoteOn || left == kAudioNoteStatus;
    const auto clear = [&passes](int32_t& flag) {
        if (flag != 0) {
            flag = 0;
            passes = true;
        }
    };
    if (Get(Slots[0].SetValue) == -1) {
        if (filter1 == kCmpEqual) {
            if (left == kController) clear(e.replayControllerMarks);
            if (left == kPitchBend) clear(e.replayPitchBendMarks);
            if (isNote) clear(e.sendAsMidi);
        } else if (filter1 == kCmpUnequal) {
            if (left == kController) {
                clear(e.replayPitchBendMarks);
                clear(e.sendAsMidi);
            }
            if (left == kPitchBend) {
                clear(e.replayControllerMarks);
                clear(e.sendAsMidi);
            }
            if (isNote) {
                clear(e.replayControllerMarks);
                clear(e.replayPitchBendMarks);
            }
        }
    }
    if (filter1 == kCmpEqual && left == kController && e.replayControllerMarks != 0) {
        passes = true;
        if (Get(Slots[2].Operation) == kOpSet) e.markController = Get(Slots[2].SetValue);
    }
    return passes;
}

bool Modifier::PassesFilters(ModifierPass& pass) {
    const MidiChannelMessage& e = pass.e;
    ModifierMemory& m = memory_;
    for (int n = 1; n <= 10; ++n) {
        const EinFilterParameter& f = Filters[static_cast<size_t>(n)];
        const int32_t cmp = Get(f.Comparison);
        if (cmp == kCmpIgnore) continue;
        const int32_t left = Get(f.Left);
        const int32_t right = Get(f.Right);
        bool passes = false;
        if (n == 1) {
            passes = Compare(cmp, e.status == kAudioNoteStatus ? kNoteOn : e.status, left, right);
        } else if (e.status > kNoteOff) {
            int32_t v = 0;
            switch (n) {
                case 2:
                    v = e.channel;
                    break;
                case 3:
                    v = e.data1;
                    break;
                case 4:
                    if (m.FilterPrevPitch == -1 || pass.RestReset) m.FilterPrevPitch = e.data1;
                    v = e.data1 - m.FilterPrevPitch;
                    m.FilterPrevPitch = e.data1;
                    break;
                case 5:
                    v = e.data2;
                    break;
                case 6:
                    if (m.FilterPrevVelocity == -1 || pass.RestReset) m.FilterPrevVelocity = e.data2;
                    v = e.data2 - m.FilterPrevVelocity;
                    m.FilterPrevVelocity = e.data2;
                    break;
                case 7:
                    v = SaturatedInt32(int64_t{e.length} * 5);
                    break;
                case 8:
                    v = pass.RestBefore;
                    break;
                case 9:
                    v = pass.QuantizeDistance;
                    break;
                default:
                    v = Random(0, 127);
                    break;
            }
            passes = Compare(cmp, v, left, right);
        }
        if (!passes) return false;
    }
    return true;
}

void Modifier::MoveNoteOffByPairs(MidiChannelMessage& e) {
    int64_t shift = 0;
    const bool delayed = memory_.DelayMap.TakeBack(e.noteId, shift);
    const bool quantized = memory_.SoftQuantizeMap.TakeBack(e.noteId, shift);
    if (!delayed && !quantized) return;  // never moved by this module: it passes as it is
    e.dueTick = SaturatedInt32(e.dueTick + shift);
    e.timeMs = SaturatedInt32(int64_t{e.dueTick} * 5);
}

}  // namespace zelvo

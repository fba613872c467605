// The Modifier's modification stage: sixteen slots, each with its operation, in slot order.
#include <algorithm>
#include <cmath>
#include <limits>

#include "BeatGrid.h"
#include "Modifier.h"
#include "NumericHelpers.h"
#include "Table.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// Cuts towards zero (-2.7 becomes -2) and turns NaN into 0. The limits are tested before the cast,
// because casting a value outside int32_t is undefined.
int32_t SaturateDouble(long double v) {
    if (std::isnan(static_cast<double>(v))) return 0;
    v = std::trunc(v);
    if (v >= static_cast<long double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<long double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Folding bounds of the interval slots: leaving 20..107 switches folding on, coming back
// inside 41..87 switches it off.
template <class Flag>
void Fold(Flag& fold, int32_t value) {
    // From 20 to 40 and from 88 to 107 the flag keeps its state, so a line moving around one bound
    // does not switch folding with every note.
    if (value > 107 || value < 20) {
        fold = true;
    } else if (value >= 41 && value <= 87) {
        fold = false;
    }
}

}  // namespace

// Both ends can be drawn. The swap lets the two bounds be set in either order, which the
// distribution itself would not accept. Call it under receiveLock_, which guards the generator.
int32_t Modifier::Random(int32_t a, int32_t b) {
    if (a > b) std::swap(a, b);
    std::uniform_int_distribution<int64_t> d(a, b);
    return static_cast<int32_t>(d(random_));
}

// Goes from table index to scaled value. An index outside the table is held at its nearest end, so
// callers may pass an operation's raw result.
int32_t Modifier::TableScaled(int slot, int64_t index) const {
    const int i = static_cast<int>(std::clamp<int64_t>(index, 0, kTableSize - 1));
    const Table* t = slotTables_[static_cast<size_t>(slot)].load(std::memory_order_acquire);
    return t != nullptr ? t->Scaled(i) : i;  // unbound: the identity
}

// The opposite direction, from a value in the slot's unit to a table index. Without a table the
// value itself, held within the table's size, is the index.
int32_t Modifier::TableIndex(int slot, int64_t value) const {
    const int32_t v = SaturatedInt32(value);
    const Table* t = slotTables_[static_cast<size_t>(slot)].load(std::memory_order_acquire);
    return t != nullptr ? t->IndexOfScaled(v) : std::clamp(v, 0, kTableSize - 1);
}

// Reads the event as the earlier slots left it, not as it arrived. `q`, the value the slot had so
// far, comes back when the source has nothing to offer.
int32_t Modifier::UseInsteadValue(ModifierPass& pass, int source, int32_t q) {
    const MidiChannelMessage& e = pass.e;
    switch (source) {
        case 0:
            return e.channel;
        case 1:
            return e.data1;
        case 2:
            return TableIndex(3, e.data1);
        case 3:
        case 4: {
            // Each source keeps its own reference, but slots share it: a second slot using the
            // same source in one pass measures from the pitch the first one saw. The reference is
            // renewed even when the answer is the fresh one, so the next note has something to
            // measure from.
            int32_t& ref = memory_.UseInsteadPrev[source == 3 ? 0 : 1];
            const bool fresh = ref == -1 || pass.RestReset;
            const int32_t d = e.data1 - ref;
            ref = e.data1;
            if (source == 3) return fresh ? 0 : d;
            return fresh ? 64 : TableIndex(5, d);
        }
        case 5:
            return e.data2;
        case 6: {
            int32_t& ref = memory_.UseInsteadPrev[2];
            const bool fresh = ref == -1 || pass.RestReset;
            const int32_t d = e.data2 - ref;
            ref = e.data2;
            return fresh ? 0 : d;
        }
        case 7:
            return e.length > 0 ? e.length : q;
        case 8:
            // The event counts in ticks while this table is searched in milliseconds, hence the
            // factor 5.
            return e.length > 0 ? TableIndex(9, int64_t{e.length} * 5) : q;
        case 9:
            return pass.RestBefore;
        case 10:
            return TableIndex(13, int64_t{pass.RestBefore} * 5);
        case 11:
            return pass.QuantizeDistance;
        case 12: {
            const int32_t v = lastController6.load(std::memory_order_relaxed);
            // -1000000 marks that no Control Change 6 has come yet; the slot then keeps its value.
            return v > -1000000 ? v : q;
        }
        default:
            return q;
    }
}

// Applies the slot's chosen operation to `q`, whose unit is the caller's choice: semitones,
// milliseconds, a table index or a percent. The sums are done in 64 bits and cut to the int32_t
// range at the end, so callers can go on calculating with `q` without overflow.
void Modifier::Operate(ModifierPass& pass, int slot, int64_t& q) {
    EinModifierParameter& p = Slots[static_cast<size_t>(slot)];
    switch (Get(p.Operation)) {
        case kOpSet:
            q = Get(p.SetValue);
            break;
        case kOpPlus:
            q += Get(p.PlusValue);
            break;
        case kOpMinus:
            q -= Get(p.MinusValue);
            break;
        case kOpMultiply:
            q = SaturateDouble(static_cast<long double>(q) *
                               GetD(SlotDoubles[static_cast<size_t>(slot)].doubles[0]));
            break;
        case kOpDivide: {
            const double divisor = GetD(SlotDoubles[static_cast<size_t>(slot)].doubles[1]);
            // A zero, infinite or NaN divisor leaves the value as it is. 7 divided by 2 gives 3.
            if (divisor != 0.0 && std::isfinite(divisor))
                q = SaturateDouble(static_cast<long double>(q) / divisor);
            break;
        }
        case kOpRandomSet:
            q = Random(Get(p.RandomMin), Get(p.RandomMax));
            break;
        case kOpRandomOffset:
            q += Random(Get(p.OffsetMin), Get(p.OffsetMax));
            break;
        case kOpReverse:
            // Mirrors the value at the centre: with centre 64, 60 becomes 68.
            q = 2 * int64_t{Get(p.ReverseCenter)} - q;
            break;
        case kOpTableTransform:
            // Non-zero reads the value as an index and gives the scaled value; 0 searches the
            // index of a scaled value.
            q = Get(SlotVars[static_cast<size_t>(slot)].ints[0]) != 0 ? TableScaled(slot, q)
                                                                      : TableIndex(slot, q);
            break;
        case kOpUseInstead:
            q = UseInsteadValue(pass, Get(p.UseSource), SaturatedInt32(q));
            break;
        case kOpToControllerOut:
            // The value is only copied into a queued Control Change 6, held to 0..127, and `q`
            // itself goes on unchanged. RunPass sends the queue after the lock is released.
            if (pass.controllerCount < kModifierSlots) {
                MidiChannelMessage& c = pass.controllers[static_cast<size_t>(pass.controllerCount++)];
                c = MidiChannelMessage(engine_.Now(), kController,
                                       std::clamp(Get(p.ControllerChannel), 1, 16), 6,
                                       static_cast<int32_t>(std::clamp<int64_t>(q, 0, 127)), 0);
            }
            break;
        default:
            break;
    }
    q = SaturatedInt32(q);
}

// Builds a new line from the played one: the interval between two incoming notes is operated on
// and laid onto the previous outgoing note. With plus 2 and both references at 60, an incoming 64
// is a step of 4, becomes 6 and goes out as 66. An incoming 62 is then a step of -2, becomes 4
// downwards and goes out as 62.
void Modifier::IntervalSlot(ModifierPass& pass, int slot) {
    MidiChannelMessage& e = pass.e;
    ModifierMemory& m = memory_;
    // The first note, or one after a long enough rest, passes unchanged and becomes both
    // references.
    if (m.IntervalPrevIn == -1 || pass.RestReset) {
        m.IntervalPrevIn = m.IntervalPrevOut = e.data1;
        m.IntervalFold = false;
        return;
    }
    const int32_t orig = e.data1;
    int64_t d = int64_t{e.data1} - m.IntervalPrevIn;
    const int64_t p = m.IntervalPrevOut;
    int64_t result = e.data1;
    if (m.IntervalFold) {
        Operate(pass, slot, d);
        // While folding, only the size of the step counts and its direction leads back towards 64,
        // whatever the played line does.
        result = p <= 64 ? p + std::llabs(d) : p - std::llabs(d);
    } else if (d != 0) {
        if (d < 0) {
            // A falling step is operated on by its size, so that plus widens steps down as well as
            // steps up.
            d = -d;
            Operate(pass, slot, d);
            result = p - d;
        } else {
            Operate(pass, slot, d);
            result = p + d;
        }
        // Snap back when the line has run away from the played one.
        const int64_t eDiff = orig - result;
        const int64_t f = int64_t{m.IntervalPrevIn} - p;
        // Three things must meet: the output is on the same side of the played line as before, the
        // gap has shrunk, and the step is larger than 2. With references 60 in and 70 out, an
        // incoming 64 and minus 1 give 73; the gap falls from 10 to 9 and the note goes out as 64.
        if (eDiff != 0 && std::llabs(result - p) > 2 && eDiff * f > 0 && std::llabs(f) > std::llabs(eDiff)) {
            // Later slots of this pass see the reset too, so slots 5 and 7 take new references as
            // after a rest.
            pass.RestReset = true;
            result = orig;
        }
    } else {
        Operate(pass, slot, d);
        // A repeated pitch has no direction, so the step goes down and up in turn. With set 2 and
        // an output of 60, repeats give 58, 60, 58 instead of drifting away.
        if (m.IntervalAlternate != 0) {
            result = p + d;
            m.IntervalAlternate = 0;
        } else {
            result = p - d;
            m.IntervalAlternate = 1;
        }
    }
    e.data1 = SaturatedInt32(result);
    Fold(m.IntervalFold, e.data1);
    m.IntervalPrevOut = e.data1;
    // The pitch as it entered the slot is kept, not the changed one, so the next interval is again
    // that of the incoming line.
    m.IntervalPrevIn = orig;
}

// Like IntervalSlot, but the operation works on the interval's index in table 5, and the result is
// turned back into semitones before it is added. The sign stays in, since the table covers both
// directions. Both slots share the two reference pitches; the fold flag is separate.
void Modifier::ScaledIntervalSlot(ModifierPass& pass, int slot) {
    MidiChannelMessage& e = pass.e;
    ModifierMemory& m = memory_;
    if (m.IntervalPrevIn == -1 || pass.RestReset) {
        m.IntervalPrevIn = m.IntervalPrevOut = e.data1;
        m.ScaledIntervalFold = false;
        return;
    }
    const int32_t orig = e.data1;
    const int64_t d = int64_t{e.data1} - m.IntervalPrevIn;
    int64_t i = TableIndex(5, d);
    Operate(pass, slot, i);
    const int64_t v = TableScaled(5, i);
    const int64_t p = m.IntervalPrevOut;
    const int64_t result = m.ScaledIntervalFold ? (p <= 64 ? p + std::llabs(v) : p - std::llabs(v)) : p + v;
    e.data1 = SaturatedInt32(result);
    Fold(m.ScaledIntervalFold, e.data1);
    m.IntervalPrevOut = e.data1;
    m.IntervalPrevIn = orig;
}

// The interval method applied to velocity, with references of its own. The operation gets the
// signed difference: after 80, a 75 is -5, plus 3 makes it -2, and the note goes out at 78 if the
// last one went out at 80.
void Modifier::VelIntervalSlot(ModifierPass& pass, int slot) {
    MidiChannelMessage& e = pass.e;
    ModifierMemory& m = memory_;
    if (m.VelIntervalPrevIn == -1 || pass.RestReset) {
        m.VelIntervalPrevIn = m.VelIntervalPrevOut = e.data2;
        m.VelIntervalFold = 0;
        return;
    }
    const int32_t orig = e.data2;
    int64_t d = int64_t{e.data2} - m.VelIntervalPrevIn;
    Operate(pass, slot, d);
    const int64_t p = m.VelIntervalPrevOut;
    const int64_t result = m.VelIntervalFold != 0 ? (p <= 64 ? p + std::llabs(d) : p - std::llabs(d)) : p + d;
    e.data2 = SaturatedInt32(result);
    bool fold = m.VelIntervalFold != 0;
    Fold(fold, e.data2);
    m.VelIntervalFold = fold ? 1 : 0;
    m.VelIntervalPrevOut = e.data2;
    m.VelIntervalPrevIn = orig;
}

// Moves an event later, by milliseconds in slot 10 or by an index into table 11 in slot 11. The
// free pair is looked for before anything changes, because a moved Note-On whose delay is not kept
// would lose step with its Note-Off.
void Modifier::DelaySlot(ModifierPass& pass, int slot) {
    MidiChannelMessage& e = pass.e;
    if (e.status == kNoteOff) return;  // moved by its pairs, or passes as it is
    if (e.status <= kNoteOff) return;
    const bool remembered = e.status == kNoteOn && !pass.fromPlayer;
    ModifierNotePair* pair = nullptr;
    if (remembered) {
        // A Note-On that cannot be paired stays where it is, so its Note-Off still ends it.
        if (e.noteId < 0) return;
        pair = memory_.DelayMap.FreePair();
        if (pair == nullptr) return;
    }
    int64_t ticks = 0;
    if (slot == 10) {
        int64_t x = 0;  // from no delay
        Operate(pass, slot, x);
        x = std::max<int64_t>(x, 0);  // events only move later
        // Ticks are 5 ms wide, so 12 ms moves the due tick by 2 while the time below still gains
        // the full 12.
        ticks = x / 5;
        e.dueTick = SaturatedInt32(int64_t{e.dueTick} + ticks);
        e.timeMs = SaturatedInt32(int64_t{e.timeMs} + x);
    } else {
        int64_t i = TableIndex(11, 0);  // from the index of no delay
        Operate(pass, slot, i);
        ticks = std::max<int64_t>(TableScaled(11, i) / 5, 0);
        e.dueTick = SaturatedInt32(int64_t{e.dueTick} + ticks);
        e.timeMs = SaturatedInt32(int64_t{e.dueTick} * 5);
    }
    // Keeps the delay under the note's id so that the matching Note-Off can be moved by the same
    // number of ticks.
    if (pair != nullptr) *pair = ModifierNotePair{e.noteId, SaturatedInt32(ticks)};
}

// Pulls an event towards the next grid point, the more the larger the operated distance is: 127
// lands on the point, lower values fall short of it, and the lead is added to either. With points
// at 0 and 96, an event at 72 and set 127, the shift is 24 and the event goes to 106.
void Modifier::SoftQuantizeSlot(ModifierPass& pass, int slot) {
    MidiChannelMessage& e = pass.e;
    if (pass.QuantizeDistance < 0 || e.status <= kNoteOff) return;
    const BeatGrid* clock = LinkedClock();
    // Read once, so the range check and the two grid lookups use the same number even if the
    // setting changes meanwhile.
    const int grid = Get(SoftQuantizeGrid);
    if (clock == nullptr || grid < 0 || grid >= kModifierGrids) return;
    const bool remembered = e.status == kNoteOn && !pass.fromPlayer;
    ModifierNotePair* pair = nullptr;
    if (remembered) {
        if (e.noteId < 0) return;
        pair = memory_.SoftQuantizeMap.FreePair();
        if (pair == nullptr) return;
    }
    const int64_t next = clock->NextGridPoint(grid);
    const int64_t previous = clock->PreviousGridPoint(grid);
    const int64_t t = e.dueTick;
    const int64_t diff = next - t;
    const float step = static_cast<float>(diff) / 127.0f;
    int64_t q = pass.QuantizeDistance;
    Operate(pass, slot, q);
    int64_t shift = diff - static_cast<int64_t>(std::trunc(static_cast<double>(127 - q) * step));
    int64_t moved = t + shift + SoftQuantizeLead;
    // An event nearer to the previous point than its new place is to the next one is left alone.
    // At 10 with grid points 0 and 96, set 64 would move it to 64, still 32 short, so it stays at
    // 10.
    if (t - previous < next - moved || moved < t) {  // stays; never earlier
        shift = 0;
        moved = t;
    }
    e.dueTick = SaturatedInt32(moved);
    e.timeMs = SaturatedInt32(int64_t{e.dueTick} * 5);
    // The stored move includes the lead, and a move of 0 is stored as well.
    if (pair != nullptr) *pair = ModifierNotePair{e.noteId, SaturatedInt32(moved - t)};
}

// Runs the slots in ascending order over one event, so each sees what the earlier ones did. A
// status set by slot 0 therefore decides which later slots apply.
void Modifier::Modify(ModifierPass& pass) {
    MidiChannelMessage& e = pass.e;
    for (int s = 0; s < kModifierSlots; ++s) {
        const int32_t op = Get(Slots[static_cast<size_t>(s)].Operation);
        // A slot set to keep, or holding an unknown operation, is passed over completely; an
        // interval slot then leaves its references untouched.
        if (op < kOpSet || op > kOpToControllerOut) continue;
        if (s == 0) {
            int64_t q = e.status;
            Operate(pass, s, q);
            e.status = SaturatedInt32(q);
            continue;
        }
        if (s == 10 || s == 11) {
            DelaySlot(pass, s);
            continue;
        }
        if (s == 12) {
            SoftQuantizeSlot(pass, s);
            continue;
        }
        // The slots below shape sounding events and controllers, not Note-Offs or lower statuses.
        // The delay and quantize slots above make this test themselves.
        if (e.status <= kNoteOff) continue;
        int64_t q = 0;
        switch (s) {
            case 1:
                q = e.channel;
                Operate(pass, s, q);
                e.channel = SaturatedInt32(q);
                break;
            case 2:
                q = e.data1;
                Operate(pass, s, q);
                e.data1 = SaturatedInt32(q);
                break;
            case 3:
                // The operation moves along the table's entries: plus 1 means the next entry, not
                // the next semitone.
                q = TableIndex(3, e.data1);
                Operate(pass, s, q);
                e.data1 = TableScaled(3, q);
                break;
            case 4:
                IntervalSlot(pass, s);
                break;
            case 5:
                ScaledIntervalSlot(pass, s);
                break;
            case 6:
                q = e.data2;
                Operate(pass, s, q);
                e.data2 = SaturatedInt32(q);
                break;
            case 7:
                VelIntervalSlot(pass, s);
                break;
            case 8:
                // Worked out in milliseconds and returned to ticks, at least 2 of them: length 10
                // is 50 ms, times 1.5 is 75, which gives 15 ticks.
                q = int64_t{std::max(e.length, 0)} * 5;
                Operate(pass, s, q);
                e.length = std::max(SaturatedInt32(q / 5), 2);
                break;
            case 9:
                q = TableIndex(9, int64_t{std::max(e.length, 0)} * 5);
                Operate(pass, s, q);
                e.length = std::max(TableScaled(9, q) / 5, 2);
                break;
            case 13:
                // The result is not written into the event; a controller queued by
                // kOpToControllerOut can carry it out.
                q = TableIndex(13, int64_t{pass.RestBefore} * 5);
                Operate(pass, s, q);
                break;
            case 14:
                q = 0;
                Operate(pass, s, q);
                // Kept apart from the bend as well, because the audio note path reads this note's
                // detune from the pass.
                pass.Detune = SaturatedInt32(q);
                e.perNotePitchBend = SaturatedInt32(int64_t{e.perNotePitchBend} + pass.Detune);
                break;
            case 15:
                q = 100;
                Operate(pass, s, q);
                // Scales the depth the event already has: 80 at 50 percent becomes 40, and the
                // audio path takes the percent from the pass.
                pass.PitchRangePercent = SaturatedInt32(q);
                e.markDepthPercent =
                    SaturatedInt32(int64_t{e.markDepthPercent} * pass.PitchRangePercent / 100);
                break;
            default:
                break;
        }
    }
}

}  // namespace zelvo

#include "Modifier.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AudioStretchShift.h"
#include "BeatGrid.h"
#include "NumericHelpers.h"
#include "ReceiveParameter.h"
#include "Table.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

int32_t SaturateDouble(long double v) {
    if (std::isnan(static_cast<double>(v))) return 0;
    v = std::trunc(v);
    if (v >= static_cast<long double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<long double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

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

// Folding bounds of the interval slots: leaving 20..107 switches folding on, coming back
// inside 41..87 switches it off.
template <class Flag>
void Fold(Flag& fold, int32_t value) {
    if (value > 107 || value < 20) {
        fold = true;
    } else if (value >= 41 && value <= 87) {
        fold = false;
    }
}

}  // namespace

// Control Changes that "to Contr Out" sends, held until the lock is released, and the
// notifications to post then.
struct Modifier::Outgoing {
    std::array<MidiChannelMessage, kModifierSlots> controllers;
    int controllerCount = 0;
    bool postController6 = false;
    int32_t detune = 0;
    int32_t percent = 100;
};

int32_t Modifier::Get(const int32_t& field) {
    return std::atomic_ref<const int32_t>(field).load(kRelaxed);
}
void Modifier::Put(int32_t& field, int32_t value) {
    std::atomic_ref<int32_t>(field).store(value, kRelaxed);
}
double Modifier::GetD(const double& field) {
    return std::atomic_ref<const double>(field).load(kRelaxed);
}
void Modifier::PutD(double& field, double value) {
    std::atomic_ref<double>(field).store(value, kRelaxed);
}

Modifier::Modifier(ZelvoEngine& engine, bool withPanel)
    : MidiModul(engine), withPanel_(withPanel), random_(std::random_device{}()) {
    type = kTypeModifier;
    AudioEvent.status = kAudioNoteStatus;
    for (int s = 0; s < kModifierSlots; ++s) {
        EinModifierParameter& p = Slots[static_cast<size_t>(s)];
        p.SlotIndex = s;
        if (s == 4 || s == 5 || s == 7) p.SetValue = 1;
        if (s == 14) {
            p.SetValue = 0;
            p.RandomMin = 0;
            p.RandomMax = 0;
        }
        if (s == 15) p.SetValue = 100;
    }
    const int32_t rate = engine.SampleRate.load(kRelaxed);
    pitchShifter_ = std::make_unique<AudioStretchShift>(rate, engine.Settings.PitchbendRange);
    stretcher_ = std::make_unique<AudioStretchShift>(rate, engine.Settings.PitchbendRange);
    AudioTargetPitch = -1;
    AudioTargetLength = -1;
    CreateRemoteParameters();
    if (withPanel_) PostNotification(kNoticeBindTables);
}

Modifier::~Modifier() = default;

void Modifier::ShowActiveState(bool down) {
    if (Switches != nullptr) Switches->ShowSwitch(0, down);
}

void Modifier::ShowMuteState(bool down) {
    if (Switches != nullptr) Switches->ShowSwitch(1, down);
}

void Modifier::PrepareAudioStream(const AudioStreamFormat& format) {
    MidiModul::PrepareAudioStream(format);
    if (format.sampleRate > 0) {
        pitchShifter_->SetSampleRate(format.sampleRate);
        stretcher_->SetSampleRate(format.sampleRate);
    }
}

void Modifier::Seed(uint32_t seed) {
    std::lock_guard lock(receiveLock_);
    random_.seed(seed);
}

int32_t Modifier::Random(int32_t a, int32_t b) {
    if (a > b) std::swap(a, b);
    std::uniform_int_distribution<int64_t> d(a, b);
    return static_cast<int32_t>(d(random_));
}

const BeatGrid* Modifier::LinkedClock() const {
    // Read by what is wired now: a deleted or rewired clock is never reached.
    return dynamic_cast<const BeatGrid*>(linkedMetronome.load(std::memory_order_acquire));
}

int32_t Modifier::QuantizeDistanceOf(const BeatGrid* clock, int grid, int32_t dueTick) {
    if (clock == nullptr || !clock->GridRunning() || grid < 0 || grid >= kModifierGrids) return -1;
    const int64_t next = clock->NextGridPoint(grid);
    const int64_t previous = clock->PreviousGridPoint(grid);
    const int64_t half = (next - previous) / 2;
    if (half <= 0) return 0;  // one point, or a pair torn between two clock ticks
    const int64_t middle = previous + half;
    const float divisor = static_cast<float>(half) / 127.0f;
    const double distance = std::trunc(static_cast<double>(std::llabs(middle - dueTick)) / divisor);
    return static_cast<int32_t>(std::clamp(distance, 0.0, 127.0));
}

int Modifier::TakenPairs(const std::array<ModifierNotePair, kModifierMapPairs>& map) const {
    return static_cast<int>(
        std::count_if(map.begin(), map.end(), [](const ModifierNotePair& p) { return p.noteId != -1; }));
}

int32_t Modifier::TableScaled(int slot, int64_t index) const {
    const int i = static_cast<int>(std::clamp<int64_t>(index, 0, kTableSize - 1));
    const Table* t = slotTables_[static_cast<size_t>(slot)].load(std::memory_order_acquire);
    return t != nullptr ? t->Scaled(i) : i;  // unbound: the identity
}

int32_t Modifier::TableIndex(int slot, int64_t value) const {
    const int32_t v = SaturatedInt32(value);
    const Table* t = slotTables_[static_cast<size_t>(slot)].load(std::memory_order_acquire);
    return t != nullptr ? t->IndexOfScaled(v) : std::clamp(v, 0, kTableSize - 1);
}

void Modifier::Receive(MidiChannelMessage* event) {
    if (event == nullptr) return;
    Outgoing out;
    bool send = false;
    {
        std::lock_guard lock(receiveLock_);
        send = ReceiveLocked(*event, out);
    }
    if (out.postController6 && withPanel_) PostNotification(kNoticeRefreshEditor);
    for (int i = 0; i < out.controllerCount; ++i) SendToOutput(&out.controllers[static_cast<size_t>(i)]);
    if (send) SendToOutput(event);
}

void Modifier::ReceiveControl(MidiChannelMessage* event) {
    MidiModul::ReceiveControl(event);
    if (event->status != kController || event->data1 != 6) return;
    lastController6.store(event->data2, kRelaxed);
    if (withPanel_) PostNotification(kNoticeRefreshEditor);
}

bool Modifier::ReceiveLocked(MidiChannelMessage& e, Outgoing& out) {
    // 1. start of the event
    RestReset = false;
    Detune = 0;
    PitchRangePercent = 100;
    // 2. No count of events per tick holds anything back: dense playing, or a chain that
    // answers one note with twenty, reaches such counts as a loop would, and a wiring loop
    // is stopped where its event comes back (MidiModul::Deliver).
    // 3. the "Last In:" numbers; the GUI formats them
    lastReceived.Store(e);
    // 4. controller 6, kept whatever the filters say
    if (e.status == kController && e.data1 == 6) {
        lastController6.store(e.data2, kRelaxed);
        out.postController6 = true;
    }
    const bool fromPlayer = e.fromPlayerTrack != 0;
    const bool noteOff = e.status == kNoteOff;
    // A played note that its Note-Off ends, as it arrived (the slots change the Note-On only).
    // A Note-On with velocity 0 already is an end.
    const bool openNoteOn = e.status == kNoteOn && e.data2 > 0 && !fromPlayer && e.length < 0;
    const int32_t inChannel = e.channel, inKey = e.data1;
    // 5. input meter
    const int32_t steps = IClamp(1, 3, e.length / 20);
    if (!fromPlayer) {
        if (!(noteOff && engine_.HeldInputNotes.load(kRelaxed) > 0)) {
            if (e.status > kNoteOn)
                QueueMeter(kMeterSignalInput, IMax(e.data2, 10), e.dueTick + 50, steps);
            else
                QueueMeter(kMeterSignalInput, e.data2, noteOff ? e.dueTick : e.dueTick + 72000, steps);
        }
    } else {
        QueueMeter(kMeterSignalInput, e.data2, noteOff ? e.dueTick : e.dueTick + e.length, steps);
    }
    // 6. mute: only Note-Offs go on
    if (mute.load(kRelaxed) != 0 && !noteOff) return false;
    // 7. rests and held notes
    const int32_t threshold = Get(RestThreshold);
    if (HeldNotes == 0 && int64_t{LastNoteEnd} + threshold < e.dueTick) RestReset = true;
    RestBefore = HeldNotes == 0 && LastNoteEnd < e.dueTick ? e.dueTick - LastNoteEnd : 0;
    if (!fromPlayer && e.status == kNoteOn) ++HeldNotes;
    if (!fromPlayer && noteOff) HeldNotes = IMax(HeldNotes - 1, 0);
    if (fromPlayer && noteOff) return false;  // player notes carry their length
    LastNoteEnd = fromPlayer || e.length >= 1 ? SaturatedInt32(int64_t{e.dueTick} + e.length) : e.dueTick;
    // 8. quantize distance on the clock wired now
    const BeatGrid* clock = LinkedClock();
    QuantizeDistance = QuantizeDistanceOf(clock, Get(FilterGrid), e.dueTick);
    // A Note-Off follows its Note-On's move whatever the rules say now.
    if (noteOff && !fromPlayer) {
        MoveNoteOffByPairs(e);
        if (EndOfSilenced(e)) return false;
    }
    // 9. attached curves
    bool passes = true;
    const int32_t filter1 = Get(Filters[1].Comparison);
    const int32_t slot0 = Get(Slots[0].Operation);
    if (e.sourceTrack != 0 && filter1 != 0 && slot0 != 0) {
        passes = false;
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
        if (!passes) return false;
    }
    // 10., 11. filters, modifications
    if (PassesFilters(e) && active.load(kRelaxed) != 0) Modify(e, out);
    out.detune = Detune;
    out.percent = PitchRangePercent;
    // 12. dropped, or an audio note whose caller goes on. A Note-On with velocity 0 would
    // end the key rather than strike it: it is dropped too. A played note dropped here
    // takes its own Note-Off with it, which no rule may recognise when it comes.
    if (e.status == -1 || (e.status == kNoteOn && e.data2 <= 0)) {
        if (openNoteOn) RememberSilenced(e.noteId, inChannel, inKey);
        return false;
    }
    const int32_t outSteps = IClamp(1, 3, e.length / 20);
    if (e.status == kAudioNoteStatus) {
        QueueMeter(kMeterMainOutput, e.data2, e.dueTick + e.length, outSteps);
        return false;
    }
    // 13. output meter
    if (!fromPlayer) {
        if (!(e.status == kNoteOff && engine_.HeldInputNotes.load(kRelaxed) > 0)) {
            if (e.status > kNoteOn)
                QueueMeter(kMeterMainOutput, IMax(e.data2, 10), e.dueTick + 50, outSteps);
            else
                QueueMeter(kMeterMainOutput, e.data2, e.status == kNoteOff ? e.dueTick : e.dueTick + 72000,
                           outSteps);
        }
    } else {
        QueueMeter(kMeterMainOutput, e.data2, e.dueTick + e.length, outSteps);
    }
    // 14. send; what leaves is always a valid channel message
    e.channel = std::clamp(e.channel, 1, 16);
    e.data1 = std::clamp(e.data1, 0, 127);
    e.data2 = std::clamp(e.data2, 0, 127);
    return true;
}

void Modifier::MoveNoteOffByPairs(MidiChannelMessage& e) {
    if (e.noteId < 0) return;
    int64_t shift = 0;
    bool found = false;
    for (auto* map : {&DelayMap, &SoftQuantizeMap}) {
        for (ModifierNotePair& p : *map) {
            if (p.noteId != e.noteId) continue;
            shift += p.shift;
            p = ModifierNotePair{};
            found = true;
        }
    }
    if (!found) return;  // never moved by this module: it passes as it is
    e.dueTick = SaturatedInt32(e.dueTick + shift);
    e.timeMs = SaturatedInt32(int64_t{e.dueTick} * 5);
}

void Modifier::RememberSilenced(int32_t noteId, int32_t channel, int32_t key) {
    if (SilencedCount < SilencedNotes.size()) {
        SilencedNotes[SilencedCount++] = SilencedNote{noteId, channel, key};
        return;
    }
    SilencedNotes[SilencedCursor] = SilencedNote{noteId, channel, key};
    SilencedCursor = (SilencedCursor + 1) % SilencedNotes.size();
}

bool Modifier::EndOfSilenced(const MidiChannelMessage& e) {
    const auto end = SilencedNotes.begin() + static_cast<std::ptrdiff_t>(SilencedCount);
    const auto own = std::find_if(SilencedNotes.begin(), end, [&e](const SilencedNote& n) {
        return n.noteId >= 0 ? n.noteId == e.noteId
                             : e.noteId < 0 && n.channel == e.channel && n.key == e.data1;
    });
    if (own == end) return false;
    *own = SilencedNotes[--SilencedCount];
    return true;
}

bool Modifier::PassesFilters(const MidiChannelMessage& e) {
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
                    if (FilterPrevPitch == -1 || RestReset) FilterPrevPitch = e.data1;
                    v = e.data1 - FilterPrevPitch;
                    FilterPrevPitch = e.data1;
                    break;
                case 5:
                    v = e.data2;
                    break;
                case 6:
                    if (FilterPrevVelocity == -1 || RestReset) FilterPrevVelocity = e.data2;
                    v = e.data2 - FilterPrevVelocity;
                    FilterPrevVelocity = e.data2;
                    break;
                case 7:
                    v = SaturatedInt32(int64_t{e.length} * 5);
                    break;
                case 8:
                    v = RestBefore;
                    break;
                case 9:
                    v = QuantizeDistance;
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

int32_t Modifier::UseInsteadValue(const MidiChannelMessage& e, int source, int32_t q) {
    switch (source) {
        case 0:
            return e.channel;
        case 1:
            return e.data1;
        case 2:
            return TableIndex(3, e.data1);
        case 3:
        case 4: {
            int32_t& ref = UseInsteadPrev[source == 3 ? 0 : 1];
            const bool fresh = ref == -1 || RestReset;
            const int32_t d = e.data1 - ref;
            ref = e.data1;
            if (source == 3) return fresh ? 0 : d;
            return fresh ? 64 : TableIndex(5, d);
        }
        case 5:
            return e.data2;
        case 6: {
            int32_t& ref = UseInsteadPrev[2];
            const bool fresh = ref == -1 || RestReset;
            const int32_t d = e.data2 - ref;
            ref = e.data2;
            return fresh ? 0 : d;
        }
        case 7:
            return e.length > 0 ? e.length : q;
        case 8:
            return e.length > 0 ? TableIndex(9, int64_t{e.length} * 5) : q;
        case 9:
            return RestBefore;
        case 10:
            return TableIndex(13, int64_t{RestBefore} * 5);
        case 11:
            return QuantizeDistance;
        case 12: {
            const int32_t v = lastController6.load(kRelaxed);
            return v > -1000000 ? v : q;
        }
        default:
            return q;
    }
}

void Modifier::Operate(MidiChannelMessage& e, int slot, int64_t& q, Outgoing& out) {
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
            q = 2 * int64_t{Get(p.ReverseCenter)} - q;
            break;
        case kOpTableTransform:
            q = Get(SlotVars[static_cast<size_t>(slot)].ints[0]) != 0 ? TableScaled(slot, q)
                                                                      : TableIndex(slot, q);
            break;
        case kOpUseInstead:
            q = UseInsteadValue(e, Get(p.UseSource), SaturatedInt32(q));
            break;
        case kOpToControllerOut:
            if (out.controllerCount < kModifierSlots) {
                MidiChannelMessage& c = out.controllers[static_cast<size_t>(out.controllerCount++)];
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

void Modifier::IntervalSlot(MidiChannelMessage& e, int slot, Outgoing& out) {
    if (IntervalPrevIn == -1 || RestReset) {
        IntervalPrevIn = IntervalPrevOut = e.data1;
        IntervalFold = false;
        return;
    }
    const int32_t orig = e.data1;
    int64_t d = int64_t{e.data1} - IntervalPrevIn;
    const int64_t p = IntervalPrevOut;
    int64_t result = e.data1;
    if (IntervalFold) {
        Operate(e, slot, d, out);
        result = p <= 64 ? p + std::llabs(d) : p - std::llabs(d);
    } else if (d != 0) {
        if (d < 0) {
            d = -d;
            Operate(e, slot, d, out);
            result = p - d;
        } else {
            Operate(e, slot, d, out);
            result = p + d;
        }
        // Snap back when the line has run away from the played one.
        const int64_t eDiff = orig - result;
        const int64_t f = int64_t{IntervalPrevIn} - p;
        if (eDiff != 0 && std::llabs(result - p) > 2 && eDiff * f > 0 && std::llabs(f) > std::llabs(eDiff)) {
            RestReset = true;
            result = orig;
        }
    } else {
        Operate(e, slot, d, out);
        if (IntervalAlternate != 0) {
            result = p + d;
            IntervalAlternate = 0;
        } else {
            result = p - d;
            IntervalAlternate = 1;
        }
    }
    e.data1 = SaturatedInt32(result);
    Fold(IntervalFold, e.data1);
    IntervalPrevOut = e.data1;
    IntervalPrevIn = orig;
}

void Modifier::ScaledIntervalSlot(MidiChannelMessage& e, int slot, Outgoing& out) {
    if (IntervalPrevIn == -1 || RestReset) {
        IntervalPrevIn = IntervalPrevOut = e.data1;
        ScaledIntervalFold = false;
        return;
    }
    const int32_t orig = e.data1;
    const int64_t d = int64_t{e.data1} - IntervalPrevIn;
    int64_t i = TableIndex(5, d);
    Operate(e, slot, i, out);
    const int64_t v = TableScaled(5, i);
    const int64_t p = IntervalPrevOut;
    const int64_t result = ScaledIntervalFold ? (p <= 64 ? p + std::llabs(v) : p - std::llabs(v)) : p + v;
    e.data1 = SaturatedInt32(result);
    Fold(ScaledIntervalFold, e.data1);
    IntervalPrevOut = e.data1;
    IntervalPrevIn = orig;
}

void Modifier::VelIntervalSlot(MidiChannelMessage& e, int slot, Outgoing& out) {
    if (VelIntervalPrevIn == -1 || RestReset) {
        VelIntervalPrevIn = VelIntervalPrevOut = e.data2;
        VelIntervalFold = 0;
        return;
    }
    const int32_t orig = e.data2;
    int64_t d = int64_t{e.data2} - VelIntervalPrevIn;
    Operate(e, slot, d, out);
    const int64_t p = VelIntervalPrevOut;
    const int64_t result = VelIntervalFold != 0 ? (p <= 64 ? p + std::llabs(d) : p - std::llabs(d)) : p + d;
    e.data2 = SaturatedInt32(result);
    bool fold = VelIntervalFold != 0;
    Fold(fold, e.data2);
    VelIntervalFold = fold ? 1 : 0;
    VelIntervalPrevOut = e.data2;
    VelIntervalPrevIn = orig;
}

namespace {
ModifierNotePair* FreePair(std::array<ModifierNotePair, kModifierMapPairs>& map) {
    for (ModifierNotePair& p : map)
        if (p.noteId == -1) return &p;
    return nullptr;
}
}  // namespace

void Modifier::DelaySlot(MidiChannelMessage& e, int slot, Outgoing& out) {
    const bool fromPlayer = e.fromPlayerTrack != 0;
    if (e.status == kNoteOff) return;  // moved by its pairs, or passes as it is
    if (e.status <= kNoteOff) return;
    const bool remembered = e.status == kNoteOn && !fromPlayer;
    ModifierNotePair* pair = nullptr;
    if (remembered) {
        // A Note-On that cannot be paired stays where it is, so its Note-Off still ends it.
        if (e.noteId < 0) return;
        pair = FreePair(DelayMap);
        if (pair == nullptr) return;
    }
    int64_t ticks = 0;
    if (slot == 10) {
        int64_t x = 0;  // from no delay
        Operate(e, slot, x, out);
        x = std::max<int64_t>(x, 0);  // events only move later
        ticks = x / 5;
        e.dueTick = SaturatedInt32(int64_t{e.dueTick} + ticks);
        e.timeMs = SaturatedInt32(int64_t{e.timeMs} + x);
    } else {
        int64_t i = TableIndex(11, 0);  // from the index of no delay
        Operate(e, slot, i, out);
        ticks = std::max<int64_t>(TableScaled(11, i) / 5, 0);
        e.dueTick = SaturatedInt32(int64_t{e.dueTick} + ticks);
        e.timeMs = SaturatedInt32(int64_t{e.dueTick} * 5);
    }
    if (pair != nullptr) *pair = ModifierNotePair{e.noteId, SaturatedInt32(ticks)};
}

void Modifier::SoftQuantizeSlot(MidiChannelMessage& e, int slot, Outgoing& out) {
    if (QuantizeDistance < 0 || e.status <= kNoteOff) return;
    const BeatGrid* clock = LinkedClock();
    const int grid = Get(SoftQuantizeGrid);
    if (clock == nullptr || grid < 0 || grid >= kModifierGrids) return;
    const bool remembered = e.status == kNoteOn && e.fromPlayerTrack == 0;
    ModifierNotePair* pair = nullptr;
    if (remembered) {
        if (e.noteId < 0) return;
        pair = FreePair(SoftQuantizeMap);
        if (pair == nullptr) return;
    }
    const int64_t next = clock->NextGridPoint(grid);
    const int64_t previous = clock->PreviousGridPoint(grid);
    const int64_t t = e.dueTick;
    const int64_t diff = next - t;
    const float step = static_cast<float>(diff) / 127.0f;
    int64_t q = QuantizeDistance;
    Operate(e, slot, q, out);
    int64_t shift = diff - static_cast<int64_t>(std::trunc(static_cast<double>(127 - q) * step));
    int64_t moved = t + shift + SoftQuantizeLead;
    if (t - previous < next - moved || moved < t) {  // stays; never earlier
        shift = 0;
        moved = t;
    }
    e.dueTick = SaturatedInt32(moved);
    e.timeMs = SaturatedInt32(int64_t{e.dueTick} * 5);
    if (pair != nullptr) *pair = ModifierNotePair{e.noteId, SaturatedInt32(moved - t)};
}

void Modifier::Modify(MidiChannelMessage& e, Outgoing& out) {
    for (int s = 0; s < kModifierSlots; ++s) {
        const int32_t op = Get(Slots[static_cast<size_t>(s)].Operation);
        if (op < kOpSet || op > kOpToControllerOut) continue;
        if (s == 0) {
            int64_t q = e.status;
            Operate(e, s, q, out);
            e.status = SaturatedInt32(q);
            continue;
        }
        if (s == 10 || s == 11) {
            DelaySlot(e, s, out);
            continue;
        }
        if (s == 12) {
            SoftQuantizeSlot(e, s, out);
            continue;
        }
        if (e.status <= kNoteOff) continue;
        int64_t q = 0;
        switch (s) {
            case 1:
                q = e.channel;
                Operate(e, s, q, out);
                e.channel = SaturatedInt32(q);
                break;
            case 2:
                q = e.data1;
                Operate(e, s, q, out);
                e.data1 = SaturatedInt32(q);
                break;
            case 3:
                q = TableIndex(3, e.data1);
                Operate(e, s, q, out);
                e.data1 = TableScaled(3, q);
                break;
            case 4:
                IntervalSlot(e, s, out);
                break;
            case 5:
                ScaledIntervalSlot(e, s, out);
                break;
            case 6:
                q = e.data2;
                Operate(e, s, q, out);
                e.data2 = SaturatedInt32(q);
                break;
            case 7:
                VelIntervalSlot(e, s, out);
                break;
            case 8:
                q = int64_t{std::max(e.length, 0)} * 5;
                Operate(e, s, q, out);
                e.length = std::max(SaturatedInt32(q / 5), 2);
                break;
            case 9:
                q = TableIndex(9, int64_t{std::max(e.length, 0)} * 5);
                Operate(e, s, q, out);
                e.length = std::max(TableScaled(9, q) / 5, 2);
                break;
            case 13:
                q = TableIndex(13, int64_t{RestBefore} * 5);
                Operate(e, s, q, out);
                break;
            case 14:
                q = 0;
                Operate(e, s, q, out);
                Detune = SaturatedInt32(q);
                e.perNotePitchBend = SaturatedInt32(int64_t{e.perNotePitchBend} + Detune);
                break;
            case 15:
                q = 100;
                Operate(e, s, q, out);
                PitchRangePercent = SaturatedInt32(q);
                e.markDepthPercent = SaturatedInt32(int64_t{e.markDepthPercent} * PitchRangePercent / 100);
                break;
            default:
                break;
        }
    }
}

// --- audio notes ---

void Modifier::ReceiveAudioNoteRequest(AudioNoteRequest* r) {
    if (r == nullptr) return;
    MidiChannelMessage e;
    e.dueTick = r->dueTick;
    e.timeMs = SaturatedInt32(int64_t{r->dueTick} * 5);
    e.data1 = r->pitch;
    e.length = r->length;
    e.data2 = r->velocity;
    e.channel = 1;
    e.status = kAudioNoteStatus;
    // An event of its own, not a track's note: the input meter shows it as any status above
    // a Note-On; the source only names the track whose curves it may carry.
    e.sourceTrack = r->sourceTrack;
    Outgoing out;
    {
        std::lock_guard lock(receiveLock_);
        ReceiveLocked(e, out);
    }
    if (out.postController6 && withPanel_) PostNotification(kNoticeRefreshEditor);
    for (int i = 0; i < out.controllerCount; ++i) SendToOutput(&out.controllers[static_cast<size_t>(i)]);
    r->pitchOffset = SaturatedInt32(int64_t{r->pitchOffset} + out.detune);
    r->percent = SaturatedInt32(int64_t{r->percent} * out.percent / 100);
    r->dueTick = e.dueTick;
    r->pitch = e.data1;
    r->length = e.length;
    r->velocity = e.data2;
    if (e.status == kAudioNoteStatus) SendAudioNoteRequest(r);
}

float* Modifier::ProcessAudioNoteChunk(MidiModul* /*caller*/, EineAudioNote* note, float* samples, int& start,
                                       int& count, bool first, bool last) {
    if (note == nullptr || active.load(kRelaxed) == 0) return nullptr;
    // The same-source guard: one note at a time, and never the one in progress again (an
    // audio wiring loop brings it back on the same thread).
    if (first) {
        EineAudioNote* expected = nullptr;
        if (!noteInProgress_.compare_exchange_strong(expected, note, std::memory_order_acq_rel)) {
            const bool cameBack = expected == note;
            std::atomic<bool>& posted = guardAlertPosted_[cameBack ? 1 : 0];
            if (!posted.exchange(true) && withPanel_)
                PostNotification(cameBack ? kNoticeAudioFeedback : kNoticeSecondAudioNote);
            return nullptr;
        }
    } else if (noteInProgress_.load(std::memory_order_acquire) != note) {
        return nullptr;
    }
    if (first) {
        AudioGain = 1.0f;
        MidiChannelMessage& e = AudioEvent;
        e = MidiChannelMessage();
        e.dueTick = note->start;
        e.timeMs = SaturatedInt32(int64_t{note->start} * 5);
        e.data1 = note->pitch;
        e.length = note->length;
        e.data2 = note->velocity;
        e.channel = 1;
        e.status = kAudioNoteStatus;
        int32_t detune = 0;
        int32_t percent = 100;
        if (note->madeFromRequest != 0) {
            detune = note->pitchOffset;
            percent = note->percent;
            // The Out module's own Modifier knows the recorded note; a module reached by an
            // audio wire does not and keeps the note as it is.
            if (!withPanel_ && note->recordedPitch >= 0) {
                note->pitch = note->recordedPitch;
                if (note->recordedVelocity >= 0) note->velocity = note->recordedVelocity;
                if (note->recordedLength >= 0) note->length = note->recordedLength;
            }
        } else {
            Outgoing out;
            {
                std::lock_guard receive(receiveLock_);
                ReceiveLocked(e, out);
            }
            if (out.postController6 && withPanel_) PostNotification(kNoticeRefreshEditor);
            for (int i = 0; i < out.controllerCount; ++i)
                SendToOutput(&out.controllers[static_cast<size_t>(i)]);
            detune = out.detune;
            percent = out.percent;
            if (e.status == -1) e.data2 = 0;
            if (e.dueTick != note->start) note->start = e.dueTick;
        }
        Detune = detune;
        PitchRangePercent = percent;
        AudioTargetPitch = e.data1 == note->pitch && detune == 0 && percent == 100
                               ? -1
                               : SaturatedInt32(int64_t{std::clamp(e.data1, 0, 127)} * 64 + detune);
        AudioTargetLength = e.length == note->length ? -1 : SaturatedInt32(int64_t{e.length} * 5);
        e.data1 = std::clamp(e.data1, 0, 127);
        e.data2 = std::clamp(e.data2, 0, 127);
        if (e.data2 != note->velocity) {
            // A silent recording cannot be scaled to a level: it keeps its gain.
            AudioGain =
                note->velocity > 0 ? static_cast<float>(e.data2) / static_cast<float>(note->velocity) : 1.0f;
            note->velocity = e.data2;
        }
        audioPercent_ = percent;
    }
    if (AudioGain != 1.0f && samples != nullptr)
        for (int i = start; i < start + count; ++i) samples[i] *= AudioGain;
    pitchShifter_->ProcessBlock(*note, AudioTargetPitch, audioPercent_, -1, samples, start, count, first,
                                last);
    if (last && AudioTargetPitch >= 0) note->sampleCount = pitchShifter_->OutputCount();
    float* result =
        stretcher_->ProcessBlock(*note, -1, 100, AudioTargetLength, samples, start, count, first, last);
    if (last && AudioTargetLength >= 0) {
        if (stretcher_->NoStretchNeeded() && AudioTargetPitch >= 0)
            note->sampleCount = pitchShifter_->OutputCount();
        else
            note->sampleCount = stretcher_->OutputCount();
    }
    if (last) noteInProgress_.store(nullptr, std::memory_order_release);
    return result;
}

}  // namespace zelvo

/*
 * Runs a musical clock from a table that gives, for each clock tick of one bar (a 480th of a whole
 * note), the engine tick it is due after. The table is a ring: firing an entry refills it one bar
 * ahead, so from the current position on it holds the coming bar's times, and the beat grids' next
 * points are read from it. New tempos and signatures are first stored as requests; the next fast
 * tick applies them, tempo before numerator before denominator, and then fires what is due.
 * Whatever concerns the view is posted as a notification code.
 */
#include "DatTempo.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "ClickSounds.h"
#include "NumericHelpers.h"
#include "ReceiveParameter.h"
#include "Table.h"
#include "TempoHandOver.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

// Parameter ids passed to SetRemoteParameter: the four the module applies itself, then
// the three requested values, which the module stores atomically.
constexpr int kIdStartStop = 0;
constexpr int kIdContStop = 1;
constexpr int kIdSwingRate = 2;
constexpr int kIdLoopLength = 3;
constexpr int kIdTempo = 4;
constexpr int kIdNumerator = 5;
constexpr int kIdDenominator = 6;

// One real-time parameter as the module creates it.
struct TempoParameter {
    const char* name;
    int minimum;
    int maximum;
    int id;
};
// Row order gives each parameter its ownIndex, while SetRemoteParameter goes by id: tempo is row 2
// but id 4. Rows can be moved without touching the ids.
constexpr TempoParameter kParameters[kTempoParameters] = {
    {"Start/Stop (1/0)", 0, 1, kIdStartStop},
    {"Cont./Stop (1/0)", 0, 1, kIdContStop},
    {"Tempo (1...999)", 1, 999, kIdTempo},
    {"Numerator (1...999)", 1, 999, kIdNumerator},
    {"Denominator (1...64)", 1, 64, kIdDenominator},
    {"Swing-Rate (0...127)", 0, 127, kIdSwingRate},
    {"Mastertr. LoopLength (0...999)", 0, 999, kIdLoopLength},
};

// Any non-null int marks an owner-applied integer parameter.
int gOwnerApplied = 0;

}  // namespace

// Requests and values in force start out equal, so the first fast tick has nothing to apply. The
// signature is taken as given: its bar must lie within 1..kMaxBarTicks, because Restart fills one
// table entry per clock tick.
DatTempo::DatTempo(ZelvoEngine& engine, int32_t startTick, int32_t tempo, int32_t numerator,
                   int32_t denominator)
    : MidiModul(engine), PendingTempo(tempo), PendingNumerator(numerator), PendingDenominator(denominator) {
    type = kTypeTempo;
    tempo_ = IClamp(1, 999, tempo);
    // A quarter is 120 clock ticks and so lasts 12000 / tempo engine ticks: at tempo 120 the
    // period is 0.8333 and a quarter takes 100.
    period_ = 100.0 / tempo_;
    numerator_ = numerator;
    denominator_ = denominator;
    barTicks_ = static_cast<int32_t>(BarTicks(numerator_, denominator_));
    lastIndex_ = barTicks_ - 1;
    for (const TempoParameter& p : kParameters)
        Parameters().push_back(std::make_unique<AReceiveParameter>(
            &gOwnerApplied, ReceiveParameterSettings{.name = p.name,
                                                     .ownIndex = static_cast<int>(Parameters().size()),
                                                     .channel = 1,
                                                     .controller = 1,
                                                     .minimum = p.minimum,
                                                     .maximum = p.maximum,
                                                     .parameterId = p.id,
                                                     .owner = this}));
    std::lock_guard lock(mutex_);
    Restart(startTick);
}

DatTempo::~DatTempo() = default;

Table* DatTempo::ParameterTable(int index) {
    if (index < 0 || static_cast<size_t>(index) >= tables2.size()) return nullptr;
    return tables2[static_cast<size_t>(index)].get();
}

// Gives 0 for an unknown grid and also before a first point is published. Next and previous are
// loaded separately, so a reader may catch them on either side of an advance.
int32_t DatTempo::NextGridPoint(int g) const {
    return g >= 0 && g < kBeatGrids ? next_[static_cast<size_t>(g)].load(kRelaxed) : 0;
}

int32_t DatTempo::PreviousGridPoint(int g) const {
    return g >= 0 && g < kBeatGrids ? previous_[static_cast<size_t>(g)].load(kRelaxed) : 0;
}

// --- the table ---

void DatTempo::Restart(int32_t t) {
    bar_ = 0;
    BarCounter.store(0, kRelaxed);
    ClearBarCounters();
    dottedStep_ = d16_ = d8_ = d4_ = d2_ = 0;
    tickTimes_[0] = t;
    // The 0.5 makes the cast below round to the nearest tick: with t = 1000 at tempo 120, entry 1
    // is 1001 (from 1001.33) and entry 2 is 1002 (from 1002.17).
    accumulator_ = t + 0.5;
    for (int32_t i = 1; i <= lastIndex_; ++i) {
        accumulator_ += period_;
        tickTimes_[static_cast<size_t>(i)] = static_cast<int32_t>(accumulator_);
    }
    position_ = 0;
}

// Lays the ring out afresh so that the entry at position_ falls on t and the others follow in
// firing order, wrapping at the bar's end. Position and counters stay, so the beat goes on from
// the same place in the bar.
void DatTempo::Retime(int32_t t) {
    for (int32_t k = 0; k < barTicks_; ++k) {
        const int32_t i = (position_ + k) % barTicks_;
        tickTimes_[static_cast<size_t>(i)] = static_cast<int32_t>(t + 0.5 + k * period_);
    }
    // This must be the time of the entry fired last, the one just before position_, since the next
    // refill adds one period to it.
    accumulator_ = t + 0.5 + (barTicks_ - 1) * period_;
}

// Sets each bar counter to the number of its points in clock ticks 1 to position_ - 1. For
// position_ 240 that is 15, 7, 3 and 1 for c32_, c16_, c8_ and c4_; firing 240 raises them to 16,
// 8, 4 and 2, and the even counts carry the point up to the half-note grid.
void DatTempo::AlignBarCounters() {
    // The points each grid had before the position: the chains' parity then matches the
    // position again, and the beats click on the beat.
    const int32_t before = position_ > 0 ? position_ - 1 : -1;
    const auto points = [before](int32_t g) { return before >= 0 ? before / g : 0; };
    c32_ = points(15);
    c16_ = points(30);
    c8_ = points(60);
    c4_ = points(120);
    c2_ = points(240);
    c1_ = points(480);
    for (size_t level = 0; level < triplets_.size(); ++level) triplets_[level] = points(10 << level);
    // Offset points lie half a spacing off the grid, at 10, 30, 50 and so on for spacing 20. With
    // before = 239 this gives (239 + 10) / 20 = 12, the twelfth being 230.
    for (size_t level = 0; level < offsets_.size(); ++level)
        offsets_[level] = before >= 0 ? (before + (10 << level)) / (20 << level) : 0;
    QuarterCounter.store(c4_, kRelaxed);
    EighthCounter.store(c8_, kRelaxed);
}

// Leaves the dotted counters alone: they run on across bar lines, and only Restart zeroes them.
void DatTempo::ClearBarCounters() {
    c32_ = c16_ = c8_ = c4_ = c2_ = c1_ = 0;
    triplets_.fill(0);
    offsets_.fill(0);
    QuarterCounter.store(0, kRelaxed);
    EighthCounter.store(0, kRelaxed);
}

// --- changes in force ---

void DatTempo::SetTempo(int32_t tempo, int32_t now) {
    tempo_ = tempo;
    period_ = 100.0 / tempo;
    // FireDue fires only times before its tick, so now - 1 makes the clock tick at position_ due
    // in this same pass.
    Retime(now - 1);
    PostNotification(kTempoShowSettings);
}

// The new bar must fit the table: 17/4 would need 2040 clock ticks, more than 1920, and is
// refused. ApplyPending tries a refused request again at each fast tick while it stays pending.
void DatTempo::SetNumerator(int32_t numerator, int32_t now) {
    const int64_t bar = BarTicks(numerator, denominator_);
    if (numerator < 1 || bar > kMaxBarTicks || bar < 1) {
        // Refused: the signature in force stays and the clock runs on; the request stays
        // pending, reported once.
        if (refusedNumerator_.load(kRelaxed) != numerator) PostNotification(kTempoShowSettings);
        refusedNumerator_.store(numerator, kRelaxed);
        return;
    }
    refusedNumerator_.store(kNoneRefused, kRelaxed);
    numerator_ = numerator;
    PostNotification(kTempoShowSettings);
    barTicks_ = static_cast<int32_t>(bar);
    lastIndex_ = barTicks_ - 1;
    // From 4/4 to 2/4 the bar shrinks from 480 to 240. Position 300 then no longer exists and the
    // clock begins again at bar 1; position 100 is kept and only the times change.
    if (position_ >= barTicks_)
        Restart(now);
    else
        Retime(now);
}

void DatTempo::SetDenominator(int32_t denominator, int32_t now) {
    const int32_t r = StepDenominator(denominator_, denominator);
    const int64_t bar = BarTicks(numerator_, r);
    if (bar > kMaxBarTicks || bar < 1) {
        if (refusedDenominator_ != denominator) PostNotification(kTempoShowSettings);
        refusedDenominator_ = denominator;
        return;
    }
    refusedDenominator_ = kNoneRefused;
    // The request becomes the value reached, so a denominator that is no power of two is
    // not asked for again at every tick (4 asked 3 gives 2; 2 asked 3 would give 4).
    int32_t asked = denominator;
    // Exchanged only while it still holds the request handled here, so a newer one stored by
    // another thread survives.
    PendingDenominator.compare_exchange_strong(asked, r, kRelaxed);
    if (r == denominator_) return;
    denominator_ = r;
    PostNotification(kTempoShowSettings);
    barTicks_ = static_cast<int32_t>(bar);
    lastIndex_ = barTicks_ - 1;
    if (position_ >= barTicks_)
        Restart(now);
    else
        Retime(now);
}

void DatTempo::WithdrawRefusedNumerator(int32_t asked) {
    // The first test is needed because the marker itself would match while nothing is refused.
    if (asked == kNoneRefused || refusedNumerator_.load(kRelaxed) != asked) return;
    PendingNumerator.compare_exchange_strong(asked, Settings().numerator, kRelaxed);
}

// Each value is tried against those in force. From 4/4 to 17/8, the numerator is first tried as
// 17/4 and refused; then the denominator becomes 8, and the next fast tick accepts 17/8 with 1020
// clock ticks.
void DatTempo::ApplyPending(int32_t now) {
    const int32_t tempo = IClamp(1, 999, PendingTempo.load(kRelaxed));
    if (tempo != tempo_) SetTempo(tempo, now);
    const int32_t numerator = PendingNumerator.load(kRelaxed);
    // A request equal to the value in force clears the refusal mark, so a bad numerator asked for
    // again later is reported again.
    if (numerator != numerator_)
        SetNumerator(numerator, now);
    else
        refusedNumerator_.store(kNoneRefused, kRelaxed);
    const int32_t denominator = PendingDenominator.load(kRelaxed);
    if (denominator != denominator_)
        SetDenominator(denominator, now);
    else
        refusedDenominator_ = kNoneRefused;
}

// --- transport ---

bool DatTempo::CheckMasterTrack() {
    // The check may reorder the entries in place, so it needs the mutex and must come before the
    // clock runs: MasterTrackStep relies on rising bars without repeats.
    const MasterTrackCheckResult r = MasterTrackCheck(masterTrack_);
    if (r.reordered) PostNotification(kTempoRowsChanged);
    if (!r.ok) PostNotification(kTempoEqualBars);
    return r.ok;
}

// The check comes before Restart, so a refused start leaves position, table and Running as they
// were.
bool DatTempo::StartLocked(int32_t now) {
    if (MasterTrackOn.load(kRelaxed) != 0) {
        nextEntry_ = 0;
        if (!CheckMasterTrack()) return false;
    }
    Restart(now);
    Running.store(1, kRelaxed);
    return true;
}

bool DatTempo::ContinueLocked(int32_t now) {
    if (MasterTrackOn.load(kRelaxed) != 0 && !CheckMasterTrack()) return false;
    // Resumes on the following quarter: 130 becomes 240, and so does 120. From 400 in 4/4 the sum
    // is 480, past the bar, so a new bar starts. bar_ and nextEntry_ are kept, which lets the
    // master track go on from its place.
    position_ = position_ - position_ % 120 + 120;
    if (position_ >= barTicks_) position_ = 0;
    AlignBarCounters();
    Retime(now);
    Running.store(1, kRelaxed);
    return true;
}

bool DatTempo::Start() {
    std::lock_guard lock(mutex_);
    return StartLocked(engine_.Now());
}

bool DatTempo::Continue() {
    std::lock_guard lock(mutex_);
    return ContinueLocked(engine_.Now());
}

void DatTempo::Stop() {
    std::lock_guard lock(mutex_);
    Running.store(0, kRelaxed);
}

// Unlike Start, this neither checks the master track nor sets nextEntry_ back, so it cannot be
// refused.
void DatTempo::RunFromNow() {
    std::lock_guard lock(mutex_);
    Restart(engine_.Now());
    Running.store(1, kRelaxed);
}

void DatTempo::ReplaceMasterTrack(DAT_GUI_MasterTrack track) {
    std::lock_guard lock(mutex_);
    if (track.entries.empty()) track.Reset();
    masterTrack_ = std::move(track);
    // MasterTrackStep reads the loop length from this atomic, not from the track, so a new track
    // must hand its value over here.
    LoopLength.store(masterTrack_.loopLength, kRelaxed);
    nextEntry_ = 0;
    currentEntry_ = -1;
    entryIndex_ = -1;
}

// One lock covers all fields, so they belong to the same moment. The mutex is not recursive: code
// that already holds it must not call this.
DatTempo::InForce DatTempo::Settings() {
    std::lock_guard lock(mutex_);
    InForce s;
    s.tempo = tempo_;
    s.numerator = numerator_;
    s.denominator = denominator_;
    s.barTicks = barTicks_;
    s.position = position_;
    s.bar = bar_;
    s.entryIndex = entryIndex_;
    s.period = period_;
    return s;
}

int32_t DatTempo::TickTime(int i) {
    std::lock_guard lock(mutex_);
    return i >= 0 && i < kMaxBarTicks ? tickTimes_[static_cast<size_t>(i)] : 0;
}

// --- real-time parameters ---

void DatTempo::SetRemoteParameter(int id, int value) {
    switch (id) {
        case kIdStartStop:
        case kIdContStop: {
            bool changed = false;
            {
                // State is tested and changed under one lock, so two deliveries cannot both start
                // the clock. A value that matches the present state does nothing, so a repeated
                // start does not restart the bar.
                std::lock_guard lock(mutex_);
                const bool running = Running.load(kRelaxed) != 0;
                if (value != 0 && !running) {
                    if (id == kIdStartStop)
                        StartLocked(engine_.Now());
                    else
                        ContinueLocked(engine_.Now());
                    changed = true;
                } else if (value == 0 && running) {
                    Running.store(0, kRelaxed);
                    changed = true;
                }
            }
            if (changed) PostNotification(kTempoShowSettings);
            break;
        }
        case kIdSwingRate:
            SwingRate.store(IClamp(0, 127, value), kRelaxed);
            PostNotification(kTempoShowSettings);
            break;
        case kIdLoopLength:
            LoopLength.store(IClamp(0, 999, value), kRelaxed);
            PostNotification(kTempoShowSettings);
            break;
        case kIdTempo:
            // Stored as it comes; ApplyPending clamps the tempo to 1..999, and the signature
            // setters judge the bar length.
            PendingTempo.store(value, kRelaxed);
            break;
        case kIdNumerator:
            PendingNumerator.store(value, kRelaxed);
            break;
        case kIdDenominator:
            PendingDenominator.store(value, kRelaxed);
            break;
        default:
            break;
    }
}

// --- the fast tick ---

bool DatTempo::FollowListener(TempoHandOver& finder, int32_t now) {
    const int32_t nextBeat = finder.PredictedBeat();
    if (nextBeat != 0) {
        // False makes FastTick return before anything is applied or fired, which holds the clock
        // until the predicted beat.
        if (now < nextBeat) return false;
        // With a tolerance of 5 and now = 1000 the window ends at 1020, and the first tick that
        // can close it is 1021.
        finder.ArmStartWindow(now + 2 * finder.BeatTolerance() + 10);
        return true;
    }
    const int32_t start = finder.StartWindow();
    if (start == 0) {
        if (finder.TakeStopRequest() && Running.load(kRelaxed) != 0) {
            Running.store(0, kRelaxed);
            PostNotification(kTempoShowSettings);
        }
        return true;
    }
    if (start != kTempoStartMarker) {
        // A note may claim the start meanwhile: only a window still unclaimed closes.
        if (now > start && finder.CloseStartWindow(start)) finder.ResetTempo();
        return true;
    }
    const TempoHandOver::Found found = finder.FoundTempo();
    PendingDenominator.store(found.denominator, kRelaxed);
    PendingNumerator.store(found.numerator, kRelaxed);
    if (found.tempo != 0) {
        PendingTempo.store(IClamp(1, 999, found.tempo), kRelaxed);
        // ContinueLocked sets the next clock tick to now, due one tick later. If only the tempo
        // differs, ApplyPending then moves it to now - 1 and it fires in this pass.
        if (ContinueLocked(now)) {
            ListenerStarts.fetch_add(1, kRelaxed);
            LastListenerStart.store(now, kRelaxed);
        }
    }
    return true;
}

// Each round fires under the mutex until the click list is full or nothing is due, then sends the
// list unlocked. The listener and the requests are served in the first round only, so one tempo
// and signature hold for the whole fast tick.
void DatTempo::FastTick(int32_t tick) {
    PendingClick clicks[kMaxPendingClicks];
    bool first = true;
    for (bool more = true; more;) {
        int count = 0;
        {
            // Taken before mutex_; code that needs both must keep this order, or two threads could
            // block each other.
            std::unique_lock<std::recursive_mutex> tickLock(TickLock(), std::defer_lock);
            if (first) tickLock.lock();
            std::lock_guard lock(mutex_);
            if (first) {
                first = false;
                if (auto* finder =
                        dynamic_cast<TempoHandOver*>(linkedListener.load(std::memory_order_acquire)))
                    if (!FollowListener(*finder, tick)) return;
                // Done with the clock stopped too, so new settings come into force without a
                // start.
                ApplyPending(tick);
            }
            // Read in each round, since Stop may have come in while clicks were being sent.
            if (Running.load(kRelaxed) == 0) return;
            clickOut_ = clicks;
            clickCount_ = 0;
            more = FireDue(tick);
            count = clickCount_;
            // The list lives on this call's stack, so the member must not go on pointing at it.
            clickOut_ = nullptr;
        }
        SendClicks(clicks, count);
    }
}

bool DatTempo::FireDue(int32_t tick) {
    // Strictly before: an entry of 1005 fires at tick 1006. A late pass catches up on everything
    // due.
    while (tickTimes_[static_cast<size_t>(position_)] < tick) {
        // Checked before firing, because Click drops what does not fit. position_ has not moved
        // yet, so the next round goes on with this same clock tick.
        if (clickCount_ + 2 > kMaxPendingClicks) return true;
        const int32_t p = position_;
        eighthOrBar_ = false;
        // Its clicks are due at the first tick after its time, also when this pass came
        // late: stamped with the pass's own tick they would wander by the pass's lateness.
        FireClockTick(p, std::min(tick, tickTimes_[static_cast<size_t>(p)] + 1));
        if (eighthOrBar_) PostNotification(kTempoShowCounters);
        position_ = p < lastIndex_ ? p + 1 : 0;
    }
    return false;
}

// In clock ticks: rate 16 gives 8, while 120 and above give 60, which puts the swung eighth on the
// next quarter.
int32_t DatTempo::SwingDelay() const {
    return IMin(120, SwingRate.load(kRelaxed)) / 2;
}

// Only the eighth after a beat is swung: with a delay of 8 the bar start announces clock tick 68,
// and the eighth at 60 announces 120. Only the published time moves; the counters still advance at
// 60.
int32_t DatTempo::EighthNext(int32_t p, bool onBeat) const {
    // The bar's last eighth points at the next bar's start; a swung point past the bar
    // does the same.
    if (p + 60 > lastIndex_) return tickTimes_[0];
    int32_t i = p + 60;
    if (onBeat && SwingOn.load(kRelaxed) != 0) i += SwingDelay();
    return i <= lastIndex_ ? tickTimes_[static_cast<size_t>(i)] : tickTimes_[0];
}

// Past the bar's end the entry at wrapIndex applies. It has already been refilled in this bar, so
// it holds a time in the next one.
void DatTempo::AdvanceBarGrid(int grid, int32_t p, int32_t spacing, int32_t wrapIndex) {
    SetGrid(grid, p + spacing <= lastIndex_ ? tickTimes_[static_cast<size_t>(p + spacing)]
                                            : tickTimes_[static_cast<size_t>(wrapIndex)]);
}

// Dotted points do not begin anew at the bar line. A wrapped index is at or before p and thus
// already refilled: with a bar of 480, p = 450 and g = 90, entry 60 is that of the next bar.
void DatTempo::AdvanceDotted(int grid, int32_t p, int32_t g) {
    const int32_t b = barTicks_;
    int32_t next = 0;
    if (b >= g) {
        next = tickTimes_[static_cast<size_t>((p + g) % b)];
    } else {
        // Whole bars ahead, plus the entry of the bar index the point falls on. When that
        // index is p itself (g a multiple of B), its entry was refilled a bar ahead already.
        const int32_t i = (p + g) % b;
        // In a bar of 120 with g = 360, i equals p and its entry lies 120 ahead, so 360 / 120 - 1
        // = 2 bars are added.
        const int32_t bars = i == p ? g / b - 1 : g / b;
        next = static_cast<int32_t>(b * period_ * bars + tickTimes_[static_cast<size_t>(i)]);
    }
    SetGrid(grid, next);
}

void DatTempo::FireClockTick(int32_t p, int32_t now) {
    // The refill comes first because the grid code below reads entry 0, and sometimes entry p, as
    // a time in the next bar.
    accumulator_ += period_;
    tickTimes_[static_cast<size_t>(p)] = static_cast<int32_t>(accumulator_);

    // Stands before the bar start's return so that clock tick 0 is counted as well. Every second
    // point passes on to the grid of twice the length, 45 to 90 to 180 to 360.
    if (p % 15 == 0) {
        ++dottedStep_;
        if (dottedStep_ % 3 == 0) {
            AdvanceDotted(kGridDotted16, p, 45);
            if (++d16_ % 2 == 0) {
                AdvanceDotted(kGridDotted8, p, 90);
                if (++d8_ % 2 == 0) {
                    AdvanceDotted(kGridDotted4, p, 180);
                    if (++d4_ % 2 == 0) {
                        AdvanceDotted(kGridDotted2, p, 360);
                        ++d2_;
                    }
                }
            }
        }
    }

    if (p == 0) {
        BarStart(now);
        return;
    }

    // The length in clock ticks of the denominator's note; 0 for 64 (no beat click).
    const int32_t beat = denominator_ <= 32 ? 480 / denominator_ : 0;
    // An even count passes the point on to the grid twice as wide. At p = 120 in a bar counted
    // from its start, c32_ reaches 8, c16_ 4, c8_ 2 and c4_ 1, where the odd count ends the chain.
    if (p % 15 == 0) {
        ++c32_;
        AdvanceBarGrid(kGrid32, p, 15, 0);
        bool clicked = beat == 15;
        if (c32_ % 2 == 0) {
            ++c16_;
            AdvanceBarGrid(kGrid16, p, 30, 0);
            clicked = clicked || beat == 30;
            if (c16_ % 2 == 0) {
                ++c8_;
                EighthCounter.store(c8_, kRelaxed);
                SetGrid(kGrid8, EighthNext(p, c8_ % 2 == 0));
                eighthOrBar_ = true;
                clicked = clicked || beat == 60;
                if (c8_ % 2 == 0) {
                    ++c4_;
                    QuarterCounter.store(c4_, kRelaxed);
                    AdvanceBarGrid(kGrid4, p, 120, 0);
                    clicked = clicked || beat == 120;
                    if (c4_ % 2 == 0) {
                        ++c2_;
                        AdvanceBarGrid(kGrid2, p, 240, 0);
                        clicked = clicked || beat == 240;
                        if (c2_ % 2 == 0) {
                            ++c1_;
                            AdvanceBarGrid(kGrid1, p, 480, 0);
                            clicked = clicked || beat == 480;
                        }
                    }
                }
            }
        }
        if (clicked) Click(now, false);
    }

    if (p % 10 == 0) {
        // Triplets of 10, 20, 40, 80, 160: an odd count of one advances the offset
        // triplet of twice its spacing, an even count the next triplet.
        static constexpr int kTriplet[5] = {kGridTriplet10, kGridTriplet20, kGridTriplet40, kGridTriplet80,
                                            kGridTriplet160};
        static constexpr int kOffset[4] = {kGridOffset20, kGridOffset40, kGridOffset80, kGridOffset160};
        int32_t spacing = 10;
        // At p = 20 the count of the 10s is 2, so the 20s get their first point; that count is
        // odd, so the offset grid of 40 moves on from 20 to 60.
        for (size_t level = 0; level < 5; ++level, spacing *= 2) {
            ++triplets_[level];
            AdvanceBarGrid(kTriplet[level], p, spacing, 0);
            if (level == 4) break;
            if (triplets_[level] % 2 != 0) {
                ++offsets_[level];
                AdvanceBarGrid(kOffset[level], p, spacing * 2, spacing);
                break;
            }
        }
    }
}

void DatTempo::BarStart(int32_t now) {
    static constexpr int kTurned[] = {kGridBar,       kGrid1,         kGrid2,         kGrid4,
                                      kGrid8,         kGrid16,        kGrid32,        kGridTriplet10,
                                      kGridTriplet20, kGridTriplet40, kGridTriplet80, kGridTriplet160};
    // The old next point must be saved before the calls below overwrite it. Dotted grids are left
    // to AdvanceDotted, and offset grids have no point on the bar line.
    for (const int g : kTurned)
        previous_[static_cast<size_t>(g)].store(next_[static_cast<size_t>(g)].load(kRelaxed), kRelaxed);
    SetNext(kGridBar, tickTimes_[0]);
    // The bar grids' first points of the next bar.
    const auto first = [this](int32_t g) {
        return lastIndex_ >= g ? tickTimes_[static_cast<size_t>(g)] : tickTimes_[0];
    };
    SetNext(kGrid32, first(15));
    SetNext(kGrid16, first(30));
    SetNext(kGrid8, EighthNext(0, true));
    SetNext(kGrid4, first(120));
    SetNext(kGrid2, first(240));
    SetNext(kGrid1, first(480));
    SetNext(kGridTriplet10, first(10));
    SetNext(kGridTriplet20, first(20));
    SetNext(kGridTriplet40, first(40));
    SetNext(kGridTriplet80, first(80));
    SetNext(kGridTriplet160, first(160));
    ++bar_;
    Click(now, MarkOne.load(kRelaxed) != 0);
    // Must precede the store to BarCounter, because a loop sets bar_ back to 1.
    if (MasterTrackOn.load(kRelaxed) != 0) MasterTrackStep();
    BarCounter.store(bar_, kRelaxed);
    ClearBarCounters();
    eighthOrBar_ = true;
}

void DatTempo::MasterTrackStep() {
    const int32_t loop = LoopLength.load(kRelaxed);
    // bar_ has already been counted up: with a loop of 4, the start of bar 5 becomes bar 1 and the
    // first entry is next again.
    if (loop != 0 && bar_ > loop) {
        bar_ = 1;
        nextEntry_ = 0;
        entryIndex_ = -1;
    }
    if (bar_ == 1) entryIndex_ = -1;
    const auto& entries = masterTrack_.entries;
    // Matched by equality, one entry per bar start: a second entry for the same bar would be
    // missed and hold up those after it.
    if (nextEntry_ >= 0 && static_cast<size_t>(nextEntry_) < entries.size() &&
        entries[static_cast<size_t>(nextEntry_)].bar == bar_) {
        const DATEinMtEintrag& e = entries[static_cast<size_t>(nextEntry_)];
        ++entryIndex_;
        currentEntry_ = nextEntry_;
        // These are requests only: clock tick 0 fired with the old settings, and the next fast
        // tick retimes the rest of the bar.
        PendingTempo.store(e.tempo, kRelaxed);
        PendingDenominator.store(e.denominator, kRelaxed);
        PendingNumerator.store(e.numerator, kRelaxed);
        nextEntry_ = static_cast<size_t>(nextEntry_) + 1 < entries.size() ? nextEntry_ + 1 : -1;
    }
}

void DatTempo::Click(int32_t now, bool accent) {
    if (clickOut_ == nullptr || clickCount_ >= kMaxPendingClicks) return;
    // AudioClick is read as the clock tick fires, so switching it leaves clicks already collected
    // unchanged.
    clickOut_[clickCount_++] = PendingClick{now, accent, AudioClick.load(kRelaxed) != 0};
}

void DatTempo::SendClicks(const PendingClick* clicks, int count) {
    for (int i = 0; i < count; ++i) {
        const PendingClick& c = clicks[i];
        // The audio click needs both pointers; if either is null, the controller message below
        // still goes out.
        if (c.audio) {
            AudioOutputLink* audio = engine_.AudioOutput.load(std::memory_order_acquire);
            ClickNotes* notes = engine_.Clicks.load(std::memory_order_acquire);
            if (audio != nullptr && notes != nullptr)
                QueueClickNote(*audio, c.accent ? notes->accent : notes->click, c.tick);
        }
        MidiChannelMessage e(c.tick, kController, 1, 1, c.accent ? 127 : 64, 50);
        lastSent.Store(e);
        QueueMeter(kMeterMainOutput, e.data2, e.dueTick + 50, 1);
        SendToDataOutput(&e);
    }
}

// --- the GUI thread ---

void DatTempo::HandleNotification(int code) {
    // Without a view installed, notifications are dropped.
    if (view_ == nullptr) return;
    switch (code) {
        case kTempoShowCounters:
            ShowCounters();
            break;
        case kTempoShowSettings:
            ShowSettings();
            break;
        case kTempoEqualBars:
            view_->ShowEqualBarsMessage();
            break;
        case kTempoRowsChanged:
        case kTempoMasterTrack:
            view_->RebuildMasterTrackRows();
            break;
        default:
            break;
    }
}

void DatTempo::ShowCounters() {
    if (view_ != nullptr) view_->ShowCounters();
}

void DatTempo::ShowSettings() {
    if (view_ != nullptr) view_->ShowSettings();
}

}  // namespace zelvo

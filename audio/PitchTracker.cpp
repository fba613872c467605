/*
 * Turns a stream of 16-bit mono samples into notes, pitch bend and breath control for a
 * PitchEventSink. ProcessBlock feeds chunks through three stages: TrackPeriods records alternating
 * maxima and minima, MeasurePeriods finds periods between extrema of one kind and adds them to 10
 * ms slots, and EmitPitchNotes turns finished slots into pitches, notes and runs of sounding
 * slots. The stages share the extremum and slot arrays, which are compacted as they are used up,
 * so their indexes are relative and must be moved together. Prepare has to supply a usable sample
 * rate before ProcessBlock does anything. Stages that run out of room or time only set
 * resetRequested_; the reset itself happens at the start of a later block.
 */
#include "PitchTracker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zelvo {

namespace {

// A semitone is 64 steps and an octave 768, so note n lies at n * 64 (69 * 64 = 4416). Deviations
// are therefore computed further down as pitch - note * 64.
constexpr int kNoteCenter = 4416;              // pitch index of A = 442 Hz, note 69
constexpr int32_t kTrackedNoteLength = 32000;  // ticks: a held note ends by its Note-Off
constexpr int kChannel = 1;
constexpr int kBreath = 2;
constexpr int kSamePitch = 15;  // pitch-table steps within which two slots hold one pitch

int64_t Abs64(int64_t v) {
    return v < 0 ? -v : v;
}

}  // namespace

PitchTracker::PitchTracker()
    : periodTable_(new int32_t[kPitchTableSize]()),
      nearestNote_(new int32_t[kPitchTableSize]()),
      history_(new int16_t[kHistorySize]()),
      extPosition_(new int32_t[kExtremaCapacity]()),
      extValue_(new int16_t[kExtremaCapacity]()),
      extZero_(new int32_t[kExtremaCapacity]()),
      slotPeriodSum_(new int32_t[kSlotCapacity]),
      slotPeriodCount_(new int32_t[kSlotCapacity]()),
      slotMark_(new int32_t[kSlotCapacity]()),
      slotAmplitude_(new int32_t[kSlotCapacity]()),
      slotVelocity_(new int32_t[kSlotCapacity]()),
      slotNote_(new int32_t[kSlotCapacity]()),
      slotPitch_(new int32_t[kSlotCapacity]()),
      slotPitchChange_(new int32_t[kSlotCapacity]()) {
    // The whole array has to be filled once here, because ClearUsedArrays later clears no further
    // than the used part. In slotPeriodSum_, -1 means nothing measured, 0 means silent, and a
    // positive value is a sum of periods in samples.
    std::fill_n(slotPeriodSum_.get(), kSlotCapacity, -1);
    std::fill_n(lastController_, 128, -1);
    ResetPitchTracker();
}

PitchTracker::~PitchTracker() = default;

// A rate outside 4000 to 768000 is stored as 0, which makes ProcessBlock return at once. The rate
// must be set before the reset, since the period limits and the pitch table are derived from it
// there.
void PitchTracker::Prepare(int32_t sampleRate, int32_t framesPerBuffer) {
    // Below a few kHz the period table would start at less than a sample.
    sampleRate_ = sampleRate >= 4000 && sampleRate <= 768000 ? sampleRate : 0;
    framesPerBuffer_ = std::max<int32_t>(0, framesPerBuffer);
    ResetPitchTracker();
    // Nothing else touches the arrays while no stream runs: start from clean ones.
    ClearUsedArrays();
    startPending_ = true;
}

// Fills periodTable_ with the period of each pitch index in hundredths of a sample, falling as the
// index rises. At 44100 Hz the centre entry is 44100 / 442 * 100, stored as 9977.
void PitchTracker::BuildPitchTable(int32_t rate) {
    // A slot lasts 10 ms, which is 441 samples at 44.1 kHz. This is set before the early return,
    // so a rate of 0 also gives a slot length of 0, which MarkSilentSlots and EmitPitchNotes test
    // before they go on.
    samplesPerSlot_ = rate / 100;
    // The tables depend on the rate alone; a reset inside the callback keeps them.
    if (rate <= 0 || rate == tableRate_) return;
    tableRate_ = rate;
    const double step = std::pow(2.0, 1.0 / 768.0);
    double r[768];
    r[0] = static_cast<double>(rate) / 442.0;
    for (int k = 1; k < 768; ++k) r[k] = r[k - 1] * step;
    int k = 0;
    double m = 1.0;
    for (int j = kNoteCenter; j >= 0; --j) {
        periodTable_[j] = static_cast<int32_t>(r[k] * 100.0 * m);
        if (k == 767) {
            k = 1;
            m *= 2.0;
        } else {
            ++k;
        }
    }
    k = 767;
    m = 2.0;
    for (int j = kNoteCenter + 1; j < kPitchTableSize; ++j) {
        periodTable_[j] = static_cast<int32_t>(r[k] * 100.0 / m);
        if (k == 0) {
            k = 766;
            m *= 2.0;
        } else {
            --k;
        }
    }
    // A note owns the 64 indexes from 32 below its centre to 31 above. Note 69 covers 4384 to
    // 4447: index 4383 gives 69 - 64 / 64 = 68, and 4448 gives 70.
    for (int j = 0; j < kPitchTableSize; ++j) {
        const int note =
            j >= kNoteCenter + 32 ? 70 + (j - kNoteCenter - 32) / 64 : 69 - (kNoteCenter + 31 - j) / 64;
        nearestNote_[j] = std::clamp(note, 0, 127);
    }
}

int32_t PitchTracker::PeriodOfPitch(int index) const {
    return periodTable_[std::clamp(index, 0, kPitchTableSize - 1)];
}

int32_t PitchTracker::NoteOfPitch(int index) const {
    return nearestNote_[std::clamp(index, 0, kPitchTableSize - 1)];
}

// Takes a period in hundredths of a sample and returns the first index whose table period is not
// longer. The search relies on the table falling: it strides by 1000, 100, 10 and 1 while the
// entry ahead is still longer than the period. 0 stays 0 for silence and a negative period gives
// -1 for no data; a period at or above the longest entry also gives 0.
int32_t PitchTracker::PitchOfPeriod(int32_t period) const {
    if (period == 0) return 0;
    if (period < 0) return -1;
    if (periodTable_[0] <= period) return 0;
    int i = 0;
    for (int stride : {1000, 100, 10, 1})
        while (i + stride < kPitchTableSize && periodTable_[i + stride] > period) i += stride;
    return std::min(i + 1, kPitchTableSize - 1);
}

int32_t PitchTracker::SlotPeriodSum(int slot) const {
    return slot >= 0 && slot < kSlotCapacity ? slotPeriodSum_[slot] : -1;
}
int32_t PitchTracker::SlotPitch(int slot) const {
    return slot >= 0 && slot < kSlotCapacity ? slotPitch_[slot] : -1;
}
int32_t PitchTracker::SlotNote(int slot) const {
    return slot >= 0 && slot < kSlotCapacity ? slotNote_[slot] : 0;
}

// Puts the stages back to their start but leaves the extremum and slot arrays alone; startPending_
// makes the next ProcessBlock clear them before use. Everything that indexes those arrays has to
// be reset together here.
void PitchTracker::ResetPitchTracker() {
    scanDirection_ = 0;
    // The scan compares each sample with the one five before it, so 5 is the first position that
    // has a partner.
    scanNext_ = 5;
    measureState_ = 0;
    measureIndex_ = 2;
    polarity_ = 0;
    lastPeriod_ = 0;
    followIndex_ = 0;
    followPeriod_ = 0;
    followDrift_ = 0;
    std::fill_n(lastController_, 128, -1);
    lastPitchbend_ = -1;
    lastKind_ = 0;
    blocksSinceReset_ = 0;
    // Extrema are stored from index 2, so looking one or two entries back stays inside the arrays.
    // Maxima take even and minima odd indexes, and the code that compares extrema of one kind
    // depends on this parity.
    extIndex_ = 2;
    silentScan_ = 2;
    // These are the frontiers of the slot stages. Later stages trail earlier ones, runTo_ <=
    // fixedTo_ <= smoothedTo_ <= pitchedTo_, because each looks at a following slot that must be
    // ready.
    pitchedTo_ = smoothedTo_ = fixedTo_ = runTo_ = 0;
    inRun_ = false;
    leftNote_ = 0;
    earlyAttack_ = false;
    endedByAttack_ = false;
    lastNote_ = 0;
    lastNoteEnd_ = -1;
    slotBase_ = 0;
    // The limits hold the same pitches at every rate: 25 .. 1100 samples at 44.1 kHz.
    minPeriod_ =
        sampleRate_ > 0 ? std::max(2, static_cast<int32_t>(std::lround(25.0 * sampleRate_ / 44100.0))) : 25;
    // At 48 kHz the limits come to 27 and 1197 samples.
    maxPeriod_ = sampleRate_ > 0 ? static_cast<int32_t>(std::lround(1100.0 * sampleRate_ / 44100.0)) : 1100;
    // A held note would otherwise hang: it ends with the next block.
    if (heldNote_ != 0) heldOff_ = heldNote_;
    heldNote_ = 0;
    longNote_ = false;
    resetRequested_ = false;
    BuildPitchTable(sampleRate_);
    startPending_ = true;
}

// Clears only up to the high-water marks extHighest_ and slotsUsed_, so the cost follows what was
// used and not the capacity. Code that writes an extremum or a slot has to keep these marks up to
// date, or old values survive a reset.
void PitchTracker::ClearUsedArrays() {
    const int ext = std::min(extHighest_ + 2, kExtremaCapacity);
    std::fill_n(extPosition_.get(), ext, 0);
    std::fill_n(extValue_.get(), ext, int16_t{0});
    std::fill_n(extZero_.get(), ext, 0);
    extHighest_ = 0;
    const int slots = std::min(slotsUsed_ + 1, kSlotCapacity);
    std::fill_n(slotPeriodSum_.get(), slots, -1);
    for (auto* a : {&slotPeriodCount_, &slotMark_, &slotAmplitude_, &slotVelocity_, &slotNote_, &slotPitch_,
                    &slotPitchChange_})
        std::fill_n(a->get(), slots, 0);
    slotsUsed_ = 0;
}

void PitchTracker::ProcessBlock(const int16_t* samples, int frames, int32_t threshold, int32_t engineTick,
                                int64_t nowMs, const PitchTrackerSettings& settings, PitchEventSink& sink,
                                int64_t framePosition) {
    if (sampleRate_ == 0 || samples == nullptr || frames <= 0) return;
    // Ends a note that a reset left sounding. The reset below sets heldOff_ after this test, so
    // the Note-Off for a note it drops goes out with the following call.
    if (heldOff_ != 0) {
        sink.QueueTimedNote(engineTick + kOutputLag, kChannel, heldOff_, 0, 0);
        heldOff_ = 0;
    }
    if (resetRequested_) ResetPitchTracker();
    if (!startPending_ && framePosition >= 0 && frameBase_ >= 0) {
        // The expected position is the base plus the samples tracked plus those already lost. With
        // base 1000, 4410 tracked and none lost, 5410 is expected; a block at 5900 means 490
        // frames went missing.
        const int64_t gap = framePosition - (frameBase_ + samplesTracked_ + lostFrames_);
        if (gap < 0) {
            ResetPitchTracker();  // the driver counts afresh
        } else if (gap > 0) {
            NoteLostFrames(gap);
        }
    }
    // The time base is taken from the first block after a reset. Ticks, tracked samples and gaps
    // all count from here, so they have to restart together with the cleared arrays.
    if (startPending_) {
        ClearUsedArrays();
        startPending_ = false;
        tickBase_ = engineTick;
        samplesTracked_ = 0;
        frameBase_ = framePosition;
        lostFrames_ = 0;
        gapCount_ = 0;
        droppedGapTicks_ = 0;
    }
    threshold_ = std::clamp(threshold, 0, 32767);
    ++blocksSinceReset_;
    // After more than 200 ms without a block the signal no longer continues what was tracked, so
    // this block is dropped and the next one starts afresh. The first block after a reset is
    // exempt, as lastBlockMs_ then still belongs to the time before it.
    if (blocksSinceReset_ >= 2 && nowMs - lastBlockMs_ > 200) {
        lastBlockMs_ = nowMs;
        resetRequested_ = true;
        return;
    }
    lastBlockMs_ = nowMs;
    // Each chunk passes through all stages before the next is read. Once a stage asks for a reset,
    // the rest of the block is skipped.
    for (int done = 0; done < frames && !resetRequested_; done += kChunk)
        TrackBlock(samples + done, std::min(kChunk, frames - done), engineTick, settings, sink);
}

void PitchTracker::TrackBlock(const int16_t* samples, int frames, int32_t engineTick,
                              const PitchTrackerSettings& settings, PitchEventSink& sink) {
    TrackPeriods(samples, frames);
    // Extremum positions are 32-bit: hours of notes without a pause start afresh in time.
    if (samplesTracked_ > (int64_t{1} << 30)) resetRequested_ = true;
    if (resetRequested_) return;
    MeasurePeriods(engineTick, settings, sink);
    EmitPitchNotes(true, engineTick, settings, sink);
}

// ---------------------------------------------------------------------------------------------
// Extremum search

void PitchTracker::NoteLostFrames(int64_t frames) {
    lostFrames_ += frames;
    // Ticks come in at 200 a second, two to a slot. They are worked out from the total of lost
    // frames and not gap by gap, so rounding errors do not add up. A first gap of 490 frames at
    // 44.1 kHz gives (98000 + 22050) / 44100 = 2 ticks.
    const auto ticks = static_cast<int32_t>(
        std::min<int64_t>((lostFrames_ * 200 + sampleRate_ / 2) / sampleRate_, INT32_MAX / 2));
    if (gapCount_ == kGapCapacity) {
        // Slots that old are decided long ago.
        droppedGapTicks_ = gaps_[0].ticks;
        std::copy(gaps_ + 1, gaps_ + kGapCapacity, gaps_);
        --gapCount_;
    }
    gaps_[gapCount_++] = FrameGap{samplesTracked_, ticks};
}

// Returns the ticks lost before a slot begins. The gaps are ordered by sample position and hold
// running totals, so the last one at or before the slot's first sample replaces the earlier values
// and is not added to them.
int32_t PitchTracker::LostTicksAt(int slot) const {
    const int64_t first = static_cast<int64_t>(slot + slotBase_) * samplesPerSlot_;
    int32_t ticks = droppedGapTicks_;
    for (int g = 0; g < gapCount_ && gaps_[g].sample <= first; ++g) ticks = gaps_[g].ticks;
    return ticks;
}

// Reads the ring buffer by absolute sample position; the mask works only while kHistorySize is a
// power of two. Positions before the start read as 0, and callers must not ask for samples older
// than the ring holds.
int16_t PitchTracker::Sample(int64_t absolute) const {
    return absolute < 0 ? int16_t{0} : history_[absolute & (kHistorySize - 1)];
}

// Converts an absolute sample position to an index into the slot arrays, which move down as slots
// are dropped. With 441 samples a slot, sample 88200 is absolute slot 200; with slotBase_ at 150
// that is index 50. Positions in dropped slots give a negative index.
int PitchTracker::SlotOf(int64_t absolute) const {
    return static_cast<int>(absolute / samplesPerSlot_) - slotBase_;
}

// Stores the chunk in the ring, then looks at every fifth sample for a change of direction.
// scanDirection_ is 1 while a maximum is sought, -1 for a minimum and 0 until the signal first
// rises above the gate. scanNext_ carries over between chunks, so the step of five does not depend
// on the chunk size.
void PitchTracker::TrackPeriods(const int16_t* samples, int frames) {
    const int64_t start = samplesTracked_;
    for (int i = 0; i < frames; ++i) history_[(start + i) & (kHistorySize - 1)] = samples[i];
    const int64_t end = start + frames;
    const int32_t t = threshold_;
    for (; scanNext_ < end; scanNext_ += 5) {
        const int cur = Sample(scanNext_);
        const int prev = Sample(scanNext_ - 5);
        // A turn counts only if at least one of the two samples lies beyond the gate, so noise
        // around zero does not produce extrema.
        const bool outside = cur > t || cur < -t || prev > t || prev < -t;
        if (scanDirection_ == 0) {
            // A rise that ends above the gate: a square's edge jumps over it in one step.
            if (cur > t && cur > prev) {
                // The first extremum sought is a maximum at index 2, which establishes even
                // indexes for maxima.
                scanDirection_ = 1;
                extIndex_ = 2;
                // Nothing rose above the gate before: those slots are silent, so the first
                // note's onset cannot reach back into them.
                const int sound = std::clamp(SlotOf(scanNext_ - 5), 0, kSlotCapacity);
                for (int s = 0; s < sound; ++s)
                    if (slotPeriodSum_[s] == -1) slotPeriodSum_[s] = 0;
                slotsUsed_ = std::max(slotsUsed_, sound);
            }
        } else if (scanDirection_ == 1) {
            if (cur < prev && outside) RecordExtremum(1, scanNext_ - 5);
        } else if (cur > prev && outside) {
            RecordExtremum(-1, scanNext_ - 5);
        }
        if (resetRequested_) break;
    }
    samplesTracked_ = end;
    MarkSilentSlots();
    CompactExtrema();
}

// Refines a turn seen in steps of five samples to the exact peak and stores it at extIndex_. The
// factor sign turns the search for a minimum into one for a maximum, so both kinds share the code.
void PitchTracker::RecordExtremum(int sign, int64_t candidate) {
    // The window of ten samples around the candidate, never older than the history holds.
    const int64_t low = std::max<int64_t>({0, candidate - 5, scanNext_ - kHistorySize + 16});
    const int64_t high = std::min<int64_t>(candidate + 5, scanNext_);
    int64_t best = candidate;
    int bestValue = Sample(candidate);
    for (int64_t q = low; q < high; ++q) {
        const int v = Sample(q);
        if (sign * v > sign * bestValue) {
            bestValue = v;
            best = q;
        }
    }
    scanDirection_ = -sign;
    const int idx = extIndex_;
    // An extremum inside the gate takes no entry and the index steps back by one, which keeps the
    // parity. If a maximum for entry 6 is too small, the next minimum competes for entry 5 and
    // replaces it only if it is deeper.
    if (sign * bestValue <= threshold_) {
        // Not recorded: the previous extremum of the other kind may still be replaced.
        extIndex_ = idx < 3 ? idx + 1 : idx - 1;
        return;
    }
    const int current = extValue_[idx];
    // 0 marks an empty entry. A recorded value is never 0, because it has to exceed a threshold
    // that is itself at least 0. If the stored extremum is stronger it stays, and the index still
    // moves on below.
    if (current == 0 || sign * bestValue > sign * current) {
        extPosition_[idx] = static_cast<int32_t>(best);
        extValue_[idx] = static_cast<int16_t>(bestValue);
        // The old crossing belonged to the extremum being replaced. 0 stands for no crossing, and
        // it stays that way unless one is found now.
        extZero_[idx] = 0;
        if (extValue_[idx - 1] != 0 && sign * extValue_[idx - 1] < 0) {
            // The zero crossing between the previous extremum and this one.
            const int64_t floor = std::max<int64_t>(extPosition_[idx - 1], scanNext_ - kHistorySize + 16);
            // Steps back by five while the signal keeps the sign of the new extremum, then forward
            // one by one to the first sample that is no longer on the other side. For a peak at
            // 1000 and a crossing at 983 it visits 995, 990, 985 and 980, then climbs to 983.
            int64_t q = best;
            while (q - 5 > floor && sign * Sample(q) > 0) q -= 5;
            while (q < best && sign * Sample(q) < 0) ++q;
            if (q > floor) extZero_[idx] = static_cast<int32_t>(q);
        }
        if (idx >= 4 && extValue_[idx - 2] != 0 && best - extPosition_[idx - 2] > maxPeriod_) {
            // A gap longer than any period: what lies in it is no period.
            const int64_t mid = extPosition_[idx - 1];
            // Decided before the entry between is zeroed, since its value is read here. With
            // extrema at 1000, 1100 and 3000 the new one lies farther from the middle, so it is
            // removed along with the middle one; the zeros mark the break for the later stages.
            const bool newFarther = extValue_[idx - 1] != 0 && best - mid > mid - extPosition_[idx - 2];
            extValue_[idx - 1] = 0;
            extValue_[newFarther ? idx : idx - 2] = 0;
        }
        extHighest_ = std::max(extHighest_, idx);
    }
    extIndex_ = idx + 1;
    // Stops short of the end, because the period search also reads entries just after the newest
    // extremum.
    if (extIndex_ >= kExtremaCapacity - 4) resetRequested_ = true;
}

// Turns each run of empty extrema between two recorded ones into silent slots. If the last
// extremum before the run lies in slot 40 and the next one in slot 47, slots 41 to 46 go from -1
// to 0; slots that hold a period keep it.
void PitchTracker::MarkSilentSlots() {
    if (samplesPerSlot_ <= 0) return;
    int i = std::max(silentScan_, 3);
    const int newest = extIndex_ - 1;
    while (i < newest) {
        if (extValue_[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < newest && extValue_[j] == 0) ++j;
        // The newest entry may still be replaced, so a run that reaches it is left for a later
        // call, which resumes at silentScan_.
        if (j >= newest) break;  // the run may go on
        const int from = SlotOf(extPosition_[i - 1]) + 1;
        const int to = SlotOf(extPosition_[j]);
        for (int s = std::max(from, 0); s < std::min(to, kSlotCapacity); ++s)
            if (slotPeriodSum_[s] == -1) {
                slotPeriodSum_[s] = 0;
                slotsUsed_ = std::max(slotsUsed_, s + 1);
            }
        i = j;
    }
    silentScan_ = i;
}

// Drops extrema that no stage will read again by moving the rest down to index 2. If the lowest
// index still needed is 715, keep becomes 703 and then 702, and everything moves down by 700.
void PitchTracker::CompactExtrema() {
    int keep = std::min({measureIndex_, followIndex_ > 0 ? followIndex_ : measureIndex_, silentScan_});
    // Leaves entries for looking back: FollowPeriodBack goes up to ten entries before its start.
    keep -= 12;
    // An odd shift would swap the places of maxima and minima, so the distance is kept even.
    keep &= ~1;
    if (keep < 2 + 512) return;  // moving a few entries every block costs more than it saves
    const int by = keep - 2;
    const int count = extHighest_ + 2 - keep;
    if (count > 0) {
        std::memmove(&extPosition_[2], &extPosition_[keep], count * sizeof(int32_t));
        std::memmove(&extValue_[2], &extValue_[keep], count * sizeof(int16_t));
        std::memmove(&extZero_[2], &extZero_[keep], count * sizeof(int32_t));
    }
    const int tail = std::max(2 + std::max(count, 0), 0);
    // Freed entries must read 0 again, because RecordExtremum takes any other value for an
    // extremum that is already there.
    std::fill(&extPosition_[tail], &extPosition_[extHighest_ + 2], 0);
    std::fill(&extValue_[tail], &extValue_[extHighest_ + 2], int16_t{0});
    std::fill(&extZero_[tail], &extZero_[extHighest_ + 2], 0);
    // Every index into the extrema moves by the same amount, or the stages would point at other
    // peaks. followIndex_ is 0 while no period is followed and then has to stay 0.
    extIndex_ -= by;
    extHighest_ -= by;
    measureIndex_ -= by;
    silentScan_ -= by;
    if (followIndex_ > 0) followIndex_ -= by;
}

// ---------------------------------------------------------------------------------------------
// Period measurement

void PitchTracker::MeasurePeriods(int32_t engineTick, const PitchTrackerSettings& settings,
                                  PitchEventSink& sink) {
    // Every pass either moves on through the extrema or ends the block's period stage.
    for (int guard = 0; guard < 4 * kExtremaCapacity; ++guard) {
        // State 200 follows a known period. State 120 tries the group again from the same start
        // once more extrema have come in. With any other value a new start is searched.
        if (measureState_ == 200) {
            // Negative means that more extrema are needed, positive that one period was added, and
            // zero that the period is lost.
            const int r = FollowPeriod();
            if (r < 0) return;
            if (r > 0) continue;
            // The followed period is gone: decide on what it gave, then search afresh.
            EmitPitchNotes(false, engineTick, settings, sink);
            if (resetRequested_) return;
            // The new search begins at the last extremum that still fitted the old period.
            measureIndex_ = followIndex_;
            followIndex_ = 0;
            measureState_ = 0;
            continue;
        }
        if (measureState_ != 120) {
            if (!FindPeriodStart()) {
                measureState_ = 110;
                return;
            }
        }
        int members[4];
        GroupResult result = MatchPeriodGroup(1, members);
        int64_t periods[3] = {0, 0, 0};
        if (result == GroupResult::Accepted && !GroupIsRegular(members, periods))
            result = GroupResult::Rejected;
        // The second attempt demands more alike peaks and even spacing, so it can skip peaks that
        // the looser first attempt took by mistake. Running out of extrema does not lead here:
        // that waits for more data.
        if (result == GroupResult::Rejected) {
            result = MatchPeriodGroup(2, members);
            if (result == GroupResult::Accepted && !GroupIsRegular(members, periods))
                result = GroupResult::Rejected;
        }
        if (result == GroupResult::RanOut) {
            measureState_ = 120;
            return;
        }
        if (result == GroupResult::Accepted && (periods[0] < minPeriod_ || periods[0] > maxPeriod_ ||
                                                periods[2] < minPeriod_ || periods[2] > maxPeriod_))
            result = GroupResult::Rejected;
        if (result == GroupResult::Rejected) {
            // Moves on to the next extremum of the same kind.
            measureIndex_ += 2;
            measureState_ = 0;
            if (measureIndex_ >= extIndex_ - 1) {
                measureState_ = 100;
                return;
            }
            continue;
        }
        // Each period is booked in the slot of the zero crossing that ends it. The members have
        // such a crossing, because FindPeriodStart and MatchPeriodGroup skip extrema without one.
        EnterPeriod(extZero_[members[1]], periods[0], members[0], members[1], 2);
        EnterPeriod(extZero_[members[2]], periods[1], members[1], members[2], 2);
        EnterPeriod(extZero_[members[3]], periods[2], members[2], members[3], 2);
        InterpolateSlots(SlotOf(extZero_[members[1]]), SlotOf(extZero_[members[3]]));
        // A group needs four peaks before it is recognised, so the tone began earlier. Going back
        // fills the slots before the group while they are still open.
        FollowPeriodBack(members[0], periods[0]);
        lastPeriod_ = periods[2];
        followIndex_ = members[3];
        followPeriod_ = periods[2];
        followDrift_ = 0;
        measureIndex_ = members[3];
        measureState_ = 200;
    }
}

// Chooses the extremum from which a group is tried and whether maxima or minima are compared. It
// returns false when the window is not yet complete or holds no usable start; measureIndex_ then
// marks where to go on.
bool PitchTracker::FindPeriodStart() {
    const int newest = extIndex_ - 1;
    int cur = std::max(measureIndex_, 2);
    bool usePeriod = lastPeriod_ > 0;
    int count = 0;
    while (true) {
        while (cur <= newest && extValue_[cur] == 0) ++cur;
        measureIndex_ = cur;
        if (cur > newest) return false;
        // The window: four last periods, or eight extrema while no period is known.
        const int cap = usePeriod ? 32 : 8;
        const int64_t limit = usePeriod ? 4 * lastPeriod_ : INT64_MAX / 4;
        count = 0;
        bool complete = false;
        bool moved = false;
        for (int j = cur + 1; j <= newest; ++j) {
            if (extValue_[j] == 0) {
                // A break close to the start would mix two sounds, so the window starts again
                // behind it. Farther on it simply ends the window.
                if (j - cur <= 8) {
                    cur = j + 1;
                    moved = true;
                } else {
                    complete = true;
                }
                break;
            }
            if (extPosition_[j] - extPosition_[cur] > limit) {
                complete = true;
                break;
            }
            if (++count >= cap) {
                complete = true;
                break;
            }
        }
        if (moved) continue;
        if (!complete) return false;
        // Fewer than three further extrema within four old periods say too little, so the window
        // is widened to eight extrema regardless of the old period.
        if (count < 3) {
            if (!usePeriod) return false;
            usePeriod = false;
            continue;
        }
        break;
    }
    {
        int64_t sum = 0;
        int maxValue = -40000, minValue = 40000;
        if (count > 2 && count % 2 == 1) --count;
        for (int j = cur; j <= cur + count; ++j) {
            const int v = extValue_[j];
            sum += v;
            maxValue = std::max(maxValue, v);
            minValue = std::min(minValue, v);
        }
        const int64_t mean = sum / (count + 1);
        const int64_t up = maxValue - mean;
        const int64_t down = mean - minValue;
        // The side that reaches farther from the mean is tracked, as its peaks stand out more.
        // With a mean of 1000, a maximum of 9000 and a minimum of -6000, 8000 against 7000 differs
        // by more than 800, so maxima are used. Smaller differences keep the earlier choice, so it
        // does not flip from window to window.
        if (Abs64(up - down) > std::max(up, down) / 10) polarity_ = up > down ? 0 : 1;
        int s = cur;
        while (s <= newest && ((s & 1) != polarity_ || extValue_[s] == 0 || extZero_[s] == 0)) ++s;
        if (s > newest) return false;
        measureIndex_ = s;
        return true;
    }
    return false;
}

// Looks for three more extrema of the start's kind, each one period after the last. RanOut asks
// for more data, while Rejected means that this start gives no group. Attempt 1 accepts peaks of
// at least 70 % of the one before; attempt 2 wants 90 % and distances within 10 % of each other.
PitchTracker::GroupResult PitchTracker::MatchPeriodGroup(int attempt, int members[4]) {
    const int newest = extIndex_ - 1;
    const int sign = polarity_ == 0 ? 1 : -1;
    members[0] = measureIndex_;
    int64_t previousDistance = 0;
    for (int n = 1; n < 4; ++n) {
        const int prev = members[n - 1];
        int found = -1;
        for (int k = prev + 2;; k += 2) {
            if (k > newest) return GroupResult::RanOut;
            // An empty entry marks a break in the sound, and a period cannot reach across it.
            if (extValue_[k] == 0) break;
            const int64_t d = extPosition_[k] - extPosition_[prev];
            if (d > maxPeriod_) break;
            if (extZero_[k] == 0) continue;
            const ShapeVerdict shape = ComparePeriodShapes(prev, k, d, true);
            if (shape == ShapeVerdict::Reject) continue;
            if (shape == ShapeVerdict::AcceptAtOnce) {
                found = k;
                break;
            }
            const int64_t v = sign * extValue_[k];
            const int64_t pv = sign * extValue_[prev];
            // After a peak of 10000, one of 7500 passes the first attempt but not the second.
            // After a distance of 200, the second attempt accepts 215 and refuses 225.
            if (v * 100 < pv * (attempt == 1 ? 70 : 90)) continue;
            if (attempt == 2 && n >= 2 && Abs64(d - previousDistance) > previousDistance / 10) continue;
            found = k;
            break;
        }
        if (found < 0) return GroupResult::Rejected;
        previousDistance = extPosition_[found] - extPosition_[prev];
        members[n] = found;
    }
    return GroupResult::Accepted;
}

// Judges from the extrema in between whether the distance d is one period or several. Reject means
// that a shorter period repeats inside it, AcceptAtOnce that the shape speaks for one period, and
// Neutral leaves the decision to the caller's other tests.
PitchTracker::ShapeVerdict PitchTracker::ComparePeriodShapes(int from, int to, int64_t d,
                                                             bool groupSearch) const {
    const int sign = (from & 1) == 0 ? 1 : -1;
    const int64_t base = extPosition_[from];
    const int64_t fromValue = sign * extValue_[from];
    const int64_t toValue = sign * extValue_[to];
    // Steadily falling extrema in between and a similar candidate: a period of its own.
    if (to - from >= 7 && toValue * 3 >= fromValue * 2 && toValue * 3 <= fromValue * 4) {
        // A decaying wave such as 9000, 7000, 5000, 3000 and then 8500 passes: the peaks between
        // only fall, and the end is back within two thirds to four thirds of the start.
        bool falling = true;
        int64_t last = fromValue;
        for (int j = from + 2; j < to; j += 2) {
            const int64_t v = sign * extValue_[j];
            if (v == 0 || v > last) {
                falling = false;
                break;
            }
            last = v;
        }
        if (falling) return ShapeVerdict::AcceptAtOnce;
    }
    // Windows around the half and the thirds of d. For d = 400 they are 10 and 8 samples, so a
    // large peak from 190 to 210 counts as a half and one from 126 to 141 as a third.
    const int64_t midWindow = (d + 20) / 40;
    const int64_t thirdWindow = (d + 40) / 50;
    int nearThird = 0, nearTwoThirds = 0;
    int64_t thirdValue = 0;
    int between = 0;
    int64_t positions[40];
    positions[between++] = base;
    // Only extrema of about the ends' size can mark a shorter period; the small ripples
    // of strong upper harmonics would otherwise reject the true period in favour of a multiple.
    const int64_t marks = std::min(fromValue, toValue) / 2;
    for (int j = from + 2; j < to; j += 2) {
        if (extValue_[j] == 0 || sign * extValue_[j] < marks) continue;
        const int64_t p = extPosition_[j] - base;
        // Only the search for a new group rejects on a peak at the half. While a period is being
        // followed its length is already known, and such a peak may belong to the tone.
        if (groupSearch && Abs64(2 * p - d) <= 2 * midWindow) return ShapeVerdict::Reject;
        if (Abs64(3 * p - d) <= 3 * thirdWindow) {
            ++nearThird;
            thirdValue = sign * extValue_[j];
        }
        if (Abs64(3 * p - 2 * d) <= 3 * thirdWindow) {
            ++nearTwoThirds;
            thirdValue = sign * extValue_[j];
        }
        // One place stays free for the end position, which is added after the loop.
        if (between < 39) positions[between++] = extPosition_[j];
    }
    if (nearThird > 0 && nearTwoThirds > 0) return ShapeVerdict::Reject;
    if (nearThird + nearTwoThirds == 1 && fromValue + thirdValue + toValue < 1500)
        return ShapeVerdict::Reject;
    positions[between++] = extPosition_[to];
    const int inner = between - 2;
    if (inner >= 2) {
        // Sums how much neighbouring distances differ. With d = 400 and peaks at 82, 160, 238 and
        // 320 the sum is 10; as 10 * 25 is below 400 * 4, the peaks are evenly spaced and d is a
        // multiple of their distance.
        int64_t unevenness = 0;
        for (int i = 1; i + 1 < between; ++i)
            unevenness += Abs64(positions[i + 1] - 2 * positions[i] + positions[i - 1]);
        if (unevenness * 25 <= d * inner) return ShapeVerdict::Reject;
    }
    // A tone with two large extrema a period repeats them unevenly, so a multiple of its
    // period passes the test above: k repeats show as large extrema at every k-th of d.
    for (int k = 4; k <= 8 && k - 1 <= inner; ++k) {
        // For d = 400 and k = 4 the window is 6, so large peaks within 6 samples of 100, 200 and
        // 300 together reject d.
        const int64_t window = (d + 40) * 3 / (50 * k);  // the thirds' window for a k-th of d
        bool repeats = true;
        for (int j = 1; j < k && repeats; ++j) {
            repeats = false;
            for (int i = 1; i + 1 < between && !repeats; ++i)
                repeats = Abs64(k * (positions[i] - base) - j * d) <= k * window;
        }
        if (repeats) return ShapeVerdict::Reject;
    }
    return ShapeVerdict::Neutral;
}

// Checks that the three distances of a group belong to one steady tone and returns them in
// periods. Periods are written even if the group is refused, so they count only after a true
// result.
bool PitchTracker::GroupIsRegular(const int m[4], int64_t periods[3]) const {
    const int64_t t0 = extPosition_[m[0]], t1 = extPosition_[m[1]], t2 = extPosition_[m[2]],
                  t3 = extPosition_[m[3]];
    const int64_t z0 = extZero_[m[0]], z1 = extZero_[m[1]], z2 = extZero_[m[2]], z3 = extZero_[m[3]];
    // The first term compares the middle distance with the outer two, the second the outer two
    // with each other. Distances 200, 202 and 201 give 3 + 1 = 4. The same sum is formed from the
    // zero crossings, and the smoother of the two supplies the outer periods.
    const int64_t byPosition = Abs64(t0 - 3 * t1 + 3 * t2 - t3) + Abs64(t1 + t2 - t0 - t3);
    const int64_t byZero = Abs64(z0 - 3 * z1 + 3 * z2 - z3) + Abs64(z1 + z2 - z0 - z3);
    // The number of extrema inside each distance should also match; differences count towards the
    // irregularity.
    const int64_t indexes = std::abs(m[1] - m[0] - m[3] + m[2]) + std::abs(m[2] - 2 * m[1] + m[0]) +
                            std::abs(m[3] - 2 * m[2] + m[1]);
    const bool zeroSmoother = byZero < byPosition;
    const int64_t irregularity = std::min(byPosition, byZero) + indexes;
    periods[0] = zeroSmoother ? z1 - z0 : t1 - t0;
    periods[1] = z2 - z1;
    periods[2] = zeroSmoother ? z3 - z2 : t3 - t2;
    // Every second extremum belonging to another period shows as alternating values.
    auto alternates = [](int64_t a0, int64_t a1, int64_t a2, int64_t a3) {
        const bool zigzag = (a0 > a1 && a1 < a2 && a2 > a3) || (a0 < a1 && a1 > a2 && a2 < a3);
        // Values 10000, 8000, 10000, 8000 alternate: the swing of 6000 is more than a quarter of
        // 8000, and every second value agrees within 5 %. The true period is then two distances
        // long, so the group is refused.
        return zigzag && Abs64(a0 - 2 * a1 + 2 * a2 - a3) * 4 > Abs64(a1) &&
               (Abs64(a0 - a2) + Abs64(a1 - a3)) * 20 < Abs64(a1);
    };
    if (alternates(extValue_[m[0]], extValue_[m[1]], extValue_[m[2]], extValue_[m[3]])) return false;
    // The same test on the opposite extrema that follow the members. An entry that still reads 0
    // fails the 5 % test and so does not refuse the group.
    if (alternates(extValue_[m[0] + 1], extValue_[m[1] + 1], extValue_[m[2] + 1], extValue_[m[3] + 1]))
        return false;
    const int64_t middle = t2 - t1;
    return irregularity < std::min<int64_t>(1000, middle / 10);
}

// Adds one period and its loudness to a slot. Both are sums over slotPeriodCount_ entries until
// FinishSlots averages them. Slots below pitchedTo_ are already decided and silent ones stay
// silent; the first test also keeps negative indexes out.
void PitchTracker::EnterPeriod(int64_t zeroCrossing, int64_t period, int from, int to, int32_t mark) {
    const int slot = SlotOf(zeroCrossing);
    if (slot < pitchedTo_ || slot >= kSlotCapacity || slotPeriodSum_[slot] == 0) return;
    int largest = 0;
    for (int j = from + 1; j <= to; ++j) largest = std::max(largest, std::abs(int{extValue_[j]}));
    // The -1 for an empty slot must not enter the sum.
    if (slotPeriodSum_[slot] < 0) slotPeriodSum_[slot] = 0;
    slotPeriodSum_[slot] += static_cast<int32_t>(period);
    // A full-scale negative sample (-32768) would give 128, past what velocity and breath carry.
    slotAmplitude_[slot] += std::min(largest / 256, 127);
    slotMark_[slot] = mark;
    slotPeriodCount_[slot] += 1;
    slotsUsed_ = std::max(slotsUsed_, slot + 1);
}

// Fills empty slots between measured ones in a straight line. The start is held at pitchedTo_
// because finished slots contain an averaged amplitude and no longer a sum.
void PitchTracker::InterpolateSlots(int fromSlot, int toSlot) {
    fromSlot = std::max(fromSlot, pitchedTo_);
    toSlot = std::min(toSlot, kSlotCapacity - 1);
    for (int s = fromSlot + 1; s < toSlot; ++s) {
        if (slotPeriodSum_[s] != -1) continue;
        int a = s - 1, b = s + 1;
        while (a > fromSlot && slotPeriodCount_[a] == 0) --a;
        while (b < toSlot && slotPeriodCount_[b] == 0) ++b;
        if (slotPeriodCount_[a] == 0 || slotPeriodCount_[b] == 0) continue;
        // Averages are scaled by 256 to keep fractions until the final rounding. Between slot 10
        // at 300 and slot 13 at 330, slot 11 becomes 310; it then serves as the left end for slot
        // 12, which becomes 320.
        const int64_t pa = slotPeriodSum_[a] * 256LL / slotPeriodCount_[a];
        const int64_t pb = slotPeriodSum_[b] * 256LL / slotPeriodCount_[b];
        const int64_t aa = slotAmplitude_[a] * 256LL / slotPeriodCount_[a];
        const int64_t ab = slotAmplitude_[b] * 256LL / slotPeriodCount_[b];
        slotPeriodSum_[s] = static_cast<int32_t>((pa + (pb - pa) * (s - a) / (b - a) + 128) / 256);
        slotAmplitude_[s] = static_cast<int32_t>((aa + (ab - aa) * (s - a) / (b - a) + 128) / 256);
        // A count of 1 makes the filled slot read like one measured period, both for the next slot
        // here and for FinishSlots.
        slotPeriodCount_[s] = 1;
        slotMark_[s] = 4;
    }
}

// Walks back from the first peak of a group while earlier peaks of its kind lie one period apart,
// booking a period for each step. It stops at a break, at ten entries back, or when no peak fits.
// The period is updated at every step, so a slow change of pitch can be followed.
void PitchTracker::FollowPeriodBack(int first, int64_t period) {
    const int sign = (first & 1) == 0 ? 1 : -1;
    const int limit = std::max(2, first - 10);
    int cur = first;
    while (true) {
        const int64_t tolerance = period / 10 + 3;
        const int64_t curZero = extZero_[cur] != 0 ? extZero_[cur] : extPosition_[cur];
        int best = -1;
        for (int k = cur - 2; k >= limit; k -= 2) {
            if (extValue_[k] == 0) break;
            const int64_t kZero = extZero_[k] != 0 ? extZero_[k] : extPosition_[k];
            const int64_t off = curZero - kZero - period;
            // Peaks farther back only increase the distance, so the search can end here; peaks
            // that are still too near are skipped. For a period of 200 the tolerance is 23, which
            // admits distances from 177 to 223.
            if (off > tolerance) break;
            if (off < -tolerance) continue;
            if (best < 0 || sign * extValue_[k] > sign * extValue_[best]) best = k;
        }
        if (best < 0) return;
        const int64_t byZero =
            extZero_[cur] != 0 && extZero_[best] != 0 ? extZero_[cur] - extZero_[best] : -1;
        const int64_t byPosition = extPosition_[cur] - extPosition_[best];
        // The crossings are used only if they agree with the known period at least as well as the
        // peaks do.
        const int64_t d =
            byZero > 0 && Abs64(byZero - period) <= Abs64(byPosition - period) ? byZero : byPosition;
        if (d < minPeriod_ || d > maxPeriod_) return;
        EnterPeriod(curZero, d, best, cur, 2);
        InterpolateSlots(SlotOf(extZero_[best] != 0 ? extZero_[best] : extPosition_[best]), SlotOf(curZero));
        period = d;
        cur = best;
    }
}

// Looks for the next peak where the last period and its drift predict it, and books the period if
// one fits. Among several candidates the nearest to the prediction wins. Returns 1 on success, 0
// if the period has ended and -1 if the peak may still come.
int PitchTracker::FollowPeriod() {
    const int newest = extIndex_ - 1;
    const int cur = followIndex_;
    const int64_t period = followPeriod_;
    const int64_t expected = extPosition_[cur] + period + followDrift_;
    // Much narrower than the search for a group: a period of 200 allows 10 samples either way.
    const int64_t tolerance = period / 21 + 1;
    int best = -1;
    int64_t bestOff = 0;
    for (int k = cur + 2;; k += 2) {
        if (k > newest) {
            if (best >= 0) break;
            return -1;
        }
        if (extValue_[k] == 0) break;
        const int64_t off = extPosition_[k] - expected;
        if (off > tolerance) break;
        if (off < -tolerance) continue;
        const int64_t d = extPosition_[k] - extPosition_[cur];
        if (d < minPeriod_ || d > maxPeriod_) continue;
        if (ComparePeriodShapes(cur, k, d, false) == ShapeVerdict::Reject) continue;
        if (best < 0 || Abs64(off) < Abs64(bestOff)) {
            best = k;
            bestOff = off;
        }
    }
    if (best < 0) return 0;
    const int64_t byPosition = extPosition_[best] - extPosition_[cur];
    const int64_t byZero = extZero_[cur] != 0 && extZero_[best] != 0 ? extZero_[best] - extZero_[cur] : -1;
    const int64_t d = byZero > 0 && Abs64(byZero - byPosition) <= tolerance ? byZero : byPosition;
    const int64_t at = extZero_[best] != 0 ? extZero_[best] : extPosition_[best];
    EnterPeriod(at, d, cur, best, 1);
    // A period longer than a slot leaves slots between without data; they would read as gaps.
    InterpolateSlots(SlotOf(extZero_[cur] != 0 ? extZero_[cur] : extPosition_[cur]), SlotOf(at));
    // The last change of period is expected to continue. After 200 and then 196 the drift is -4,
    // so the next peak is looked for at 192. The limit of a tenth keeps one bad reading from
    // throwing the prediction off.
    followDrift_ = std::clamp<int64_t>(byPosition - period, -period / 10, period / 10);
    // The prediction works on peak positions, so the distance between peaks is carried on even if
    // the slot was given the distance between crossings.
    followPeriod_ = byPosition;
    lastPeriod_ = byPosition;
    followIndex_ = best;
    measureIndex_ = best;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Note decisions

void PitchTracker::EmitPitchNotes(bool live, int32_t engineTick, const PitchTrackerSettings& settings,
                                  PitchEventSink& sink) {
    if (samplesPerSlot_ <= 0) return;
    blockTick_ = engineTick;
    // Slots before the extremum at which the measurement stands can no longer gain periods.
    const int64_t stands = measureIndex_ < extIndex_ ? extPosition_[measureIndex_] : 0;
    const int64_t limit = std::max<int64_t>(stands, samplesTracked_ - 6000);
    // Slots more than 6000 samples old are closed even if the measurement lags behind, which
    // bounds the delay. With the limit in slot 50 the end is 49, so slot 48 is the last one
    // finished.
    const int finalEnd =
        std::clamp(static_cast<int>(limit / samplesPerSlot_) - 1 - slotBase_, 0, kSlotCapacity);
    FinishSlots(finalEnd);
    ProcessRuns(settings, sink);
    // Read after ProcessRuns, because ending a run shifts the slots and lowers pitchedTo_.
    const int nowFinal = std::min(pitchedTo_, finalEnd);
    if (resetRequested_) return;
    // After 1000 slots, or 10 seconds, a silent moment is used to start afresh without cutting off
    // a note.
    if (live && !longNote_ && nowFinal > 1000 && slotPeriodSum_[nowFinal - 1] <= 0) resetRequested_ = true;
    // After 2800 slots, or 28 seconds, the restart no longer waits for silence. The held note is
    // ended here and heldNote_ cleared, so the reset does not queue a second Note-Off.
    if (nowFinal > 2800) {
        resetRequested_ = true;
        if (heldNote_ != 0) sink.QueueTimedNote(engineTick + kOutputLag, kChannel, heldNote_, 0, 0);
        heldNote_ = 0;
        longNote_ = false;
        sink.QueueMarkerNote(engineTick, kChannel, 35, 120, 400);
    }
}

// Turns slots up to finalEnd from sums into pitch, loudness and note in three passes. Each pass
// has its own frontier, so a slot goes through each of them once, however the blocks are cut.
void PitchTracker::FinishSlots(int finalEnd) {
    finalEnd = std::clamp(finalEnd, 0, kSlotCapacity);
    for (int s = pitchedTo_; s < finalEnd; ++s) {
        const int32_t count = slotPeriodCount_[s];
        if (count > 0) {
            // Averages the periods in hundredths of a sample with rounding. A sum of 401 over two
            // periods gives 80202 / 4 = 20050, or 200.5 samples.
            const int64_t period = (static_cast<int64_t>(slotPeriodSum_[s]) * 200 + count) / (2 * count);
            slotPitch_[s] = PitchOfPeriod(static_cast<int32_t>(std::min<int64_t>(period, INT32_MAX)));
            slotAmplitude_[s] = (slotAmplitude_[s] * 2 + count) / (2 * count);
        } else {
            // Keeps the difference between -1 for nothing measured and 0 for silence.
            slotPitch_[s] = slotPeriodSum_[s] < 0 ? -1 : 0;
            slotAmplitude_[s] = 0;
        }
    }
    pitchedTo_ = std::max(pitchedTo_, finalEnd);
    slotsUsed_ = std::max(slotsUsed_, pitchedTo_);
    // Smoothing needs the next slot's pitch.
    const int smoothEnd = pitchedTo_ - 1;
    for (int s = smoothedTo_; s < smoothEnd; ++s) {
        int32_t p = slotPitch_[s];
        if (p > 0) {
            const int32_t before = s > 0 ? slotPitch_[s - 1] : 0;
            const int32_t after = slotPitch_[s + 1];
            if (before > 0 && after > 0) {
                // Only a pitch that stands apart from both neighbours is smoothed, so steady tones
                // and slow glides stay as measured. 4400, 4440, 4410 turns the middle value into
                // 4416.
                if (std::abs(p - before) > 7 && std::abs(p - after) > 7) p = (before + p + after) / 3;
            } else if (after > 0) {
                if (std::abs(p - after) > 7) p = (p + after) / 2;
            } else if (before > 0) {
                if (std::abs(p - before) > 7) p = (p + before) / 2;
            }
            slotPitch_[s] = p;
            slotNote_[s] = NoteOfPitch(p);
            int32_t change = 0;
            // If the previous slot has no pitch, the one before it is used, so one gap does not
            // hide a jump.
            for (int back = 1; back <= 2 && s - back >= 0; ++back)
                if (slotPitch_[s - back] > 0) {
                    change = p - slotPitch_[s - back];
                    break;
                }
            slotPitchChange_[s] = change;
        } else {
            slotNote_[s] = 0;
            slotPitchChange_[s] = 0;
        }
    }
    smoothedTo_ = std::max(smoothedTo_, smoothEnd);
    // A lone note takes its neighbour's. The next slot's note is read ahead from its raw
    // pitch while it is not smoothed yet, so that decisions lag the final slots by one slot.
    const int fixEnd = smoothedTo_;
    for (int s = std::max(fixedTo_, 1); s < fixEnd; ++s) {
        const int32_t n = slotNote_[s];
        const int32_t before = slotNote_[s - 1];
        const bool nextSmoothed = s + 1 < smoothedTo_;
        const int32_t nextPitch = slotPitch_[s + 1];
        const int32_t after = nextSmoothed ? slotNote_[s + 1] : nextPitch > 0 ? NoteOfPitch(nextPitch) : 0;
        if (n == before || n == after) continue;
        const int32_t nextChange = nextSmoothed        ? slotPitchChange_[s + 1]
                                   : slotPitch_[s] > 0 ? nextPitch - slotPitch_[s]
                                                       : 0;
        // The next slot breaks off if it has no pitch or moves by 35 steps or more, just over half
        // a semitone.
        const bool sharpNext = nextPitch <= 0 || std::abs(nextChange) >= 35;
        // At a sharp edge between two different notes the slot joins whichever side sounds, and
        // keeps its own note if both do. Otherwise it takes the following note: 69, 0, 69 closes
        // the gap, and 0, 69, 0 drops the single slot.
        if (before != after && sharpNext) {
            if (before == 0 && after != 0)
                slotNote_[s] = after;
            else if (after == 0 && before != 0)
                slotNote_[s] = before;
        } else {
            slotNote_[s] = after;
        }
    }
    fixedTo_ = std::max(fixedTo_, fixEnd);
}

void PitchTracker::StartRun(int slot) {
    inRun_ = true;
    onset_ = slot;
    // A run that follows one ended by an attack counts as attacked from its first slot. EndRun
    // uses this to recognise the same note going on.
    earlyAttack_ = endedByAttack_;
    endedByAttack_ = false;
    runVelocity_ = 0;
    stableReference_ = slotPitch_[slot];
    stableCount_ = 0;
    stable_ = false;
    rising_ = false;
    rise_ = 0;
    riseLength_ = 0;
    runNote_ = slotNote_[slot];
    stepSlot_ = -1;
    stepHold_ = 0;
}

// Walks over the fixed slots, groups sounding ones into runs and decides where a note starts,
// steps or ends. After EndRun the loop must start over, because the slots may have shifted and s
// no longer names the same slot.
void PitchTracker::ProcessRuns(const PitchTrackerSettings& settings, PitchEventSink& sink) {
    // The attack test looks one slot ahead.
    while (runTo_ < fixedTo_) {
        const int s = runTo_;
        const int32_t note = slotNote_[s];
        if (!inRun_) {
            if (note == 0) {
                ++runTo_;
                continue;
            }
            StartRun(s);
        }
        if (note == 0) {
            EndRun(s, settings, sink);
            continue;
        }
        // A semitone step is confirmed by the next two slots: wait until their notes are
        // fixed, so that the decision does not depend on how many slots a block finishes.
        if (stable_ && s - onset_ > 3 && (stepSlot_ < 0 || note != stepNote_) &&
            std::abs(note - runNote_) == 1 && s + 2 >= fixedTo_)
            break;
        const int k = s - onset_;
        runVelocity_ = std::max(runVelocity_, slotAmplitude_[s]);
        // Pitch stability.
        if (std::abs(slotPitch_[s] - stableReference_) <= kSamePitch) {
            // Three further slots within kSamePitch of the reference make the run stable. One that
            // strays becomes the new reference and the count starts again; stable_ itself stays
            // set for the rest of the run.
            if (k > 0 && ++stableCount_ >= 3 && !stable_) {
                stable_ = true;
                // Once a note is held, steps are counted from the note that sounds.
                runNote_ = heldNote_ != 0 ? heldNote_ : note;
            }
        } else {
            stableReference_ = slotPitch_[s];
            stableCount_ = 0;
        }
        // Attack: a climb of the amplitude.
        const int32_t amp = slotAmplitude_[s];
        const int32_t next = slotAmplitude_[s + 1];
        if (next > amp) {
            if (!rising_) {
                rising_ = true;
                climbStart_ = s;
                // The level three slots earlier serves as the yardstick, and a dip below it counts
                // towards the rise. From 20 down to 10 and up to 40 the rise is 10 + 30 = 40, more
                // than half of 40, so this is an attack.
                riseReference_ = s >= 3 ? slotAmplitude_[s - 3] : 0;
                rise_ = std::max(0, riseReference_ - amp);
                riseLength_ = 0;
            }
            rise_ += next - amp;
            // A climb that takes more than two slots is a swell and not an attack.
            if (++riseLength_ > 2) rising_ = false;
        } else {
            rising_ = false;
        }
        if (rising_ && rise_ > std::max(8, std::max(riseReference_, next) / 2)) {
            rising_ = false;
            // From ten slots on, an attack ends the run where the climb began, so that a repeated
            // note is struck again.
            if (climbStart_ - onset_ >= 10) {
                EndRun(climbStart_, settings, sink);
                endedByAttack_ = true;
                continue;
            }
            earlyAttack_ = true;  // merged into the onset
        }
        // Note steps once the pitch holds.
        if (stable_ && k > 3) {
            if (stepSlot_ >= 0) {
                if (note == stepNote_) {
                    // A step must hold for four slots before it splits the run at the slot where
                    // it began.
                    if (++stepHold_ >= 4) {
                        // Noted first and stored after EndRun, because EndRun clears leftNote_.
                        // The next run uses it to avoid falling back to the note just left.
                        const int32_t left = runNote_;
                        EndRun(stepSlot_, settings, sink);
                        leftNote_ = left;
                        continue;
                    }
                } else {
                    // The step did not last, so its slots get the run's note back and do not
                    // distort the later count of notes.
                    for (int q = stepSlot_; q < s; ++q) slotNote_[q] = runNote_;
                    stepSlot_ = -1;
                }
            }
            if (stepSlot_ < 0 && note != runNote_) {
                const int32_t change =
                    s >= 2 && slotPitch_[s - 2] > 0 ? slotPitch_[s] - slotPitch_[s - 2] : 0;
                // Near the onset the pitch is less settled, so in the first ten slots a jump needs
                // 15 more steps to count as sharp.
                const int extra = k < 10 ? 15 : 0;
                const bool sharp = change < -(35 + extra) || change > 45 + extra;
                // A slot confirms a semitone only from past the border of the two notes by more
                // than one pitch's width: a slow glide that lingers at the border, wavering across
                // it, would otherwise step to the new note and back.
                const int32_t border = kNoteCenter + 64 * (runNote_ - 69) + 32 * (note - runNote_);
                // From note 69 to 70 the border is 4416 + 32 = 4448, so a slot confirms the step
                // from pitch 4464 upwards.
                const auto confirms = [&](int q) {
                    return slotNote_[q] == note && (slotPitch_[q] - border) * (note - runNote_) > kSamePitch;
                };
                const bool confirmed = std::abs(note - runNote_) == 1 && (confirms(s + 1) || confirms(s + 2));
                if (sharp || confirmed || std::abs(note - runNote_) > 1) {
                    stepSlot_ = s;
                    stepNote_ = note;
                    stepHold_ = 1;
                }
            }
        }
        if (heldNote_ != 0) {
            QueueSlotData(s, heldNote_, settings, sink);
        } else if (s - onset_ + 1 > 20 && stepSlot_ < 0) {
            // A step waiting for its slots may still end the run before them.
            QueueLongNote(s, settings, sink);
        }
        ++runTo_;
    }
}

// Counts the notes of a run after leaving out its first slots, where the pitch is still settling.
// Among equal counts the higher note wins. 0 means that no note could be found, and callers then
// choose one themselves.
int PitchTracker::MostFrequentNote(int onset, int end, int firstSlot) const {
    int counts[128] = {};
    for (int s = onset + firstSlot; s < end; ++s) counts[std::clamp(slotNote_[s], 0, 127)]++;
    int best = 0;
    for (int n = 1; n < 128; ++n)
        if (counts[n] > 0 && counts[n] >= counts[best]) best = n;
    return counts[best] > 0 ? best : 0;
}

// Starts a note while its run is still sounding, once the run is longer than 20 slots. The note is
// queued with a fixed long length, and EndRun or a reset ends it with a Note-Off.
void PitchTracker::QueueLongNote(int slot, const PitchTrackerSettings& settings, PitchEventSink& sink) {
    int32_t note = MostFrequentNote(onset_, slot + 1, 10);
    if (note == 0) note = slotNote_[slot];
    // A run that a step began does not go back to the note the step left; later steps are
    // counted from the note held.
    if (note == leftNote_) note = runNote_;
    runNote_ = note;
    const int32_t velocity = std::clamp(runVelocity_, 1, 127);
    onset_ = ExtendOnsetBack(onset_);
    QueueNoteStart(onset_, note, velocity, settings, sink);
    sink.QueueTimedNote(SlotTick(onset_), kChannel, note, velocity, kTrackedNoteLength);
    // Catches up on bend and loudness for the slots that passed before the note was decided; from
    // then on ProcessRuns sends them slot by slot.
    for (int s = onset_ + 1; s <= slot; ++s) QueueSlotData(s, note, settings, sink);
    heldNote_ = note;
    longNote_ = true;
}

// Closes a run at endSlot: a held note gets its Note-Off, while a shorter run is only now queued
// as a complete note with its length. Afterwards the slots are shifted, so slot indexes kept by
// the caller are no longer valid.
void PitchTracker::EndRun(int endSlot, const PitchTrackerSettings& settings, PitchEventSink& sink) {
    inRun_ = false;
    const int32_t left = leftNote_;
    leftNote_ = 0;
    const int onset = onset_;
    // Separates this run from the next one, whose start QueueNoteStart then sees as coming out of
    // silence.
    if (endSlot < kSlotCapacity) slotNote_[endSlot] = 0;
    if (heldNote_ != 0) {
        sink.QueueTimedNote(SlotTick(endSlot), kChannel, heldNote_, 0, 0);
        lastNote_ = heldNote_;
        // Stored as an absolute slot, so it stays right when ShiftSlots moves the arrays.
        lastNoteEnd_ = int64_t{endSlot} + slotBase_;
        heldNote_ = 0;
        longNote_ = false;
    } else {
        int32_t note = MostFrequentNote(onset, endSlot, 4);
        if (note == 0 && endSlot > 0) note = slotNote_[endSlot - 1];
        // A run that a step began does not go back to the note the step left.
        if (note != 0 && note == left) note = runNote_;
        // A short octave jump right after a note, one empty slot apart, is the same note.
        if (endSlot - onset < 4 && onset >= 2 && slotPeriodSum_[onset - 1] == -1) {
            const int32_t earlier = slotNote_[onset - 2];
            if (earlier != 0 && earlier != note && std::abs(note - earlier) % 12 == 0) note = earlier;
        }
        for (int s = onset; s < endSlot; ++s) slotNote_[s] = note;
        const int length = endSlot - onset;
        // Right after the end of a note of its pitch, with an attack in its first 10 slots (the
        // one that ended that note, or one merged into its onset), the run is that note going
        // on: the note is lengthened to the run's end, while its end is still to come.
        const int64_t lastEnd = lastNoteEnd_ - slotBase_;
        if (note != 0 && earlyAttack_ && note == lastNote_ && lastEnd >= 0 && onset <= lastEnd + 1 &&
            endSlot > lastEnd && SlotTick(static_cast<int>(lastEnd)) > blockTick_) {
            // A negative length asks for a lengthening, at two ticks a slot. If the note ended at
            // slot 120 and the run ends at 150, it is -60.
            sink.QueueTimedNote(SlotTick(onset), kChannel, note, 0,
                                -2 * (endSlot - static_cast<int>(lastEnd)));
            for (int s = onset; s < endSlot; ++s) QueueSlotData(s, note, settings, sink);
            lastNoteEnd_ = int64_t{endSlot} + slotBase_;
        } else {
            const int first = ExtendOnsetBack(onset);
            // Runs that are both shorter than ten slots and very quiet are dropped as noise.
            if (note != 0 && !(length < 10 && runVelocity_ < 10)) {
                const int32_t velocity = std::clamp(runVelocity_, 1, 127);
                QueueNoteStart(first, note, velocity, settings, sink);
                sink.QueueTimedNote(SlotTick(first), kChannel, note, velocity,
                                    std::max(2, SlotTick(endSlot) - SlotTick(first) - 2));
                for (int s = first + 1; s < endSlot; ++s) QueueSlotData(s, note, settings, sink);
                lastNote_ = note;
                lastNoteEnd_ = int64_t{endSlot} + slotBase_;
            }
        }
    }
    // Set before the shift, so that it moves along with the slots. Ten slots before the end are
    // kept, because later runs look back a few slots.
    runTo_ = endSlot + 1;
    ShiftSlots(endSlot - 10);
}

// Moves an onset back over at most three slots in which nothing was measured, since a period is
// found only after the sound has begun. Silent slots stop it. Returns the new onset.
int PitchTracker::ExtendOnsetBack(int onset) {
    int filled = 0;
    while (filled < 3 && onset - filled - 1 >= 0 && slotPeriodSum_[onset - filled - 1] == -1 &&
           slotNote_[onset - filled - 1] == 0)
        ++filled;
    const int32_t amp = slotAmplitude_[onset];
    for (int i = 1; i <= filled; ++i) {
        const int s = onset - i;
        slotPitch_[s] = slotPitch_[onset];
        slotNote_[s] = slotNote_[onset];
        slotVelocity_[s] = runVelocity_;
        // Loudness rises evenly to the onset: for 40 and three slots it is 10, 20, 30 in order of
        // time.
        slotAmplitude_[s] = amp - i * amp / (filled + 1);
    }
    return onset - filled;
}

// Queues loudness and bend one tick ahead of the slot, so that they are in place when the note
// sounds. The velocity must not be 0, because the gain is divided by it; both callers clamp it to
// at least 1.
void PitchTracker::QueueNoteStart(int onset, int32_t note, int32_t velocity,
                                  const PitchTrackerSettings& settings, PitchEventSink& sink) {
    if (settings.normalizeVolumeTo != 0)
        sink.SetControllerGain(static_cast<float>(settings.normalizeVolumeTo) / static_cast<float>(velocity),
                               sink.NoteSounding());
    const int32_t tick = SlotTick(onset) - 1;
    const bool fromSilence = onset == 0 || slotNote_[onset - 1] == 0;
    const int32_t amp = slotAmplitude_[onset];
    if (settings.initialVolumeZero && fromSilence) {
        // Starts the note at no breath and raises it two ticks later, for a soft beginning.
        sink.QueueTimedControl(tick, 0xB0, kChannel, kBreath, 0);
        sink.QueueTimedControl(tick + 2, 0xB0, kChannel, kBreath, amp);
    } else {
        sink.QueueTimedControl(tick, 0xB0, kChannel, kBreath, amp);
    }
    lastController_[kBreath] = amp;
    lastKind_ = 0xB0;
    if (fromSilence && slotPitch_[onset] > 0) {
        const int32_t deviation = slotPitch_[onset] - note * 64;
        // The sink receives the raw deviation; the scaled value is kept only to detect changes. It
        // must be computed exactly as in QueueSlotData. A deviation of 32 with a range of 2 gives
        // 80.
        int32_t value = deviation / std::max(1, settings.pitchbendRange) + 64;
        if (settings.pitchbendLimiter) value = std::clamp(value, 0, 127);
        sink.QueueTimedControl(tick, 0xE0, kChannel, 0, deviation);
        lastPitchbend_ = value;
        lastKind_ = 0xE0;
    }
}

// Sends bend and breath for one slot, and only what differs from the value sent last. A slot
// without pitch leaves the bend as it is.
void PitchTracker::QueueSlotData(int slot, int32_t note, const PitchTrackerSettings& settings,
                                 PitchEventSink& sink) {
    const int32_t tick = SlotTick(slot);
    const bool hasPitch = slotPitch_[slot] > 0;
    const int32_t deviation = slotPitch_[slot] - note * 64;
    int32_t bend = deviation / std::max(1, settings.pitchbendRange) + 64;
    if (settings.pitchbendLimiter) bend = std::clamp(bend, 0, 127);
    const int32_t amp = slotAmplitude_[slot];
    const bool bendChanged = hasPitch && bend != lastPitchbend_;
    const bool ampChanged = amp != lastController_[kBreath];
    auto sendBend = [&] {
        sink.QueueTimedControl(tick, 0xE0, kChannel, 0, deviation);
        lastPitchbend_ = bend;
        lastKind_ = 0xE0;
    };
    auto sendAmp = [&] {
        sink.QueueTimedControl(tick, 0xB0, kChannel, kBreath, amp);
        lastController_[kBreath] = amp;
        lastKind_ = 0xB0;
    };
    if (bendChanged && ampChanged) {
        // If both changed, the kind sent last goes second, so the pair opens with a message of the
        // other kind.
        if (lastKind_ == 0xE0) {
            sendAmp();
            sendBend();
        } else {
            sendBend();
            sendAmp();
        }
    } else if (bendChanged) {
        sendBend();
    } else if (ampChanged) {
        sendAmp();
    }
}

// Drops the oldest slots by moving the rest down. slotBase_ grows by the same amount, so the
// absolute slot numbers stay the same. Whatever holds a slot index has to be moved here too.
void PitchTracker::ShiftSlots(int by) {
    if (by <= 0) return;
    by = std::min(by, slotsUsed_);
    const int count = slotsUsed_ - by;
    for (auto* a : {&slotPeriodSum_, &slotPeriodCount_, &slotMark_, &slotAmplitude_, &slotVelocity_,
                    &slotNote_, &slotPitch_, &slotPitchChange_}) {
        if (count > 0) std::memmove(a->get(), a->get() + by, count * sizeof(int32_t));
    }
    const int from = std::max(count, 0);
    // The freed end must read as unmeasured, or old periods would appear in slots still to come.
    std::fill(&slotPeriodSum_[from], &slotPeriodSum_[slotsUsed_], -1);
    for (auto* a : {&slotPeriodCount_, &slotMark_, &slotAmplitude_, &slotVelocity_, &slotNote_, &slotPitch_,
                    &slotPitchChange_})
        std::fill(a->get() + from, a->get() + slotsUsed_, 0);
    slotsUsed_ = from;
    slotBase_ += by;
    pitchedTo_ = std::max(0, pitchedTo_ - by);
    smoothedTo_ = std::max(0, smoothedTo_ - by);
    fixedTo_ = std::max(0, fixedTo_ - by);
    runTo_ = std::max(0, runTo_ - by);
    onset_ = std::max(0, onset_ - by);
    climbStart_ = std::max(0, climbStart_ - by);
    // -1 means that no step is pending and must not be shifted or clamped to 0.
    if (stepSlot_ >= 0) stepSlot_ = std::max(0, stepSlot_ - by);
}

}  // namespace zelvo

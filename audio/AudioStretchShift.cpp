#include "AudioStretchShift.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "NumericHelpers.h"

namespace zelvo {
namespace {

constexpr int32_t kStartRingSize = 1000;
constexpr int32_t kStretchRingSize = 10000;
constexpr int32_t kShiftRingSize = 2000;
constexpr int32_t kGrowUpTo = 32000;  // the ring doubles only while it holds at most this many
constexpr int32_t kRingGuard = 100;   // the read keeps this far from either end of the ring
constexpr int64_t kMaxHead = 2000;
constexpr int kSignSpan = 9;  // a jump's crossings are clear of other crossings this far
constexpr double kDriftSlack = 50.0;
constexpr double kNoMoreMarks = 1000000.0;
// A jump that leaves its reason standing is followed by another; a bound keeps a sample's
// work finite whatever the input.
constexpr int kMaxChainedJumps = 16;
constexpr int32_t kDefaultRate = 44100;
constexpr size_t kKeptMarks = 256;
constexpr int32_t kNoBend = 64;  // a pitch-bend mark's value for no deviation

int32_t ToInt32(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::clamp<double>(std::trunc(v), std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

// An input sample as the ring takes it: never the end mark, never a value that would
// poison every later interpolation.
float CleanInput(float x) {
    if (!std::isfinite(x)) return 0.0f;
    if (x == AudioStretchShift::kEndMark) return std::nextafter(x, 0.0f);
    return x;
}

}  // namespace

AudioStretchShift::AudioStretchShift(int32_t sampleRate, const std::atomic<int32_t>& pitchbendRange)
    : periodTable_(kPeriodTableSize),
      rateTable_(kRateTableSize),
      ring_(kMaxRingSize, 0.0f),
      pitchbendRangeSetting_(pitchbendRange) {
    marks_.reserve(kKeptMarks);
    BuildRateTable();
    SetSampleRate(sampleRate);
}

AudioStretchShift::~AudioStretchShift() = default;

void AudioStretchShift::SetSampleRate(int32_t sampleRate) {
    sampleRate_ = sampleRate > 0 ? sampleRate : kDefaultRate;
    samplesPer5ms_ = static_cast<double>(sampleRate_) * 0.005;
    BuildPeriodTable();
}

void AudioStretchShift::BuildPeriodTable() {
    const double step = std::pow(2.0, 1.0 / kStepsPerOctave);
    const double a440 = static_cast<double>(sampleRate_) / 440.0;
    double p = a440;
    periodTable_[kPeriodIndexOfA440] = static_cast<float>(p);
    for (int i = kPeriodIndexOfA440 + 1; i < kPeriodTableSize; ++i) {
        p /= step;
        periodTable_[static_cast<size_t>(i)] = static_cast<float>(p);
    }
    p = a440;
    for (int i = kPeriodIndexOfA440 - 1; i >= 0; --i) {
        p *= step;
        periodTable_[static_cast<size_t>(i)] = static_cast<float>(p);
    }
}

// Octave by octave from 1.0, so every octave entry is an exact power of two and the
// unshifted entry is exactly 0.0 once each x becomes 1 - x.
void AudioStretchShift::BuildRateTable() {
    const double step = std::pow(2.0, 1.0 / kStepsPerOctave);
    auto at = [this](int k) -> double& { return rateTable_[static_cast<size_t>(k + kRateReach)]; };
    at(0) = 1.0;
    for (int k = 1; k <= kRateReach; ++k)
        at(k) = k % kStepsPerOctave == 0 ? at(k - kStepsPerOctave) * 2.0 : at(k - 1) * step;
    for (int k = -1; k >= -kRateReach; --k)
        at(k) = k % kStepsPerOctave == 0 ? at(k + kStepsPerOctave) * 0.5 : at(k + 1) / step;
    for (double& x : rateTable_) x = 1.0 - x;
}

float AudioStretchShift::PeriodAt(int64_t index) const {
    return periodTable_[static_cast<size_t>(std::clamp<int64_t>(index, 0, kPeriodTableSize - 1))];
}

double AudioStretchShift::RateAt(int64_t pitchIndex) const {
    const int64_t k = std::clamp<int64_t>(pitchIndex - kUnshifted, -kRateReach, kRateReach);
    return rateTable_[static_cast<size_t>(k + kRateReach)];
}

float* AudioStretchShift::ProcessBlock(EineAudioNote& note, int32_t pitch, int32_t percent, int32_t targetMs,
                                       float* samples, int& start, int& count, bool first, bool last) {
    // The note's samples as far as the buffer holds them: the output of a shift is
    // written back into it.
    int64_t n = std::max(note.sampleCount, 0);
    if (samples == note.samples.data()) n = std::min<int64_t>(n, static_cast<int64_t>(note.samples.size()));
    if (samples == nullptr) {
        n = 0;
        count = 0;
    }
    const bool stretch = pitch < 0 && percent == 100;

    if (first) {
        active_ = false;
        noStretchNeeded_ = false;
        if (stretch) {
            // Without a target, or reading from the buffer the output would go to (which
            // may move when it is sized), the note keeps its length.
            if (targetMs < 0 || (samples != nullptr && samples == note.replacement.data())) {
                outputCount_ = static_cast<int32_t>(n);
                return nullptr;
            }
            const int64_t target =
                static_cast<int64_t>(static_cast<double>(std::min(targetMs, kMaxTargetMs)) * kSamplesPerMs);
            if (n >= target || n < 2) {
                noStretchNeeded_ = true;
                outputCount_ = static_cast<int32_t>(std::min(n, target));
                return nullptr;
            }
            StartNote(note, n);
            const int64_t edge = std::min(kMaxHead, n / 4);
            head_ = edge;
            tail_ = edge;
            const double ratio =
                std::max(1.0, static_cast<double>(target - 2 * edge) / static_cast<double>(n - 2 * edge));
            stretchMode_ = true;
            stretchRate_ = ratio - 1.0;
            // One sample in hand: the final count drops the last sample produced.
            stretchAccumulator_ = 1.0;
            outputCount_ = static_cast<int32_t>(target);
            StretchMarks(note, ratio, target);
            note.replacement.resize(static_cast<size_t>(target));
            output_ = note.replacement.data();
            outputCapacity_ = target;
            Prime(kStretchRingSize);
        } else {
            if (n < 2) {
                outputCount_ = static_cast<int32_t>(n);
                return nullptr;
            }
            StartNote(note, n);
            percent_ = percent;
            if (pitch >= 0) {
                pitchIndex_ = static_cast<int32_t>(
                    std::clamp<int64_t>(int64_t{pitch} + kUnshifted - int64_t{note.pitch} * 64,
                                        kUnshifted - kRateReach, kUnshifted + kRateReach));
                speedDeviation_ = RateAt(pitchIndex_);
            }
            RewriteShiftMarks(note);
            output_ = samples;
            outputCapacity_ = n;
            Prime(kShiftRingSize);
        }
    }
    if (!active_ || stretch != stretchMode_) return nullptr;
    // The buffer written must still be the one the note started with.
    if (stretchMode_ ? output_ != note.replacement.data() ||
                           static_cast<int64_t>(note.replacement.size()) < outputCapacity_
                     : output_ != samples) {
        active_ = false;
        output_ = nullptr;
        marks_.clear();
        return nullptr;
    }

    const int64_t before = outputWritten_;
    const int64_t from = std::clamp<int64_t>(start, 0, noteSamples_);
    const int64_t to = std::clamp<int64_t>(int64_t{from} + std::max(count, 0), from, noteSamples_);
    for (int64_t k = from; k < to; ++k) {
        const float x = CleanInput(samples[k]);
        if (toPrime_ > 0) {
            PushSample(x);
            --toPrime_;
        } else {
            ProcessSample(x);
        }
    }
    float* const result = stretchMode_ ? output_ : nullptr;
    if (last) FlushNote();
    start = static_cast<int>(before);
    count = static_cast<int>(std::max<int64_t>(std::min<int64_t>(outputWritten_, outputCount_) - before, 0));
    return result;
}

void AudioStretchShift::StartNote(const EineAudioNote& note, int64_t n) {
    noteSamples_ = n;
    ringSize_ = static_cast<int32_t>(std::min<int64_t>(kStartRingSize, n));
    // Whole samples, as many as are primed: an unshifted note comes out unchanged.
    // NOLINTNEXTLINE(bugprone-integer-division): whole samples, as the comment says
    distance_ = static_cast<double>(ringSize_ / 2);
    writeIndex_ = 0;
    written_ = 0;
    stretchAccumulator_ = 0.0;
    stretchRate_ = 0.0;
    drift_ = 0.0;
    outputCount_ = static_cast<int32_t>(n);
    noteBase_ = SaturatedInt32(int64_t{note.pitch} * 64);
    pitchbendRange_ = std::max(1, pitchbendRangeSetting_.load(std::memory_order_relaxed));
    marks_.assign(note.marks.pitchBends.begin(), note.marks.pitchBends.end());
    period_ = PeriodOfMark(marks_.empty() ? kNoBend : marks_[0].value);
    percent_ = 100;
    pitchIndex_ = kUnshifted;
    speedDeviation_ = 0.0;
    marksFollowed_ = false;
    nextMarkPosition_ = -1.0;
    markIndex_ = 0;
    stretchMode_ = false;
    stopped_ = false;
    head_ = 0;
    tail_ = 0;
    output_ = nullptr;
    outputCapacity_ = 0;
    outputWritten_ = 0;
    produced_ = 0;
    growthPause_ = 0;
    lastOutput_ = 0.0f;
    lastReadPosition_ = 0.0;
    repeatCarry_ = 0.0;
    active_ = true;
}

// The ring keeps the primed samples at its start; what lies beyond is cleared, so nothing
// of an earlier note is ever read.
void AudioStretchShift::Prime(int32_t ringSize) {
    primed_ = static_cast<int32_t>(std::min<int64_t>(ringSize_ / 2, noteSamples_ / 2));
    toPrime_ = primed_;
    lowerGuard_ = std::min(kRingGuard, primed_);
    std::fill(ring_.begin(), ring_.begin() + ringSize, 0.0f);
    ringSize_ = ringSize;
}

void AudioStretchShift::FlushNote() {
    toPrime_ = 0;
    // Growth while flushing raises the count primed; it is bounded by the ring's size.
    for (int32_t pushed = 0; pushed < primed_ && !stopped_; ++pushed) ProcessSample(kEndMark);
    if (stretchMode_)
        outputCount_ = static_cast<int32_t>(std::clamp<int64_t>(produced_ - 1, 0, outputCount_));
    marks_.clear();
    // The buffer is the note's: nothing is written to it once the note is done.
    output_ = nullptr;
    active_ = false;
}

void AudioStretchShift::StretchMarks(EineAudioNote& note, double ratio, int64_t target) const {
    const double head = static_cast<double>(head_);
    const double tailStart = static_cast<double>(noteSamples_ - tail_);
    const double added = static_cast<double>(target - noteSamples_);
    auto move = [&](NoteMark& m) {
        const double t = static_cast<double>(m.time) * samplesPer5ms_;
        double moved = t;
        if (t >= head && t < tailStart)
            moved = head + (t - head) * ratio;
        else if (t >= tailStart)
            moved = t + added;
        m.time = ToInt32(moved / samplesPer5ms_);
    };
    for (NoteMark& m : note.marks.pitchBends) move(m);
    for (NoteMark& m : note.marks.controllers) move(m);
}

void AudioStretchShift::RewriteShiftMarks(EineAudioNote& note) const {
    const int64_t shift = int64_t{pitchIndex_} - kUnshifted;
    const int64_t rest = shift % 64;  // below a semitone, with the sign of the shift
    for (NoteMark& m : note.marks.pitchBends) {
        const int64_t v = m.value;
        m.value = SaturatedInt32(percent_ == 100 ? v + rest : (v - 64) * percent_ / 100 + rest + 64);
    }
    note.pitch = SaturatedInt32(int64_t{note.pitch} + shift / 64);
}

int AudioStretchShift::RingIndex(int64_t position) const {
    int64_t index = int64_t{writeIndex_} - (written_ - position);
    // Reads lie within one lap behind the write index; anything else wraps the long way.
    if (index < 0) index += ringSize_;
    if (index < 0 || index >= ringSize_) {
        index %= ringSize_;
        if (index < 0) index += ringSize_;
    }
    return static_cast<int>(index);
}

float AudioStretchShift::RingAt(int64_t position) const {
    return ring_[static_cast<size_t>(RingIndex(position))];
}

// A read between the input's last sample and the end mark would blend the mark into the
// output: it counts as reaching the mark, so no part of the mark is ever heard.
bool AudioStretchShift::ReadAt(double position, float& y) const {
    const double whole = std::floor(position);
    const double f = position - whole;
    const auto i = static_cast<int64_t>(whole);
    const float a = RingAt(i);
    if (a == kEndMark) return false;
    if (f == 0.0) {
        y = a;
        return true;
    }
    const float b = RingAt(i + 1);
    if (b == kEndMark) return false;
    y = static_cast<float>(static_cast<double>(a) * (1.0 - f) + static_cast<double>(b) * f);
    return true;
}

void AudioStretchShift::PushSample(float x) {
    ring_[static_cast<size_t>(writeIndex_)] = x;
    if (++writeIndex_ >= ringSize_) writeIndex_ = 0;
    if (stretchMode_ && written_ >= head_ && written_ < noteSamples_ - tail_)
        stretchAccumulator_ += stretchRate_;
    ++written_;
}

void AudioStretchShift::Append(float y) {
    if (output_ != nullptr && outputWritten_ < outputCount_ && outputWritten_ < outputCapacity_)
        output_[outputWritten_++] = y;
    ++produced_;
}

// The part written so far keeps its order: the newest lap moves up by the old size, the
// older lap stays, and the rest is cleared.
void AudioStretchShift::Grow() {
    const int32_t size = ringSize_;
    const int32_t w = writeIndex_;
    const auto begin = ring_.begin();
    std::copy(begin, begin + w, begin + size);
    std::fill(begin + size + w, begin + 2 * size, 0.0f);
    std::fill(begin, begin + w, 0.0f);
    writeIndex_ = size + w;
    ringSize_ = 2 * size;
    growthPause_ += primed_;
    primed_ *= 2;
}

// A falling zero crossing between ring positions j - 1 and j with no other crossing within
// `span` samples either side: its place between the samples.
bool AudioStretchShift::CrossingAt(int64_t j, int span, double& crossing) const {
    const int64_t oldest = std::max<int64_t>(written_ - ringSize_, 0);
    if (j - span < oldest || j + span > written_) return false;
    for (int m = 1; m <= span; ++m)
        if (!(RingAt(j - m) > 0.0f)) return false;
    for (int m = 0; m < span; ++m)
        if (!(RingAt(j + m) < 0.0f)) return false;
    const double a = RingAt(j - 1);
    const double b = RingAt(j);
    crossing = static_cast<double>(j - 1) + a / (a - b);
    return true;
}

// Searches `length` samples from one period plus `lead` away from `from` (direction +1
// toward the write position, -1 away from it) back toward it; of the crossings found the
// one nearest a whole period away wins.
bool AudioStretchShift::FindCrossing(double from, double period, int direction, int lead, int length,
                                     int span, double& crossing) const {
    const double ideal = from + direction * period;
    const auto startAt = static_cast<int64_t>(std::llround(from + direction * (period + lead)));
    bool found = false;
    double bestGap = std::numeric_limits<double>::infinity();
    for (int k = 0; k <= length; ++k) {
        double t = 0.0;
        if (!CrossingAt(startAt - int64_t{direction} * k, span, t)) continue;
        const double gap = std::abs(t - ideal);
        if (gap < bestGap) {
            bestGap = gap;
            crossing = t;
            found = true;
        }
    }
    return found;
}

// The period of the input at a position: the pitch-bend mark in force there, none before
// the first mark.
double AudioStretchShift::PeriodOfPosition(double position) const {
    int32_t value = kNoBend;
    for (const NoteMark& m : marks_) {
        if (static_cast<double>(m.time) * samplesPer5ms_ > position) break;
        value = m.value;
    }
    return PeriodOfMark(value);
}

// A mark's deviation from kNoBend counts 64 steps per pitch-bend range, the pitch index 64
// per semitone.
double AudioStretchShift::PeriodOfMark(int32_t markValue) const {
    const int64_t steps = (int64_t{markValue} - kNoBend) * pitchbendRange_;
    return std::max(2.0, static_cast<double>(PeriodAt(int64_t{noteBase_} + steps)));
}

double AudioStretchShift::DeviationFor(int32_t markValue) const {
    const int64_t d = int64_t{markValue} - kNoBend;
    const double steps = static_cast<double>(d * percent_ / 100 - d) * pitchbendRange_;
    // Past the rate table's reach the lookup takes its end anyway.
    const double reach = 2.0 * kRateReach;
    return RateAt(int64_t{pitchIndex_} + static_cast<int64_t>(std::clamp(steps, -reach, reach)));
}

// Keeps only `percent` of the recorded deviation: each pitch-bend mark, once the read
// reaches it, sets the speed that takes the rest out.
void AudioStretchShift::FollowMarks(double position) {
    auto markPosition = [this](size_t k) { return static_cast<double>(marks_[k].time) * samplesPer5ms_; };
    if (!marksFollowed_) {
        marksFollowed_ = true;
        size_t k = 0;
        while (k < marks_.size() && markPosition(k) <= position) ++k;
        if (k > 0) speedDeviation_ = DeviationFor(marks_[k - 1].value);
        markIndex_ = k;
        nextMarkPosition_ = k < marks_.size() ? markPosition(k) : position + kNoMoreMarks;
        return;
    }
    while (position >= nextMarkPosition_) {
        if (markIndex_ >= marks_.size()) {
            nextMarkPosition_ = position + kNoMoreMarks;
            break;
        }
        speedDeviation_ = DeviationFor(marks_[markIndex_].value);
        const double passed = nextMarkPosition_;
        ++markIndex_;
        nextMarkPosition_ = markIndex_ < marks_.size() ? markPosition(markIndex_) : passed + kNoMoreMarks;
    }
}

int AudioStretchShift::ProcessSample(float x) {
    if (stopped_) {
        PushSample(x);
        return 0;
    }
    if (growthPause_ == 0 && (distance_ > ringSize_ - kRingGuard || distance_ < lowerGuard_) &&
        ringSize_ <= kGrowUpTo)
        Grow();
    if (growthPause_ > 0) {
        // The read stands still while the ring fills behind it.
        PushSample(x);
        distance_ += 1.0;
        --growthPause_;
        return 0;
    }

    // Why to jump, from the state before this sample.
    int kind = 0;
    if (drift_ > period_ + kDriftSlack)
        kind = 1;  // the read fell too far behind
    else if (drift_ < 0.0)
        kind = 2;  // the read came too close
    else if (stretchMode_ && stretchAccumulator_ > 0.0 && lastReadPosition_ > static_cast<double>(head_) &&
             lastReadPosition_ < static_cast<double>(noteSamples_ - tail_))
        kind = 3;  // a period is due to be repeated

    double position = static_cast<double>(written_) - distance_;
    const auto i = static_cast<int64_t>(std::floor(position));
    float y = 0.0f;
    if (!ReadAt(position, y)) {
        stopped_ = true;
        outputCount_ = static_cast<int32_t>(std::clamp<int64_t>(outputWritten_ - 1, 0, outputCount_));
        outputWritten_ = outputCount_;
        PushSample(x);
        return 0;
    }
    const int64_t producedBefore = produced_;
    Append(y);

    const int ringIndex = RingIndex(i);
    if (kind != 0 && lastOutput_ > 0.0f && y < 0.0f && ringIndex >= 10 && ringIndex <= ringSize_ - 9 &&
        i + kSignSpan < written_ && RingAt(i - kSignSpan) > 0.0f && RingAt(i + kSignSpan) < 0.0f) {
        // Where the output crossed zero, between the previous read and this one.
        double crossing =
            lastReadPosition_ + (position - lastReadPosition_) * (lastOutput_ / (lastOutput_ - y));
        if (kind == 3) {
            const double p = period_;
            const int lead = std::max(static_cast<int>(p / 50), 3);
            const int length = std::max(static_cast<int>(p / 25), 8);
            const int span = std::max(5, std::min(10, static_cast<int>(p / 30)));
            double landing = 0.0;
            if (FindCrossing(crossing, p, -1, lead, length, span, landing)) {
                // The period found, played again in a whole number of samples: both seams
                // meet the waveform where it left off, and the carry keeps the average
                // length, and so the pitch, exact.
                const double found = crossing - landing;
                bool reachedEnd = false;
                while (!reachedEnd && stretchAccumulator_ > 0.0 && produced_ <= outputCount_) {
                    const int64_t samples = std::llround(found - repeatCarry_);
                    if (samples < 2) break;
                    repeatCarry_ += static_cast<double>(samples) - found;
                    stretchAccumulator_ -= static_cast<double>(samples);
                    const double pace = found / static_cast<double>(samples);
                    for (int64_t k = 1; k <= samples && !reachedEnd; ++k) {
                        float repeated = 0.0f;
                        reachedEnd = !ReadAt(position - found + static_cast<double>(k) * pace, repeated);
                        if (!reachedEnd) Append(repeated);
                    }
                }
                period_ = PeriodOfPosition(position + p);
            }
        } else {
            double moved = 0.0;
            for (int chain = 0; chain < kMaxChainedJumps; ++chain) {
                const double p = period_;
                const int lead = std::max(static_cast<int>(p / 50), 3);
                const int length = std::max(static_cast<int>(p / 25), 6);
                double landing = 0.0;
                if (kind == 1) {
                    if (!FindCrossing(crossing, p, 1, lead, length, kSignSpan, landing)) break;
                    const double step = landing - crossing;
                    if (distance_ - step < 2.0) break;
                    distance_ -= step;
                    drift_ -= step;
                    moved += step;
                } else {
                    if (!(static_cast<double>(written_) > distance_ + p)) break;
                    if (!FindCrossing(crossing, p, -1, lead, length, kSignSpan, landing)) break;
                    const double step = crossing - landing;
                    if (distance_ + step > ringSize_ - 2.0) break;
                    distance_ += step;
                    drift_ += step;
                    moved -= step;
                }
                crossing = landing;
                period_ = PeriodOfPosition(position + moved);
                if (kind == 1 ? !(drift_ > period_ + kDriftSlack) : !(drift_ < 0.0)) break;
            }
            position += moved;
        }
    }

    if (!stretchMode_ && percent_ != 100) FollowMarks(position);

    distance_ = std::clamp(distance_ + speedDeviation_, 1.0, static_cast<double>(ringSize_) - 2.0);
    drift_ += speedDeviation_;

    PushSample(x);
    lastOutput_ = y;
    lastReadPosition_ = position;
    return static_cast<int>(produced_ - producedBefore);
}

}  // namespace zelvo

#pragma once
// Time-stretch and pitch-shift of audio notes in the time domain. The input runs through a
// ring; the output is read from it at another speed with linear interpolation, and whenever
// the read position drifts too far from the write position it jumps by one period of the
// sound, at a zero crossing whose slope matches, so the waveform goes on without a click.
// The period comes from the note's pitch and its pitch-bend marks.
// Threads: one note at a time, on the thread that streams it. The tables and the largest
// ring are allocated at construction; a note allocates only where its stretched length or
// its marks outgrow what earlier notes left, so notes are prepared off the audio thread.
#include <atomic>
#include <cstdint>
#include <vector>

#include "EineAudioNote.h"

namespace zelvo {

// Shifts an audio note's pitch without changing its length, or lengthens it without
// changing its pitch; one note at a time, chunk by chunk.
class AudioStretchShift {
public:
    static constexpr int kPeriodTableSize = 8192;
    static constexpr int kPeriodIndexOfA440 = 4416;  // note 69 x 64
    static constexpr int kStepsPerOctave = 768;      // 64 per semitone
    static constexpr int kUnshifted = 768;           // the pitch index that keeps the pitch
    // The rate table covers pitch indexes 768 - kRateReach .. 768 + kRateReach.
    static constexpr int kRateReach = 6143;
    static constexpr int kRateTableSize = 2 * kRateReach + 1;
    static constexpr float kEndMark = -2.0f;  // an input sample of this value ends the output
    static constexpr int kMaxRingSize = 64000;
    // Samples per ms of a target length, whatever the rate: stored notes were measured so.
    static constexpr double kSamplesPerMs = 44.1;
    // Longer targets are cut to this: the stretched note is allocated whole.
    static constexpr int32_t kMaxTargetMs = 200000;

    // A rate of 0 or less (no driver yet) builds the tables for 44100 Hz; SetSampleRate
    // rebuilds them when the driver starts. `pitchbendRange` is the setting that says how
    // many semitones a recorded pitch-bend deviation stands for; each note reads it when
    // it starts, and it must outlive the object.
    AudioStretchShift(int32_t sampleRate, const std::atomic<int32_t>& pitchbendRange);
    AudioStretchShift(const AudioStretchShift&) = delete;
    AudioStretchShift& operator=(const AudioStretchShift&) = delete;
    ~AudioStretchShift();

    // Not while a note is processed.
    void SetSampleRate(int32_t sampleRate);

    // One chunk of an audio note: samples[start .. start + count) of the note's samples
    // (`samples` holds the note from its first sample on). A pitch below 0 means no shift.
    // Stretch mode (pitch < 0 and percent 100): a target length in ms lengthens the note,
    // or only shortens it (OutputCount) when it is not longer; the output goes to the
    // note's replacement buffer, which is returned (null when nothing was stretched). Shift
    // mode (otherwise): pitch is the new pitch x 64 (1/768 octave); the output is written
    // over the note's samples, lagging the input, and null is returned. On return `start`
    // holds where this chunk's output begins and `count` how many samples it produced. The
    // first block rewrites the note's marks (and in shift mode its pitch).
    float* ProcessBlock(EineAudioNote& note, int32_t pitch, int32_t percent, int32_t targetMs, float* samples,
                        int& start, int& count, bool first, bool last);
    // Pushes one input sample and produces one output sample (several when a period is
    // repeated, none while the ring grows); returns how many were produced.
    int ProcessSample(float x);
    // Pushes one input sample without output (priming).
    void PushSample(float x);

    // The number of samples the note has after processing.
    int32_t OutputCount() const { return outputCount_; }
    // True when the last note started only needed shortening to OutputCount.
    bool NoStretchNeeded() const { return noStretchNeeded_; }
    // The input samples the output lags behind.
    int32_t Primed() const { return primed_; }

    // Periods in samples by pitch index (768 per octave), A = 440 Hz at 4416.
    const std::vector<float>& PeriodTable() const { return periodTable_; }
    // Speed deviations 1 - 2^(k/768) by pitch index 768 + k, stored from k = -kRateReach on.
    const std::vector<double>& RateTable() const { return rateTable_; }
    // Table lookups with the index clamped into the table.
    float PeriodAt(int64_t index) const;
    double RateAt(int64_t pitchIndex) const;

private:
    void BuildPeriodTable();
    void BuildRateTable();
    void StartNote(const EineAudioNote& note, int64_t n);
    void Prime(int32_t ringSize);
    void FlushNote();
    void StretchMarks(EineAudioNote& note, double ratio, int64_t target) const;
    void RewriteShiftMarks(EineAudioNote& note) const;

    float RingAt(int64_t position) const;
    // The ring read at a position between samples; false when the read reaches the end mark.
    bool ReadAt(double position, float& y) const;
    int RingIndex(int64_t position) const;
    void Grow();
    void Append(float y);
    bool CrossingAt(int64_t j, int span, double& crossing) const;
    bool FindCrossing(double from, double period, int direction, int lead, int length, int span,
                      double& crossing) const;
    double PeriodOfPosition(double position) const;
    double PeriodOfMark(int32_t markValue) const;
    void FollowMarks(double position);
    double DeviationFor(int32_t markValue) const;

    std::vector<float> periodTable_;
    std::vector<double> rateTable_;
    std::vector<float> ring_;
    int32_t sampleRate_ = 44100;
    double samplesPer5ms_ = 220.5;
    const std::atomic<int32_t>& pitchbendRangeSetting_;
    int32_t pitchbendRange_ = 2;  // the setting when the note started

    int32_t ringSize_ = kMaxRingSize;
    int32_t writeIndex_ = 0;
    int64_t written_ = 0;            // input samples of this note in the ring so far
    double distance_ = 32000;        // of the read position behind the write position
    double period_ = 100.0;          // samples, estimate for the next jump
    double speedDeviation_ = 0;      // added to the distance per input sample
    double stretchRate_ = 0;         // ratio - 1
    double stretchAccumulator_ = 0;  // samples still to insert
    double drift_ = 0;               // change of the distance not yet undone by a jump
    double repeatCarry_ = 0;         // samples repeated beyond the periods found, so far
    float lastOutput_ = 0;
    double lastReadPosition_ = 0;

    bool active_ = false;  // a note is between its first and last block
    bool stretchMode_ = false;
    bool noStretchNeeded_ = false;
    bool stopped_ = false;  // the read reached an end mark
    int64_t noteSamples_ = 0;
    int64_t head_ = 0;
    int64_t tail_ = 0;

    float* output_ = nullptr;
    int64_t outputCapacity_ = 0;
    int64_t outputWritten_ = 0;
    int64_t produced_ = 0;
    int32_t outputCount_ = 0;
    int32_t primed_ = 0;
    int32_t toPrime_ = 0;      // priming samples still to come
    int32_t growthPause_ = 0;  // input samples still to take without output after a growth
    // The ring grows when the read comes closer to the write than this: 100, or for a note
    // primed with fewer samples, where its read started.
    int32_t lowerGuard_ = 100;

    int32_t percent_ = 100;
    int32_t pitchIndex_ = kUnshifted;
    int32_t noteBase_ = -1;           // note pitch x 64; -1: none
    bool marksFollowed_ = false;      // the mark in force was found for this note
    double nextMarkPosition_ = -1.0;  // in input samples
    size_t markIndex_ = 0;
    std::vector<NoteMark> marks_;  // the note's pitch-bend marks as recorded
};

}  // namespace zelvo

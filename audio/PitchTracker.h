#pragma once
// The pitch tracker's analysis: peaks and troughs of a monophonic signal, periods between
// similar peaks collected into 10 ms slots, pitch against A = 442 Hz in 1/768 octave, and
// the note, pitch-bend and breath-controller decisions. The audio thread only: every array
// is allocated once with the tracker, so a block never allocates.
#include <cstdint>
#include <memory>

namespace zelvo {

// Where the tracker's decisions go: the module's timed queue in the program, a capture in
// tests. Called on the audio thread.
class PitchEventSink {
public:
    virtual ~PitchEventSink() = default;
    // A note at `dueTick`; velocity 0 is a note-off; length 32000 is open; a negative
    // length lengthens the newest queued Note-On by -length ticks.
    virtual void QueueTimedNote(int32_t dueTick, int32_t channel, int32_t note, int32_t velocity,
                                int32_t length) = 0;
    // A controller (0xB0) or pitch bend (0xE0). A pitch bend's data2 is the deviation in
    // pitch-table steps; the queue scales it by the pitch-bend range.
    virtual void QueueTimedControl(int32_t dueTick, int32_t status, int32_t channel, int32_t data1,
                                   int32_t data2) = 0;
    // A marker note for whoever listens to the output: it goes straight into the output
    // schedule, not out of the module, so nothing downstream takes it for a played note.
    virtual void QueueMarkerNote(int32_t dueTick, int32_t channel, int32_t note, int32_t velocity,
                                 int32_t length) = 0;
    // True while a note the queue sent still sounds.
    virtual bool NoteSounding() const = 0;
    // The breath controller's gain: for the note now sounding, or with `forNextNote` for
    // the next one.
    virtual void SetControllerGain(float gain, bool forNextNote) = 0;
};

// The settings a block is tracked with; read once per block from the engine's settings.
struct PitchTrackerSettings {
    int32_t pitchbendRange = 2;     // semitones
    bool pitchbendLimiter = true;   // clamp pitch bends to 0..127
    int32_t normalizeVolumeTo = 0;  // 0: the breath controller is not scaled
    bool initialVolumeZero = false;
};

// The tracker's state and arrays (about 14 MB, allocated at construction).
class PitchTracker {
public:
    PitchTracker();
    ~PitchTracker();
    PitchTracker(const PitchTracker&) = delete;
    PitchTracker& operator=(const PitchTracker&) = delete;

    // Builds the tables and per-buffer sizes for a stream; the GUI thread while no stream
    // runs (a tracker made before any driver started has rate 0 until then).
    void Prepare(int32_t sampleRate, int32_t framesPerBuffer);
    // Starts tracking afresh with the next block.
    void ResetPitchTracker();
    // Tracks one block of `frames` 16-bit samples: extremum search, period measurement and
    // the note decisions. `threshold` is the 16-bit input gate, `engineTick` the engine's
    // tick and `nowMs` the system time in ms at the block; `framePosition` the driver's
    // frame of its first sample (-1: unknown). Frames the driver lost between two blocks
    // move the later slots by their time. The audio thread.
    void ProcessBlock(const int16_t* samples, int frames, int32_t threshold, int32_t engineTick,
                      int64_t nowMs, const PitchTrackerSettings& settings, PitchEventSink& sink,
                      int64_t framePosition = -1);

    static constexpr int kPitchTableSize = 8192;
    static constexpr int kExtremaCapacity = 1000000;
    static constexpr int kSlotCapacity = 3000;

    // Read-only views for tests and tools.
    int32_t SampleRate() const { return sampleRate_; }
    // Period in 1/100 samples of a pitch index (4416 is A = 442 Hz; 64 indexes a semitone).
    int32_t PeriodOfPitch(int index) const;
    // MIDI note nearest to a pitch index.
    int32_t NoteOfPitch(int index) const;
    // Pitch index of a period in 1/100 samples: 0 for 0, -1 for a negative period.
    int32_t PitchOfPeriod(int32_t period) const;
    int32_t TickBase() const { return tickBase_; }
    int64_t SamplesTracked() const { return samplesTracked_; }
    // The slot arrays: index 0 is absolute slot `SlotBase()`.
    int32_t SlotBase() const { return slotBase_; }
    int32_t SlotPeriodSum(int slot) const;
    int32_t SlotPitch(int slot) const;
    int32_t SlotNote(int slot) const;

private:
    // The outcome of a group search.
    enum class GroupResult { Accepted, Rejected, RanOut };
    // The outcome of comparing a candidate period with the extrema inside it.
    enum class ShapeVerdict { Reject, Neutral, AcceptAtOnce };

    void BuildPitchTable(int32_t rate);
    void ClearUsedArrays();
    void TrackBlock(const int16_t* samples, int frames, int32_t engineTick,
                    const PitchTrackerSettings& settings, PitchEventSink& sink);
    void TrackPeriods(const int16_t* samples, int frames);
    void RecordExtremum(int sign, int64_t candidate);
    void MarkSilentSlots();
    void CompactExtrema();
    void MeasurePeriods(int32_t engineTick, const PitchTrackerSettings& settings, PitchEventSink& sink);
    bool FindPeriodStart();
    GroupResult MatchPeriodGroup(int attempt, int members[4]);
    ShapeVerdict ComparePeriodShapes(int from, int to, int64_t distance, bool groupSearch) const;
    bool GroupIsRegular(const int members[4], int64_t periods[3]) const;
    void FollowPeriodBack(int first, int64_t period);
    // 1: followed one period, 0: no candidate fits, -1: the block's extrema ran out.
    int FollowPeriod();
    void EnterPeriod(int64_t zeroCrossing, int64_t period, int from, int to, int32_t mark);
    void InterpolateSlots(int fromSlot, int toSlot);
    void EmitPitchNotes(bool live, int32_t engineTick, const PitchTrackerSettings& settings,
                        PitchEventSink& sink);
    void FinishSlots(int finalEnd);
    void ProcessRuns(const PitchTrackerSettings& settings, PitchEventSink& sink);
    void StartRun(int slot);
    void EndRun(int endSlot, const PitchTrackerSettings& settings, PitchEventSink& sink);
    void QueueLongNote(int slot, const PitchTrackerSettings& settings, PitchEventSink& sink);
    int ExtendOnsetBack(int onset);
    int MostFrequentNote(int onset, int end, int firstSlot) const;
    void QueueNoteStart(int onset, int32_t note, int32_t velocity, const PitchTrackerSettings& settings,
                        PitchEventSink& sink);
    void QueueSlotData(int slot, int32_t note, const PitchTrackerSettings& settings, PitchEventSink& sink);
    void ShiftSlots(int by);
    int32_t SlotTick(int slot) const {
        return tickBase_ + kOutputLag + (slot + slotBase_) * 2 + LostTicksAt(slot);
    }
    // Lost driver frames: the ticks they add to a slot tracked after them.
    void NoteLostFrames(int64_t frames);
    int32_t LostTicksAt(int slot) const;
    int16_t Sample(int64_t absolute) const;
    int SlotOf(int64_t absolute) const;

    static constexpr int kOutputLag = 75;         // ticks between a slot and its events
    static constexpr int kHistorySize = 1 << 15;  // recent samples kept for windows reaching back
    static constexpr int kChunk = 8192;           // larger blocks are tracked in parts

    int32_t sampleRate_ = 0;
    int32_t framesPerBuffer_ = 0;
    int32_t samplesPerSlot_ = 0;
    int32_t threshold_ = 0;
    int32_t minPeriod_ = 25;  // period limits in samples, scaled with the rate
    int32_t maxPeriod_ = 1100;

    int32_t tableRate_ = 0;                   // the rate the tables were built for
    std::unique_ptr<int32_t[]> periodTable_;  // 1/100 samples by pitch index
    std::unique_ptr<int32_t[]> nearestNote_;  // MIDI note by pitch index
    std::unique_ptr<int16_t[]> history_;      // recent input by absolute sample number

    // Extremum (ext) arrays: peaks at even indexes, troughs at odd ones; value 0 is cleared.
    std::unique_ptr<int32_t[]> extPosition_;  // absolute sample number
    std::unique_ptr<int16_t[]> extValue_;     // 16-bit sample value
    std::unique_ptr<int32_t[]> extZero_;      // zero crossing before the extremum, 0 = none
    int extIndex_ = 2;                        // the current extremum index
    int extHighest_ = 0;                      // the highest index written since the arrays were last cleared
    int scanDirection_ = 0;                   // 0 waiting for a rise, 1 looking for a peak, -1 a trough
    int64_t scanNext_ = 5;
    int silentScan_ = 2;  // first extremum not yet looked at for silent slots

    // Slot arrays, 10 ms each.
    std::unique_ptr<int32_t[]> slotPeriodSum_;  // -1 no data yet, 0 silent
    std::unique_ptr<int32_t[]> slotPeriodCount_;
    std::unique_ptr<int32_t[]> slotMark_;       // 1 followed, 2 from a group, 4 interpolated
    std::unique_ptr<int32_t[]> slotAmplitude_;  // the sum until the slot is final
    std::unique_ptr<int32_t[]> slotVelocity_;
    std::unique_ptr<int32_t[]> slotNote_;
    std::unique_ptr<int32_t[]> slotPitch_;
    std::unique_ptr<int32_t[]> slotPitchChange_;
    int slotsUsed_ = 0;  // slots written since the arrays were last cleared
    int32_t slotBase_ = 0;
    int32_t tickBase_ = 0;

    // Period measurement.
    int measureState_ = 0;
    int measureIndex_ = 2;
    int polarity_ = 0;  // 0 peaks, 1 troughs
    int64_t lastPeriod_ = 0;
    int followIndex_ = 0;
    int64_t followPeriod_ = 0;
    int64_t followDrift_ = 0;

    // Note decisions: how far the slots are finished.
    int pitchedTo_ = 0;
    int smoothedTo_ = 0;
    int fixedTo_ = 0;
    int runTo_ = 0;
    bool inRun_ = false;
    int onset_ = 0;
    int32_t runVelocity_ = 0;
    int stableReference_ = 0;
    int stableCount_ = 0;
    bool stable_ = false;
    bool rising_ = false;
    int riseReference_ = 0;
    int rise_ = 0;
    int riseLength_ = 0;
    int climbStart_ = 0;
    int32_t runNote_ = 0;
    int stepSlot_ = -1;
    int32_t stepNote_ = 0;
    int stepHold_ = 0;
    int32_t leftNote_ = 0;  // the note a step left, while the run it began lasts
    // An attack came within the run's first 10 slots: merged into its onset, or the one
    // that ended the run before it, where this one began.
    bool earlyAttack_ = false;
    bool endedByAttack_ = false;  // the run that ended last was ended by an attack
    // The note ended last and its end slot, counted from the tracking's start (-1: none);
    // a run that continues it lengthens it.
    int32_t lastNote_ = 0;
    int64_t lastNoteEnd_ = -1;
    int32_t blockTick_ = 0;  // the engine tick of the block whose slots are decided

    int32_t heldNote_ = 0;
    int32_t heldOff_ = 0;  // a note left held by a reset, ended with the next block
    bool longNote_ = false;
    int32_t lastController_[128];
    int32_t lastPitchbend_ = -1;
    int32_t lastKind_ = 0;  // 0xE0 or 0xB0

    int64_t samplesTracked_ = 0;
    // The driver's frame of sample 0, -1 without one; frames lost since; and where each of
    // the latest losses fell (the sample tracked next) with the ticks lost up to it.
    struct FrameGap {
        int64_t sample = 0;
        int32_t ticks = 0;
    };
    static constexpr int kGapCapacity = 16;
    int64_t frameBase_ = -1;
    int64_t lostFrames_ = 0;
    FrameGap gaps_[kGapCapacity];
    int gapCount_ = 0;
    int32_t droppedGapTicks_ = 0;  // the ticks of the newest gap no longer kept
    int64_t lastBlockMs_ = 0;
    int blocksSinceReset_ = 0;
    bool startPending_ = true;
    bool resetRequested_ = false;
};

}  // namespace zelvo

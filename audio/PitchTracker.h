#pragma once
// The pitch tracker's analysis: peaks and troughs of a monophonic signal, periods between
// similar peaks collected into 10 ms slots, pitch against A = 442 Hz in 1/768 octave, and
// the note, pitch-bend and breath-controller decisions. The audio thread only: every array
// is allocated once with the tracker, so a block never allocates.
#include <cstdint>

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
    // tick and `nowMs` the system time in ms at the block. The audio thread.
    void ProcessBlock(const int16_t* samples, int frames, int32_t threshold, int32_t engineTick,
                      int64_t nowMs, const PitchTrackerSettings& settings, PitchEventSink& sink);
};

}  // namespace zelvo

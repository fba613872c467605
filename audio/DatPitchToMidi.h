#pragma once
// The Audio to Midi module (DatPitchToMidi: the pitch-to-MIDI data module): the engine of a
// module of type 6. Its audio input is tracked on the audio thread; the notes, pitch bends
// and breath controller found go through its timed queue, which the timer thread sends.
// Its input also leaves through the audio output, delayed to line up with the notes.
//
// Threads: ReceiveAudio and ProcessAudio on the audio thread (no lock, no allocation);
// FastTick and RoomLeftTick on the timer thread; construction and PrepareAudioStream on
// the GUI thread while no stream runs, where everything that depends on the rate is made.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "MidiModul.h"
#include "PTMFahrplan.h"
#include "PitchTracker.h"

namespace zelvo {

// The Audio to Midi module's engine.
class DatPitchToMidi : public MidiModul, public PitchEventSink {
public:
    // The delay of the passed-on audio, in places of the interleaved block per sample of
    // rate: about a third of a second of stereo frames.
    static constexpr double kLagPerRate = 0.6734696076635454;
    static constexpr int32_t kOutputChannel = 1;

    explicit DatPitchToMidi(ZelvoEngine& engine);
    ~DatPitchToMidi() override;

    // The wired sources' blocks, summed, go through ProcessAudio and then, delayed, on
    // along the audio wires.
    void ReceiveAudio(float* block, int count) override { ReceiveAudioMixed(block, count); }
    // One driver buffer: tracked, and delayed in place.
    void ProcessAudio(float* block, int count) override;
    // The queue's dispatch, on the timer thread while the module's room is active.
    void FastTick(int32_t tick) override;
    bool ServesOnTimerThread() const override { return true; }
    // Carries out the flush that leaving the room asked for.
    void RoomLeftTick(int32_t tick) override;
    // Remakes the tracker's tables, the delay ring and the work buffer for the stream.
    void PrepareAudioStream(const AudioStreamFormat& format) override;
    int32_t AudioOutputKind() const override { return kKindAudioFromIn; }

    // PitchEventSink: the tracker's decisions go into the queue. The audio thread.
    void QueueTimedNote(int32_t dueTick, int32_t channel, int32_t note, int32_t velocity,
                        int32_t length) override;
    void QueueTimedControl(int32_t dueTick, int32_t status, int32_t channel, int32_t data1,
                           int32_t data2) override;
    void QueueMarkerNote(int32_t dueTick, int32_t channel, int32_t note, int32_t velocity,
                         int32_t length) override;
    bool NoteSounding() const override;
    void SetControllerGain(float gain, bool forNextNote) override;

    PTMFahrplan& Queue() { return *queue_; }
    // Delay of the passed-on audio in block places: trunc(rate x kLagPerRate); 0 until a
    // stream is prepared.
    int32_t DelayPlaces() const { return lag_; }
    // How often a missed driver call made the tracker start afresh. The audio thread
    // writes; tests read between calls.
    int TrackerResets() const { return trackerResets_; }

    // The Listener that owns a private tracker: it receives the delayed audio and the
    // events. Null for the module of a room. Set before the module is published.
    MidiModul* PrivateTarget = nullptr;
    // The breath controller's gain, and the gain that takes over at the next note-off.
    // The tracker sets them on the audio thread, the queue uses them on the timer thread.
    std::atomic<float> ControllerGain{1.0f};
    std::atomic<float> NextNoteControllerGain{1.0f};

private:
    // Sizes everything rate-dependent; a rate or size of 0 leaves the module idle.
    void Prepare(int32_t sampleRate, int32_t framesPerBuffer);
    PitchTrackerSettings TrackerSettings() const;
    int32_t Threshold() const;

    std::unique_ptr<PTMFahrplan> queue_;
    PitchTracker tracker_;
    // Audio thread, made by Prepare:
    std::vector<int16_t> workSamples_;  // the left input of one buffer in 16 bits
    std::vector<float> delayRing_;      // sample rate places of interleaved input
    int32_t delayWrite_ = 0;
    int32_t delayRead_ = 0;
    int32_t lag_ = 0;
    int32_t sampleRate_ = 0;
    int32_t lastCallCounter_ = 0;
    int trackerResets_ = 0;
};

}  // namespace zelvo

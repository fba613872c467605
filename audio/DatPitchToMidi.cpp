#include "DatPitchToMidi.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "NumericHelpers.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

constexpr double kSampleScale = 32760.0;

// trunc(x), saturated to 16 bits: a block summed from several sources can exceed 1.0.
int16_t SaturatedSample(float x) {
    const double v = std::trunc(static_cast<double>(x) * kSampleScale);
    if (!(v == v)) return 0;
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

}  // namespace

DatPitchToMidi::DatPitchToMidi(ZelvoEngine& engine) : MidiModul(engine) {
    type = kTypePitchToMidi;
    forwardAudio = 1;
    ProbeMemory(sizeof(PTMFahrplan));
    queue_ = std::make_unique<PTMFahrplan>(*this);
    tracker_.ResetPitchTracker();
    // Before any driver started the rate is 0: the module stays idle until the driver-start
    // hook prepares it.
    Prepare(engine.SampleRate.load(std::memory_order_relaxed),
            engine.FramesPerBuffer.load(std::memory_order_relaxed));
}

DatPitchToMidi::~DatPitchToMidi() = default;

void DatPitchToMidi::PrepareAudioStream(const AudioStreamFormat& format) {
    MidiModul::PrepareAudioStream(format);
    Prepare(format.sampleRate, format.framesPerBuffer);
}

void DatPitchToMidi::Prepare(int32_t sampleRate, int32_t framesPerBuffer) {
    const bool usable = sampleRate > 0 && framesPerBuffer > 0;
    sampleRate_ = usable ? sampleRate : 0;
    const int32_t frames = usable ? framesPerBuffer : 0;
    tracker_.Prepare(sampleRate_, frames);
    tracker_.ResetPitchTracker();
    workSamples_.assign(static_cast<size_t>(frames), 0);
    // The ring wraps at the rate, whatever the rate: it holds rate places.
    delayRing_.assign(static_cast<size_t>(sampleRate_), 0.0f);
    lag_ = static_cast<int32_t>(std::trunc(sampleRate_ * kLagPerRate));
    delayWrite_ = 0;
    delayRead_ = sampleRate_ - lag_;
    lastCallCounter_ = engine_.AudioCallCounter.load(std::memory_order_relaxed);
}

void DatPitchToMidi::ProcessAudio(float* block, int count) {
    const int frames = count / 2;
    // Idle until prepared, and for a block of another driver than the one prepared for.
    if (block == nullptr || frames <= 0 || static_cast<size_t>(frames) > workSamples_.size() ||
        delayRing_.empty())
        return;

    for (int i = 0; i < frames; ++i) workSamples_[static_cast<size_t>(i)] = SaturatedSample(block[2 * i]);

    // The block leaves lag places late; with an odd lag the left input comes out in the
    // right places.
    float* ring = delayRing_.data();
    for (int k = 0; k < 2 * frames; ++k) {
        if (delayWrite_ >= sampleRate_) delayWrite_ = 0;
        if (delayRead_ >= sampleRate_) delayRead_ = 0;
        ring[delayWrite_] = block[k];
        block[k] = ring[delayRead_];
        ++delayWrite_;
        ++delayRead_;
    }

    // A call the module did not see leaves a gap in the waveform: start afresh.
    const auto counter = static_cast<uint32_t>(engine_.AudioCallCounter.load(std::memory_order_relaxed));
    if (counter - 1u != static_cast<uint32_t>(lastCallCounter_)) {
        tracker_.ResetPitchTracker();
        ++trackerResets_;
    }
    lastCallCounter_ = static_cast<int32_t>(counter);

    const int64_t nowMs = engine_.EngineClock().EngineMicros() / 1000;
    tracker_.ProcessBlock(workSamples_.data(), frames, Threshold(), engine_.Now(), nowMs, TrackerSettings(),
                          *this, engine_.AudioFramePosition.load(std::memory_order_relaxed));

    if (PrivateTarget != nullptr) {
        PrivateTarget->ReceiveAudioMixed(block, count);
    } else {
        engine_.AudioAlreadyTracked.store(true, std::memory_order_relaxed);
    }
}

PitchTrackerSettings DatPitchToMidi::TrackerSettings() const {
    const EngineSettings& s = engine_.Settings;
    PitchTrackerSettings t;
    t.pitchbendRange = std::max(1, s.PitchbendRange.load(std::memory_order_relaxed));
    t.pitchbendLimiter = s.PitchbendLimiter.load(std::memory_order_relaxed) != 0;
    t.normalizeVolumeTo = s.NormalizeVolumeTo.load(std::memory_order_relaxed);
    t.initialVolumeZero = s.InitialVolumeZero.load(std::memory_order_relaxed) != 0;
    return t;
}

int32_t DatPitchToMidi::Threshold() const {
    // The gate is stored as typed, even outside 0..1.
    const double v = std::trunc(engine_.Settings.AudioGate.load(std::memory_order_relaxed) * kSampleScale);
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, 0.0, static_cast<double>(std::numeric_limits<int32_t>::max())));
}

void DatPitchToMidi::FastTick(int32_t /*tick*/) {
    queue_->DispatchDueEvents();
}

void DatPitchToMidi::RoomLeftTick(int32_t /*tick*/) {
    queue_->Flush();
    queue_->ServeFlushRequest();
}

void DatPitchToMidi::QueueTimedNote(int32_t dueTick, int32_t channel, int32_t note, int32_t velocity,
                                    int32_t length) {
    queue_->QueueTimedNote(dueTick, channel, note, velocity, length);
}

void DatPitchToMidi::QueueTimedControl(int32_t dueTick, int32_t status, int32_t channel, int32_t data1,
                                       int32_t data2) {
    queue_->QueueTimedControl(dueTick, status, channel, data1, data2);
}

void DatPitchToMidi::QueueMarkerNote(int32_t dueTick, int32_t channel, int32_t note, int32_t velocity,
                                     int32_t length) {
    queue_->QueueMarkerNote(dueTick, channel, note, velocity, length);
}

bool DatPitchToMidi::NoteSounding() const {
    return queue_->NoteSounding();
}

void DatPitchToMidi::SetControllerGain(float gain, bool forNextNote) {
    (forNextNote ? NextNoteControllerGain : ControllerGain).store(gain, std::memory_order_relaxed);
}

}  // namespace zelvo

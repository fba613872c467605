#include "AudioEngine.h"

#include <algorithm>
#include <cstring>

#include "ASIOConvertSamples.h"
#include "GracePeriod.h"
#include "MidiModul.h"
#include "ZelvoEngine.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace zelvo {

namespace {

// Denormal floats cost a hundred times a normal one on many processors: a fading voice
// or a quiet filter tail would stall the callback. Flush them to zero while the callback
// runs, and leave the thread's own setting as it was.
class DenormalsAreZero {
public:
#if defined(__SSE__) || defined(__x86_64__)
    DenormalsAreZero() : saved_(_mm_getcsr()) {
        _mm_setcsr(saved_ | 0x8040u);
    }  // FTZ | DAZ
    ~DenormalsAreZero() {
        _mm_setcsr(saved_);
    }

private:
    unsigned saved_;
#elif defined(__aarch64__)
    DenormalsAreZero() {
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(saved_));
        __asm__ __volatile__("msr fpcr, %0" : : "r"(saved_ | (uint64_t{1} << 24)));  // FZ
    }
    ~DenormalsAreZero() {
        __asm__ __volatile__("msr fpcr, %0" : : "r"(saved_));
    }

private:
    uint64_t saved_ = 0;
#else
    DenormalsAreZero() = default;
#endif
    DenormalsAreZero(const DenormalsAreZero&) = delete;
    DenormalsAreZero& operator=(const DenormalsAreZero&) = delete;
};

}  // namespace

AudioEngine::AudioEngine(ZelvoEngine& engine)
    : AudioVoices(Stream, engine.EngineClock(), ParkedAudioNotes, AudioOutModule), engine_(engine) {
    engine_.AudioOutput.store(this, std::memory_order_release);
}

AudioEngine::~AudioEngine() {
    AudioOutputLink* self = this;
    engine_.AudioOutput.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

bool AudioEngine::PrepareStream(const AsioHostState& host) {
    const int32_t frames = host.preferredSize;
    const double rate = host.sampleRate;
    const bool usable = frames >= 1 && frames <= kMaxFramesPerBuffer && rate >= 1.0 && rate <= 1e6;
    const int32_t f = usable ? frames : 0;
    const int32_t r = usable ? static_cast<int32_t>(rate) : 0;
    Stream.frames.store(f, std::memory_order_relaxed);
    Stream.samplesPerBlock.store(2 * f, std::memory_order_relaxed);
    Stream.sampleRate.store(r, std::memory_order_relaxed);
    Stream.bufferDuration.store(usable ? f * 1000 / r : 0, std::memory_order_relaxed);
    Stream.inputBlock.assign(static_cast<size_t>(2 * f), 0.0f);
    Stream.scratchBlock.assign(static_cast<size_t>(f), 0.0f);
    AudioVoices.AllocateHalves(f);
    CopyInputGate();
    engine_.PrepareAudioStream(AudioStreamFormat::FromDriver(f, r));
    return usable;
}

void AudioEngine::CopyInputGate() {
    // The settings dialog and "Global.Prefs" write the engine's setting; the callback and
    // the Listeners' audio memories read the record.
    const double gate = engine_.Settings.AudioGate.load(std::memory_order_relaxed);
    Stream.inputGate.store(static_cast<float>(gate), std::memory_order_relaxed);
}

void AudioEngine::SetAudioOutModule(MidiModul* m) {
    if (AudioOutModule.load(std::memory_order_relaxed) != m)
        AudioOutModule.store(m, std::memory_order_release);
}

void AudioEngine::ForgetModule(const MidiModul* m) {
    MidiModul* expected = const_cast<MidiModul*>(m);
    AudioOutModule.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

void AudioEngine::MixIntoOutputBuffer(const float* block, int count) {
    float* half = AudioVoices.Half(Stream.nextHalf);
    const int samples = 2 * Stream.frames.load(std::memory_order_relaxed);
    if (half == nullptr || block == nullptr || samples > AudioVoices.HalfSamples()) return;
    const int n = std::clamp(count, 0, samples);
    if (!AudioVoices.prefilled) {
        // The first writer of the call: what it does not cover stays silent.
        std::copy(block, block + n, half);
        std::fill(half + n, half + samples, 0.0f);
        AudioVoices.prefilled = true;
    } else {
        for (int k = 0; k < n; ++k) half[k] += block[k];
    }
}

void AudioEngine::BufferSwitch(const AsioHostState& host, int32_t half, const AsioTime* time) {
    if (half != 0 && half != 1) return;
    DenormalsAreZero denormals;
    AudioThreadScope audioThread;
    GracePeriod::ReadSection section;
    const auto mixer = AudioVoices.Scope();

    // Only descriptions the host made are read, however few channels the driver has.
    const int inputs = std::clamp(host.inputBuffers, 0, AsioHostState::kMaxBuffers);
    const int outputs = std::clamp(host.outputBuffers, 0, AsioHostState::kMaxBuffers - inputs);
    const int32_t frames = host.preferredSize;

    Stream.callTimeMicros.store(engine_.EngineClock().EngineMicros(), std::memory_order_relaxed);
    Stream.nextHalf = half ^ 1;
    CopyInputGate();
    engine_.AudioCallCounter.fetch_add(1, std::memory_order_relaxed);
    const bool positioned = time != nullptr && (time->flags & 1) != 0;
    engine_.AudioFramePosition.store(positioned ? time->samplePosition : -1, std::memory_order_relaxed);

    // Silence in every output channel, in its own width.
    for (int i = inputs; i < inputs + outputs && frames > 0; ++i) {
        void* buffer = host.bufferInfos[i].buffers[half];
        const int width = AsioSampleBytes(host.channelInfos[i].type);
        if (host.bufferInfos[i].isInput == 0 && buffer != nullptr && width > 0)
            std::memset(buffer, 0, static_cast<size_t>(frames) * static_cast<size_t>(width));
    }
    // A stream prepared for another buffer size has no blocks for this one.
    if (frames <= 0 || frames != Stream.frames.load(std::memory_order_relaxed) ||
        AudioVoices.HalfSamples() < 2 * frames)
        return;

    if (MidiModul* in = engine_.ActiveInForEngine()) ReadInput(host, *in, inputs, half, frames);

    AudioVoices.Mix(Stream.nextHalf);
    // Finished notes wait for the slow thread, which may be asleep.
    if (!ParkedAudioNotes.Empty()) engine_.WakeSlowThread();

    // The half mixed during the previous call goes out now, to the first two outputs; a
    // second output of another sample type than the first is left silent rather than
    // written in a width its buffer does not have.
    void* left = nullptr;
    void* right = nullptr;
    int32_t type = -1;
    if (outputs >= 1 && host.bufferInfos[inputs].isInput == 0) {
        left = host.bufferInfos[inputs].buffers[half];
        type = host.channelInfos[inputs].type;
        if (outputs >= 2 && host.bufferInfos[inputs + 1].isInput == 0 &&
            host.channelInfos[inputs + 1].type == type)
            right = host.bufferInfos[inputs + 1].buffers[half];
    }
    MidiModul* current = AudioOutModule.load(std::memory_order_acquire);
    float* out = AudioVoices.Half(half);
    if (type > kSampleInt16) {
        AudioVoices.OutputInt(current, out, frames, left, right, type);
    } else {
        AudioVoices.OutputInt16(current, out, frames, left, right, type);
    }

    if (host.postOutput && host.driver != nullptr) host.driver->OutputReady();
}

void AudioEngine::ReadInput(const AsioHostState& host, MidiModul& in, int inputs, int32_t half, int frames) {
    float* block = Stream.inputBlock.data();
    // The right places are silent: a receiver may have used the block in place during the
    // last call (the Audio to Midi delay does).
    for (int i = 0; i < frames; ++i) block[2 * i + 1] = 0.0f;
    // Without an input channel the input is silence.
    float peak = 0.0f;
    if (inputs > 0 && host.bufferInfos[0].isInput != 0) {
        peak = ASIOConvertSamples::InputToFloat(host.bufferInfos[0].buffers[half], host.channelInfos[0].type,
                                                block, frames);
    } else {
        ASIOConvertSamples::InputToFloat(nullptr, -1, block, frames);
    }
    if (peak < Stream.inputGate.load(std::memory_order_relaxed)) peak = 0.0f;
    in.inputLevel.store(peak, std::memory_order_relaxed);
    GuardOverload(in, peak, frames);
    in.ReceiveAudio(block, 2 * frames);
}

void AudioEngine::GuardOverload(MidiModul& in, float peak, int frames) {
    float* block = Stream.inputBlock.data();
    const bool overloaded = InputOverload.load(std::memory_order_relaxed) != 0;
    if (peak >= 1.0f || Stream.overloadHold > 0) {
        if (Stream.overloadHold > 0) --Stream.overloadHold;
        if (overloaded) {
            for (int i = 0; i < frames; ++i) block[2 * i] = 0.0f;
            return;
        }
        // Falls from full level to 0 over the first 100 frames and stays there.
        for (int i = 0; i < frames; ++i) block[2 * i] *= static_cast<float>(1.0 - std::min(i, 100) * 0.01);
        in.overloadMark.store(1, std::memory_order_relaxed);
        Stream.overloadHold = kOverloadHoldCalls;
        InputOverload.store(1, std::memory_order_relaxed);
    } else if (overloaded) {
        in.overloadMark.store(0, std::memory_order_relaxed);
        for (int i = 0; i < frames; ++i) block[2 * i] *= static_cast<float>(std::min(i, 100) * 0.01);
        InputOverload.store(0, std::memory_order_relaxed);
    }
}

AsioTime* AsioBufferSwitchTimeInfo(void* context, AsioTime* time, int32_t half, int32_t /*directProcess*/) {
    auto* host = static_cast<AsioHostState*>(context);
    if (host != nullptr && host->audio != nullptr) host->audio->BufferSwitch(*host, half, time);
    return nullptr;
}

}  // namespace zelvo

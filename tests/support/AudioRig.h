#pragma once
// A headless engine with its audio engine on a stepping driver, set up as the driver
// host sets up a started driver, and the modules and notes the audio tests use.
#include <functional>
#include <memory>
#include <vector>

#include "AudioEngine.h"
#include "EngineFixture.h"
#include "SteppingAsioDriver.h"

namespace zelvo::test {

// Stands as the room's In module: keeps every input block it receives, and can add a
// block of its own to the output half being prepared (as an Out module would, without
// becoming the current output module) or let the clock run on inside the call.
class AudioSource : public ProbeModule {
public:
    explicit AudioSource(ZelvoEngine& engine) : ProbeModule(engine, kTypeIn) {}
    void ReceiveAudio(float* block, int count) override {
        blocks.emplace_back(block, block + count);
        if (onReceive) onReceive();
        if (!emit.empty())
            Engine().AudioOutput.load()->MixIntoOutputBuffer(emit.data(), static_cast<int>(emit.size()));
        SendAudio(block, count);
    }
    // The left (even) places of block k.
    std::vector<float> Left(size_t k) const {
        std::vector<float> left;
        for (size_t i = 0; i < blocks.at(k).size(); i += 2) left.push_back(blocks[k][i]);
        return left;
    }
    std::vector<std::vector<float>> blocks;
    std::vector<float> emit;
    std::function<void()> onReceive;
};

// An engine with the audio engine on a stepping driver, for callback tests.
struct AudioRig : EngineFixture {
    static SteppingAsioDriver::Setup DefaultSetup() {
        SteppingAsioDriver::Setup s;
        s.preferredSize = 512;
        s.sampleRate = 44100.0;
        s.inputTypes = {kSampleFloat32};
        s.outputTypes = {kSampleFloat32, kSampleFloat32};
        return s;
    }

    // The default setup with another buffer size and rate.
    static SteppingAsioDriver::Setup Shape(int frames, double rate) {
        SteppingAsioDriver::Setup s = DefaultSetup();
        s.preferredSize = frames;
        s.sampleRate = rate;
        return s;
    }

    // The real-time tests' buffer: 64 frames at 48 kHz, no output kept (long runs).
    static SteppingAsioDriver::Setup SmallBufferSetup() {
        SteppingAsioDriver::Setup s = DefaultSetup();
        s.preferredSize = 64;
        s.sampleRate = 48000;
        s.capture = false;
        return s;
    }

    explicit AudioRig(const SteppingAsioDriver::Setup& setup = DefaultSetup())
        : audio(std::make_unique<AudioEngine>(*engine)),
          driver(std::make_unique<SteppingAsioDriver>(setup, &clock)) {
        prepared = Open();
    }

    // What the host does with a driver it starts: channels, sizes and rate, buffers and
    // channel descriptions, the stream prepared, the driver started.
    bool Open() {
        host.driver = driver.get();
        host.audio = audio.get();
        driver->GetChannels(host.inputChannels, host.outputChannels);
        driver->GetBufferSize(host.minimumSize, host.maximumSize, host.preferredSize, host.granularity);
        driver->GetSampleRate(host.sampleRate);
        host.postOutput = true;
        host.inputBuffers = std::min(host.inputChannels, 32);
        host.outputBuffers = std::min(host.outputChannels, 32);
        const int n = host.inputBuffers + host.outputBuffers;
        for (int i = 0; i < n; ++i) {
            const bool input = i < host.inputBuffers;
            host.bufferInfos[i].isInput = input ? 1 : 0;
            host.bufferInfos[i].channelNum = input ? i : i - host.inputBuffers;
        }
        AsioCallbacks callbacks;
        callbacks.bufferSwitchTimeInfo = AsioBufferSwitchTimeInfo;
        callbacks.context = &host;
        driver->CreateBuffers(host.bufferInfos, n, host.preferredSize, callbacks);
        for (int i = 0; i < n; ++i) {
            host.channelInfos[i].channel = host.bufferInfos[i].channelNum;
            host.channelInfos[i].isInput = host.bufferInfos[i].isInput;
            driver->GetChannelInfo(host.channelInfos[i]);
        }
        const bool ok = audio->PrepareStream(host);
        driver->Start();
        return ok;
    }

    // The room's In module, active.
    AudioSource* AddSource() {
        auto* source = Add<AudioSource>();
        engine->SetActiveInModule(engine->NumberOf(source));
        return source;
    }

    int Frames() const { return host.preferredSize; }
    // What switch k sent to output channel `channel`.
    std::vector<double> Played(size_t k, size_t channel = 0) const { return driver->Played(k, channel); }
    // Channel `channel` of switches from..to, one after the other.
    std::vector<double> PlayedRun(size_t from, size_t to, size_t channel = 0) const {
        std::vector<double> run;
        for (size_t k = from; k <= to; ++k) {
            const std::vector<double> part = Played(k, channel);
            run.insert(run.end(), part.begin(), part.end());
        }
        return run;
    }

    // A note of `count` samples of `value` (or, with `ramp`, sample i = (i + 1) / 10000),
    // without fades, to be freed when it has played.
    static EineAudioNote* MakeNote(int count, float value = 0.5f, bool ramp = false) {
        auto* note = new EineAudioNote;
        note->sampleCount = count;
        note->samples.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            note->samples[static_cast<size_t>(i)] = ramp ? static_cast<float>(i + 1) / 10000.0f : value;
        note->fadeIn = 0;
        note->fadeOut = 0;
        note->freeWhenFinished = 1;
        return note;
    }
    // The start tick that makes a note's voice sound from the first frame of the next
    // switch, when that switch begins on a tick.
    int32_t StartForNextSwitch() const {
        return clock.EngineTick() - audio->Stream.bufferDuration.load() / 5 - 1;
    }

    AsioHostState host;
    std::unique_ptr<AudioEngine> audio;
    std::unique_ptr<SteppingAsioDriver> driver;
    bool prepared = false;
};

}  // namespace zelvo::test

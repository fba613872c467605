#pragma once
// The audio driver on the program's own JACK client: one input channel ("audio_in_1") and
// two output channels ("audio_out_1", "audio_out_2") of 32-bit floats at the server's rate
// and period, run inside the client's one process callback beside the MIDI ports. Each
// cycle fills input half h, calls the host, and plays output half h; the halves alternate.
// JACK fixes the rate, so setting another one fails.
//
// The sample position of each call is the server's frame time since the start, so cycles
// lost in an xrun show. A change of the server's period asks the host to set the stream up
// anew (the host reallocates on its own thread); the cycles until then are silent.
//
// When the server vanishes the cycles stop and so does the stream; every operation then
// leaves JACK alone (the client may be closed already) and the program goes on with MIDI.
// Threads: operations on the GUI thread; ProcessAudio on JACK's process thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AsioDriver.h"
#include "JackClient.h"

namespace zelvo {

class JackMidiDevices;

// The audio driver on the program's own JACK client.
class JackAudioDriver final : public AsioDriver, private JackClient::AudioHook {
public:
    // `client` outlives the driver (a client whose server went stays allocated).
    JackAudioDriver(JackClient& client, std::string name);
    ~JackAudioDriver() override;
    JackAudioDriver(const JackAudioDriver&) = delete;
    JackAudioDriver& operator=(const JackAudioDriver&) = delete;

    bool Init() override;
    std::string DriverName() override { return name_; }
    int32_t DriverVersion() override { return 1; }
    std::string ErrorMessage() override { return error_; }
    int Start() override;
    int Stop() override;
    int GetChannels(int32_t& inputs, int32_t& outputs) override;
    int GetLatencies(int32_t& input, int32_t& output) override;
    int GetBufferSize(int32_t& minimum, int32_t& maximum, int32_t& preferred, int32_t& granularity) override;
    int GetSampleRate(double& rate) override;
    int SetSampleRate(double rate) override;
    int GetSamplePosition(int64_t& position, int64_t& systemTime) override;
    int GetChannelInfo(AsioChannelInfo& info) override;
    int CreateBuffers(AsioBufferInfo* infos, int32_t count, int32_t bufferSize,
                      const AsioCallbacks& callbacks) override;
    int DisposeBuffers() override;
    int OutputReady() override { return kAsioFailed; }  // each cycle plays what the call left

    // Cycles skipped because the server's period no longer matched the buffers.
    int SkippedCycles() const { return skipped_.load(std::memory_order_relaxed); }

private:
    // The two halves of one channel's double buffer.
    struct Channel {
        float* halves[2] = {nullptr, nullptr};
    };

    void ProcessAudio(jack_nframes_t frames) override;
    bool Usable();  // the client still has its server, and its audio ports

    JackClient& client_;
    std::string name_;
    std::string error_;
    bool initialised_ = false;
    bool running_ = false;
    bool hookStuck_ = false;  // a hook call never ended: the buffers are left alone

    // Made by CreateBuffers, read by the process thread between Start and Stop.
    std::vector<std::unique_ptr<float[]>> memory_;
    Channel inputs_[JackClient::kAudioInputs];  // by channel number; halves null without a buffer
    Channel outputs_[JackClient::kAudioOutputs];
    AsioCallbacks callbacks_;
    jack_nframes_t bufferSize_ = 0;
    int32_t half_ = 0;  // process thread
    // Process thread: the frame time of the last cycle and its position since the start.
    bool framed_ = false;
    jack_nframes_t lastStart_ = 0;
    int64_t framePosition_ = 0;
    std::atomic<int64_t> position_{0};
    std::atomic<int> skipped_{0};
};

// The driver list of the program's JACK client: one entry, "JACK: <program>", while a JACK
// server runs, none otherwise. GUI thread.
class JackAudioDriverCatalog final : public AsioDriverCatalog {
public:
    explicit JackAudioDriverCatalog(JackMidiDevices& devices);
    std::vector<std::string> DriverNames() override;
    std::unique_ptr<AsioDriver> OpenDriver(int index) override;

private:
    JackMidiDevices& devices_;
    std::string name_;
};

}  // namespace zelvo

#pragma once
// The audio drivers over RtAudio: every device of the APIs that open here besides JACK
// (ALSA, PulseAudio; JACK is the program's own client), named "<API>: <device>". A driver
// opens its device's stream at initialisation, all its channels (at most 32 each way) in
// 32-bit floats at the device's preferred rate, and asks for 256 frames a buffer; what the
// device grants is the one buffer size it reports. Setting another rate reopens the
// stream. Each stream callback fills input half h, calls the host, and plays output half h;
// the halves alternate.
// Threads: operations on the GUI thread; the stream callback on RtAudio's thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AsioDriver.h"
#include "RealTimeSlot.h"

class RtAudio;

namespace zelvo {

// An RtAudio device of ALSA or Pulse as an audio driver.
class RtAudioDriver final : public AsioDriver {
public:
    static constexpr int kAlsa = 1;   // RtAudio::LINUX_ALSA
    static constexpr int kPulse = 2;  // RtAudio::LINUX_PULSE
    static constexpr unsigned int kPreferredFrames = 256;
    static constexpr unsigned int kMaxChannels = 32;

    // `api` is an RtAudio::Api; the device is found again by its name when the driver
    // initialises, since device numbers change as devices come and go.
    RtAudioDriver(int api, std::string deviceName, std::string listedName);
    ~RtAudioDriver() override;
    RtAudioDriver(const RtAudioDriver&) = delete;
    RtAudioDriver& operator=(const RtAudioDriver&) = delete;

    bool Init() override;
    std::string DriverName() override { return listedName_; }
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
    int OutputReady() override { return kAsioFailed; }  // each callback plays what the call left

private:
    // What the stream callback works with, made by CreateBuffers before Start.
    // NOLINTNEXTLINE(bugprone-reserved-identifier): __i0 is the implicit copy's loop
    struct Stream {
        std::vector<float*> inputs[2];   // per input channel, per half (null: no buffer)
        std::vector<float*> outputs[2];  // per output channel, per half
        AsioCallbacks callbacks;
        unsigned int frames = 0;
        int32_t half = 0;  // the callback thread's
    };

    static int Callback(void* out, void* in, unsigned int frames, double time, unsigned int status,
                        void* self);
    void Process(float* out, const float* in, unsigned int frames);
    bool OpenStream(unsigned int rate);
    void CloseStream();

    int api_;
    std::string deviceName_;
    std::string listedName_;
    std::string error_;
    std::unique_ptr<RtAudio> audio_;
    unsigned int device_ = 0;
    unsigned int inputChannels_ = 0;   // of the open stream
    unsigned int outputChannels_ = 0;  // of the open stream
    unsigned int frames_ = 0;          // granted by the device
    unsigned int rate_ = 0;
    bool running_ = false;
    bool callbackStuck_ = false;  // a call never ended: its buffers are left alone

    std::vector<std::unique_ptr<float[]>> memory_;
    Stream stream_;
    RealTimeSlot<Stream> slot_;  // set while running; the callback plays silence without it
    std::atomic<int64_t> position_{0};
};

// The RtAudio devices of ALSA and PulseAudio that can play, in the order RtAudio finds
// them. An API whose system does not answer has none. Listing opens no stream. GUI thread.
class RtAudioDriverCatalog final : public AsioDriverCatalog {
public:
    std::vector<std::string> DriverNames() override;
    // Opens an entry of the last list.
    std::unique_ptr<AsioDriver> OpenDriver(int index) override;

private:
    // One listed device: its audio API, its device name and the name shown.
    struct Entry {
        int api = 0;
        std::string device;
        std::string name;
    };
    std::vector<Entry> entries_;
};

}  // namespace zelvo

#pragma once
// The audio driver as the engine drives it: one object per opened device, with the
// operations the driver host calls (initialise, read the channels, buffer sizes and rate,
// create the double buffers, start, stop) and a callback table it calls on its own thread
// once per buffer switch. Implemented by the program's JACK client, by RtAudio devices and,
// for tests, by a driver stepped by hand. "Asio" in these names is the engine's own word
// for that driver model. Threads: every operation on the GUI thread; the callbacks on the
// driver's audio thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelvo {

// Sample types a channel reports, numbered as drivers of this model number them.
enum AsioSampleType : int32_t {
    kSampleInt16Big = 0,
    kSampleInt24Big = 1,
    kSampleInt32Big = 2,
    kSampleFloat32Big = 3,
    kSampleFloat64Big = 4,
    kSampleInt32Big16 = 8,
    kSampleInt32Big18 = 9,
    kSampleInt32Big20 = 10,
    kSampleInt32Big24 = 11,
    kSampleInt16 = 16,    // 16-bit little-endian integer
    kSampleInt24 = 17,    // 24-bit little-endian integer, 3 bytes per sample
    kSampleInt32 = 18,    // 32-bit little-endian integer
    kSampleFloat32 = 19,  // 32-bit little-endian float
    kSampleFloat64 = 20,
    kSampleInt32Lsb16 = 24,
    kSampleInt32Lsb18 = 25,
    kSampleInt32Lsb20 = 26,
    kSampleInt32Lsb24 = 27,
};

// Bytes per sample of a type; 0 for a type no driver of this model reports.
inline int AsioSampleBytes(int32_t type) {
    switch (type) {
        case kSampleInt16Big:
        case kSampleInt16:
            return 2;
        case kSampleInt24Big:
        case kSampleInt24:
            return 3;
        case kSampleFloat64Big:
        case kSampleFloat64:
            return 8;
        case kSampleInt32Big:
        case kSampleFloat32Big:
        case kSampleInt32Big16:
        case kSampleInt32Big18:
        case kSampleInt32Big20:
        case kSampleInt32Big24:
        case kSampleInt32:
        case kSampleFloat32:
        case kSampleInt32Lsb16:
        case kSampleInt32Lsb18:
        case kSampleInt32Lsb20:
        case kSampleInt32Lsb24:
            return 4;
        default:
            return 0;
    }
}

// Results of driver operations: 0 is success.
inline constexpr int kAsioOk = 0;
inline constexpr int kAsioNotPresent = -1000;  // no current driver
inline constexpr int kAsioFailed = -1;

// One buffer description: which channel, and its two halves, filled by CreateBuffers.
struct AsioBufferInfo {
    int32_t isInput = 0;
    int32_t channelNum = 0;
    void* buffers[2] = {nullptr, nullptr};
};

// One channel description, filled by GetChannelInfo from its channel and input flag.
struct AsioChannelInfo {
    int32_t channel = 0;
    int32_t isInput = 0;
    int32_t isActive = 0;
    int32_t channelGroup = -1;
    int32_t type = 0;  // an AsioSampleType
    char name[32] = "None";
};

// What a buffer switch knows of the time: sample position and system time in ns, and
// which of them are valid (1: position, 2: system time).
struct AsioTime {
    int64_t samplePosition = 0;
    int64_t systemTime = 0;
    int32_t flags = 0;
};

// The callbacks a driver calls on its audio thread; `context` is handed back each time.
struct AsioCallbacks {
    void (*bufferSwitch)(void* context, int32_t half, int32_t directProcess) = nullptr;
    void (*sampleRateChanged)(void* context, double rate) = nullptr;
    AsioTime* (*bufferSwitchTimeInfo)(void* context, AsioTime* time, int32_t half,
                                      int32_t directProcess) = nullptr;
    // The driver asks for its stream to be set up anew (its buffer size changed); called on
    // a thread of the driver's that is not the audio thread, between Start and Stop.
    void (*resetRequest)(void* context) = nullptr;
    void* context = nullptr;
};

// One opened audio driver: the operations the host calls on it.
class AsioDriver {
public:
    virtual ~AsioDriver() = default;
    // True on success; otherwise ErrorMessage says why.
    virtual bool Init() = 0;
    virtual std::string DriverName() = 0;  // at most 31 characters are used
    virtual int32_t DriverVersion() = 0;
    virtual std::string ErrorMessage() = 0;
    virtual int Start() = 0;
    virtual int Stop() = 0;
    virtual int GetChannels(int32_t& inputs, int32_t& outputs) = 0;
    virtual int GetLatencies(int32_t& input, int32_t& output) = 0;
    virtual int GetBufferSize(int32_t& minimum, int32_t& maximum, int32_t& preferred,
                              int32_t& granularity) = 0;
    virtual int GetSampleRate(double& rate) = 0;
    virtual int SetSampleRate(double rate) = 0;
    virtual int GetSamplePosition(int64_t& position, int64_t& systemTime) = 0;
    virtual int GetChannelInfo(AsioChannelInfo& info) = 0;
    // Fills both halves of every description; the callbacks start with Start().
    virtual int CreateBuffers(AsioBufferInfo* infos, int32_t count, int32_t bufferSize,
                              const AsioCallbacks& callbacks) = 0;
    virtual int DisposeBuffers() = 0;
    // The output half is written; 0 when the driver wants to be told.
    virtual int OutputReady() = 0;
};

// The installed drivers, in list order: their full names, and opening one by position.
class AsioDriverCatalog {
public:
    virtual ~AsioDriverCatalog() = default;
    virtual std::vector<std::string> DriverNames() = 0;
    // Null when the position is out of range or the device cannot be opened.
    virtual std::unique_ptr<AsioDriver> OpenDriver(int index) = 0;
};

}  // namespace zelvo

#pragma once
// What the started audio driver reported, and the buffers it made: the one record of the
// driver host. Threads: the host fills it on the GUI thread while no stream runs (before
// the driver's Start, after its Stop); the buffer callback reads it on the driver's thread
// in between. The record is also the context the driver hands back to every callback, so
// no callback needs a global.
#include <cstdint>

#include "AsioDriver.h"

namespace zelvo {

class AudioEngine;

// The host's record of the started driver: what it reported and the buffers it made.
struct AsioHostState {
    static constexpr int kMaxBuffers = 64;

    int32_t interfaceVersion = 0;  // filled by the driver at initialisation
    int32_t driverVersion = 0;
    char driverName[32] = "No ASIO Driver";
    char errorMessage[124] = "";
    void* systemReference = nullptr;  // handed to the driver's initialisation; always null
    int32_t inputChannels = 0;
    int32_t outputChannels = 0;
    // In sample frames, as the driver reports them; the stream runs at the preferred size.
    int32_t minimumSize = 0;
    int32_t maximumSize = 0;
    int32_t preferredSize = 0;
    int32_t granularity = 0;
    double sampleRate = 0.0;
    bool postOutput = false;  // the driver wants OutputReady after each buffer
    int32_t inputLatency = 0;
    int32_t outputLatency = 0;
    // Buffers made: entries 0 .. inputBuffers - 1 of both arrays are the input channels
    // 0, 1, 2 ..., the next outputBuffers entries the output channels 0, 1, 2 ...; each
    // count is at most 32.
    int32_t inputBuffers = 0;
    int32_t outputBuffers = 0;
    AsioBufferInfo bufferInfos[kMaxBuffers] = {};
    AsioChannelInfo channelInfos[kMaxBuffers] = {};

    // The current driver, for OutputReady; null when none. Not owned.
    AsioDriver* driver = nullptr;
    // The stream, mixer and output stage the buffer callback works for; null until the
    // program composes them. Not owned.
    AudioEngine* audio = nullptr;
};

}  // namespace zelvo

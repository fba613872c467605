#pragma once
// The shape of the audio stream a started driver runs, as the stream record takes it over:
// everything whose size or timing follows the driver is made from it before the first
// buffer flows.
#include <cstdint>

namespace zelvo {

// The shape of a driver's stream: buffer size, block length, rate and buffer duration.
struct AudioStreamFormat {
    int32_t framesPerBuffer = 0;   // the driver's preferred buffer size
    int32_t samplesPerBlock = 0;   // 2 x frames: one interleaved stereo block
    int32_t sampleRate = 0;        // the driver's rate, truncated
    int32_t bufferDurationMs = 0;  // frames x 1000 / rate, integer division

    // From the driver's preferred size and rate; a rate below 1 leaves the duration 0.
    static AudioStreamFormat FromDriver(int32_t preferredSize, double rate) {
        AudioStreamFormat f;
        f.framesPerBuffer = preferredSize;
        f.samplesPerBlock = 2 * preferredSize;
        f.sampleRate = static_cast<int32_t>(rate);
        f.bufferDurationMs =
            f.sampleRate > 0 ? static_cast<int32_t>(int64_t{preferredSize} * 1000 / f.sampleRate) : 0;
        return f;
    }

    bool operator==(const AudioStreamFormat&) const = default;
};

}  // namespace zelvo

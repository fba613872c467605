#pragma once
// Sample formats of the driver's channels, to and from the engine's float samples (full
// scale 1.0). Stateless; any thread, without allocating.
#include <cstdint>

namespace zelvo {

// The sample converters of the output stage (ASIO: the driver model the engine drives).
class ASIOConvertSamples {
public:
    // In place over `count` floats: sample k becomes trunc(x x (2^(n-1) - 1 + 0.49999)),
    // stored in n bits, least significant byte first, at k x n/8 bytes from the start.
    // Values beyond -1.0..1.0 saturate at the type's limits instead of wrapping; NaN is 0.
    static void FloatToInt16(float* buffer, int count);
    static void FloatToInt24(float* buffer, int count);
    static void FloatToInt32(float* buffer, int count);

    // Reads `frames` samples of one input channel of sample type `type` into the even
    // (left) places of an interleaved stereo block and returns their peak (the largest
    // absolute value). Integer types divide by their full scale + 0.49999; a 24-bit sample
    // is read as the upper three bytes of a 32-bit one. A type without a conversion
    // writes silence and returns 0, and a float that is not a number or infinite reads as 0.
    static float InputToFloat(const void* channel, int32_t type, float* block, int frames);
    // True for the input types InputToFloat converts.
    static bool ReadsInput(int32_t type);
};

}  // namespace zelvo

/*
 * Converts between the engine's float samples and the packed sample formats of driver channels. On
 * the way out, three thin entry points pick a width and a scale for one shared template, which
 * scales, clamps, truncates and packs each sample within the same buffer. On the way in, one loop
 * decodes a channel by its sample type, fills every second place of the block and tracks the peak
 * as it goes.
 */
#include "ASIOConvertSamples.h"

#include <cmath>
#include <cstring>

#include "AsioDriver.h"

namespace zelvo {

namespace {

// Writes every sample in `width` bytes over the floats it was read from: sample k's bytes
// lie at or below the floats not read yet, so the pass can go in place.
template <int kWidth>
void FloatToInt(float* buffer, int count, double scale) {
    constexpr int64_t kMax = (int64_t{1} << (8 * kWidth - 1)) - 1;
    constexpr int64_t kMin = -kMax - 1;
    auto* bytes = reinterpret_cast<unsigned char*>(buffer);
    for (int k = 0; k < count; ++k) {
        const double x = static_cast<double>(buffer[k]) * scale;
        // NaN fails both range comparisons below and is kept from the cast, so it ends as this 0.
        int64_t v = 0;
        // The range is checked before the cast because casting a double beyond int64_t's range is
        // undefined. At 16 bits, 1.0 scales to 32767.49999 and is clamped to 32767, while -1.0
        // lies above the minimum and truncates to -32767.
        if (x >= static_cast<double>(kMax)) {
            v = kMax;
        } else if (x <= static_cast<double>(kMin)) {
            v = kMin;
        } else if (!std::isnan(x)) {
            v = static_cast<int64_t>(x);  // toward zero
        }
        // Shifting the unsigned value yields the two's complement bytes: 0.5 at 16 bits truncates
        // to 16383 (0x3FFF) and is stored as FF 3F.
        const auto u = static_cast<uint64_t>(v);
        unsigned char out[kWidth];
        for (int b = 0; b < kWidth; ++b) out[b] = static_cast<unsigned char>(u >> (8 * b));
        std::memcpy(bytes + static_cast<ptrdiff_t>(k) * kWidth, out, kWidth);
    }
}

constexpr double kScale16 = 32767.0 + 0.49999;
constexpr double kScale24 = 8388607.0 + 0.49999;
constexpr double kScale32 = 2147483647.0 + 0.49999;

}  // namespace

void ASIOConvertSamples::FloatToInt16(float* buffer, int count) {
    FloatToInt<2>(buffer, count, kScale16);
}

void ASIOConvertSamples::FloatToInt24(float* buffer, int count) {
    FloatToInt<3>(buffer, count, kScale24);
}

void ASIOConvertSamples::FloatToInt32(float* buffer, int count) {
    FloatToInt<4>(buffer, count, kScale32);
}

bool ASIOConvertSamples::ReadsInput(int32_t type) {
    return type == kSampleInt16 || type == kSampleInt24 || type == kSampleInt32 || type == kSampleFloat32;
}

float ASIOConvertSamples::InputToFloat(const void* channel, int32_t type, float* block, int frames) {
    const auto* in = static_cast<const unsigned char*>(channel);
    float peak = 0.0f;
    const auto put = [&](int i, float v) {
        // The odd places are left as they were.
        block[2 * i] = v;
        peak = std::fmax(peak, std::fabs(v));
    };
    if (in == nullptr || !ReadsInput(type)) {
        for (int i = 0; i < frames; ++i) block[2 * i] = 0.0f;
        return 0.0f;
    }
    const ptrdiff_t width = type == kSampleInt16 ? 2 : type == kSampleInt24 ? 3 : 4;
    for (int i = 0; i < frames; ++i) {
        const unsigned char* s = in + i * width;
        switch (type) {
            case kSampleInt16: {
                int16_t v = 0;
                std::memcpy(&v, s, 2);
                put(i, static_cast<float>(v / kScale16));
                break;
            }
            case kSampleInt24: {
                const uint32_t u = (uint32_t{s[0]} << 8) | (uint32_t{s[1]} << 16) | (uint32_t{s[2]} << 24);
                // With the sample in the top three bytes, its sign lands in bit 31, so the cast
                // needs no separate sign extension and the 32-bit scale applies: bytes 00 00 40
                // become 0x40000000, about 0.5.
                put(i, static_cast<float>(static_cast<int32_t>(u) / kScale32));
                break;
            }
            case kSampleInt32: {
                int32_t v = 0;
                std::memcpy(&v, s, 4);
                put(i, static_cast<float>(v / kScale32));
                break;
            }
            default: {
                float v = 0;
                std::memcpy(&v, s, 4);
                put(i, std::isfinite(v) ? v : 0.0f);  // what no signal carries is silence
                break;
            }
        }
    }
    return peak;
}

}  // namespace zelvo

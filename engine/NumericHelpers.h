#pragma once
// The system's small numeric helpers. Pure: any thread, the audio thread included.
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace zelvo {

inline int32_t IMax(int32_t a, int32_t b) {
    return a > b ? a : b;
}
inline int32_t IMin(int32_t a, int32_t b) {
    return a < b ? a : b;
}
inline int32_t IAbs(int32_t a) {
    return a < 0 ? -a : a;
}
// v held at the nearest 32-bit integer when it lies outside their range.
inline int32_t SaturatedInt32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
// c clamped into [a, b] as max(a, min(b, c)).
inline int32_t IClamp(int32_t a, int32_t b, int32_t c) {
    return IMax(a, IMin(b, c));
}
inline float FMax(float a, float b) {
    return a >= b ? a : b;
}
inline float FMin(float a, float b) {
    return a <= b ? a : b;
}
inline float FAbs(float a) {
    return std::fabs(a);
}
inline double DAbs(double a) {
    return std::fabs(a);
}
inline float FClamp(float a, float b, float c) {
    return FMax(a, FMin(b, c));
}

// Allocates, zero-fills and frees n bytes before a large allocation, so that running out of
// memory shows here, before the real object is half built. GUI thread.
void ProbeMemory(size_t n);

// What the machine can still give without swapping, in bytes; 0 where it cannot tell.
// Reads a file: GUI thread.
uint64_t AvailableMemoryBytes();

}  // namespace zelvo

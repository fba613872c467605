#pragma once
// The small numeric helpers every engine part uses. Clamps take (minimum, maximum, value):
// below the minimum gives the minimum, else above the maximum gives the maximum.
// Any thread.
#include <cstdint>
#include <limits>

namespace zelvo {

constexpr int IClamp(int minimum, int maximum, int v) {
    if (v < minimum) return minimum;
    if (v > maximum) return maximum;
    return v;
}

// A NaN passes through unchanged, as no comparison holds for it.
constexpr float FClamp(float minimum, float maximum, float v) {
    if (v < minimum) return minimum;
    if (v > maximum) return maximum;
    return v;
}

constexpr int IMax(int a, int b) {
    return a > b ? a : b;
}
constexpr int IMin(int a, int b) {
    return a < b ? a : b;
}
constexpr float FMax(float a, float b) {
    return a > b ? a : b;
}
constexpr float FMin(float a, float b) {
    return a < b ? a : b;
}

// Saturates at the most negative int instead of overflowing.
constexpr int IAbs(int v) {
    if (v == std::numeric_limits<int>::min()) return std::numeric_limits<int>::max();
    return v < 0 ? -v : v;
}
constexpr float FAbs(float v) {
    return v < 0.0f ? -v : v;
}

}  // namespace zelvo

#pragma once
// Number texts of the table editor and its picture. Thread-safe (pure functions).
#include <string>

namespace zelvo {

// The value with a fixed number of decimals ("0.000" for 3), rounded half away from zero,
// never "-0.000". Values beyond what 64-bit integers hold are clamped first.
std::string FormatFixed(double value, int decimals);

// The whole part toward zero, clamped into +-16777216 (far beyond any pixel or label
// position); NaN gives 0. Keeps coordinates from damaged tables well defined.
int WholePart(double value);

}  // namespace zelvo

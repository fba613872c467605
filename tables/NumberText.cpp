#include "NumberText.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace zelvo {

std::string FormatFixed(double value, int decimals) {
    if (std::isnan(value)) value = 0.0;
    int64_t unit = 1;
    for (int i = 0; i < decimals; ++i) unit *= 10;
    // 9e15 keeps the scaled value an exact integer in a double.
    const double limit = 9.0e15 / static_cast<double>(unit);
    value = std::fmax(-limit, std::fmin(limit, value));
    const int64_t scaled = static_cast<int64_t>(std::round(value * static_cast<double>(unit)));
    const int64_t magnitude = std::llabs(scaled);
    // Appended piece by piece: GCC 12 at -O2 misreads a literal + temporary string as an
    // overlapping copy and warns.
    std::string text = scaled < 0 ? "-" : "";
    text += std::to_string(magnitude / unit);
    if (decimals > 0) {
        const std::string fraction = std::to_string(magnitude % unit);
        text += '.';
        text.append(static_cast<size_t>(decimals) - fraction.size(), '0');
        text += fraction;
    }
    return text;
}

int WholePart(double value) {
    constexpr double kLimit = 16777216.0;
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::trunc(std::fmax(-kLimit, std::fmin(kLimit, value))));
}

}  // namespace zelvo

#pragma once
// The fundamental of a recorded or played sound, for tests that check a pitch.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace zelvo::test {

// The fundamental from the rising zero crossings of `s` between `from` and `to`, placed
// between samples; 0 with fewer than two crossings.
template <class Sample>
double Fundamental(const std::vector<Sample>& s, size_t from, size_t to, double rate) {
    double firstCrossing = -1.0;
    double lastCrossing = -1.0;
    int crossings = 0;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < s.size(); ++i) {
        if (s[i - 1] < Sample{0} && s[i] >= Sample{0}) {
            const double t = static_cast<double>(i - 1) + static_cast<double>(s[i - 1] / (s[i - 1] - s[i]));
            if (crossings == 0) firstCrossing = t;
            lastCrossing = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * rate / (lastCrossing - firstCrossing);
}

}  // namespace zelvo::test

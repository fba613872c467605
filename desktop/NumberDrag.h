#pragma once
// The speed curve of the number fields: the further the pointer goes from where it was
// pressed, the faster the value runs. Computed in 32-bit floats so stored values and
// users' habits match the long-standing curve (0 up to 13 pixels, 1 at 14).
#include <cmath>
#include <cstdlib>

namespace zelvo {

// Right and up are positive; a tie takes the vertical distance.
inline int DragDistance(int dx, int dyUp) {
    return std::abs(dx) > std::abs(dyUp) ? dx : dyUp;
}

inline int DragChange(int d) {
    const float f = static_cast<float>(d);
    const float a = static_cast<float>(static_cast<long double>(std::fabs(f)) * 0.02L);
    const float s = a * a;
    const float r = f * s;
    // Far beyond any screen the change would not fit an int.
    if (std::fabs(r) >= 2.0e9f) return r < 0 ? -2000000000 : 2000000000;
    return static_cast<int>(std::trunc(r));
}

}  // namespace zelvo

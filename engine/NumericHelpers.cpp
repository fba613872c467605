#include "NumericHelpers.h"

#include <cstring>
#include <memory>

namespace zelvo {

void ProbeMemory(size_t n) {
    auto block = std::make_unique_for_overwrite<unsigned char[]>(n);
    std::memset(block.get(), 0, n);
    // Keep the zero-fill from being optimised away: the pages must really be touched.
    volatile unsigned char sink = n > 0 ? block[n - 1] : 0;
    (void)sink;
}

}  // namespace zelvo

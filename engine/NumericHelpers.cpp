#include "NumericHelpers.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace zelvo {

void ProbeMemory(size_t n) {
    auto block = std::make_unique_for_overwrite<unsigned char[]>(n);
    std::memset(block.get(), 0, n);
    // Keep the zero-fill from being optimised away: the pages must really be touched.
    volatile unsigned char sink = n > 0 ? block[n - 1] : 0;
    (void)sink;
}

uint64_t AvailableMemoryBytes() {
    std::ifstream info("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    std::string unit;
    while (info >> key >> kib >> unit)
        if (key == "MemAvailable:") return kib * 1024;
    return 0;
}

}  // namespace zelvo

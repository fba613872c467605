/*
 * Seeds the shared generator from the monotonic clock.
 */
#include "Random.h"

#include <time.h>

namespace zelvo {

void Random::SeedFromClock() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Nanoseconds vary the seed within one second.
    Seed(static_cast<uint32_t>(t.tv_nsec) ^ static_cast<uint32_t>(t.tv_sec));
}

}  // namespace zelvo

#pragma once
// The program's one random generator: seed = seed * 134775813 + 1, a value below n is
// (n * seed) >> 32. The seed is shared by every thread, so it advances by compare-and-swap.
#include <atomic>
#include <cstdint>

namespace zelvo {

class Random {
public:
    // Any thread.
    static uint32_t Below(uint32_t n) {
        uint32_t old = seed_.load(std::memory_order_relaxed);
        uint32_t next = 0;
        do {
            next = old * 134775813u + 1u;
        } while (!seed_.compare_exchange_weak(old, next, std::memory_order_relaxed));
        return static_cast<uint32_t>((static_cast<uint64_t>(n) * next) >> 32);
    }
    // Start-up only (and tests that need a known sequence).
    static void Seed(uint32_t s) { seed_.store(s, std::memory_order_relaxed); }
    static void SeedFromClock();

private:
    static inline std::atomic<uint32_t> seed_{0};
};

}  // namespace zelvo

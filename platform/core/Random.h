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
            next = Step(old);
        } while (!seed_.compare_exchange_weak(old, next, std::memory_order_relaxed));
        return Scaled(n, next);
    }
    // Start-up only (and tests that need a known sequence).
    static void Seed(uint32_t s) { seed_.store(s, std::memory_order_relaxed); }
    static void SeedFromClock();
    // The seed as it stands: how far the draws have gone. Any thread.
    static uint32_t State() { return seed_.load(std::memory_order_relaxed); }

    static constexpr uint32_t Step(uint32_t seed) { return seed * 134775813u + 1u; }
    static constexpr uint32_t Scaled(uint32_t n, uint32_t seed) {
        return static_cast<uint32_t>((static_cast<uint64_t>(n) * seed) >> 32);
    }

private:
    friend class RandomRun;
    static bool Replace(uint32_t expected, uint32_t next) {
        return seed_.compare_exchange_strong(expected, next, std::memory_order_relaxed);
    }

    static inline std::atomic<uint32_t> seed_{0};
};

// Draws taken on one thread from a copy of the seed, a long run without a compare-and-swap
// each: the same values as as many Random::Below calls in a row.
class RandomRun {
public:
    RandomRun() : start_(Random::State()), seed_(start_) {}
    uint32_t Below(uint32_t n) {
        seed_ = Random::Step(seed_);
        return Random::Scaled(n, seed_);
    }
    // Gives the run's draws to the shared generator at once. False, and the shared seed as
    // it was, when another thread drew meanwhile: the run's values were not the ones due.
    bool Commit() const { return Random::Replace(start_, seed_); }
    // The seed the next draw steps from, and the run moved on to a seed that stepping from
    // it reached: for a caller that takes a stretch of the run's draws itself.
    uint32_t Seed() const { return seed_; }
    void MoveTo(uint32_t seed) { seed_ = seed; }

private:
    uint32_t start_;
    uint32_t seed_;
};

}  // namespace zelvo

#pragma once
// Engine clock: ticks of 5 ms. A tick is never 0 or small, because 0 marks an empty
// schedule slot, so the real clock starts at an offset.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace zelvo {

inline constexpr int32_t kTickOffset = 1'000'000;
inline constexpr int kMsPerTick = 5;

class Clock {
public:
    virtual ~Clock() = default;
    // Any thread.
    virtual int32_t EngineTick() const = 0;
};

// Monotonic milliseconds since construction / 5, plus the offset.
class SystemClock final : public Clock {
public:
    SystemClock() : start_(std::chrono::steady_clock::now()) {}
    int32_t EngineTick() const override {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
                .count();
        return kTickOffset + static_cast<int32_t>(ms / kMsPerTick);
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// Stepped by hand in tests; readable from any thread.
class ManualClock final : public Clock {
public:
    explicit ManualClock(int32_t start = kTickOffset) : now_(start) {}
    int32_t EngineTick() const override { return now_.load(std::memory_order_relaxed); }
    void Set(int32_t t) { now_.store(t, std::memory_order_relaxed); }
    void Advance(int32_t dt = 1) { now_.fetch_add(dt, std::memory_order_relaxed); }

private:
    std::atomic<int32_t> now_;
};

}  // namespace zelvo

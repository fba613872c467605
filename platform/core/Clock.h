#pragma once
// Engine clock: ticks of 5 ms. A tick is never 0 or small, because 0 marks an empty
// schedule slot, so the real clock starts at an offset.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace zelvo {

inline constexpr int32_t kTickOffset = 1'000'000;
inline constexpr int kMsPerTick = 5;
inline constexpr int64_t kMicrosPerTick = 5000;

class Clock {
public:
    virtual ~Clock() = default;
    // Any thread.
    virtual int32_t EngineTick() const = 0;
    // The same time line in microseconds, for what must be finer than a tick (the audio
    // callback's call time): EngineTick() == EngineMicros() / 5000. Any thread.
    virtual int64_t EngineMicros() const { return int64_t{EngineTick()} * kMicrosPerTick; }
};

// Monotonic milliseconds since construction / 5, plus the offset.
class SystemClock final : public Clock {
public:
    SystemClock() : start_(std::chrono::steady_clock::now()) {}
    int32_t EngineTick() const override { return static_cast<int32_t>(EngineMicros() / kMicrosPerTick); }
    int64_t EngineMicros() const override {
        const auto us =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_)
                .count();
        return int64_t{kTickOffset} * kMicrosPerTick + static_cast<int64_t>(us);
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// Stepped by hand in tests, in ticks or in microseconds; readable from any thread.
class ManualClock final : public Clock {
public:
    explicit ManualClock(int32_t start = kTickOffset) : micros_(int64_t{start} * kMicrosPerTick) {}
    int32_t EngineTick() const override { return static_cast<int32_t>(EngineMicros() / kMicrosPerTick); }
    int64_t EngineMicros() const override { return micros_.load(std::memory_order_relaxed); }
    void Set(int32_t t) { micros_.store(int64_t{t} * kMicrosPerTick, std::memory_order_relaxed); }
    void Advance(int32_t dt = 1) {
        micros_.fetch_add(int64_t{dt} * kMicrosPerTick, std::memory_order_relaxed);
    }
    void SetMicros(int64_t us) { micros_.store(us, std::memory_order_relaxed); }
    void AdvanceMicros(int64_t dus) { micros_.fetch_add(dus, std::memory_order_relaxed); }

private:
    std::atomic<int64_t> micros_;
};

}  // namespace zelvo

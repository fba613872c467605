#pragma once
// Spaces out one kind of engine notice. A fault that repeats in a burst (a wiring loop, an
// overrun schedule) would otherwise queue one message box for every event it drops.
#include <atomic>
#include <cstdint>
#include <limits>

namespace zelvo {

class AlertRateLimit {
public:
    static constexpr int32_t kTicksApart = 200;  // one second

    // Any thread. True when the notice may go out at engine tick `now`; it then counts as
    // the last one sent.
    bool Allow(int32_t now) {
        int32_t last = last_.load(std::memory_order_relaxed);
        if (int64_t{now} - last < kTicksApart) return false;
        return last_.compare_exchange_strong(last, now, std::memory_order_relaxed);
    }

private:
    std::atomic<int32_t> last_{std::numeric_limits<int32_t>::min()};
};

}  // namespace zelvo

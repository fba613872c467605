#pragma once
// A pointer that a real-time callback uses each cycle and another thread sets or clears,
// knowing when it returns that no call still holds the old one. The callback side never
// locks, waits or allocates: it marks itself busy before it reads the pointer and counts
// each finished call; the setting side, after the swap, waits only while a call that may
// hold the old pointer is still running, and at most `bound`. The operations are
// sequentially consistent, so a call either sees the new pointer or is seen busy.
// Threads: Use on the one callback thread; Set on any one other thread at a time.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace zelvo {

template <class T>
// A callback's pointer that another thread swaps, waiting only for a call that may hold the old one.
class RealTimeSlot {
public:
    // The callback thread: calls f with the pointer of this moment (possibly null).
    template <class F>
    void Use(F&& f) {
        busy_.store(true);
        f(target_.load());
        calls_.fetch_add(1);
        busy_.store(false);
    }

    // Sets the pointer. True once no call holds the old one; false when a call did not end
    // within `bound` (the callback thread hangs) and may still use it.
    bool Set(T* target, std::chrono::milliseconds bound = std::chrono::milliseconds(2000)) {
        target_.store(target);
        if (!busy_.load()) return true;
        // A call is running and may hold the old pointer; it has ended once the count moves
        // or the thread is idle. A later call reads the new one.
        const uint64_t calls = calls_.load();
        const auto end = std::chrono::steady_clock::now() + bound;
        while (busy_.load() && calls_.load() == calls) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }

    T* Get() const { return target_.load(); }

private:
    std::atomic<T*> target_{nullptr};
    std::atomic<bool> busy_{false};
    std::atomic<uint64_t> calls_{0};
};

}  // namespace zelvo

#pragma once
// A word that one thread writes and others read: a relaxed atomic that reads and writes
// like a plain value. The compound assignments are a load and a store, not one atomic
// step: only the single thread that owns the word may use them.
#include <atomic>

namespace zelvo {

template <class T>
// A relaxed atomic with the look of a plain variable.
class Relaxed {
public:
    Relaxed(T value = T{}) : value_(value) {}  // NOLINT(google-explicit-constructor)
    Relaxed(const Relaxed& other) : value_(other.Load()) {}
    Relaxed& operator=(const Relaxed& other) {
        Store(other.Load());
        return *this;
    }
    Relaxed& operator=(T value) {
        Store(value);
        return *this;
    }
    operator T() const { return Load(); }  // NOLINT(google-explicit-constructor)

    T Load() const { return value_.load(std::memory_order_relaxed); }
    void Store(T value) { value_.store(value, std::memory_order_relaxed); }
    T Exchange(T value) { return value_.exchange(value, std::memory_order_relaxed); }
    // One atomic step: stores `desired` when the word holds `expected`; otherwise loads the
    // word into `expected`. Any thread.
    bool CompareExchange(T& expected, T desired) {
        return value_.compare_exchange_strong(expected, desired, std::memory_order_acq_rel,
                                              std::memory_order_relaxed);
    }

    // The owning thread only.
    Relaxed& operator+=(T d) {
        Store(Load() + d);
        return *this;
    }
    Relaxed& operator-=(T d) {
        Store(Load() - d);
        return *this;
    }

private:
    std::atomic<T> value_;
};

}  // namespace zelvo

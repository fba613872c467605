#pragma once
// The passes each thread of a stress test has made, counted, so that the test stops its
// threads only once each has done its share: a busy machine may run a thread late, or not
// at all until the others have ended, and a time of its own proves nothing.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace zelvo::test {

// Per-thread pass counters a stress test waits on before it stops its threads.
class ThreadPasses {
public:
    explicit ThreadPasses(size_t threads) : counts_(threads) {}

    // The thread's own call after each of its passes.
    void Count(size_t thread) { counts_[thread].fetch_add(1, std::memory_order_relaxed); }
    int64_t Of(size_t thread) const { return counts_[thread].load(std::memory_order_relaxed); }
    bool EachAtLeast(int64_t passes) const {
        return std::all_of(counts_.begin(), counts_.end(),
                           [passes](const std::atomic<int64_t>& c) { return c.load() >= passes; });
    }
    // Yields until every thread has made `passes` passes.
    void AwaitEach(int64_t passes) const {
        while (!EachAtLeast(passes)) std::this_thread::yield();
    }

private:
    std::vector<std::atomic<int64_t>> counts_;
};

}  // namespace zelvo::test

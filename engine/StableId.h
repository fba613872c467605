#pragma once
// Ids by which the desktop's maps name engine objects (tables, real-time parameters), so
// that those objects need point at no window. Unique within a run, never reused, never 0:
// a map entry left behind by an object that is gone matches nothing.
#include <atomic>
#include <cstdint>

namespace zelvo {

using StableId = uint64_t;

// Any thread.
inline StableId NewStableId() {
    static std::atomic<StableId> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace zelvo

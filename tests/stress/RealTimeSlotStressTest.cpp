#include "RealTimeSlot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace zelvo {
namespace {

// What the callback works on. Its fields are plain: a call that could still touch one
// after Set returned is a race (ThreadSanitizer) or a use after free (AddressSanitizer),
// and `alive` says so in any build.
struct Target {
    explicit Target(uint64_t v) : a(v), b(~v) {}
    uint64_t a;
    uint64_t b;
    bool alive = true;
};

// A callback thread uses the slot without pause while another thread keeps replacing
// and clearing the target, each time freeing the old one as soon as Set returns.
TEST(RealTimeSlotStress, NoTargetIsUsedAfterSetReturns) {
    constexpr uint64_t kSwaps = 20000;
    RealTimeSlot<Target> slot;
    std::atomic<bool> done{false};
    std::atomic<uint64_t> bad{0};
    std::atomic<uint64_t> uses{0};

    std::thread callback([&] {
        while (!done.load(std::memory_order_relaxed)) {
            slot.Use([&](Target* t) {
                if (t == nullptr) return;
                if (!t->alive || t->b != ~t->a) bad.fetch_add(1);
                uses.fetch_add(1, std::memory_order_relaxed);
            });
        }
    });

    // The swaps go on until the callback thread has been seen at work among them: on a
    // loaded machine it may first run only after all of them.
    constexpr uint64_t kUsesAmongSwaps = 1000;
    Target* current = nullptr;
    for (uint64_t i = 1; i <= kSwaps || uses.load(std::memory_order_relaxed) < kUsesAmongSwaps; ++i) {
        auto* next = (i % 7 == 0) ? nullptr : new Target(i);
        ASSERT_TRUE(slot.Set(next));
        if (current != nullptr) {
            current->alive = false;
            delete current;
        }
        current = next;
    }
    ASSERT_TRUE(slot.Set(nullptr));
    delete current;
    done.store(true);
    callback.join();
    EXPECT_EQ(bad.load(), 0u);
    EXPECT_GT(uses.load(), 0u);
}

}  // namespace
}  // namespace zelvo

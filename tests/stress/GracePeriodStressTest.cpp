#include "GracePeriod.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "ThreadPasses.h"

namespace zelvo {
namespace {

// A published snapshot. Its fields are plain: a reader that could touch a freed one is a
// race (ThreadSanitizer) or a use after free (AddressSanitizer), and `alive` says so in
// any build.
struct Snapshot {
    explicit Snapshot(uint64_t v) : a(v), b(~v) {}
    uint64_t a;
    uint64_t b;
    bool alive = true;
};

// Readers walk the current snapshot, some inside nested sections, while one writer
// keeps replacing it and two threads reclaim: nothing is freed under a reader, and
// everything retired is freed in the end.
TEST(GracePeriodStress, NoSnapshotIsFreedUnderAReader) {
    constexpr int kReaders = 3;
    constexpr uint64_t kSwaps = 20000;
    GracePeriod& gp = GracePeriod::Instance();
    gp.Synchronize();

    std::atomic<Snapshot*> current{new Snapshot(0)};
    std::atomic<bool> done{false};
    std::atomic<uint64_t> freed{0};
    std::atomic<uint64_t> bad{0};
    test::ThreadPasses reads(kReaders);

    std::vector<std::thread> threads;
    threads.reserve(kReaders + 1);
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&, r] {
            uint64_t lastSeen = 0;
            for (uint64_t i = 0; !done.load(std::memory_order_relaxed); ++i) {
                GracePeriod::ReadSection section;
                const Snapshot* s = current.load(std::memory_order_acquire);
                if (!s->alive || s->b != ~s->a || s->a < lastSeen) bad.fetch_add(1);
                lastSeen = s->a;
                if ((i + static_cast<uint64_t>(r)) % 3 == 0) {
                    GracePeriod::ReadSection nested;
                    const Snapshot* t = current.load(std::memory_order_acquire);
                    if (!t->alive || t->b != ~t->a) bad.fetch_add(1);
                }
                // Still valid at the end of the outer section.
                if (!s->alive || s->b != ~s->a) bad.fetch_add(1);
                reads.Count(static_cast<size_t>(r));
            }
        });
    }
    threads.emplace_back([&] {
        while (!done.load(std::memory_order_relaxed)) gp.Reclaim();
    });

    // The swaps go on until every reader has been seen at work among them: on a loaded
    // machine one may first run only after all of them.
    constexpr int64_t kReadsAmongSwaps = 1000;
    uint64_t swaps = 0;
    for (uint64_t v = 1; v <= kSwaps || !reads.EachAtLeast(kReadsAmongSwaps); ++v) {
        Snapshot* old = current.exchange(new Snapshot(v), std::memory_order_acq_rel);
        gp.Retire([old, &freed] {
            old->alive = false;
            delete old;
            freed.fetch_add(1);
        });
        if (v % 8 == 0) gp.Reclaim();
        swaps = v;
    }
    done = true;
    for (auto& t : threads) t.join();
    gp.Synchronize();

    EXPECT_EQ(bad.load(), 0u);
    EXPECT_EQ(freed.load(), swaps);
    EXPECT_EQ(gp.Pending(), 0u);
    delete current.load();
}

}  // namespace
}  // namespace zelvo

#include "Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <latch>
#include <thread>
#include <vector>

namespace zelvo {
namespace {

// Every thread draws from the one shared seed. With a limit of 2^32 - 1 a value is the
// new seed minus one, so the draws of all threads together must be exactly the first
// steps of the sequence: none lost to a race, none taken twice.
TEST(RandomStress, ThreadsShareOneSequenceWithoutLosingSteps) {
    constexpr int kThreads = 4;
    constexpr int kDraws = 20000;
    constexpr uint32_t kLimit = 0xFFFFFFFFu;
    constexpr uint32_t kSeed = 0x1234567u;

    std::vector<uint32_t> expected;
    uint32_t s = kSeed;
    for (int i = 0; i < kThreads * kDraws; ++i) {
        s = s * 134775813u + 1u;
        expected.push_back(static_cast<uint32_t>((static_cast<uint64_t>(kLimit) * s) >> 32));
    }

    Random::Seed(kSeed);
    std::vector<std::vector<uint32_t>> drawn(kThreads);
    std::latch go(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            drawn[static_cast<size_t>(t)].reserve(kDraws);
            go.arrive_and_wait();
            for (int i = 0; i < kDraws; ++i) drawn[static_cast<size_t>(t)].push_back(Random::Below(kLimit));
        });
    }
    for (auto& th : threads) th.join();

    std::vector<uint32_t> all;
    for (const auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

}  // namespace
}  // namespace zelvo

#include "GracePeriod.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <latch>
#include <thread>
#include <vector>

namespace zelvo {
namespace {

// A reader parked inside a read section on its own thread until released.
class ParkedReader {
public:
    ParkedReader() {
        thread_ = std::thread([this] {
            GracePeriod::ReadSection section;
            inside_.count_down();
            release_.get_future().wait();
        });
        inside_.wait();
    }
    ~ParkedReader() { Leave(); }
    void Leave() {
        if (!thread_.joinable()) return;
        release_.set_value();
        thread_.join();
    }

private:
    std::latch inside_{1};
    std::promise<void> release_;
    std::thread thread_;
};

class GracePeriodTest : public ::testing::Test {
protected:
    GracePeriod& gp = GracePeriod::Instance();
    void SetUp() override { gp.Synchronize(); }
    void TearDown() override { gp.Synchronize(); }
    // Retires a stand-in object whose "free" sets its flag.
    void RetireFlag(std::atomic<bool>& freed) {
        gp.Retire([&freed] { freed = true; });
    }
};

TEST_F(GracePeriodTest, RetiredObjectWaitsForAReaderThatCouldSeeIt) {
    std::atomic<bool> freed{false};
    ParkedReader reader;
    RetireFlag(freed);
    EXPECT_EQ(gp.Reclaim(), 0u);  // returns at once although a reader holds it back
    EXPECT_FALSE(freed);
    EXPECT_EQ(gp.Pending(), 1u);
    reader.Leave();
    EXPECT_EQ(gp.Reclaim(), 1u);
    EXPECT_TRUE(freed);
    EXPECT_EQ(gp.Pending(), 0u);
}

TEST_F(GracePeriodTest, ReaderThatEnteredAfterRetireDoesNotHoldItBack) {
    std::atomic<bool> early{false};
    std::atomic<bool> late{false};
    ParkedReader first;
    RetireFlag(early);  // the first reader may still see this one
    ParkedReader second;
    first.Leave();
    EXPECT_EQ(gp.Reclaim(), 1u);
    EXPECT_TRUE(early);
    RetireFlag(late);  // retired while the second reader is inside
    EXPECT_EQ(gp.Reclaim(), 0u);
    EXPECT_FALSE(late);
    second.Leave();
    EXPECT_EQ(gp.Reclaim(), 1u);
    EXPECT_TRUE(late);
}

TEST_F(GracePeriodTest, NestedSectionsHoldUntilTheOutermostEnds) {
    std::atomic<bool> freed{false};
    {
        GracePeriod::ReadSection outer;
        {
            GracePeriod::ReadSection inner;
            RetireFlag(freed);
        }
        // Leaving the inner section must not announce this thread as quiescent.
        EXPECT_EQ(gp.Reclaim(), 0u);
        EXPECT_FALSE(freed);
    }
    EXPECT_EQ(gp.Reclaim(), 1u);
    EXPECT_TRUE(freed);
}

TEST_F(GracePeriodTest, SynchronizeReturnsOnceTheReaderLeaves) {
    std::atomic<bool> freed{false};
    ParkedReader reader;
    RetireFlag(freed);
    auto done = std::async(std::launch::async, [this] { gp.Synchronize(); });
    EXPECT_FALSE(freed);
    reader.Leave();
    done.get();
    EXPECT_TRUE(freed);
}

// Slots go back when a thread ends: far more short-lived reader threads than slots.
TEST_F(GracePeriodTest, ReaderSlotsAreReusedAfterThreadsEnd) {
    for (int round = 0; round < 3 * GracePeriod::kMaxReaders / 8; ++round) {
        std::vector<std::thread> threads;
        threads.reserve(8);
        for (int i = 0; i < 8; ++i) threads.emplace_back([] { GracePeriod::ReadSection section; });
        for (auto& t : threads) t.join();
    }
    std::atomic<bool> freed{false};
    RetireFlag(freed);
    EXPECT_EQ(gp.Reclaim(), 1u);  // no slot left announcing a reader that has gone
}

// A process that ends with retirements pending (nothing synchronised) still frees them, so
// the leak check at exit sees none.
TEST(GracePeriodExitTest, WhatIsStillRetiredAtExitIsFreed) {
    EXPECT_EXIT(
        {
            GracePeriod::Instance().Retire([] { std::fputs("freed at exit", stderr); });
            // NOLINTNEXTLINE(concurrency-mt-unsafe): the death test's child exits on purpose
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "freed at exit");
}

}  // namespace
}  // namespace zelvo

// Controllers dispatched on two engine threads while the GUI thread registers,
// unregisters and re-channels receivers, swaps their tables and edits table values.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "ReceiveParameter.h"
#include "Table.h"
#include "ThreadPasses.h"

namespace zelvo::test {
namespace {

// The marker lies below kLo, so a value no dispatch has written yet can be told from one written
// inside the range 10 to 90.
constexpr int kParameters = 12;
constexpr int kEdits = 20000;
constexpr int kLo = 10;
constexpr int kHi = 90;
constexpr int kUntouched = -7;

class ListenerLike : public MidiModul {
public:
    explicit ListenerLike(ZelvoEngine& engine) : MidiModul(engine) { type = kTypeListener; }
};

// Runs in three phases: set up the parameters, edit them on this thread while two threads
// dispatch, then join and compare the receiver lists with the parameters. The lists are walked
// only after the join, when nothing changes them.
TEST(ReceiverStress, DispatchWhileReceiversChangeStaysInRangeAndListsStayConsistent) {
    EngineFixture fixture;
    ListenerLike module(*fixture.engine);

    Table tables[2];
    // Most scaled entries fall outside the parameters' range: 3 * i is 9 at i = 3 and 93 at i =
    // 31, so only 4 to 30 land within 10 to 90. The true values are all zero or negative. The
    // range check below therefore has something to catch.
    for (int i = 0; i < kTableSize; ++i) {
        tables[1].SetScaled(i, 3 * i);
        tables[1].SetTrueValue(i, -static_cast<float>(i));
    }
    // Sized once and never grown, because each parameter keeps a pointer to its element.
    std::vector<int> ints(kParameters, kUntouched);
    std::vector<float> floats(kParameters, static_cast<float>(kUntouched));
    for (int i = 0; i < kParameters; ++i) {
        auto& slot = module.Parameters();
        if (i % 2 == 0)
            slot.push_back(std::make_unique<AReceiveParameter>(&ints[static_cast<size_t>(i)],
                                                               ReceiveParameterSettings{.name = "i",
                                                                                        .ownIndex = i,
                                                                                        .channel = i % 17,
                                                                                        .minimum = kLo,
                                                                                        .maximum = kHi,
                                                                                        .parameterId = i,
                                                                                        .owner = nullptr}));
        else
            slot.push_back(std::make_unique<AReceiveParameter>(&floats[static_cast<size_t>(i)],
                                                               ReceiveParameterSettings{.name = "f",
                                                                                        .ownIndex = i,
                                                                                        .channel = i % 17,
                                                                                        .minimum = kLo,
                                                                                        .maximum = kHi,
                                                                                        .parameterId = i,
                                                                                        .owner = nullptr}));
        module.AddReceiverAt(i);
    }

    std::atomic<bool> stop{false};
    ThreadPasses dispatched(2);
    auto engineThread = [&](int n) {
        uint32_t seed = 17u + static_cast<uint32_t>(n);
        while (!stop.load(std::memory_order_relaxed)) {
            // The message fields are taken from bit 8 upwards, since the lowest bits of such a
            // generator repeat after a few steps.
            seed = seed * 1664525u + 1013904223u;
            // Opened anew for each message, so the section covers one whole dispatch and ends
            // before the next pass.
            GracePeriod::ReadSection section;
            // Only controllers 0 to 3 are sent, the same four the edits assign, so matches stay
            // frequent. Channels run from 1 to 16, while a receiver may also stand on channel 0.
            MidiChannelMessage e(1000, kController, 1 + static_cast<int>((seed >> 8) % 16),
                                 static_cast<int>((seed >> 16) % 4), static_cast<int>((seed >> 20) % 128), 0);
            module.ReceiveControl(&e);
            dispatched.Count(static_cast<size_t>(n));
        }
    };
    std::thread a(engineThread, 0), b(engineThread, 1);

    // The edits go on until both engine threads have been seen at work among them: on a
    // loaded machine one may first run only after all of them.
    constexpr int64_t kDispatchesAmongEdits = 1000;
    uint32_t seed = 5;
    for (int k = 0; k < kEdits || !dispatched.EachAtLeast(kDispatchesAmongEdits); ++k) {
        seed = seed * 1664525u + 1013904223u;
        const int i = static_cast<int>((seed >> 8) % kParameters);
        AReceiveParameter& p = *module.Parameters()[static_cast<size_t>(i)];
        // Must come before the channel changes: the lists are kept per channel, and a receiver
        // moved while registered would stand in the list of its old channel. No grace period is
        // waited for here, so a dispatch begun earlier may overlap the writes that follow.
        module.RemoveReceiverAt(i);
        p.channel = static_cast<int>((seed >> 12) % 17);
        p.controller = static_cast<int>((seed >> 18) % 4);
        p.table = (seed >> 22) % 3 == 0 ? nullptr : &tables[(seed >> 24) & 1];
        // Changes a table that receivers may be using at this moment, with values up to 499, far
        // above kHi.
        tables[0].SetScaled(static_cast<int>((seed >> 4) % 128), static_cast<int>(seed % 500));
        // One edit in four or so leaves the parameter out, so a later edit may remove one that is
        // not registered.
        if ((seed >> 26) % 4 != 0) module.AddReceiverAt(i);
        if (k % 64 == 0) {
            GracePeriod::Instance().Reclaim();
            // Whatever a dispatch wrote lies inside the parameter's range.
            for (int j = 0; j < kParameters; ++j) {
                // The engine threads may be writing these elements now, hence the atomic reads.
                // Relaxed order is enough, as each value is judged on its own.
                const int v =
                    std::atomic_ref<int>(ints[static_cast<size_t>(j)]).load(std::memory_order_relaxed);
                const float f =
                    std::atomic_ref<float>(floats[static_cast<size_t>(j)]).load(std::memory_order_relaxed);
                ASSERT_TRUE(v == kUntouched || (v >= kLo && v <= kHi)) << v;
                ASSERT_TRUE(f == static_cast<float>(kUntouched) || (f >= kLo && f <= kHi)) << f;
            }
        }
    }
    stop = true;
    a.join();
    b.join();
    EXPECT_GT(dispatched.Of(0), 0);
    EXPECT_GT(dispatched.Of(1), 0);

    // Every registered parameter stands once, in the list of its channel, at its index.
    int registered = 0;
    for (int c = 0; c < kReceiverLists; ++c) {
        const auto& list = module.Receivers().ListOf(c);
        for (size_t pos = 0; pos < list.size(); ++pos) {
            EXPECT_EQ(list[pos]->channel.load(), c);
            EXPECT_EQ(list[pos]->listIndex, static_cast<int>(pos));
            ++registered;
        }
    }
    // The same check from the other side. A parameter left unregistered counts 0, and a list entry
    // that belongs to no parameter would raise only the first total.
    int found = 0;
    for (const auto& p : module.Parameters()) {
        const auto& list = module.Receivers().ListOf(p->channel.load());
        const auto n = std::count(list.begin(), list.end(), p.get());
        EXPECT_LE(n, 1);
        found += static_cast<int>(n);
    }
    EXPECT_EQ(registered, found);
    GracePeriod::Instance().Synchronize();
}

}  // namespace
}  // namespace zelvo::test

#include "SurpriseMeasure.h"

#include <gtest/gtest.h>

#include <vector>

#include "DatListener.h"
#include "EngineFixture.h"
#include "Evaluation.h"
#include "GracePeriod.h"

namespace zelvo {
namespace {

// A jump of 70 with factor 2 gives 140, limited to 127: the measure rises by the attack
// (20) a step until it gets there, holds while the jump is in the ring, then falls by the
// decay (4) a step.
TEST(SurpriseMeasure, RisesByTheAttackAndFallsByTheDecay) {
    SurpriseMeasure m;
    LiveBlock live;
    SurpriseRecord& r = m.Records[5];
    r.CanSurprise = 1;
    r.SurpriseFactor = 2.0;
    r.Compared = 10;
    // The rings start at 0: the first 10 is a change of its own, which decays away.
    for (int i = 0; i < 20; ++i) m.UpdateSurprise(live);
    ASSERT_EQ(live[LiveWord::Surprise], 0);
    r.Compared = 80;
    std::vector<int32_t> seen;
    for (int i = 0; i < 16; ++i) {
        m.UpdateSurprise(live);
        seen.push_back(live[LiveWord::Surprise]);
    }
    // Seven steps see the jump against a 10 in the ring; then the ring holds only 80s.
    const std::vector<int32_t> expected = {20,  40,  60,  80,  100, 120, 127, 123,
                                           119, 115, 111, 107, 103, 99,  95,  91};
    EXPECT_EQ(seen, expected);
}

TEST(SurpriseMeasure, OnlyMarkedParametersCountAndTheFactorScalesTheChange) {
    // Factor, change of the compared value, and the measure's target after one jump.
    struct Case {
        int32_t canSurprise;
        double factor;
        int32_t from, to;
        int32_t target;
    };
    const Case cases[] = {
        {1, 1.0, 10, 30, 20}, {1, 2.0, 10, 80, 127}, {0, 2.0, 10, 80, 0},
        {1, 0.5, 0, 41, 20},  {1, 1.9, 0, 66, 125},  {1, 126.9, 0, 1, 126},
    };
    for (const Case& c : cases) {
        SurpriseMeasure m;
        LiveBlock live;
        SurpriseRecord& r = m.Records[0];
        r.CanSurprise = c.canSurprise;
        r.SurpriseFactor = c.factor;
        r.Compared = c.from;
        for (int i = 0; i < 8; ++i) m.UpdateSurprise(live);
        r.Compared = c.to;
        m.UpdateSurprise(live);
        EXPECT_EQ(m.Target(), c.target) << c.factor << " " << c.from << "->" << c.to;
    }
}

// The Listener folds the measure in on its surprise beat while its window exists.
TEST(SurpriseMeasure, TheListenerUpdatesItEvery25TicksWhileTheWindowExists) {
    test::EngineFixture f;
    f.clock.Set(2'000'000);
    auto* listener = f.Add<DatListener>(200, 20000);
    LiveBlock& live = *listener->Analysis()->Live;
    SurpriseRecord& r = listener->Surprise.Records[3];
    r.CanSurprise = 1;
    r.Compared = 100;
    int32_t tick = 2'000'000;
    const auto steps = [&](int n) {
        for (int i = 0; i < n; ++i) {
            tick += 25;
            f.clock.Set(tick);
            listener->EvaluateIfDue(tick);
        }
    };
    steps(4);
    EXPECT_EQ(live[LiveWord::Surprise], 0) << "no window, no surprise";
    listener->Surprise.Enabled = 1;
    steps(1);
    EXPECT_EQ(live[LiveWord::Surprise], 20);
    GracePeriod::Instance().Synchronize();
}

}  // namespace
}  // namespace zelvo

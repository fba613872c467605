#include "Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zelvo {
namespace {

struct RandomCase {
    const char* name;
    uint32_t seed;
    std::vector<uint32_t> limits;
    std::vector<uint32_t> expected;
};

void PrintTo(const RandomCase& c, std::ostream* os) {
    *os << c.name;
}

// Values worked out by hand from seed = seed * 134775813 + 1, value = (n * seed) >> 32.
class RandomSequence : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RandomSequence, FollowsTheGenerator) {
    const RandomCase& c = GetParam();
    Random::Seed(c.seed);
    std::vector<uint32_t> got;
    for (const uint32_t n : c.limits) got.push_back(Random::Below(n));
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, RandomSequence,
    ::testing::Values(
        RandomCase{"Seed12345", 12345, {1000, 1000, 1000, 1000, 1000, 1000}, {385, 289, 79, 553, 633, 341}},
        // Seed 0 steps to 1, 0x08088406, 0xDC6DAC1F, 0x33DC589C, 0x45DE2B0D, 0xABF18B42.
        RandomCase{"Seed0", 0, {100, 100, 100, 128, 1, 0xFFFFFFFFu}, {0, 3, 86, 25, 0, 2884733761u}},
        RandomCase{"LimitZero", 7, {0, 0}, {0, 0}}),
    [](const auto& p) { return std::string(p.param.name); });

// A run draws the values the shared generator would give, and hands its draws back only
// when nobody drew meanwhile.
TEST(Random, ARunDrawsAsTheSharedGeneratorAndIsGivenBackWhole) {
    const std::vector<uint32_t> limits = {1000, 7, 0xFFFFFFFFu, 1, 128};
    Random::Seed(12345);
    std::vector<uint32_t> shared;
    for (const uint32_t n : limits) shared.push_back(Random::Below(n));
    const uint32_t after = Random::State();

    Random::Seed(12345);
    RandomRun run;
    std::vector<uint32_t> drawn;
    for (const uint32_t n : limits) drawn.push_back(run.Below(n));
    EXPECT_EQ(drawn, shared);
    EXPECT_EQ(Random::State(), 12345u) << "nothing given back yet";
    EXPECT_TRUE(run.Commit());
    EXPECT_EQ(Random::State(), after);

    RandomRun overtaken;
    overtaken.Below(10);
    Random::Below(10);  // another thread
    const uint32_t theirs = Random::State();
    EXPECT_FALSE(overtaken.Commit());
    EXPECT_EQ(Random::State(), theirs);
}

TEST(Random, StaysBelowItsLimit) {
    Random::Seed(0xDEADBEEFu);
    for (const uint32_t n : {1u, 2u, 3u, 12u, 128u, 0x80000000u, 0xFFFFFFFFu}) {
        for (int i = 0; i < 1000; ++i) EXPECT_LT(Random::Below(n), n);
    }
}

}  // namespace
}  // namespace zelvo

#include <array>
#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "platform/services/Random.h"

namespace nb {
namespace {

TEST(Random, ASeedGivesTheSameSequenceEverywhere) {
    // PCG32 output for seed 12345, pinned: recorded runs and seeded levels replay only if this never changes.
    Random pinned(12345);
    for (std::uint32_t expected : {0x8630b53au, 0x16ac2a2cu, 0xbade2d7fu, 0xd2f5adf8u}) {
        EXPECT_EQ(pinned.nextU32(), expected);
    }

    Random a(99), b(99), c(100);
    std::vector<float> first;
    bool differs = false;
    for (int i = 0; i < 500; ++i) {
        const float v = a.range(-10.0f, 10.0f);
        first.push_back(v);
        EXPECT_EQ(v, b.range(-10.0f, 10.0f));
        EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
        differs |= v != c.range(-10.0f, 10.0f);
        c.range(0, 1000);
    }
    EXPECT_TRUE(differs);
    a.seed(99);  // reseeding restarts the sequence
    for (float v : first) {
        EXPECT_EQ(a.range(-10.0f, 10.0f), v);
        a.range(0, 1000);
    }
}

TEST(Random, IntegerRangesExcludeTheUpperBound) {
    Random rng(1);
    std::array<int, 3> counts{};
    for (int i = 0; i < 30000; ++i) {
        const int v = rng.range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        ++counts[static_cast<std::size_t>(v)];
    }
    for (int n : counts) EXPECT_NEAR(n, 10000, 500);  // roughly uniform

    for (int i = 0; i < 2000; ++i) {
        const int v = rng.range(-20, 20);
        ASSERT_GE(v, -20);
        ASSERT_LT(v, 20);
        const int wide = rng.range(INT_MIN, INT_MAX);  // the span overflows an int
        ASSERT_LT(wide, INT_MAX);
    }
    EXPECT_EQ(rng.range(5, 5), 5);
    EXPECT_EQ(rng.range(5, 2), 5);
    EXPECT_EQ(rng.range(7, 8), 7);
}

TEST(Random, DegenerateRangesStillConsumeOneDraw) {
    // So that content with an empty range does not shift every later draw.
    Random a(3), b(3);
    a.range(5, 5);
    a.range(2.0f, 2.0f);
    b.nextU32();
    b.nextU32();
    EXPECT_EQ(a.nextU32(), b.nextU32());
}

TEST(Random, FloatRangesIncludeBothBounds) {
    // Seeds whose first draw is the very top and the very bottom of the raw range (found by search).
    EXPECT_EQ(Random(7263974).range(0.3f, 1.0f), 1.0f);
    EXPECT_EQ(Random(15621964).range(0.3f, 1.0f), 0.3f);
    EXPECT_EQ(Random(7263974).value(), 1.0f);
    EXPECT_EQ(Random(15621964).value(), 0.0f);

    Random rng(2);
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        const float v = rng.range(0.3f, 1.0f);
        ASSERT_GE(v, 0.3f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        const float reversed = rng.range(5.0f, 1.0f);  // bounds in either order
        ASSERT_GE(reversed, 1.0f);
        ASSERT_LE(reversed, 5.0f);
    }
    EXPECT_LT(lo, 0.301f);
    EXPECT_GT(hi, 0.999f);
    EXPECT_EQ(rng.range(2.5f, 2.5f), 2.5f);
}

TEST(Random, SphereAndCircleDraws) {
    Random rng(4);
    Vec3 sum(0);
    for (int i = 0; i < 5000; ++i) {
        const Vec3 in = rng.insideUnitSphere();
        ASSERT_LE(glm::length(in), 1.0f + 1e-6f);
        const Vec3 on = rng.onUnitSphere();
        ASSERT_NEAR(glm::length(on), 1.0f, 1e-5f);
        ASSERT_LE(glm::length(rng.insideUnitCircle()), 1.0f + 1e-6f);
        sum += on;
    }
    EXPECT_LT(glm::length(sum / 5000.0f), 0.05f);  // no favoured direction
}

}  // namespace
}  // namespace nb

// Seeded integer draws over half-open ranges.

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/time/Random.h"

namespace engine {
namespace {

// Takes the generator by reference, so each call goes on from where the last one stopped.
std::vector<int> draws(Random& r, int lo, int hi, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(r.range(lo, hi));
    return out;
}

TEST(RandomTest, RangeIsHalfOpenAndCoversEveryValue) {
    struct Case {
        int lo, hi;
    };
    const Case cases[] = {{0, 2}, {1, 7}, {-3, 3}, {5, 6}, {0, 9}, {-10, -7}};
    Random r(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.lo << ", " << c.hi << ")");
        std::set<int> seen;
        // The widest range has nine values, so 400 draws are all but certain to hit each one, and
        // the fixed seed makes the result repeatable.
        for (int v : draws(r, c.lo, c.hi, 400)) {
            ASSERT_GE(v, c.lo);
            ASSERT_LT(v, c.hi);
            seen.insert(v);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), c.hi - c.lo);
    }
}

TEST(RandomTest, EmptyRangeGivesItsMinimum) {
    Random r(3);
    EXPECT_EQ(r.range(4, 4), 4);
    // Bounds in reverse order count as an empty range too, and give the first bound.
    EXPECT_EQ(r.range(9, 2), 9);
}

TEST(RandomTest, ExtremeBoundsStayInRange) {
    Random r(11);
    bool negative = false, positive = false;
    // The span here is 4294967295, which does not fit in an int, so hi - lo computed as int would
    // overflow.
    for (int v : draws(r, INT_MIN, INT_MAX, 200)) {
        ASSERT_LT(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive) << "the whole span is reached, not a wrapped half";
}

TEST(RandomTest, DrawsAreRoughlyUniform) {
    Random r(5);
    int counts[6] = {};
    const int n = 60000;
    for (int v : draws(r, 0, 6, n)) ++counts[v];
    // With 60000 draws each value is expected 10000 times, give or take 500.
    for (int c : counts) EXPECT_NEAR(c, n / 6, n / 6 / 20);  // within 5 %
}

TEST(RandomTest, SameSeedSameSequence) {
    Random a(42), b(42), c(43);
    const auto seqA = draws(a, 0, 1000, 50);
    EXPECT_EQ(seqA, draws(b, 0, 1000, 50));
    EXPECT_NE(seqA, draws(c, 0, 1000, 50));

    a.reseed(42);
    EXPECT_EQ(draws(a, 0, 1000, 50), seqA) << "reseeding restarts the sequence";
}

TEST(RandomTest, EngineDrawsFromItsConfiguredSeed) {
    Random reference(99);
    EngineConfig config;
    config.seed = 99;
    Engine e(std::move(config));
    // The sequences match only if the engine has drawn nothing from its generator before this
    // point.
    EXPECT_EQ(draws(e.random(), 1, 7, 30), draws(reference, 1, 7, 30));
}

TEST(RandomTest, ValueIsInUnitInterval) {
    Random r(1);
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 5000; ++i) {
        const float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // About 50 of 5000 uniform draws fall into each outer hundredth, so both ends should be
    // reached.
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
}

}  // namespace
}  // namespace engine

#include "platform/render/MipChain.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(MipChain, EachTexelIsTheRoundedMeanOfItsBlock) {
    // 4 × 2: two blocks, per channel different values (rounding 1.5 and 2.5 up).
    const uint8_t px[4 * 2 * 4] = {
        0, 10, 255, 1, 2, 20, 255, 2, 100, 0, 0, 0, 200, 0, 0, 0,  // top row
        0, 30, 255, 1, 4, 40, 255, 2, 100, 0, 0, 0, 201, 0, 0, 0,  // bottom row
    };
    const std::vector<uint8_t> half = halveRgba(px, 4, 2);
    ASSERT_EQ(half.size(), 2u * 1u * 4u);
    EXPECT_EQ(half[0], 2);    // (0 + 2 + 0 + 4 + 2) / 4 = 1.5 rounded up
    EXPECT_EQ(half[1], 25);   // mean of 10, 20, 30, 40
    EXPECT_EQ(half[2], 255);  // full stays full
    EXPECT_EQ(half[3], 2);    // (1 + 2 + 1 + 2) / 4 = 1.5
    EXPECT_EQ(half[4], 150);  // (100 + 200 + 100 + 201 + 2) / 4 = 150.75 → 150
}

TEST(MipChain, OddAndThinSizesReuseTheLastRowOrColumn) {
    struct Case {
        int w, h, outW, outH;
    };
    for (const Case c : {Case{3, 3, 1, 1}, Case{1, 5, 1, 2}, Case{5, 1, 2, 1}, Case{1, 1, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<uint8_t> px(static_cast<size_t>(c.w * c.h * 4), 80);
        const std::vector<uint8_t> half = halveRgba(px.data(), c.w, c.h);
        ASSERT_EQ(half.size(), static_cast<size_t>(c.outW * c.outH * 4));
        for (uint8_t v : half) EXPECT_EQ(v, 80) << "a flat image stays flat";
    }
    // A 1 × 2 column: the two texels meet in one.
    const uint8_t column[8] = {0, 0, 0, 0, 255, 255, 255, 255};
    const std::vector<uint8_t> one = halveRgba(column, 1, 2);
    ASSERT_EQ(one.size(), 4u);
    EXPECT_EQ(one[0], 128);
}

}  // namespace
}  // namespace engine

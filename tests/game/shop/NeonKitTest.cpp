// The level colour cycle and the neon kit colour pairs.

#include <stdexcept>

#include <gtest/gtest.h>

#include "game/shop/NeonKit.h"

namespace game {
namespace {

// Expected colours are written as bytes and are always opaque.
engine::ColorF bytes(int r, int g, int b) {
    return engine::ColorBytes{static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                              static_cast<uint8_t>(b), 255}
        .toColorF();
}

TEST(NeonKitTest, LevelColoursCycleEverySixteenLevels) {
    // The row is the level modulo 16. Level 1603, for example, is 16 * 100 + 3 and has the colour
    // of row 3, {9, 107, 160}.
    const int expected[16][3] = {
        {21, 172, 242}, {175, 76, 36},  {244, 221, 68}, {9, 107, 160},
        {68, 16, 67},   {188, 49, 188}, {2, 124, 2},    {206, 49, 206},
        {234, 37, 37},  {183, 111, 38}, {188, 47, 188}, {109, 28, 20},
        {247, 127, 42}, {4, 81, 40},    {4, 67, 109},   {18, 109, 165},
    };
    for (int level = 0; level < 16; ++level) {
        const engine::ColorF colour =
            bytes(expected[level][0], expected[level][1], expected[level][2]);
        for (int cycle : {0, 1, 2, 100}) {
            SCOPED_TRACE(level + 16 * cycle);
            EXPECT_EQ(NeonKit::GetColorByLevel(level + 16 * cycle), colour);
        }
    }
}

TEST(NeonKitTest, NegativeLevelIsRejected) {
    // In C++ -1 % 16 is -1, not 15, so a negative level does not wrap into the cycle; it has to
    // throw.
    EXPECT_THROW(NeonKit::GetColorByLevel(-1), std::out_of_range);
}

TEST(NeonKitTest, NeonKitsHaveEqualPairsAndUnknownIdsAreRed) {
    const engine::ColorF red{1, 0, 0, 1};
    struct Case {
        int id;
        engine::ColorF expected;
    };
    // Ids 1 to 6 have colours of their own. Id 0 gives the same red as an unknown id, so the
    // result alone cannot tell the two apart.
    const Case cases[] = {
        {0, red},          {1, bytes(255, 235, 4)},
        {2, {0, 0, 1, 1}}, {3, {0.5f, 0.5f, 0.5f, 1}},
        {4, {0, 1, 1, 1}}, {5, {1, 0, 1, 1}},
        {6, {1, 1, 1, 1}}, {7, red},
        {-1, red},         {100, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const engine::ColorF left = NeonKit::GetNeonLeft(c.id);
        const engine::ColorF right = NeonKit::GetNeonRight(c.id);
        // The channels are compared with float tolerance against the table, while the two sides
        // must match each other exactly.
        EXPECT_FLOAT_EQ(left.r, c.expected.r);
        EXPECT_FLOAT_EQ(left.g, c.expected.g);
        EXPECT_FLOAT_EQ(left.b, c.expected.b);
        EXPECT_FLOAT_EQ(left.a, c.expected.a);
        EXPECT_EQ(left, right);
    }
}

}  // namespace
}  // namespace game

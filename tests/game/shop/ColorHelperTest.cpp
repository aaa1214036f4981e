// Hexadecimal colour text to colours and back.

#include <cstdint>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "game/shop/ColorHelper.h"

namespace game {
namespace {

// Lets expected colours be written as bytes from 0 to 255, opaque unless an alpha is given.
engine::ColorF bytes(int r, int g, int b, int a = 255) {
    return engine::ColorBytes{static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                              static_cast<uint8_t>(b), static_cast<uint8_t>(a)}
        .toColorF();
}

TEST(ColorHelperTest, HexToColorReadsRgbAndOptionalAlpha) {
    struct Case {
        const char* text;
        engine::ColorF expected;
    };
    // Digits are read in pairs once every '#' is gone: "0000ff80" gives 0, 0, 255 and alpha 128.
    // Alpha is taken only when exactly eight digits remain; with any other accepted length the
    // colour is opaque.
    const Case cases[] = {
        {"#ea2525", bytes(234, 37, 37)},        {"#15acf2", bytes(21, 172, 242)},
        {"15ACF2", bytes(21, 172, 242)},        {"#0000ff80", bytes(0, 0, 255, 128)},
        {"#FFFFFF00", bytes(255, 255, 255, 0)}, {"000000", bytes(0, 0, 0)},
        {"#1#5a#cf2#", bytes(21, 172, 242)},   // every '#' is dropped, wherever it stands
        {"#15acf2f", bytes(21, 172, 242)},     // seven digits: no alpha
        {"#15acf28000", bytes(21, 172, 242)},  // ten digits: no alpha either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColorHelper::hexToColor(c.text), c.expected);
    }
}

TEST(ColorHelperTest, HexToColorRejectsShortOrNonHexText) {
    // Fewer than six digits are left after removing '#', even in the last of these three, which
    // has five. That is reported as a different error from a bad digit.
    EXPECT_THROW(ColorHelper::hexToColor(""), std::out_of_range);
    EXPECT_THROW(ColorHelper::hexToColor("#"), std::out_of_range);
    EXPECT_THROW(ColorHelper::hexToColor("#15acf"), std::out_of_range);
    EXPECT_THROW(ColorHelper::hexToColor("#g5acf2"), std::invalid_argument);
    // A space or a minus sign at the start of a pair is something common number parsers accept, so
    // these two cases require that every character be a hexadecimal digit.
    EXPECT_THROW(ColorHelper::hexToColor("15ac f2"), std::invalid_argument);
    EXPECT_THROW(ColorHelper::hexToColor("-1acf2"), std::invalid_argument);
    EXPECT_THROW(ColorHelper::hexToColor("#15acf2zz"), std::invalid_argument)
        << "eight digits make the last pair the alpha, which must be hexadecimal too";
}

TEST(ColorHelperTest, ColorToHexGivesSixUpperCaseDigitsWithoutAlpha) {
    struct Case {
        engine::ColorBytes color;
        const char* expected;
    };
    // Each channel fills two digits, so small values keep their leading zero: 10, 11 and 160
    // become 0A, 0B and A0. Alphas of 0 and 7 leave no trace in the text.
    const Case cases[] = {
        {{4, 67, 109, 0}, "04436D"},    {{21, 172, 242, 255}, "15ACF2"}, {{0, 0, 0, 255}, "000000"},
        {{255, 255, 255, 7}, "FFFFFF"}, {{10, 11, 160, 255}, "0A0BA0"},
    };
    for (const Case& c : cases) EXPECT_EQ(ColorHelper::colorToHex(c.color), c.expected);
}

}  // namespace
}  // namespace game

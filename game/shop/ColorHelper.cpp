/*
 * Converts colour text to a colour and back, two hex digits per channel. Parsing strips '#', reads
 * each pair through hexByte and reports bad text by exception.
 */
#include "game/shop/ColorHelper.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace game {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The length is tested before indexing: with six digits, offset 4 passes and offset 6 would throw.
uint8_t hexByte(const std::string& digits, size_t at) {
    if (at + 2 > digits.size()) throw std::out_of_range("colour text too short: " + digits);
    const int high = hexDigit(digits[at]);
    const int low = hexDigit(digits[at + 1]);
    if (high < 0 || low < 0)
        throw std::invalid_argument("not a hexadecimal byte: " + digits.substr(at, 2));
    // "ac" gives 10 * 16 + 12 = 172.
    return static_cast<uint8_t>(high * 16 + low);
}

}  // namespace

engine::ColorF ColorHelper::hexToColor(const std::string& hex) {
    std::string digits = hex;
    std::erase(digits, '#');
    engine::ColorBytes bytes;
    bytes.r = hexByte(digits, 0);
    bytes.g = hexByte(digits, 2);
    bytes.b = hexByte(digits, 4);
    // Only a count of exactly eight reads an alpha pair; with any other length alpha is 255.
    bytes.a = digits.size() == 8 ? hexByte(digits, 6) : uint8_t{255};
    return bytes.toColorF();
}

std::string ColorHelper::colorToHex(engine::ColorBytes color) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t channel : {color.r, color.g, color.b}) {
        // High half first: 47 (0x2F) is written as "2F".
        text += DIGITS[channel >> 4];
        text += DIGITS[channel & 0x0F];
    }
    return text;
}

}  // namespace game

// Colour text from anywhere: hexToColor either returns a colour in 0..1 or throws one of the
// two errors it documents; a six-digit colour survives the trip back to text.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "game/shop/ColorHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::ColorF c{};
    try {
        c = game::ColorHelper::hexToColor(text);
    } catch (const std::out_of_range&) {
        return 0;
    } catch (const std::invalid_argument&) {
        return 0;
    }
    for (float v : {c.r, c.g, c.b, c.a})
        if (!(v >= 0.0f && v <= 1.0f)) std::abort();
    std::string digits;
    for (char ch : text)
        if (ch != '#') digits += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (digits.size() == 6) {
        const engine::ColorBytes b{static_cast<uint8_t>(c.r * 255.0f + 0.5f),
                                   static_cast<uint8_t>(c.g * 255.0f + 0.5f),
                                   static_cast<uint8_t>(c.b * 255.0f + 0.5f), 255};
        if (game::ColorHelper::colorToHex(b) != digits) std::abort();
    }
    return 0;
}

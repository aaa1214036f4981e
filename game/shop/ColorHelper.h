#pragma once
/// Conversions between hexadecimal colour text ("#15acf2", "15ACF2", "#0000ff80") and colours.
/// Static only.

#include <string>

#include "platform/core/Types.h"

namespace game {

class ColorHelper {
public:
    ColorHelper() = delete;

    /// Every '#' is dropped; then RRGGBB, plus AA when exactly eight digits remain (else alpha
    /// 255). Fewer than six characters: std::out_of_range; a non-hex pair: std::invalid_argument.
    static engine::ColorF hexToColor(const std::string& hex);
    /// "RRGGBB" in upper case, alpha left out.
    static std::string colorToHex(engine::ColorBytes color);
};

}  // namespace game

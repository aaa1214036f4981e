/*
 * Answers colour queries from the fixed tables in the header. Level colours are parsed from text
 * at each call; kit colours come from switches on the id.
 */
#include "game/shop/NeonKit.h"

#include "game/shop/ColorHelper.h"

namespace game {

engine::ColorF NeonKit::GetColorByLevel(int level) {
    const int count = static_cast<int>(COLOR_KIT.size());
    // Level 20 gives index 4. The modulo is skipped for negatives because -16 % 16 is 0, a valid
    // index; kept as is, the cast turns them into a huge index.
    const int index = level >= 0 ? level % count : level;  // negative: at() throws
    return ColorHelper::hexToColor(COLOR_KIT.at(static_cast<size_t>(index)));
}

// Unknown ids do not fail: they give red, the same colour as kit 0.
engine::ColorF NeonKit::GetNeonLeft(int barId) {
    switch (barId) {
        case 0:
            return NEON_LEFT_0;
        case 1:
            return NEON_LEFT_1;
        case 2:
            return NEON_LEFT_2;
        case 3:
            return NEON_LEFT_3;
        case 4:
            return NEON_LEFT_4;
        case 5:
            return NEON_LEFT_5;
        case 6:
            return NEON_LEFT_6;
        default:
            return NEON_LEFT_DEFAULT;
    }
}

engine::ColorF NeonKit::GetNeonRight(int barId) {
    switch (barId) {
        case 0:
            return NEON_RIGHT_0;
        case 1:
            return NEON_RIGHT_1;
        case 2:
            return NEON_RIGHT_2;
        case 3:
            return NEON_RIGHT_3;
        case 4:
            return NEON_RIGHT_4;
        case 5:
            return NEON_RIGHT_5;
        case 6:
            return NEON_RIGHT_6;
        default:
            return NEON_RIGHT_DEFAULT;
    }
}

}  // namespace game

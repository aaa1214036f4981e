#pragma once
/// Colour tables of the kits: the colour pair of each neon kit (shown on the shop's neon-bar
/// previews) and the cycle of sixteen level colours the track cubes take. Static only; the
/// tables never change.

#include <array>
#include <string>

#include "platform/core/Types.h"

namespace game {

class NeonKit {
public:
    NeonKit() = delete;

    /// Level colours as text, in level order; the cycle repeats every 16 levels.
    static inline const std::array<std::string, 16> COLOR_KIT = {
        "#15acf2", "#af4c24", "#f4dd44", "#096ba0", "#441043", "#bc31bc", "#027c02", "#ce31ce",
        "#ea2525", "#b76f26", "#bc2fbc", "#6d1c14", "#f77f2a", "#045128", "#04436d", "#126da5"};

    /// The colour of `level` (≥ 0): COLOR_KIT[level mod 16]. A negative level throws
    /// std::out_of_range.
    static engine::ColorF GetColorByLevel(int level);
    /// Kits 0..6 have their own colours; any other id gives the default (red).
    static engine::ColorF GetNeonLeft(int barId);
    static engine::ColorF GetNeonRight(int barId);

private:
    static constexpr engine::ColorF RED{1.0f, 0.0f, 0.0f, 1.0f};
    static constexpr engine::ColorF YELLOW{1.0f, 0.92156863f, 0.015686275f, 1.0f};  // 255, 235, 4
    static constexpr engine::ColorF BLUE{0.0f, 0.0f, 1.0f, 1.0f};
    static constexpr engine::ColorF GREY{0.5f, 0.5f, 0.5f, 1.0f};
    static constexpr engine::ColorF CYAN{0.0f, 1.0f, 1.0f, 1.0f};
    static constexpr engine::ColorF MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};
    static constexpr engine::ColorF WHITE{1.0f, 1.0f, 1.0f, 1.0f};

    static constexpr engine::ColorF NEON_LEFT_DEFAULT = RED;
    static constexpr engine::ColorF NEON_LEFT_0 = RED;
    static constexpr engine::ColorF NEON_LEFT_1 = YELLOW;
    static constexpr engine::ColorF NEON_LEFT_2 = BLUE;
    static constexpr engine::ColorF NEON_LEFT_3 = GREY;
    static constexpr engine::ColorF NEON_LEFT_4 = CYAN;
    static constexpr engine::ColorF NEON_LEFT_5 = MAGENTA;
    static constexpr engine::ColorF NEON_LEFT_6 = WHITE;

    static constexpr engine::ColorF NEON_RIGHT_DEFAULT = RED;
    static constexpr engine::ColorF NEON_RIGHT_0 = RED;
    static constexpr engine::ColorF NEON_RIGHT_1 = YELLOW;
    static constexpr engine::ColorF NEON_RIGHT_2 = BLUE;
    static constexpr engine::ColorF NEON_RIGHT_3 = GREY;
    static constexpr engine::ColorF NEON_RIGHT_4 = CYAN;
    static constexpr engine::ColorF NEON_RIGHT_5 = MAGENTA;
    static constexpr engine::ColorF NEON_RIGHT_6 = WHITE;
};

}  // namespace game

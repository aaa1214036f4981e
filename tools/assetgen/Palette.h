#pragma once
/// The colours the generated assets share: ball kit colours (materials, ball sprites and
/// surface patterns agree) and the UI accents.

#include <array>

#include "Raster.h"

namespace assetgen {

constexpr int kKitCount = 6;

struct BallKitLook {
    const char* name;  ///< for the material comment
    Rgba left;
    Rgba right;
};

inline const std::array<BallKitLook, kKitCount>& ballKits() {
    static const std::array<BallKitLook, kKitCount> kits{{
        {"pop", {1.00f, 0.18f, 0.55f, 1}, {0.10f, 0.85f, 1.00f, 1}},
        {"sunburst", {1.00f, 0.50f, 0.08f, 1}, {1.00f, 0.85f, 0.15f, 1}},
        {"toxic", {0.55f, 1.00f, 0.15f, 1}, {0.15f, 1.00f, 0.65f, 1}},
        {"ultraviolet", {0.62f, 0.28f, 1.00f, 1}, {0.95f, 0.35f, 1.00f, 1}},
        {"frost", {0.55f, 0.85f, 1.00f, 1}, {0.92f, 0.96f, 1.00f, 1}},
        {"inferno", {1.00f, 0.15f, 0.12f, 1}, {1.00f, 0.62f, 0.10f, 1}},
    }};
    return kits;
}

/// Level-0 track colour (#15acf2): the cube material's colour before the game recolours it.
constexpr Rgba kTrackBlue{21 / 255.0f, 172 / 255.0f, 242 / 255.0f, 1};
constexpr Rgba kGold{1.00f, 0.80f, 0.22f, 1};

/// Font for baked captions; drawn without text when it is missing.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

}  // namespace assetgen

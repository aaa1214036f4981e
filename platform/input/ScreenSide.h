#pragma once
/// The two halves of the screen a run is played on, decided in one place for everyone: the
/// pointer router tags each touch with the half it is on, and whatever taps a half on the
/// player's behalf (keys, scripts, the built-in players, tests) taps where `tapPoint` says.

#include "platform/core/Types.h"

namespace engine {

enum class ScreenSide { Left, Right };

/// The half under `screenPos` (pixels from the bottom-left) on a screen of `screenSize`
/// pixels; the middle line itself counts as left.
inline ScreenSide sideOf(Vec2 screenPos, Vec2 screenSize) {
    return screenPos.x / screenSize.x <= 0.5f ? ScreenSide::Left : ScreenSide::Right;
}

/// Where a tap on `side` lands: the middle of that half across, 35 % of the height up (below
/// the HUD).
inline Vec2 tapPoint(ScreenSide side, Vec2 screenSize) {
    return {screenSize.x * (side == ScreenSide::Left ? 0.25f : 0.75f), screenSize.y * 0.35f};
}

}  // namespace engine

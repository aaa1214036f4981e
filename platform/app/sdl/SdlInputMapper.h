#pragma once
/// Turns SDL input events into engine touches and keys. The mouse is finger 0 while a
/// button is held; real fingers get ids from 1 up; `F`/left arrow and `J`/right arrow tap
/// the left/right half where every tap on a half lands (engine::tapPoint; down now, up the
/// next frame); Escape (and the Android back button) is the back key; P and Pause are the
/// pause key. Positions become pixels from the bottom-left of
/// the drawable, whatever the window's pixel density.

#include <cstdint>
#include <map>

#include <SDL_events.h>

#include "platform/core/Types.h"

namespace engine {

class Input;
enum class ScreenSide;

class SdlInputMapper {
public:
    /// Finger ids of the keyboard taps (above the script's and the real fingers').
    static constexpr int kKeyTapFirstId = 5000;

    /// `windowSize` in window coordinates, `drawableSize` in pixels.
    void setSizes(Vec2 windowSize, Vec2 drawableSize);
    /// Feeds one event; returns true when it was an input event it used.
    bool handle(const SDL_Event& event, Input& input);
    /// Lifts everything still down (focus lost: no touch stays stuck).
    void releaseAll(Input& input);

private:
    Vec2 fromWindow(float x, float y) const;
    Vec2 fromNormalized(float x, float y) const;
    void tapHalf(Input& input, ScreenSide side);

    Vec2 window_{1.0f}, drawable_{1.0f};
    bool mouseDown_ = false;
    std::map<SDL_FingerID, int> fingers_;
    int keyTaps_ = 0;
};

}  // namespace engine

/*
 * Fades a white sprite by changing its alpha frame by frame. A start call sets the bounds and
 * flags, update() then adds or subtracts a step based on speed and frame time, and clears runAnim
 * when the alpha reaches its end. The sprite must be set before start(), since write() uses it
 * unchecked.
 */
#include "game/ui/FadeInOutAnim.h"

#include <algorithm>

#include "platform/core/Scene.h"
#include "platform/render/Renderers.h"
#include "platform/time/FrameClock.h"

namespace game {

void FadeInOutAnim::write(float a) {
    sprite->color = engine::ColorF{1.0f, 1.0f, 1.0f, a};
}

// Unlike write(), this accepts a missing sprite and reports it as fully transparent.
float FadeInOutAnim::alpha() const {
    return sprite ? sprite->color.a : 0.0f;
}

void FadeInOutAnim::start() {
    runAnim = false;
    minimumAlpha = 0.0f;
    maximumAlpha = 1.0f;
    duration = 20.0f * object().scene().clock().deltaTime();
    write(1.0f);
    fadeIn = false;
}

void FadeInOutAnim::update() {
    if (!runAnim) return;
    const float t = speed * object().scene().clock().deltaTime();
    // With bounds 0 and 1, a speed of 2 and a frame of 0.02 s, the step is 0.04, or about 25
    // frames for a full fade. Clamping limits the step to the upper bound on a long frame.
    const float step = minimumAlpha + (maximumAlpha - minimumAlpha) * std::clamp(t, 0.0f, 1.0f);
    const float a = sprite->color.a;
    if (fadeIn) {
        write(a + step);
        // The last step is not trimmed: 0.98 + 0.04 ends at 1.02, so the test must be >= and not
        // equality.
        if (sprite->color.a >= 1.0f) runAnim = false;
    } else {
        write(a - step);
        if (sprite->color.a <= 0.0f) runAnim = false;
    }
}

void FadeInOutAnim::startFadeInAnim() {
    // Restarts from transparent, whatever alpha an earlier fade had reached.
    write(0.0f);
    runAnim = true;
    fadeIn = true;
}

void FadeInOutAnim::startFadeOutAnim() {
    write(1.0f);
    runAnim = true;
    fadeIn = false;
}

void FadeInOutAnim::startFadeInAnimImmidiate() {
    // Writes the end value of a fade-in at once, without starting the stepping in update().
    write(1.0f);
}

void FadeInOutAnim::startFadeOutAnimImmidiate() {
    write(0.0f);
}

void FadeInOutAnim::startFadeInAnim(float durationTime, float minimumAlphaVal,
                                    float maximumAlphaVal) {
    minimumAlpha = minimumAlphaVal;
    maximumAlpha = maximumAlphaVal;
    duration = durationTime;
    runAnim = true;
}

void FadeInOutAnim::startFadeOutAnim(float durationTime, float minimumAlphaVal,
                                     float maximumAlphaVal) {
    // The bounds are stored crosswise for a fade towards transparent.
    minimumAlpha = maximumAlphaVal;
    maximumAlpha = minimumAlphaVal;
    duration = durationTime;
    runAnim = true;
}

}  // namespace game

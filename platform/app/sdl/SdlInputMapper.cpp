/*
 * Converts SDL events into touches and keys on an Input, keeping just enough state to pair each
 * press with its release. `handle` picks the event apart and sends pointer positions through
 * `fromWindow` or `fromNormalized`, which depend on the sizes last given to `setSizes`. A held
 * mouse button and the finger map decide whether later motion and release events count, and
 * `releaseAll` empties both.
 */
#include "platform/app/sdl/SdlInputMapper.h"

#include <SDL.h>

#include "platform/input/Input.h"
#include "platform/input/ScreenSide.h"

namespace engine {

// Both sizes are kept at 1 or more, so `fromWindow` cannot divide by zero when SDL reports an
// empty window.
void SdlInputMapper::setSizes(Vec2 windowSize, Vec2 drawableSize) {
    window_ = glm::max(windowSize, Vec2(1.0f));
    drawable_ = glm::max(drawableSize, Vec2(1.0f));
}

// Scales window units to pixels and flips y, since SDL counts from the top. With a 400x800 window
// and an 800x1600 drawable, (100, 200) becomes (200, 1200).
Vec2 SdlInputMapper::fromWindow(float x, float y) const {
    const Vec2 k = drawable_ / window_;
    return {x * k.x, drawable_.y - y * k.y};
}

Vec2 SdlInputMapper::fromNormalized(float x, float y) const {
    return {x * drawable_.x, (1.0f - y) * drawable_.y};
}

void SdlInputMapper::tapHalf(Input& input, ScreenSide side) {
    // Ids run from 5000 to 5999 and then start over, so quick taps in a row each get their own
    // finger.
    input.tap(kKeyTapFirstId + (keyTaps_++ % 1000), tapPoint(side, drawable_));
}

bool SdlInputMapper::handle(const SDL_Event& ev, Input& input) {
    switch (ev.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT)
                return false;
            // A second press without a release sends no new touch, but still counts as used.
            if (!mouseDown_)
                input.touchDown(0, fromWindow(static_cast<float>(ev.button.x),
                                              static_cast<float>(ev.button.y)));
            mouseDown_ = true;
            return true;
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return false;
            input.touchMove(
                0, fromWindow(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT ||
                !mouseDown_)
                return false;
            input.touchUp(0);
            mouseDown_ = false;
            return true;
        case SDL_FINGERDOWN: {
            // The lowest id not held by another finger.
            int id = 1;
            // The map is ordered by SDL's finger id, not by ours, so each candidate is checked
            // against all entries. With 1 and 3 held, the first pass rejects 1 and the second
            // accepts 2.
            for (bool taken = true; taken;) {
                taken = false;
                for (const auto& [sdlId, used] : fingers_)
                    if (used == id) taken = true;
                if (taken) ++id;
            }
            fingers_[ev.tfinger.fingerId] = id;
            input.touchDown(id, fromNormalized(ev.tfinger.x, ev.tfinger.y));
            return true;
        }
        case SDL_FINGERMOTION: {
            auto it = fingers_.find(ev.tfinger.fingerId);
            // Unknown fingers are ignored, such as one still on the glass after `releaseAll`.
            if (it == fingers_.end()) return false;
            input.touchMove(it->second, fromNormalized(ev.tfinger.x, ev.tfinger.y));
            return true;
        }
        case SDL_FINGERUP: {
            auto it = fingers_.find(ev.tfinger.fingerId);
            if (it == fingers_.end()) return false;
            input.touchUp(it->second);
            fingers_.erase(it);
            return true;
        }
        case SDL_KEYDOWN: {
            // Auto-repeat of a held key is swallowed, whichever key it is, so holding one does not
            // tap again.
            if (ev.key.repeat) return true;
            const SDL_Keycode k = ev.key.keysym.sym;
            if (k == SDLK_f || k == SDLK_LEFT) {
                tapHalf(input, ScreenSide::Left);
            } else if (k == SDLK_j || k == SDLK_RIGHT) {
                tapHalf(input, ScreenSide::Right);
            } else if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) {
                input.keyDown(Key::Back);
            } else if (k == SDLK_p || k == SDLK_PAUSE) {
                input.keyDown(Key::Pause);
            } else {
                return false;
            }
            return true;
        }
        default:
            return false;
    }
}

// Touches are cancelled, not ended with `touchUp`. Release events that arrive afterwards find no
// held button or finger and are ignored.
void SdlInputMapper::releaseAll(Input& input) {
    if (mouseDown_) input.touchCancel(0);
    mouseDown_ = false;
    for (const auto& [sdlId, id] : fingers_) input.touchCancel(id);
    fingers_.clear();
}

}  // namespace engine

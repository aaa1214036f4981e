/*
 * Turns a player's decisions into injected touches. A tap goes down at once and its id waits in a
 * slot until liftPending, run first in the next frame, sends the matching up. Button presses go
 * down and up in one call and take no slot.
 */
#include "game/autoplay/Fingers.h"

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/ScreenSide.h"
#include "platform/ui/UI.h"

namespace game::autoplay {

void Fingers::liftPending(engine::Engine& e) {
    for (int& slot : pendingUp_)
        if (slot >= 0) {
            e.input().touchUp(slot);
            slot = -1;
        }
}

void Fingers::tap(engine::Engine& e, int side) {
    // Ids count up from 1000, so a new touch does not share one with a finger still waiting to
    // lift.
    const int id = nextTouchId_++;
    const engine::ScreenSide half =
        side == 0 ? engine::ScreenSide::Left : engine::ScreenSide::Right;
    e.input().touchDown(id, engine::tapPoint(half, e.screenSize()));
    for (int& slot : pendingUp_)
        if (slot < 0) {
            slot = id;
            return;
        }
    e.input().touchUp(id);  // no free slot: lift at once (held back a frame by the input layer)
}

void Fingers::pressVisible(engine::Engine& e, const char* name) {
    const engine::UIElement* element = e.ui().visibleElement(name);
    if (!element) return;
    e.input().tap(nextTouchId_++, element->screenRect().center());
}

void Fingers::startNextRun(engine::Engine& e) {
    pressVisible(e, "How2PlayPlayButton");
    pressVisible(e, "PlayButton");
    pressVisible(e, "RetryButton");
}

}  // namespace game::autoplay

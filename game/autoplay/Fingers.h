#pragma once
/// The built-in players' hands: one-frame taps on a half of the screen and presses of visible
/// buttons, injected as touches exactly like a person's. Between runs they press whichever of
/// the start buttons shows, so the players play run after run.

#include "platform/core/Types.h"

namespace engine {
class Engine;
}

namespace game::autoplay {

class Fingers {
public:
    /// Call first in every frame: lifts the fingers put down in the last one.
    void liftPending(engine::Engine& engine);
    /// A tap on the left (0) or right (1) half where every tap on a half lands, lifted in the
    /// next frame.
    void tap(engine::Engine& engine, int side);
    /// Down and up on the centre of the UI element `name` when it shows
    /// (UISystem::visibleElement).
    void pressVisible(engine::Engine& engine, const char* name);
    /// Presses whichever start button shows (how-to-play, home, game over).
    void startNextRun(engine::Engine& engine);

private:
    int pendingUp_[3] = {-1, -1, -1};  ///< touch ids to lift next frame
    int nextTouchId_ = 1000;
};

}  // namespace game::autoplay

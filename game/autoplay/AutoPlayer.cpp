#include "game/autoplay/AutoPlayer.h"

#include <cmath>

#include "game/autoplay/TrackView.h"
#include "game/model/ApplicationModel.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/time/FrameClock.h"

namespace game {

using engine::SceneObject;
using namespace autoplay;

namespace {

/// Land this far past the start of the next cube: the rest of it is room for the next hop.
float aimPastBegin() {
    return reach() + 0.15f;
}

/// A tap goes in before the hop shows; until then the ball still sits on its lane.
constexpr double HOP_SHOWS_AFTER = 0.1;

}  // namespace

void AutoPlayer::playBall(engine::Engine& e, const SceneObject& ball, int side, double now) {
    const engine::Vec3 p = ball.position();
    const float lane = laneUnder(side, p);
    if (std::isnan(lane)) return;
    double& tappedAt = tappedAt_[static_cast<size_t>(side)];
    if (tappedAt >= 0.0 && now - tappedAt < HOP_SHOWS_AFTER) return;

    const float speed = runSpeed(ball);
    const float touchdown = p.z + speed * hopAirTime();
    Span next;
    if (!track_.nextCube(otherLane(side, lane), touchdown, next)) return;
    const bool aimed = touchdown >= next.begin + aimPastBegin();
    const bool leaving = p.z + speed * 0.05f >= track_.supportEnd(lane, p.z);
    if (!aimed && !leaving) return;
    fingers_.tap(e, side);
    tappedAt = now;
}

void AutoPlayer::beforeFrame(engine::Engine& e) {
    fingers_.liftPending(e);
    if (!ApplicationModel::isPlayingState()) {
        // Whatever screen shows, start the next run (in the window it plays on and on).
        fingers_.startNextRun(e);
        return;
    }
    const double now = e.clock().unscaledTime();
    track_.refresh(e.scene());
    for (int side = 0; side < 2; ++side)
        if (const SceneObject* ball = track_.ball(side)) playBall(e, *ball, side, now);
}

}  // namespace game

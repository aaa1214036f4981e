/*
 * Each frame works out, for either ball, when a hop would land it on the next cube of the other
 * lane, and draws the cue from that time. The track view is refreshed once, before both sides read
 * it. A side with no hop due has its root hidden.
 */
#include "game/ui/HopCue.h"

#include <algorithm>
#include <cmath>

#include "game/model/ApplicationModel.h"
#include "game/persistence/SharedPreferences.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UI.h"

namespace game {

using namespace autoplay;

bool HopCue::wanted() {
    return SharedPreferences::CheckShowHow2Play() &&
           SharedPreferences::LoadBestScore() < LEARNT_SCORE;
}

bool HopCue::window(int side, double& early, double& late) const {
    const engine::SceneObject* ball = balls[static_cast<size_t>(side)];
    if (!ball) return false;
    const engine::Vec3 p = ball->position();
    const float lane = laneUnder(side, p);
    const float speed = runSpeed(*ball);
    if (std::isnan(lane) || speed <= 0.0f) return false;  // in the air: the hop is on its way
    const float carriedUntil = track_.supportEnd(lane, p.z);
    // Allows a ball's reach beyond the cube's end, as the ball is still carried while it overlaps
    // the edge.
    if (carriedUntil < p.z - reach()) return false;  // falling
    const float flight = speed * hopAirTime();
    Span next;
    if (!track_.nextCube(otherLane(side, lane), p.z + flight, next)) return false;
    // Come down a ball's reach past the cube's near end: a hop that comes down shorter meets
    // the front edge, which takes speed the ball gets back only at its next landing.
    early = (next.begin + reach() - flight - p.z) / speed;
    // The earlier of two limits: rolling off the present cube, or overshooting the next one. Say
    // speed 5, flight 3, reach 0.5, ball at 0, support to 2, next cube 4 to 8: early is 0.3 s,
    // late is min(2.5, 4.5) / 5 = 0.5 s, so the cue shows.
    late = std::min(carriedUntil + reach() - p.z, next.end - reach() - flight - p.z) / speed;
    return late > 0.0 && early - LEAD < 0.0;
}

void HopCue::show(int side, bool on, double untilHop) {
    const Side& s = sides[static_cast<size_t>(side)];
    if (!s.root) return;
    if (s.root->activeSelf() != on) s.root->setActive(on);
    if (!on) return;
    const bool now = untilHop <= 0.0;
    // At 0.35 s before the hop approach is 0.5, giving scale 1.4 and alpha 0.425.
    const float approach = now ? 0.0f : static_cast<float>(untilHop / LEAD);  // 1 -> 0
    const float scale = 1.0f + (START_SCALE - 1.0f) * approach;
    s.root->setLocalScale({scale, scale, 1.0f});
    if (s.disc) s.disc->color.a = now ? 0.85f : 0.25f + 0.35f * (1.0f - approach);
    if (s.label && s.label->text() != (now ? "TAP" : "")) s.label->setText(now ? "TAP" : "");
}

void HopCue::update() {
    const bool on =
        ApplicationModel::isPlayingState() && ApplicationModel::score < LEARNT_SCORE && wanted();
    if (on) track_.refresh(object().scene());
    for (int side = 0; side < 2; ++side) {
        double early = 0.0, late = 0.0;
        const bool due = on && window(side, early, late);
        show(side, due, early);
    }
}

}  // namespace game

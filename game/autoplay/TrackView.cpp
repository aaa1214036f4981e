#include "game/autoplay/TrackView.h"

#include <algorithm>
#include <cmath>

#include "game/balls/Ball3D.h"
#include "game/model/Tuning.h"
#include "game/persistence/Constants.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Physics.h"

namespace game::autoplay {

namespace {

constexpr float HALF_WIDTH = tuning::TRACK_WIDTH * 0.5f;
/// A cube above this height is still sinking onto the track (or parked off it).
constexpr float SETTLED_HEIGHT = 0.5f;
/// Closer than this to a sub-lane's x the ball sits on it (a hop snaps exactly onto it).
constexpr float ON_LANE = 0.01f;

bool onLane(float x, float lane) {
    return std::fabs(x - lane) < HALF_WIDTH;
}

}  // namespace

float reach() {
    return tuning::BALL_RADIUS;
}

float hopAirTime() {
    return 2.0f * Ball3D::HOP_UP_SPEED / tuning::GRAVITY;
}

// The sub-lanes lie 2.25 apart on both tracks, so at 6 units per second a hop crosses in 0.375 s.
float hopSideTime() {
    return (LANES[0][1] - LANES[0][0]) / Ball3D::HOP_SIDE_SPEED;
}

float laneUnder(int side, engine::Vec3 ball) {
    for (float lane : LANES[side])
        if (std::fabs(ball.x - lane) < ON_LANE) return lane;
    return NAN;
}

// Compares exactly, so `lane` has to be a value out of LANES, as laneUnder returns it; anything
// else, NAN included, gives the first sub-lane.
float otherLane(int side, float lane) {
    return lane == LANES[side][0] ? LANES[side][1] : LANES[side][0];
}

void TrackView::refresh(const engine::Scene& scene) {
    if (&scene == scene_ && scene.structureVersion() == version_) return;
    scene_ = &scene;
    version_ = scene.structureVersion();
    cubes_.clear();
    pieces_.clear();
    balls_[0] = scene.find("BallLeft");
    balls_[1] = scene.find("BallRight");
    for (const auto& obj : scene.objects()) {
        const bool cube = obj->tag() == Constants::TAG_CUBE_ITEM;
        if (cube) cubes_.push_back(obj.get());
        if (cube || obj->tag() == "Runway") pieces_.push_back(obj.get());
    }
    carriers_.reserve(pieces_.size());
}

bool TrackView::nextCube(float lane, float z, Span& out) const {
    bool found = false;
    for (const engine::SceneObject* obj : cubes_) {
        if (!obj->activeInHierarchy()) continue;
        const engine::Vec3 p = obj->position();
        if (!onLane(p.x, lane) || p.y > SETTLED_HEIGHT) continue;
        const float half = obj->localScale().z * 0.5f;
        const Span s{p.z - half, p.z + half};
        if (s.end - reach() < z) continue;
        if (!found || s.begin < out.begin) {
            out = s;
            found = true;
        }
    }
    return found;
}

float TrackView::supportEnd(float lane, float z) const {
    // The pieces that may carry a ball on this lane, looked at once.
    carriers_.clear();
    for (const engine::SceneObject* obj : pieces_) {
        if (!obj->activeInHierarchy()) continue;
        const engine::Vec3 p = obj->position();
        if (!onLane(p.x, lane) || p.y > SETTLED_HEIGHT) continue;
        const float half = obj->localScale().z * 0.5f;
        carriers_.push_back({p.z - half, p.z + half});
    }
    // Pieces that meet carry the ball on: the runway hands it to the first cube.
    float end = -1e9f;
    for (float at = z;;) {
        float reached = end;
        for (const Span& s : carriers_)
            if (s.begin <= at + reach() && s.end + reach() >= at)
                reached = std::max(reached, s.end);
        if (reached <= end) return end;
        end = at = reached;
    }
}

float runSpeed(const engine::SceneObject& ball) {
    const auto* body = ball.get<engine::Rigidbody>();
    return body ? body->velocity().z : 0.0f;
}

}  // namespace game::autoplay

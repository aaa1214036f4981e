#include "game/autoplay/AutoPlayer.h"

#include <cmath>

#include "game/balls/Ball3D.h"
#include "game/flow/ApplicationModel.h"
#include "game/persistence/Constants.h"
#include "game/scene/Tuning.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/ui/UI.h"

namespace game {

using engine::SceneObject;

namespace {

constexpr float LANES[2][2] = {{-3.75f, -1.5f}, {1.5f, 3.75f}};
constexpr float HALF_WIDTH = tuning::TRACK_WIDTH * 0.5f;
constexpr float REACH =
    tuning::BALL_RADIUS;  ///< how far past a cube's end the ball still rolls on it

struct Span {
    float begin = 0.0f, end = 0.0f;
};

bool onLane(float x, float lane) {
    return std::fabs(x - lane) < HALF_WIDTH;
}

/// The cube the ball can still land on in `lane`, nearest ahead of `touchdownZ`.
bool nextCube(const engine::Scene& scene, float lane, float touchdownZ, Span& out) {
    bool found = false;
    for (const auto& obj : scene.objects()) {
        if (obj->tag() != Constants::TAG_CUBE_ITEM || !obj->activeInHierarchy()) continue;
        const engine::Vec3 p = obj->position();
        if (!onLane(p.x, lane) || p.y > 0.5f) continue;  // parked, other lane, or still sinking
        const float half = obj->localScale().z * 0.5f;
        const Span s{p.z - half, p.z + half};
        if (s.end - REACH < touchdownZ) continue;
        if (!found || s.begin < out.begin) {
            out = s;
            found = true;
        }
    }
    return found;
}

/// End of whatever carries the ball on its own lane at depth z (a cube or the start runway).
float supportEnd(const engine::Scene& scene, float lane, float z) {
    float end = -1e9f;
    for (const auto& obj : scene.objects()) {
        const bool track = obj->tag() == Constants::TAG_CUBE_ITEM || obj->tag() == "Runway";
        if (!track || !obj->activeInHierarchy()) continue;
        const engine::Vec3 p = obj->position();
        if (!onLane(p.x, lane)) continue;
        const float half = obj->localScale().z * 0.5f;
        if (p.z - half <= z + REACH && p.z + half + REACH >= z) end = std::max(end, p.z + half);
    }
    return end;
}

}  // namespace

AutoPlayer::AutoPlayer(Skill skill, uint32_t seed)
    : skill_(skill), random_(seed * 2654435761u + 17u) {}

float AutoPlayer::hopAirTime() {
    return 2.0f * Ball3D::HOP_UP_SPEED / tuning::GRAVITY;
}

void AutoPlayer::tap(engine::Engine& e, int side) {
    const engine::Vec2 screen = e.screenSize();
    const int id = nextTouchId_++;
    e.input().touchDown(id, {screen.x * (side == 0 ? 0.25f : 0.75f), screen.y * 0.35f});
    for (int& slot : pendingUp_)
        if (slot < 0) {
            slot = id;
            return;
        }
    e.input().touchUp(id);  // no free slot: lift at once (held back a frame by the input layer)
}

void AutoPlayer::pressVisible(engine::Engine& e, const char* name) {
    SceneObject* obj = e.scene().find(name);
    if (!obj || !obj->activeInHierarchy()) return;
    auto* element = obj->get<engine::UIElement>();
    if (!element || element->screenRect().width <= 0) return;  // not laid out yet
    const int id = nextTouchId_++;
    e.input().touchDown(id, element->screenRect().center());
    e.input().touchUp(id);
}

void AutoPlayer::planBall(engine::Engine& e, SceneObject& ballObj, int side, BallPlan& plan,
                          double now) {
    if (plan.tapAt >= 0.0) {
        if (now >= plan.tapAt) {
            tap(e, side);
            plan.tapAt = -1.0;
            plan.tappedAt = now;
        }
        return;
    }
    // A hop is under way until the ball sits exactly on a sub-lane again; right after a tap the
    // ball has not left its lane yet.
    const engine::Vec3 p = ballObj.position();
    auto near = [&](float lane) { return std::fabs(p.x - lane) < 0.01f; };
    const float lane = near(LANES[side][0])   ? LANES[side][0]
                       : near(LANES[side][1]) ? LANES[side][1]
                                              : NAN;
    if (std::isnan(lane)) return;
    if (plan.tappedAt >= 0.0 && now - plan.tappedAt < 0.1) return;

    const float other = lane == LANES[side][0] ? LANES[side][1] : LANES[side][0];
    const auto* body = ballObj.get<engine::Rigidbody>();
    const float speed = body ? body->velocity().z : 0.0f;
    const float touchdown = p.z + speed * hopAirTime();
    Span next;
    if (!nextCube(e.scene(), other, touchdown, next)) return;

    // Land just past the start of the next cube: the rest of it is room for the next hop.
    const bool human = skill_ == Skill::Human;
    const float aim = human ? 1.2f : REACH + 0.15f;
    const bool aimed = touchdown >= next.begin + aim;
    const bool leaving = p.z + speed * 0.05f >= supportEnd(e.scene(), lane, p.z);
    if (!aimed && !leaving) return;
    if (!human) {
        tap(e, side);
        plan.tappedAt = now;
        return;
    }
    // Reaction noise: tens of milliseconds either side of the moment a player would aim for.
    const double jitter = (random_.value() + random_.value() + random_.value() - 1.5) * 0.06;
    plan.tapAt = now + std::max(0.0, 0.03 + jitter);
}

void AutoPlayer::beforeFrame(engine::Engine& e) {
    for (int& slot : pendingUp_)
        if (slot >= 0) {
            e.input().touchUp(slot);
            slot = -1;
        }
    if (!ApplicationModel::isPlayingState()) {
        // Whatever screen shows, start the next run (in the window it plays on and on).
        pressVisible(e, "How2PlayPlayButton");
        pressVisible(e, "PlayButton");
        pressVisible(e, "RetryButton");
        return;
    }
    const double now = e.clock().unscaledTime();
    SceneObject* balls[2] = {e.scene().find("BallLeft"), e.scene().find("BallRight")};
    for (int side = 0; side < 2; ++side)
        if (balls[side]) planBall(e, *balls[side], side, plans_[static_cast<size_t>(side)], now);
}

}  // namespace game

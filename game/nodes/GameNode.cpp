/*
 * Converts between screen and world space through the scene's Screen service and its main camera,
 * and fetches sprites from the asset store. The conversions dereference the main camera without a
 * test, so one must exist before they are called.
 */
#include "game/nodes/GameNode.h"

#include "platform/assets/AssetStore.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Screen.h"
#include "platform/render/Camera.h"

namespace game {

namespace {
const engine::Screen& screenOf(const engine::Component& c) {
    return c.object().scene().service<engine::Screen>();
}
}  // namespace

Vec3 GameNode::ScreenToWorldPoint(Vec3 pos) const {
    const engine::Screen& view = screenOf(*this);
    const engine::Vec2 screen = view.size();
    // Whole pixels, as the device reports them.
    const float w = static_cast<float>(static_cast<int>(screen.x));
    const float h = static_cast<float>(static_cast<int>(screen.y));
    return view.mainCamera()->screenToWorldPoint(Vec3(pos.x * w, pos.y * h, pos.z));
}

void GameNode::setPosition(Vec3 pos) {
    object().setPosition(ScreenToWorldPoint(pos));
}

// Projects the box's top left and bottom right corners, both on the plane z = 0; the box's own
// depth is not used.
ScreenRect GameNode::BoundsToScreenRect(const Bounds& bounds) const {
    const Vec3 min = bounds.center - bounds.extents;
    const Vec3 max = bounds.center + bounds.extents;
    const engine::Screen& view = screenOf(*this);
    const engine::Camera& cam = *view.mainCamera();
    const Vec3 t = cam.worldToScreenPoint(Vec3(min.x, max.y, 0.0f));
    const Vec3 b = cam.worldToScreenPoint(Vec3(max.x, min.y, 0.0f));
    const float h = static_cast<float>(static_cast<int>(view.size().y));
    // Screen points count y from the bottom and the rectangle from the top. With a height of 800,
    // a top at 600 and a bottom at 500 give y 200 and height 100.
    return ScreenRect{t.x, h - t.y, b.x - t.x, t.y - b.y};
}

const engine::Sprite* GameNode::LoadResource(const std::string& name) const {
    return object().scene().service<engine::AssetStore>().sprite(name);
}

// Static: it has no scene to ask, so it takes the engine's asset store.
const engine::Sprite* GameNode::LoadResourceSprite(const std::string& name) {
    return engine::Engine::current().assets().sprite(name);
}

}  // namespace game

/*
 * Measures the sprite at scale 1 and sets x and y to the ratio of the camera's view to that size.
 */
#include "game/ui/ScaleToFitScreen.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderers.h"

namespace game {

void ScaleToFitScreen::Resize() {
    auto* renderer = object().get<engine::SpriteRenderer>();
    if (!renderer) return;
    // Back to scale 1 before measuring, so the ratios start from the unscaled sprite and not from
    // an earlier fit.
    object().setLocalScale(engine::Vec3(1.0f));
    const engine::Vec2 extents = renderer->boundsExtents();
    const float spriteWidth = extents.x * 2.0f;
    const float spriteHeight = extents.y * 2.0f;
    const engine::Screen& view = object().scene().service<engine::Screen>();
    const float worldHeight = view.mainCamera()->orthographicSize * 2.0f;
    const engine::Vec2 screen = view.size();
    // An orthographic size of 5 gives a height of 10; on a 1920 by 1080 screen the width is 10 /
    // 1080 * 1920, about 17.8.
    const float worldWidth = worldHeight / static_cast<float>(static_cast<int>(screen.y)) *
                             static_cast<float>(static_cast<int>(screen.x));
    engine::Vec3 s = object().localScale();
    s.x = worldWidth / spriteWidth;
    object().setLocalScale(s);
    s = object().localScale();
    s.y = worldHeight / spriteHeight;
    object().setLocalScale(s);
}

}  // namespace game

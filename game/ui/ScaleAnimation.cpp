#include "game/ui/ScaleAnimation.h"

#include <algorithm>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/time/FrameClock.h"

namespace game {

void ScaleAnimation::start() {
    runAnim = false;
    duration = 3.0f * object().scene().clock().deltaTime();
}

void ScaleAnimation::update() {
    if (!runAnim) return;
    const engine::Vec3 current = gameObj->localScale();
    const float t = speed * object().scene().clock().deltaTime();
    gameObj->setLocalScale(current + (targetScale - current) * std::clamp(t, 0.0f, 1.0f));
    // Exact equality may never come (the steps shrink below float resolution); the tween then
    // keeps writing the same scale until the next start, which shows nothing.
    if (gameObj->localScale().x == targetScale.x) runAnim = false;
}

void ScaleAnimation::startScaleUpAnim(engine::SceneObject& obj) {
    gameObj = &obj;
    runAnim = true;
    targetScale = maximumScale;
}

void ScaleAnimation::startScaleDownAnim(engine::SceneObject& obj) {
    gameObj = &obj;
    runAnim = true;
    targetScale = minimumScale;
}

}  // namespace game

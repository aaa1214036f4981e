/*
 * Turns by elapsed frame time, so the speed is independent of frame rate.
 */
#include "game/shop/Ball3DScript.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/time/FrameClock.h"

namespace game {

void Ball3DScript::update() {
    const float s = isChoose ? -SPIN_DEGREES_PER_SECOND : SPIN_DEGREES_PER_SECOND;
    const float t = object().scene().clock().deltaTime();
    // A 0.02 s frame gives 0.9 degrees per axis.
    object().rotateWorld(engine::Vec3(s * t));
}

}  // namespace game

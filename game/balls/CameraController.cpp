#include "game/balls/CameraController.h"

#include "game/model/ApplicationModel.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"

namespace game {

void CameraController::awake() {
    pos = object().position();
    cam = object().get<engine::Camera>();
}

void CameraController::start() {
    if (!cam) return;
    // The main camera is handed the screen's size by the engine.
    const engine::Vec2 screen = cam->screenSize();
    const int quotient = static_cast<int>(screen.x) / static_cast<int>(screen.y);
    // Taller than wide: open the view so both tracks fit side by side.
    if (quotient == 0) cam->fieldOfView = TALL_SCREEN_FIELD_OF_VIEW;
}

void CameraController::update() {
    if (!ApplicationModel::isPlayingState()) return;
    const float z = (ballLeft->object().position().z + ballRight->object().position().z) * 0.5f -
                    FOLLOW_DISTANCE;
    const Vec3 own = object().position();
    object().setPosition(Vec3(own.x, own.y, z));
    if (centerCube) {
        const Vec3 c = centerCube->position();
        centerCube->setPosition(Vec3(c.x, c.y, z));
    }
}

void CameraController::ResetPosition() {
    object().setPosition(pos);
}

void VerticalLeft::start() {
    setPosition(Vec3(0.0f, 0.5f, 1.0f));
}

void VerticalRight::start() {
    setPosition(Vec3(1.0f, 0.5f, 1.0f));
}

}  // namespace game

/*
 * Hops a ball between two x positions while it runs along z, both through the rigidbody's
 * velocity. SwitchPosition starts a hop, and update ends it once x reaches the far side.
 * runVelocity keeps the run speed apart from the hop, so resetVelocity can restore it on landing.
 * awake has to fetch the rigidbody before a hop, restart or stop.
 */
#include "game/balls/Ball3D.h"

#include "game/model/ApplicationModel.h"
#include "game/persistence/SharedPreferences.h"
#include "game/services/Haptics.h"
#include "game/shop/BallKit.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Physics.h"
#include "platform/render/Renderers.h"
#include "platform/services/Services.h"
#include "platform/time/FrameClock.h"

namespace game {

void Ball3D::awake() {
    rb = object().get<engine::Rigidbody>();
}

void Ball3D::update() {
    if (!ApplicationModel::isPlayingState()) return;
    const float dt = object().scene().clock().deltaTime();
    if (isRunning) object().rotateWorld(Vec3(SPIN_DEGREES_PER_SECOND * dt, 0.0f, 0.0f));
    if (!isJumping) return;

    const Vec3 p = object().position();
    // In the air this still names the side the hop left, so it picks the edge to test; it flips on
    // landing.
    if (atleftPosition) {
        if (p.x >= rightPosition.x) {
            resetVelocity();
            // A frame can carry x past the lane, and laneUnder accepts a ball only within 0.01 of
            // it, so x is snapped while y and z stay.
            object().setPosition(Vec3(rightPosition.x, p.y, p.z));
            atleftPosition = false;
            isJumping = false;
        }
    } else if (p.x <= leftPosition.x) {
        resetVelocity();
        object().setPosition(Vec3(leftPosition.x, p.y, p.z));
        atleftPosition = true;
        isJumping = false;
    }
}

void Ball3D::SwitchPosition() {
    // A second hop in the air would add its side and up speeds to the first.
    if (isJumping) return;
    Vec3 v = rb->velocity();
    v += Vec3(atleftPosition ? HOP_SIDE_SPEED : -HOP_SIDE_SPEED, 0.0f, 0.0f);
    v += Vec3(0.0f, HOP_UP_SPEED, 0.0f);
    rb->setVelocity(v);
    isJumping = true;
    Haptics::MakeHopBuzz(object().scene().service<engine::Device>());
}

void Ball3D::SetPosition() {
    object().setPosition(atleftPosition ? leftPosition : rightPosition);
}

void Ball3D::RetryGame() {
    isJumping = false;
    rb->setUseGravity(true);
    runVelocity = Vec3(0.0f, 0.0f, START_SPEED);
    resetVelocity();
    isRunning = true;
}

void Ball3D::resetVelocity() {
    rb->setVelocity(Vec3(0.0f));
    rb->setAngularVelocity(Vec3(0.0f));
    rb->setVelocity(runVelocity);
}

void Ball3D::speedUp() {
    // The body picks the new speed up at the next resetVelocity, such as the end of a hop.
    if (runVelocity.z < MAX_SPEED) runVelocity.z += SPEED_STEP;
}

void Ball3D::StopRun() {
    // Zeroed first, because resetVelocity copies it into the body.
    runVelocity = Vec3(0.0f);
    resetVelocity();
    rb->setUseGravity(false);
    isRunning = false;
}

void Ball3D::beginAt(Vec3 left, Vec3 right, bool startLeft) {
    leftPosition = left;
    rightPosition = right;
    atleftPosition = startLeft;
    SetPosition();
    wearKit();
    isRunning = false;
}

void Ball3D::restartOn(bool startLeft) {
    // Qualified to run the base restart, not the subclass's RetryGame, which itself calls
    // restartOn.
    Ball3D::RetryGame();
    atleftPosition = startLeft;
    SetPosition();
    wearKit();
}

void Ball3D::wearKit() {
    // A kit without a material keeps whatever the ball wore before.
    const engine::Material* material = kitMaterial(SharedPreferences::getCurrentBallKitId());
    if (auto* r = object().get<engine::MeshRenderer>(); r && material)
        r->setSharedMaterial(material);
}

void BallLeft3D::start() {
    beginAt(leftScreenPosition, rightScreenPosition, true);
}
void BallLeft3D::RetryGame() {
    restartOn(true);
}
void BallLeft3D::setCurrentMaterial() {
    wearKit();
}
const engine::Material* BallLeft3D::kitMaterial(int kitId) const {
    return BallKit::GetBallLeft(kitId);
}

void BallRight3D::start() {
    beginAt(leftScreenPosition, rightScreenPosition, false);
}
void BallRight3D::RetryGame() {
    restartOn(false);
}
void BallRight3D::setCurrentMaterial() {
    wearKit();
}
const engine::Material* BallRight3D::kitMaterial(int kitId) const {
    return BallKit::GetBallRight(kitId);
}

}  // namespace game

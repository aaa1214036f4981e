// Rigidbody and Collider members: they reach the Bullet body through the world's record.
#include "platform/physics/Physics.h"
#include "platform/physics/bullet/PhysicsCore.h"

namespace engine {

namespace {
btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
/// The simulated Bullet body, or null while the rigidbody is out of the world or kinematic.
btRigidBody* simulated(detail::PhysicsBody* b) {
    return b && b->inWorld && b->isDynamic() ? b->body.get() : nullptr;
}
}  // namespace

Collider::~Collider() {
    if (body_) body_->core->destroyBody(*body_);
}

void Collider::settingsChanged() {
    if (body_) body_->core->noteSettings(*body_);
}

void Rigidbody::settingsChanged() {
    if (body_) body_->core->noteSettings(*body_);
}

Rigidbody::~Rigidbody() {
    if (body_) body_->core->detachRigidbody(*body_);
}

Vec3 Rigidbody::velocity() const {
    if (btRigidBody* b = simulated(body_)) return toVec(b->getLinearVelocity());
    return velocity_;
}

void Rigidbody::setVelocity(Vec3 v) {
    velocity_ = v;
    if (btRigidBody* b = simulated(body_)) b->setLinearVelocity(toBt(v));
}

Vec3 Rigidbody::angularVelocity() const {
    if (btRigidBody* b = simulated(body_)) return toVec(b->getAngularVelocity());
    return angularVelocity_;
}

void Rigidbody::setAngularVelocity(Vec3 w) {
    angularVelocity_ = w;
    if (btRigidBody* b = simulated(body_)) b->setAngularVelocity(toBt(w));
}

void Rigidbody::setUseGravity(bool on) {
    useGravity_ = on;
    if (simulated(body_)) body_->core->applyGravity(*body_);
}

}  // namespace engine

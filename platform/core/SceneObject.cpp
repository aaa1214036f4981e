#include "platform/core/SceneObject.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

bool SceneObject::activeInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void SceneObject::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    if (active && scene_->launched() && activeInHierarchy()) scene_->awakeTree(*this);
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorld) {
        setPosition(worldPos);
        setRotation(worldRot);
    }
    touchTransform();
}

void SceneObject::touchTransform() { ++transformVersion_; }

void SceneObject::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    touchTransform();
}

void SceneObject::setLocalRotation(Quat q) {
    localRotation_ = q;
    touchTransform();
}

void SceneObject::setLocalScale(Vec3 s) {
    localScale_ = s;
    touchTransform();
}

Vec3 SceneObject::transformPoint(Vec3 local) const {
    const Vec3 p = localRotation_ * (localScale_ * local) + localPosition_;
    return parent_ ? parent_->transformPoint(p) : p;
}

Vec3 SceneObject::position() const { return parent_ ? parent_->transformPoint(localPosition_) : localPosition_; }

void SceneObject::setPosition(Vec3 world) {
    if (!parent_) {
        localPosition_ = world;
    } else {
        // Invert the parent's transform: p = R (S l) + t  =>  l = S^-1 R^-1 (p - t).
        const Vec3 s = parent_->lossyScale();
        const Vec3 rel = glm::inverse(parent_->rotation()) * (world - parent_->position());
        localPosition_ = Vec3(s.x != 0 ? rel.x / s.x : 0, s.y != 0 ? rel.y / s.y : 0, s.z != 0 ? rel.z / s.z : 0);
    }
    touchTransform();
}

Quat SceneObject::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void SceneObject::setRotation(Quat world) {
    localRotation_ = parent_ ? glm::inverse(parent_->rotation()) * world : world;
    touchTransform();
}

Vec3 SceneObject::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void SceneObject::rotateWorld(Vec3 eulerDegrees) {
    const Quat rx = glm::angleAxis(glm::radians(eulerDegrees.x), Vec3(1, 0, 0));
    const Quat ry = glm::angleAxis(glm::radians(eulerDegrees.y), Vec3(0, 1, 0));
    const Quat rz = glm::angleAxis(glm::radians(eulerDegrees.z), Vec3(0, 0, 1));
    setRotation(glm::normalize(rz * ry * rx * rotation()));
}

void SceneObject::attach(std::unique_ptr<Component> component) {
    component->object_ = this;
    Component* raw = component.get();
    components_.push_back(std::move(component));
    // A behaviour added to a live, active object wakes at once, as it would at launch.
    if (auto* b = dynamic_cast<Behaviour*>(raw); b && scene_->launched() && activeInHierarchy()) {
        b->awoken_ = true;
        b->awake();
    }
}

// Behaviour timers live here so Component.h stays free of engine includes.
void Behaviour::invokeRepeating(std::function<void()> fn, float first, float period) {
    Engine& e = Engine::current();
    e.timers().add(this, std::move(fn), e.clock().time(), first, period);
}

void Behaviour::cancelInvoke() { Engine::current().timers().cancel(this); }

}  // namespace engine

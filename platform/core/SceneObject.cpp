/*
 * Keeps each object's place in the scene tree along with its local transform and components. World
 * values are worked out on demand by walking up the parents, so moving a parent needs no pass over
 * its children. Changes are announced through counters: the scene's structure and hierarchy
 * versions mark its cached walks and the cached activity as stale, and a per-object counter marks
 * transform changes. Once the scene has launched, activating an object or attaching a behaviour
 * can also wake behaviours.
 */
#include "platform/core/SceneObject.h"

#include "platform/core/StableMath.h"

#include <algorithm>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Scene.h"
#include "platform/time/FrameClock.h"
#include "platform/time/Timers.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

bool SceneObject::activeInHierarchy() const {
    // Asked for every body, behaviour and element several times a frame; activity changes a
    // few times a frame at most.
    const uint64_t version = scene_->hierarchyVersion_;
    if (activeSeen_ == version) return activeCached_;
    bool active = true;
    // Stops at the first inactive object: one hidden ancestor hides everything below it.
    for (const SceneObject* o = this; o && active; o = o->parent_) active = o->active_;
    activeSeen_ = version;
    activeCached_ = active;
    return active;
}

void SceneObject::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    ++scene_->hierarchyVersion_;
    // The version bump must come first, or activeInHierarchy() would return the answer cached
    // before the change. Under a hidden parent nothing wakes yet; awakeTree gets here when that
    // parent is shown.
    if (active && scene_->launched() && activeInHierarchy()) scene_->awakeTree(*this);
}

void SceneObject::setName(std::string name) {
    if (name == name_) return;
    name_ = std::move(name);
    ++scene_->structureVersion_;
}

void SceneObject::setTag(std::string tag) {
    if (tag == tag_) return;
    tag_ = std::move(tag);
    ++scene_->structureVersion_;
}

// `parent` must not be this object or a descendant, or the walks up the parents would never end.
// keepWorld preserves position and rotation, not scale.
void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
    // Read before relinking, while the old parent chain still applies.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    ++scene_->structureVersion_;
    ++scene_->hierarchyVersion_;
    if (keepWorld) {
        setPosition(worldPos);
        setRotation(worldRot);
    }
    touchTransform();
}

// Moves only this object's counter; descendants keep theirs although their world pose changes too.
void SceneObject::touchTransform() {
    ++transformVersion_;
}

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

Vec3 SceneObject::position() const {
    return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

void SceneObject::setPosition(Vec3 world) {
    // Invert the parent's whole world matrix: exact even under non-uniform scales up the chain.
    localPosition_ =
        parent_ ? Vec3(glm::inverse(parent_->worldMatrix()) * glm::vec4(world, 1.0f)) : world;
    touchTransform();
}

glm::mat4 SceneObject::worldMatrix() const {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) *
                      glm::mat4_cast(localRotation_) * glm::scale(glm::mat4(1.0f), localScale_);
    return parent_ ? parent_->worldMatrix() * local : local;
}

Quat SceneObject::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void SceneObject::setRotation(Quat world) {
    localRotation_ = parent_ ? glm::inverse(parent_->rotation()) * world : world;
    touchTransform();
}

// Multiplies scales per axis and ignores rotations, so it is only approximate when a rotated child
// sits under a non-uniform scale.
Vec3 SceneObject::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void SceneObject::rotateWorld(Vec3 eulerDegrees) {
    // Spinning objects turn by the same angles frame after frame: the turn is kept for them
    // (compared bit for bit, so a -0 is not taken for a 0).
    if (!turnKept_ || std::memcmp(&eulerDegrees, &turnDegrees_, sizeof eulerDegrees) != 0) {
        const Quat rx = stable::angleAxis(glm::radians(eulerDegrees.x), Vec3(1, 0, 0));
        const Quat ry = stable::angleAxis(glm::radians(eulerDegrees.y), Vec3(0, 1, 0));
        const Quat rz = stable::angleAxis(glm::radians(eulerDegrees.z), Vec3(0, 0, 1));
        // The rightmost factor acts first: X, then Y, then Z. Degrees (90,90,0) take +Y to +Z,
        // then to +X.
        turn_ = rz * ry * rx;
        turnDegrees_ = eulerDegrees;
        turnKept_ = true;
    }
    // Multiplying on the left turns about the world axes; normalizing keeps rounding errors from
    // building up over many frames.
    setRotation(glm::normalize(turn_ * rotation()));
}

// Wakes nothing, so a copied tree can have its references remapped before any awake hook runs.
void SceneObject::attachQuiet(std::unique_ptr<Component> component) {
    component->object_ = this;
    components_.push_back(std::move(component));
    ++scene_->structureVersion_;
}

void SceneObject::attach(std::unique_ptr<Component> component) {
    component->object_ = this;
    Component* raw = component.get();
    components_.push_back(std::move(component));
    ++scene_->structureVersion_;
    // A behaviour added to a live, active object wakes at once, as it would at launch.
    if (Behaviour* b = raw->asBehaviour(); b && scene_->launched() && activeInHierarchy())
        Scene::wake(*b);
}

// Behaviour timers live here so Component.h stays free of the scene's includes.
void Behaviour::invokeRepeating(std::function<void()> fn, float first, float period) {
    // The behaviour must already be attached, since the scene is reached through its object.
    // `this` is the key cancelInvoke later passes.
    const Scene& scene = object().scene();
    scene.timers().add(this, std::move(fn), scene.clock().time(), first, period);
}

void Behaviour::cancelInvoke() {
    object().scene().timers().cancel(this);
}

}  // namespace engine

#include "platform/core/Scene.h"

namespace engine {

SceneObject& Scene::create(std::string name, SceneObject* parent) {
    objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
    SceneObject& obj = *objects_.back();
    if (parent) obj.setParent(parent, false);
    return obj;
}

void Scene::awakeTree(SceneObject& root) {
    if (!root.activeSelf()) return;
    for (const auto& c : root.components()) {
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->awoken_) {
            b->awoken_ = true;
            b->awake();
        }
    }
    // Copy: an awake hook may re-parent or create objects.
    const std::vector<SceneObject*> children = root.children();
    for (SceneObject* child : children) awakeTree(*child);
}

void Scene::launch() {
    if (launched_) return;
    launched_ = true;
    // Scene order, as each object is first reached; awake hooks may create more objects.
    for (size_t i = 0; i < objects_.size(); ++i) {
        SceneObject& obj = *objects_[i];
        if (!obj.activeInHierarchy()) continue;
        for (const auto& c : obj.components()) {
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->awoken_) {
                b->awoken_ = true;
                b->awake();
            }
        }
    }
}

void Scene::runStarts() {
    for (size_t i = 0; i < objects_.size(); ++i) {
        SceneObject& obj = *objects_[i];
        if (!obj.activeInHierarchy()) continue;
        for (const auto& c : obj.components()) {
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->awoken_ && !b->started_) {
                b->started_ = true;
                b->start();
            }
        }
    }
}

void Scene::runUpdates() {
    for (size_t i = 0; i < objects_.size(); ++i) {
        SceneObject& obj = *objects_[i];
        if (!obj.activeInHierarchy()) continue;
        for (const auto& c : obj.components()) {
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->started_) b->update();
        }
    }
}

SceneObject* Scene::find(std::string_view name) const {
    for (const auto& o : objects_)
        if (o->name() == name) return o.get();
    return nullptr;
}

SceneObject* Scene::findWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (o->tag() == tag) return o.get();
    return nullptr;
}

}  // namespace engine

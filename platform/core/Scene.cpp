#include "platform/core/Scene.h"

#include <stdexcept>
#include <typeinfo>

namespace engine {

SceneObject& Scene::create(std::string name, SceneObject* parent) {
    objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
    ++structureVersion_;
    SceneObject& obj = *objects_.back();
    if (parent) obj.setParent(parent, false);
    return obj;
}

namespace {
/// Refuses a tree with a component that cannot be copied before anything is created.
void checkCopyable(const SceneObject& obj) {
    for (const auto& c : obj.components()) {
        if (c->clone()) continue;
        const Component& component = *c;  // typeid of a plain reference: clang warns on *c
        throw std::logic_error(std::string("instantiate: a ") + typeid(component).name() + " on '" +
                               obj.name() + "' cannot be copied");
    }
    for (const SceneObject* child : obj.children()) checkCopyable(*child);
}
}  // namespace

SceneObject& Scene::copyTree(const SceneObject& original, SceneObject* parent, CloneMap& map,
                             std::vector<Component*>& copies) {
    SceneObject& copy = create(original.name(), parent);
    copy.setTag(original.tag());
    copy.active_ = original.active_;  // set directly: nothing wakes before the tree is wired
    ++hierarchyVersion_;
    copy.setLocalPosition(original.localPosition());
    copy.setLocalRotation(original.localRotation());
    copy.setLocalScale(original.localScale());
    map.add(&original, &copy);
    for (const auto& c : original.components()) {
        std::unique_ptr<Component> dup = c->clone();  // checked copyable
        map.add(c.get(), dup.get());
        copies.push_back(dup.get());
        copy.attachQuiet(std::move(dup));
    }
    // Copy the child list first: creating objects never touches it, but stay safe.
    const std::vector<SceneObject*> children = original.children();
    for (const SceneObject* child : children) copyTree(*child, &copy, map, copies);
    return copy;
}

SceneObject& Scene::instantiate(const SceneObject& original, SceneObject* parent) {
    checkCopyable(original);
    CloneMap map;
    std::vector<Component*> copies;
    SceneObject& root = copyTree(original, parent, map, copies);
    for (Component* c : copies) c->remapReferences(map);
    if (launched_ && root.activeInHierarchy()) awakeTree(root);
    return root;
}

namespace {

/// Calls `fn` for every behaviour of `obj`, in component order. By index: a hook may add a
/// component to its own object, which would move the list under an iterator; the new one is
/// visited too, as objects created during a walk are.
template <class Fn>
void forBehaviours(const SceneObject& obj, Fn&& fn) {
    for (size_t i = 0; i < obj.components().size(); ++i)
        if (Behaviour* b = obj.components()[i]->asBehaviour()) fn(*b);
}

}  // namespace

void Scene::wake(Behaviour& b) {
    if (b.awoken_) return;
    b.awoken_ = true;
    b.object().scene().unstarted_.push_back(&b);
    b.awake();
}

template <class Fn>
void Scene::forActiveBehaviours(Fn&& fn) {
    // Most objects carry no behaviour (UI elements, pool members' parts) and most of those
    // that do are hidden: walk the behaviours found when the scene's structure last changed,
    // object by object in scene order, asking an object's activity again only when some
    // activity changed.
    if (behaviourObjectsVersion_ != structureVersion_ || behaviourObjectsEnd_ > objects_.size()) {
        behaviourRuns_.clear();
        behaviours_.clear();
        for (size_t i = 0; i < objects_.size(); ++i) {
            const auto& comps = objects_[i]->components();
            BehaviourRun run{objects_[i].get(), static_cast<uint32_t>(behaviours_.size()), 0,
                             static_cast<uint32_t>(comps.size())};
            for (const auto& c : comps)
                if (Behaviour* b = c->asBehaviour()) behaviours_.push_back(b);
            run.end = static_cast<uint32_t>(behaviours_.size());
            if (run.end != run.begin) behaviourRuns_.push_back(run);
        }
        behaviourObjectsVersion_ = structureVersion_;
        behaviourObjectsEnd_ = objects_.size();
    }
    const size_t known = behaviourObjectsEnd_;
    for (size_t k = 0; k < behaviourRuns_.size(); ++k) {
        BehaviourRun& run = behaviourRuns_[k];
        if (run.activeSeen != hierarchyVersion_) {
            run.active = run.object->activeInHierarchy();
            run.activeSeen = hierarchyVersion_;
        }
        if (!run.active) continue;
        for (uint32_t b = run.begin; b < run.end; ++b) fn(*behaviours_[b]);
        // A hook attached a component to this object during the walk: visited too, by index.
        const auto& comps = run.object->components();
        for (size_t i = run.components; i < comps.size(); ++i)
            if (Behaviour* b = comps[i]->asBehaviour()) fn(*b);
    }
    // A hook may create objects, which land at the end: they are visited in this walk too.
    for (size_t i = known; i < objects_.size(); ++i) {
        const SceneObject& obj = *objects_[i];
        if (obj.activeInHierarchy()) forBehaviours(obj, fn);
    }
}

void Scene::awakeTree(SceneObject& root) {
    if (!root.activeSelf()) return;
    forBehaviours(root, wake);
    // Copy: an awake hook may re-parent or create objects.
    const std::vector<SceneObject*> children = root.children();
    for (SceneObject* child : children) awakeTree(*child);
}

void Scene::launch() {
    if (launched_) return;
    launched_ = true;
    forActiveBehaviours(wake);
}

void Scene::runStarts() {
    // Most frames start nothing: the scene-order walk runs only when a woken behaviour that
    // waits for its start is active (one hidden before its first frame waits until shown).
    if (unstarted_.size() == idleCount_ && hierarchyVersion_ == idleVersion_) return;
    bool due = false;
    for (const Behaviour* b : unstarted_) due = due || b->object().activeInHierarchy();
    if (!due) {
        idleCount_ = unstarted_.size();
        idleVersion_ = hierarchyVersion_;
        return;
    }
    idleCount_ = ~size_t(0);  // the list changes: look again next time
    forActiveBehaviours([](Behaviour& b) {
        if (!b.awoken_ || b.started_) return;
        b.started_ = true;
        b.start();
    });
    std::erase_if(unstarted_, [](const Behaviour* b) { return b->started_; });
}

void Scene::runUpdates() {
    forActiveBehaviours([](Behaviour& b) {
        if (b.started_) b.update();
    });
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

#pragma once
/// Components attach to a SceneObject and are owned by it. Behaviours are components with
/// lifecycle hooks that the engine calls in its fixed frame order (see platform/engine/Engine.h).

#include <functional>
#include <memory>
#include <unordered_map>

namespace engine {

class SceneObject;
class Component;

/// What an `instantiate` copied: originals to copies, for objects and components. Remapping a
/// reference that points inside the copied tree makes it point at the copy; any other
/// reference is left as it is.
class CloneMap {
public:
    void add(const SceneObject* from, SceneObject* to) { objects_[from] = to; }
    void add(const Component* from, Component* to) { components_[from] = to; }
    void remap(SceneObject*& ref) const {
        if (auto it = objects_.find(ref); it != objects_.end()) ref = it->second;
    }
    template <class T>
    void remap(T*& ref) const {
        if (auto it = components_.find(ref); it != components_.end())
            ref = static_cast<T*>(it->second);
    }

private:
    std::unordered_map<const SceneObject*, SceneObject*> objects_;
    std::unordered_map<const Component*, Component*> components_;
};

class Component {
public:
    virtual ~Component() = default;
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    /// The object this component is attached to; valid for the component's whole life.
    SceneObject& object() const { return *object_; }
    /// This component as a behaviour, or null: a cheap test for the per-frame loops.
    virtual class Behaviour* asBehaviour() { return nullptr; }

    /// A copy of this component's settings for `Scene::instantiate`, not yet attached; null
    /// when the type cannot be copied (instantiate then refuses the whole tree).
    virtual std::unique_ptr<Component> clone() const { return nullptr; }
    /// After a whole tree was copied: point references into the tree at the copies.
    virtual void remapReferences(const CloneMap& /*map*/) {}

private:
    friend class SceneObject;
    SceneObject* object_ = nullptr;
};

class Behaviour : public Component {
public:
    Behaviour* asBehaviour() override { return this; }
    /// Once, when the object is first active in the hierarchy after the scene launched.
    virtual void awake() {}
    /// Once, before the first update after awake.
    virtual void start() {}
    /// Every frame while the object is active in the hierarchy.
    virtual void update() {}
    /// A solid contact with `other` began (from the physics step, main thread).
    virtual void onCollisionEnter(SceneObject& /*other*/) {}
    /// A trigger overlap with `other` began.
    virtual void onTriggerEnter(SceneObject& /*other*/) {}
    /// A touch went down on this object's collider, picked through its 3D layer's camera.
    virtual void onPointerDown() {}
    /// That touch was lifted (wherever it is now).
    virtual void onPointerUp() {}
    /// That touch was lifted over this object's collider again: a tap.
    virtual void onPointerClick() {}

    /// Calls `fn` after `first` seconds of scaled time, then every `period` seconds.
    void invokeRepeating(std::function<void()> fn, float first, float period);
    /// Cancels every timer this behaviour started.
    void cancelInvoke();

    bool isAwake() const { return awoken_; }
    bool isStarted() const { return started_; }

private:
    friend class Scene;
    friend class SceneObject;
    bool awoken_ = false;
    bool started_ = false;
};

}  // namespace engine

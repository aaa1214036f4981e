#pragma once
/// A SceneObject has a name, a tag, an active flag, a transform and owned components.
/// Transforms are stored local to the parent; world accessors compose the parent chain.
/// Every write to the transform bumps `transformVersion()`, which lets the physics world
/// tell code-driven moves from its own write-backs.

#include <memory>

#include <glm/mat4x4.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Types.h"

namespace engine {

class Scene;

class SceneObject {
public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name);  ///< a change of the scene's structure, as a tag's is
    const std::string& tag() const { return tag_; }
    /// A new tag changes the scene's structure (what is found by tag may be kept).
    void setTag(std::string tag);
    Scene& scene() const { return *scene_; }

    // --- activity ---
    bool activeSelf() const { return active_; }
    /// True when this object and all its ancestors are active.
    bool activeInHierarchy() const;
    /// Shows or hides the object and its children. Behaviours of an object that becomes
    /// active for the first time are awoken at once and started before the next update.
    void setActive(bool active);

    // --- hierarchy ---
    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    /// Re-parents, keeping the world position when `keepWorld` is true.
    void setParent(SceneObject* parent, bool keepWorld = true);

    // --- transform ---
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p);
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q);
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);

    Vec3 position() const;
    void setPosition(Vec3 worldPosition);
    Quat rotation() const;
    void setRotation(Quat worldRotation);
    /// Product of the scales along the parent chain (rotation ignored).
    Vec3 lossyScale() const;
    /// Rotates by Euler angles in degrees about the world x, y and z axes (in that order).
    void rotateWorld(Vec3 eulerDegrees);
    /// Local-to-world matrix (translation · rotation · scale up the parent chain).
    glm::mat4 worldMatrix() const;
    /// Maps a local point to the world.
    Vec3 transformPoint(Vec3 local) const;
    uint64_t transformVersion() const { return transformVersion_; }

    // --- components ---
    template <class T, class... Args>
    T& add(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }
    /// First component of type T (or derived), also on inactive objects; nullptr if none.
    template <class T>
    T* get() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    /// First component of type T on this object or its descendants, depth first.
    template <class T>
    T* getInChildren() const {
        if (auto* t = get<T>()) return t;
        for (auto* child : children_)
            if (auto* t = child->getInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    void attach(std::unique_ptr<Component> component);
    /// Attaches without waking a behaviour (instantiate wakes the tree once it is wired).
    void attachQuiet(std::unique_ptr<Component> component);
    void touchTransform();

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 localScale_{1.0f};
    uint64_t transformVersion_ = 1;
    std::vector<std::unique_ptr<Component>> components_;
    // activeInHierarchy() as of the scene's hierarchy version `activeSeen_` (0: never asked).
    mutable uint64_t activeSeen_ = 0;
    mutable bool activeCached_ = false;
    // rotateWorld's last turn and the angles it was made from.
    bool turnKept_ = false;
    Vec3 turnDegrees_{0.0f};
    Quat turn_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace engine

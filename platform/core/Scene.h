#pragma once
/// The scene owns every SceneObject for its whole life, in creation ("scene") order, and runs
/// the behaviour lifecycle: awake at launch or first activation, start before the first update,
/// update every frame for objects active in the hierarchy. It is handed the frame clock and the
/// timers its behaviours schedule on, and carries the other services they use (services());
/// all must outlive it. Behaviours reach every platform service through their scene.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/SceneObject.h"
#include "platform/core/SceneServices.h"

namespace engine {

class FrameClock;
class Timers;

class Scene {
public:
    Scene(FrameClock& clock, Timers& timers) : clock_(&clock), timers_(&timers) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// Creates an object under `parent` (or at the root). The scene owns it.
    SceneObject& create(std::string name, SceneObject* parent = nullptr);

    /// A deep copy of `original` and its children under `parent` (or at the root), keeping the
    /// local transforms, names, tags and active flags. Every component is copied; references
    /// that pointed inside the copied tree point at the copies (remapReferences). The copy's
    /// behaviours wake once the whole tree is wired, if it is active in a launched scene.
    /// Throws std::logic_error naming the first component type that cannot be copied.
    SceneObject& instantiate(const SceneObject& original, SceneObject* parent = nullptr);

    /// Awakes every behaviour of objects active in the hierarchy, in scene order.
    /// Objects created or activated afterwards are awoken when they become active.
    void launch();
    bool launched() const { return launched_; }

    /// Starts behaviours awoken since the last call (objects active in the hierarchy).
    void runStarts();
    /// Updates every started behaviour whose object is active in the hierarchy, in scene order.
    void runUpdates();

    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
    /// First object with this name, or nullptr.
    SceneObject* find(std::string_view name) const;
    /// First object with this tag, or nullptr.
    SceneObject* findWithTag(std::string_view tag) const;
    /// Bumped whenever an object is created, a component attached, or a parent, tag or name
    /// changed: what is derived from the scene's shape (the UI's trees, the track pieces by
    /// tag) is rebuilt only when it moves.
    uint64_t structureVersion() const { return structureVersion_; }

    /// The clock whose scaled time the behaviours' timers count; behaviours set the global
    /// time scale on it too.
    FrameClock& clock() const { return *clock_; }
    Timers& timers() const { return *timers_; }
    /// The platform services of this scene, by type (`scene.service<Audio>()`).
    SceneServices& services() { return services_; }
    template <class T>
    T& service() const {
        return services_.get<T>();
    }

private:
    friend class SceneObject;
    void awakeTree(SceneObject& root);
    SceneObject& copyTree(const SceneObject& original, SceneObject* parent, CloneMap& map,
                          std::vector<Component*>& copies);
    static void wake(Behaviour& b);
    template <class Fn>
    void forActiveBehaviours(Fn&& fn);

    FrameClock* clock_;
    Timers* timers_;
    SceneServices services_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    bool launched_ = false;
    uint64_t structureVersion_ = 0;
    /// Bumped whenever an object's active flag or a parent changes: every object's cached
    /// activeInHierarchy() is stale then (the walk up its parents is done again once).
    uint64_t hierarchyVersion_ = 1;
    std::vector<Behaviour*> unstarted_;  ///< woken behaviours not yet started
    // The last look found none of the `idleCount_` waiting behaviours active, as of this
    // hierarchy version: until either changes, no walk is due.
    size_t idleCount_ = ~size_t(0);
    uint64_t idleVersion_ = 0;
    /// The behaviours of one object that carries some, and its activity as last asked.
    struct BehaviourRun {
        const SceneObject* object = nullptr;
        uint32_t begin = 0, end = 0;  ///< its range in behaviours_, in component order
        uint32_t components = 0;      ///< its component count when found
        uint64_t activeSeen = 0;      ///< hierarchy version `active` was read at (0: never)
        bool active = false;
    };
    /// The objects that carry a behaviour and their behaviours, as of behaviourObjectsVersion_
    /// (a behaviour attached during a walk to an object without one waits for the next).
    std::vector<BehaviourRun> behaviourRuns_;
    std::vector<Behaviour*> behaviours_;
    uint64_t behaviourObjectsVersion_ = ~uint64_t(0);
    size_t behaviourObjectsEnd_ = 0;  ///< objects_.size() when they were found
};

}  // namespace engine

#pragma once
/// The process-wide contact registry: cubes and bonus items hand every contact that begins on
/// them to CollisionFactory, which passes it to the registered listeners in registration order.
/// Listeners are non-owning; one that is destroyed unregisters itself, so a later scene in the
/// same process never reaches a dead listener.

#include <vector>

#include "game/nodes/GameNode.h"

namespace engine {
class SceneObject;
}

namespace game {

using engine::SceneObject;

class CollisionListener {
public:
    virtual ~CollisionListener() = default;
    virtual void OnCollision(SceneObject& object1, SceneObject& object2) = 0;
};

class TriggerListener {
public:
    virtual ~TriggerListener() = default;
    virtual void OnTrigger(SceneObject& object1, SceneObject& object2) = 0;
};

class CollisionFactory {
public:
    CollisionFactory() = delete;
    static void registerCollision(CollisionListener* collisionListener);
    static void registerTrigger(TriggerListener* triggerListener);
    /// Removes every registration of the listener (called when it is destroyed).
    static void unregisterCollision(const CollisionListener* collisionListener);
    static void unregisterTrigger(const TriggerListener* triggerListener);

    static void OnCollisionEnter(SceneObject& object1, SceneObject& object2);
    static void OnTriggerEnter(SceneObject& object1, SceneObject& object2);

    static std::vector<CollisionListener*> collisionListteners;
    static std::vector<TriggerListener*> triggerListteners;
};

/// Forwards collisions that begin on its object: (this object, the other body).
class CollisionGameNode : public GameNode {
public:
    void onCollisionEnter(SceneObject& other) override;
};

/// Forwards trigger overlaps that begin on its object: (this object, the other collider).
class TriggerGameNode : public GameNode {
public:
    void onTriggerEnter(SceneObject& other) override;
};

}  // namespace game

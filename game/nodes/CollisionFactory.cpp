/*
 * Passes contacts from scene nodes to listeners through two static lists, one for collisions and
 * one for triggers. The engine callback on a node adds the node's own object as the first argument
 * and calls the factory, which calls the listeners one after another.
 */
#include "game/nodes/CollisionFactory.h"

#include <algorithm>

#include "platform/core/SceneObject.h"

namespace game {

std::vector<CollisionListener*> CollisionFactory::collisionListteners;
std::vector<TriggerListener*> CollisionFactory::triggerListteners;

void CollisionFactory::registerCollision(CollisionListener* collisionListener) {
    // Duplicates are not filtered: a listener registered twice is called twice for each contact.
    collisionListteners.push_back(collisionListener);
}

void CollisionFactory::registerTrigger(TriggerListener* triggerListener) {
    triggerListteners.push_back(triggerListener);
}

void CollisionFactory::unregisterCollision(const CollisionListener* listener) {
    std::erase(collisionListteners, listener);
}

void CollisionFactory::unregisterTrigger(const TriggerListener* listener) {
    std::erase(triggerListteners, listener);
}

void CollisionFactory::OnCollisionEnter(SceneObject& object1, SceneObject& object2) {
    // Index loop: a listener may register another while handling the contact.
    for (size_t i = 0; i < collisionListteners.size(); ++i)
        collisionListteners[i]->OnCollision(object1, object2);
}

void CollisionFactory::OnTriggerEnter(SceneObject& object1, SceneObject& object2) {
    // The size is read again on each pass, so a listener added by a handler also receives this
    // same overlap.
    for (size_t i = 0; i < triggerListteners.size(); ++i)
        triggerListteners[i]->OnTrigger(object1, object2);
}

void CollisionGameNode::onCollisionEnter(SceneObject& other) {
    CollisionFactory::OnCollisionEnter(object(), other);
}

void TriggerGameNode::onTriggerEnter(SceneObject& other) {
    CollisionFactory::OnTriggerEnter(object(), other);
}

}  // namespace game

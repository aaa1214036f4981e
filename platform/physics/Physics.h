#pragma once
/// Rigid bodies, colliders and triggers on Bullet, behind a Bullet-free interface.
///
/// - An object with a Collider and no Rigidbody (or a kinematic one) is moved by code: the
///   physics world copies its transform into Bullet before each step, and never writes it back,
///   so positions keep the exact floats code wrote. Teleports carry no velocity.
/// - A dynamic Rigidbody is simulated; after each step its transform is read back. A transform
///   written by code (a landing snap) is pushed into Bullet before the next step.
/// - Fixed steps of `fixedStep` seconds are taken from an accumulator of scaled time.
/// - A contact or trigger overlap is reported once, when it begins, to every behaviour on both
///   objects (`onCollisionEnter` / `onTriggerEnter`, with the other object). Touching pairs are
///   tracked per fixed step, so a contact that begins and ends within one frame is not missed.
///   Solid contacts need a dynamic body in the pair; a trigger also reports against a kinematic
///   one. A step's events are dispatched after the step, the earlier-registered object first;
///   an object that a callback turned inactive receives no more of them.
/// - Only objects active in the hierarchy take part.

#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Types.h"

namespace engine {

class SceneObject;
class Scene;

namespace detail {
struct PhysicsBody;  // the world's record of one collider (Bullet backend)
struct PhysicsCore;  // the Bullet world behind PhysicsWorld
}  // namespace detail

/// Shape settings apply at the next fixed step. They are set through setters so that the
/// world reads again only the bodies whose settings changed.
class Collider : public Component {
public:
    ~Collider() override;  ///< leaves the physics world
    bool isTrigger() const { return isTrigger_; }
    void setTrigger(bool trigger) { set(isTrigger_, trigger); }
    /// Collision layer: colliders meet (contacts, triggers) only colliders of the same layer,
    /// so a menu's pick shapes never touch the run's bodies. Ray picks may ask for one layer.
    int layer() const { return layer_; }
    void setLayer(int layer) { set(layer_, layer); }
    float friction() const { return friction_; }
    void setFriction(float friction) { set(friction_, friction); }
    float restitution() const { return restitution_; }
    void setRestitution(float restitution) { set(restitution_, restitution); }

protected:
    template <class T>
    void set(T& field, T value) {
        field = value;
        settingsChanged();
    }
    /// Tells the world to read this collider's settings again before its next step.
    void settingsChanged();

private:
    friend struct detail::PhysicsCore;
    bool isTrigger_ = false;
    int layer_ = 0;
    float friction_ = 0.0f;
    float restitution_ = 0.0f;
    detail::PhysicsBody* body_ =
        nullptr;  ///< owned by the physics world; null until it first sees it
};

/// A box of `size` in the object's local units (a unit cube by default), scaled by the object.
class BoxCollider : public Collider {
public:
    Vec3 size() const { return size_; }
    void setSize(Vec3 size) { set(size_, size); }

private:
    Vec3 size_{1.0f};
};

/// A sphere of `radius` in local units, scaled by the largest axis of the object's scale.
class SphereCollider : public Collider {
public:
    float radius() const { return radius_; }
    void setRadius(float radius) { set(radius_, radius); }

private:
    float radius_ = 0.5f;
};

/// Drives the first collider of its object: dynamic (simulated) or kinematic (moved by code).
/// Velocities set while the body is out of the world are applied when it enters.
class Rigidbody : public Component {
public:
    ~Rigidbody() override;
    float mass() const { return mass_; }
    void setMass(float mass) { set(mass_, mass); }
    bool isKinematic() const { return isKinematic_; }
    void setKinematic(bool kinematic) { set(isKinematic_, kinematic); }
    float linearDamping() const { return linearDamping_; }
    void setLinearDamping(float damping) { set(linearDamping_, damping); }
    float angularDamping() const { return angularDamping_; }
    void setAngularDamping(float damping) { set(angularDamping_, damping); }

    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;  ///< radians per second
    void setAngularVelocity(Vec3 w);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);

private:
    friend struct detail::PhysicsCore;
    template <class T>
    void set(T& field, T value) {
        field = value;
        settingsChanged();
    }
    void settingsChanged();
    /// The record of the collider this body drives, owned by the physics world; null until
    /// the world first sees the body.
    detail::PhysicsBody* body_ = nullptr;
    float mass_ = 1.0f;
    bool isKinematic_ = false;
    float linearDamping_ = 0.0f;
    float angularDamping_ = 0.0f;
    Vec3 velocity_{0.0f};
    Vec3 angularVelocity_{0.0f};
    bool useGravity_ = true;
};

struct RaycastHit {
    SceneObject* object = nullptr;
    Vec3 point{0.0f};
    float distance = 0.0f;
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void setGravity(Vec3 g);
    Vec3 gravity() const;
    void setFixedStep(float seconds) { fixedStep_ = seconds; }
    float fixedStep() const { return fixedStep_; }

    /// Advances by `scaledSeconds` in whole fixed steps (the remainder carries over) and
    /// dispatches contact-begin events after each step. Scans `scene` for new colliders.
    void step(Scene& scene, float scaledSeconds);
    /// Closest collider hit by the ray within `maxDistance` (triggers included), if any;
    /// `layer` ≥ 0 only sees colliders of that collision layer.
    bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                 int layer = -1) const;

    int bodyCount() const;
    int stepsTaken() const { return steps_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    float fixedStep_ = 1.0f / 120.0f;
    double accumulator_ = 0.0;
    int steps_ = 0;
};

}  // namespace engine

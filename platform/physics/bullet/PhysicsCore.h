#pragma once
/// Internal to the Bullet backend of platform/physics (never included outside this folder):
/// the Bullet world (set up by BulletSetup.h), and the world's record of every collider it
/// has seen.
///
/// Each step the core scans the scene for new colliders, adds and removes bodies as objects
/// change activity, pushes code-written transforms into Bullet, steps once, writes dynamic
/// bodies back, and turns new touching pairs into contact-begin events. The sync before a
/// frame's second step is left out when nothing ran that could change the scene. Once warmed up it
/// allocates nothing per step: every container is reused, and a static or kinematic body whose
/// object is hidden is parked (kept in Bullet's world, far away and filtered out) rather than
/// removed, so recycling pool members does not free and remake broadphase proxies.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/physics/bullet/BulletSetup.h"

namespace engine::detail {

/// The settings a body was built from; compared with its components' when a setter ran.
struct BodyConfig {
    bool trigger = false;
    int layer = 0;
    float friction = 0.0f;
    float restitution = 0.0f;
    Motion motion = Motion::Static;
    float mass = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    Vec3 boxSize{0.0f};   ///< box colliders
    float radius = 0.0f;  ///< sphere colliders
    bool operator==(const BodyConfig&) const = default;
};

struct PhysicsCore;

/// One collider's body. Owned by the core; the collider and its rigidbody point to it.
struct PhysicsBody {
    PhysicsCore* core = nullptr;
    uint32_t id = 0;  ///< registration serial: orders pairs and events deterministically
    SceneObject* object = nullptr;
    Collider* collider = nullptr;
    BoxCollider* box = nullptr;  ///< exactly one of box and sphere is set
    SphereCollider* sphere = nullptr;
    Rigidbody* rigidbody = nullptr;           ///< the object's rigidbody if it drives this collider
    std::unique_ptr<btCollisionShape> shape;  ///< btBoxShape or btSphereShape, in world units
    std::unique_ptr<btRigidBody> body;        ///< no motion state: transforms are set directly
    BodyConfig config;
    bool sharesObject = false;     ///< another body sits on the same object
    bool inWorld = false;          ///< in Bullet's world, parked or not
    bool parked = false;           ///< in Bullet's world but taking part in nothing (object hidden)
    bool settingsChanged = false;  ///< a setter of its collider or rigidbody ran since the sync
    uint64_t seenVersion = 0;      ///< transform versions (summed up the parent chain) last synced
    Vec3 seenScale{-1.0f};         ///< lossy scale the shape was last sized for
    btTransform synced =
        btTransform::getIdentity();  ///< Bullet transform last pushed or written back

    bool isDynamic() const { return config.motion == Motion::Dynamic; }
    /// In the world and not parked: it collides, triggers and is hit by rays.
    bool takesPart() const { return inWorld && !parked; }
};

/// A touching pair, `a` registered before `b`.
struct Touch {
    uint64_t key = 0;
    PhysicsBody* a = nullptr;
    PhysicsBody* b = nullptr;
    bool trigger = false;
};

struct ContactEvent {
    SceneObject* a = nullptr;
    SceneObject* b = nullptr;
    bool trigger = false;
};

/// Decides which broadphase pairs reach the narrowphase (pairMeets).
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct PhysicsCore {
    PhysicsCore();
    ~PhysicsCore();
    PhysicsCore(const PhysicsCore&) = delete;
    PhysicsCore& operator=(const PhysicsCore&) = delete;

    /// Before each fixed step (and before a raycast): picks up new colliders, activity,
    /// setting changes and code-written transforms.
    void sync(Scene& scene);
    /// One exact Bullet step, then write-back and contact collection.
    void stepOnce(float seconds);
    /// Calls the behaviours for the contacts that began in the last step.
    void dispatchEvents();
    bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, int layer);
    void setGravity(Vec3 g);

    // Called from component destructors and setters.
    void destroyBody(PhysicsBody& b);
    void detachRigidbody(PhysicsBody& b);
    void noteSettings(PhysicsBody& b);
    void applyGravity(PhysicsBody& b);

    PairFilter filter;
    BulletWorld bullet{&filter};  ///< after the filter it uses

    Vec3 gravity{0.0f, -9.81f, 0.0f};
    std::vector<PhysicsBody*> bodies;  ///< every record, in registration order (owned)
    uint32_t nextId = 1;
    int inWorldCount = 0;    ///< bodies taking part (parked ones not counted)
    Scene* scene = nullptr;  ///< the scene last synced
    /// The scene may have changed since the last sync: code ran, a contact callback did, or a
    /// write-back moved an object that carries other bodies or children. Between two steps
    /// of one frame it usually has not, and the second step needs no sync.
    bool sceneChanged = true;
    /// Some body's settingsChanged is set: only then does a sync read settings at all.
    bool settingsChanged = false;
    /// Bumped whenever a body joins, leaves, parks, returns or changes its settings.
    uint64_t membership = 0;
    /// The simulated bodies taking part, in registration order, as of `moversVersion`: the
    /// only ones a step writes back.
    std::vector<PhysicsBody*> movers;
    uint64_t moversVersion = ~uint64_t(0);
    std::vector<size_t> seenComponents;  ///< per scene object: components already scanned
    uint64_t scannedVersion = 0;         ///< the scene's structure when last scanned

    std::vector<Touch> touching;  ///< pairs touching after the last step, sorted by key
    std::vector<Touch> current;   ///< scratch for the step being collected
    std::vector<ContactEvent> events;

private:
    void scan(Scene& scene);
    void registerCollider(Collider& c);
    void linkRigidbody(Rigidbody& rb);
    BodyConfig configOf(const PhysicsBody& b) const;
    void configure(PhysicsBody& b);
    /// Applies the settings of a body whose setters ran, rebuilding it when its motion changed.
    void syncSettings(PhysicsBody& b);
    void applyMaterial(PhysicsBody& b);
    void sizeShape(PhysicsBody& b, Vec3 scale);
    void addToWorld(PhysicsBody& b);
    void removeFromWorld(PhysicsBody& b, bool dropPairs);
    void park(PhysicsBody& b);
    void unpark(PhysicsBody& b);
    void pushTransform(PhysicsBody& b);
    void writeBack(PhysicsBody& b);
    void collectContacts();
    bool wasTouching(uint64_t key) const;
    void dropPairsOf(const PhysicsBody& b);
};

/// Sum of the transform versions up the parent chain: changes whenever the object or one of
/// its ancestors is moved (versions only grow).
uint64_t chainVersion(const SceneObject& o);

}  // namespace engine::detail

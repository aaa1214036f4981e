#pragma once
/// Internal to the Bullet backend of platform/physics, and read by bench/frame_bench, whose
/// configured floor builds its world from it: how this game sets Bullet up, in one place. The
/// world (contact pools, closed-form sphere–box collisions, a broadphase that keeps every proxy
/// in its dynamic tree, split impulses, continuous collision, bounds refreshed only for moving
/// bodies), the rule for which pairs meet, and a body's motion, shape, placement and parking.
/// PhysicsCore adds the scene's bookkeeping on top; none of this knows the scene.

#include <cstdint>
#include <memory>

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include "platform/core/Types.h"

namespace engine::detail {

enum class Motion : uint8_t { Static, Kinematic, Dynamic };

/// Exposes the predictive (CCD) manifolds, which are not contacts yet.
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    bool isPredictive(const btPersistentManifold* m) const {
        for (int i = 0; i < m_predictiveManifolds.size(); ++i)
            if (m_predictiveManifolds[i] == m) return true;
        return false;
    }
};

/// Bullet's dynamic-tree broadphase with every proxy kept in its dynamic tree. Stock, a proxy
/// that rests for a few steps moves to the tree of fixed proxies and back when it moves again,
/// which frees and allocates tree nodes; a track whose boxes are placed and recycled all the
/// time would allocate every frame. Moving within the dynamic tree reuses its nodes.
class TreeBroadphase : public btDbvtBroadphase {
public:
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
};

/// The Bullet objects of one world as the game configures them, in construction order (each
/// outlives those that use it). `filter` decides which broadphase pairs reach the narrowphase.
struct BulletWorld {
    explicit BulletWorld(btOverlapFilterCallback* filter);
    ~BulletWorld();
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    std::unique_ptr<btDefaultCollisionConfiguration> collisionConfig;
    btSphereBoxCollisionAlgorithm::CreateFunc sphereBox;
    btSphereBoxCollisionAlgorithm::CreateFunc boxSphere;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<TreeBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<DynamicsWorld> world;

    /// Exactly one step of `seconds`.
    void step(float seconds) { world->stepSimulation(seconds, 0, seconds); }
};

/// What the pair rule reads of a body.
struct PairTraits {
    const void* owner = nullptr;  ///< the scene object: an object never meets itself
    int layer = 0;
    Motion motion = Motion::Static;
    bool trigger = false;
    bool parked = false;
};

/// Which pairs reach the narrowphase: those of one layer, anything
/// against a dynamic body; otherwise only a trigger against a kinematic body. Never a parked
/// body, never an object against itself.
bool pairMeets(const PairTraits& a, const PairTraits& b);

/// The collision filter group of a body of `motion` (only the ray test reads groups).
int filterGroup(Motion motion);

/// Gives an out-of-world body its motion type: collision flags, mass (inertia follows when
/// the shape is sized) and activation (static bodies may sleep; the others never do, so that
/// gravity changes apply).
void setMotion(btRigidBody& body, Motion motion, bool trigger, float mass);

/// Sizes the body's box (`boxSize` in local units, when `box`) or sphere (`radius`) for the
/// object's lossy `scale`, with its inertia and continuous-collision thresholds.
void sizeShape(btRigidBody& body, bool box, Vec3 boxSize, float radius, Vec3 scale, Motion motion,
               float mass);

/// Puts the body at `t` as code placed it: no velocity derived from the move; a code-moved
/// body's velocities are zero; a resting body in the world gets its bounds refreshed.
void place(DynamicsWorld& world, btRigidBody& body, const btTransform& t, Motion motion,
           bool inWorld);

/// Hidden static and kinematic bodies stay in the world, parked: far away (each on its own
/// spot, `slot` tells which), in no filter group, refused by the pair rule, their pairs
/// dropped. No broadphase proxy is freed and remade when a pool member comes back.
void park(BulletWorld& w, btRigidBody& body, uint32_t slot);
/// Back from the parking place: its group again (placing it is the caller's).
void unpark(btRigidBody& body, Motion motion);

}  // namespace engine::detail

// How the game sets Bullet up: see BulletSetup.h.
#include "platform/physics/bullet/BulletSetup.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace engine::detail {

namespace {

constexpr btScalar STATIC_BOX_MARGIN = 0.001f;
// Where parked bodies wait: far below anything the game builds, each on its own spot so
// that parked bodies do not overlap one another in the broadphase.
constexpr float PARK_DEPTH = -1.0e5f;
constexpr float PARK_SPACING = 100.0f;
// Smallest box half extent or sphere radius, so a zero scale cannot break the shape.
constexpr float MIN_EXTENT = 1e-4f;
// Contact manifolds and pair algorithms kept ready (see BulletWorld::BulletWorld).
constexpr int CONTACT_POOL_SIZE = 64;

btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}

}  // namespace

void TreeBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // The stage about to be processed would move its proxies to the fixed tree: join them to
    // the current stage instead (the lists link through links[1], back through links[0]).
    const int next = (m_stageCurrent + 1) % STAGECOUNT;
    if (btDbvtProxy* head = m_stageRoots[next]) {
        btDbvtProxy* tail = head;
        for (btDbvtProxy* p = head; p; p = p->links[1]) {
            p->stage = m_stageCurrent;
            tail = p;
        }
        btDbvtProxy*& into = m_stageRoots[m_stageCurrent];
        tail->links[1] = into;
        if (into) into->links[0] = tail;
        into = head;
        m_stageRoots[next] = nullptr;
    }
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

BulletWorld::BulletWorld(btOverlapFilterCallback* filter) {
    // Bullet's stock pools hold 4096 contact manifolds and pair algorithms (4.4 MB, every
    // entry touched when built); the filtered pairs of this game never need more than a few
    // at once (4 in long played runs), and past the pool Bullet allocates from the heap.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = CONTACT_POOL_SIZE;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = CONTACT_POOL_SIZE;
    collisionConfig = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher = std::make_unique<btCollisionDispatcher>(collisionConfig.get());
    // Sphere against box in closed form: GJK loses precision on long boxes (a 15-unit track
    // cube), which makes a rolling ball bob and its contact flicker.
    boxSphere.m_swapped = true;
    dispatcher->registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE,
                                            &sphereBox);
    dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                            &boxSphere);
    // The dynamic-tree broadphase only tests bodies that moved against their neighbours,
    // where a flat one tests every pair every step. Its proxies are allocated when bodies
    // enter the world: hidden pool members are parked instead of removed (see park).
    broadphase = std::make_unique<TreeBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                            collisionConfig.get());
    world->getPairCache()->setOverlapFilterCallback(filter);
    // Penetration is always resolved by split impulses (position only), so recovering from
    // it leaves no velocity behind: a resting ball whose gravity is switched off stays put
    // and a landing does not bounce.
    world->getSolverInfo().m_splitImpulse = 1;
    world->getSolverInfo().m_splitImpulsePenetrationThreshold = 0.0f;
    world->getDispatchInfo().m_useContinuous = true;
    // Only awake bodies get their bounds refreshed every step; static ones are refreshed when
    // code moves them (place), so a track of resting boxes costs nothing.
    world->setForceUpdateAllAabbs(false);
}

BulletWorld::~BulletWorld() = default;

bool pairMeets(const PairTraits& a, const PairTraits& b) {
    if (a.parked || b.parked || a.owner == b.owner) return false;
    if (a.layer != b.layer) return false;
    if (a.motion == Motion::Dynamic || b.motion == Motion::Dynamic) return true;
    const bool kinematic = a.motion == Motion::Kinematic || b.motion == Motion::Kinematic;
    return kinematic && (a.trigger || b.trigger);
}

int filterGroup(Motion motion) {
    return motion == Motion::Dynamic     ? btBroadphaseProxy::DefaultFilter
           : motion == Motion::Kinematic ? btBroadphaseProxy::KinematicFilter
                                         : btBroadphaseProxy::StaticFilter;
}

void setMotion(btRigidBody& body, Motion motion, bool trigger, float mass) {
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (motion == Motion::Static) flags |= btCollisionObject::CF_STATIC_OBJECT;
    if (motion == Motion::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body.setMassProps(mass, btVector3(0, 0, 0));  // inertia follows in sizeShape
    body.setCollisionFlags(flags);
    if (motion == Motion::Static)
        body.forceActivationState(ACTIVE_TAG);  // so addRigidBody can put it to sleep
    else
        body.forceActivationState(DISABLE_DEACTIVATION);  // never sleeps: gravity changes apply
}

void sizeShape(btRigidBody& body, bool box, Vec3 boxSize, float radius, Vec3 scale, Motion motion,
               float mass) {
    const Vec3 s = glm::abs(scale);
    const bool dynamic = motion == Motion::Dynamic;
    float minExtent;
    if (box) {
        // Rebuilt in place with exact half extents (no allocation, no drift from rescaling,
        // and a margin that suits the new size).
        Vec3 h = glm::max(glm::abs(boxSize) * s * 0.5f, Vec3(MIN_EXTENT));
        auto* shape = static_cast<btBoxShape*>(body.getCollisionShape());
        shape->~btBoxShape();
        new (shape) btBoxShape(toBt(h));
        // Code-moved boxes get near-sharp edges (Bullet rounds a box by its margin); their
        // dynamic partner brings the margin that keeps GJK robust.
        if (!dynamic) shape->setMargin(std::min(shape->getMargin(), STATIC_BOX_MARGIN));
        minExtent = std::min({h.x, h.y, h.z});
    } else {
        const float r = std::max(std::abs(radius) * std::max({s.x, s.y, s.z}), MIN_EXTENT);
        static_cast<btSphereShape*>(body.getCollisionShape())->setUnscaledRadius(r);
        minExtent = r;
    }
    if (dynamic) {
        btVector3 inertia(0, 0, 0);
        body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
        // Continuous collision once a step moves the body more than half its smallest extent:
        // a 0.45 ball falling at 50 units/s cannot pass through a 0.5 thick box.
        body.setCcdMotionThreshold(0.5f * minExtent);
        body.setCcdSweptSphereRadius(0.9f * minExtent);
    } else {
        body.setCcdMotionThreshold(0.0f);
        body.setCcdSweptSphereRadius(0.0f);
    }
}

void place(DynamicsWorld& world, btRigidBody& body, const btTransform& t, Motion motion,
           bool inWorld) {
    body.setWorldTransform(t);
    // Interpolation = current, so Bullet derives no velocity from a move (a teleported
    // kinematic box must not kick what rests on it).
    body.setInterpolationWorldTransform(t);
    if (motion == Motion::Dynamic) {
        body.updateInertiaTensor();
    } else {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
        body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    }
    if (inWorld && !body.isActive()) world.updateSingleAabb(&body);  // resting bodies
}

void park(BulletWorld& w, btRigidBody& body, uint32_t slot) {
    btBroadphaseProxy* proxy = body.getBroadphaseHandle();
    w.broadphase->getOverlappingPairCache()->removeOverlappingPairsContainingProxy(
        proxy, w.dispatcher.get());
    // No group: rays pass it by; the pair rule refuses it.
    proxy->m_collisionFilterGroup = 0;
    proxy->m_collisionFilterMask = 0;
    btTransform away = btTransform::getIdentity();
    away.setOrigin(btVector3(PARK_SPACING * static_cast<float>(slot % 1000),
                             PARK_DEPTH - PARK_SPACING * static_cast<float>(slot / 1000), 0.0f));
    body.setWorldTransform(away);
    body.setInterpolationWorldTransform(away);
    w.world->updateSingleAabb(&body);
}

void unpark(btRigidBody& body, Motion motion) {
    btBroadphaseProxy* proxy = body.getBroadphaseHandle();
    proxy->m_collisionFilterGroup = filterGroup(motion);
    proxy->m_collisionFilterMask = btBroadphaseProxy::AllFilter;
}

}  // namespace engine::detail

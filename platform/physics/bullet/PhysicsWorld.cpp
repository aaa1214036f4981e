// The physics world on Bullet: see Physics.h for the rules and PhysicsCore.h for the plan.
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Physics.h"
#include "platform/physics/bullet/PhysicsCore.h"

namespace engine {

namespace detail {

namespace {

// A manifold point this close (or closer, negative = penetrating) counts as touching. Bullet
// keeps points up to its breaking threshold (~0.015 for a 0.45 ball); a resting contact sits
// at or below zero, so this leaves room for solver jitter without calling a near miss a touch.
constexpr btScalar TOUCH_DISTANCE = 0.005f;
// A pair already touching stays so while a manifold point is this close (hysteresis: solver
// jitter around TOUCH_DISTANCE must not read as a new contact).
constexpr btScalar KEEP_DISTANCE = 0.02f;
constexpr btScalar STATIC_BOX_MARGIN = 0.001f;
// Where parked bodies wait: far below anything the game builds, each on its own spot so
// that parked bodies do not overlap one another in the broadphase.
constexpr float PARK_DEPTH = -1.0e5f;
constexpr float PARK_SPACING = 100.0f;
// Smallest box half extent or sphere radius, so a zero scale cannot break the shape.
constexpr float MIN_EXTENT = 1e-4f;
// Contact manifolds and pair algorithms kept ready (see PhysicsCore::PhysicsCore).
constexpr int CONTACT_POOL_SIZE = 64;

// Collision filter groups: only the ray test reads them, pairs go through PairFilter.
constexpr int GROUP_DYNAMIC = btBroadphaseProxy::DefaultFilter;
constexpr int GROUP_STATIC = btBroadphaseProxy::StaticFilter;
constexpr int GROUP_KINEMATIC = btBroadphaseProxy::KinematicFilter;

btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

btTransform transformOf(const SceneObject& o) {
    Quat q = o.rotation();
    const float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(len2 > 1e-12f)) q = Quat(1.0f, 0.0f, 0.0f, 0.0f);
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), toBt(o.position()));
}

int groupOf(const PhysicsBody& b) {
    return b.isDynamic()                          ? GROUP_DYNAMIC
           : b.config.motion == Motion::Kinematic ? GROUP_KINEMATIC
                                                  : GROUP_STATIC;
}

PhysicsBody* bodyOf(const btCollisionObject* o) {
    return o ? static_cast<PhysicsBody*>(o->getUserPointer()) : nullptr;
}

uint64_t pairKey(const PhysicsBody& a, const PhysicsBody& b) {
    return (uint64_t(a.id) << 32) | b.id;
}

void dispatchTo(SceneObject& self, SceneObject& other, bool trigger) {
    // By index: a callback may add components to the object.
    const auto& comps = self.components();
    for (size_t i = 0; i < comps.size(); ++i) {
        if (!self.activeInHierarchy()) return;  // a callback turned it off: it left physics
        auto* behaviour = dynamic_cast<Behaviour*>(comps[i].get());
        if (!behaviour) continue;
        if (trigger)
            behaviour->onTriggerEnter(other);
        else
            behaviour->onCollisionEnter(other);
    }
}

}  // namespace

uint64_t chainVersion(const SceneObject& o) {
    uint64_t v = 0;
    for (const SceneObject* p = &o; p; p = p->parent()) v += p->transformVersion();
    return v;
}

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

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const PhysicsBody* a = bodyOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const PhysicsBody* b = bodyOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return true;
    if (a->parked || b->parked || a->object == b->object) return false;
    if (a->config.layer != b->config.layer) return false;
    if (a->isDynamic() || b->isDynamic()) return true;
    const bool kinematic =
        a->config.motion == Motion::Kinematic || b->config.motion == Motion::Kinematic;
    return kinematic && (a->config.trigger || b->config.trigger);
}

PhysicsCore::PhysicsCore() {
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
    world->getPairCache()->setOverlapFilterCallback(&filter);
    world->setGravity(toBt(gravity));
    // Penetration is always resolved by split impulses (position only), so recovering from
    // it leaves no velocity behind: a resting ball whose gravity is switched off stays put
    // and a landing does not bounce.
    world->getSolverInfo().m_splitImpulse = 1;
    world->getSolverInfo().m_splitImpulsePenetrationThreshold = 0.0f;
    world->getDispatchInfo().m_useContinuous = true;
    // Only awake bodies get their bounds refreshed every step; static ones are refreshed when
    // code moves them (pushTransform), so a track of resting boxes costs nothing.
    world->setForceUpdateAllAabbs(false);

    bodies.reserve(128);
    seenComponents.reserve(256);
    touching.reserve(256);
    current.reserve(256);
    events.reserve(64);
}

PhysicsCore::~PhysicsCore() {
    // Colliders still alive forget the world; the scene may outlive it.
    for (PhysicsBody* b : bodies) {
        if (b->inWorld) removeFromWorld(*b, false);  // keeps the velocities on the rigidbody
        if (b->collider) b->collider->body_ = nullptr;
        if (b->rigidbody) b->rigidbody->body_ = nullptr;
        delete b;
    }
    bodies.clear();
}

// --- registry -------------------------------------------------------------------------------

void PhysicsCore::scan(Scene& s) {
    if (&s != scene) {
        scene = &s;
        seenComponents.clear();
    } else if (s.structureVersion() == scannedVersion) {
        return;  // no object or component added since
    }
    scannedVersion = s.structureVersion();
    const auto& objects = s.objects();
    if (seenComponents.size() < objects.size()) seenComponents.resize(objects.size(), 0);
    for (size_t i = 0; i < objects.size(); ++i) {
        const auto& comps = objects[i]->components();
        if (comps.size() == seenComponents[i]) continue;
        for (size_t c = seenComponents[i]; c < comps.size(); ++c) {
            Component* comp = comps[c].get();
            if (auto* collider = dynamic_cast<Collider*>(comp)) {
                if (!collider->body_) registerCollider(*collider);
            } else if (auto* rb = dynamic_cast<Rigidbody*>(comp)) {
                if (!rb->body_) linkRigidbody(*rb);
            }
        }
        seenComponents[i] = comps.size();
    }
}

void PhysicsCore::registerCollider(Collider& c) {
    auto* box = dynamic_cast<BoxCollider*>(&c);
    auto* sphere = dynamic_cast<SphereCollider*>(&c);
    if (!box && !sphere) return;  // no other shapes yet
    auto* b = new PhysicsBody;
    b->core = this;
    b->id = nextId++;
    b->object = &c.object();
    b->collider = &c;
    b->box = box;
    b->sphere = sphere;
    if (box)
        b->shape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
    else
        b->shape = std::make_unique<btSphereShape>(0.5f);
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, b->shape.get());
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(b);
    c.body_ = b;
    bodies.push_back(b);
    // The object's rigidbody drives its first collider.
    if (auto* rb = b->object->get<Rigidbody>(); rb && !rb->body_) {
        rb->body_ = b;
        b->rigidbody = rb;
    }
    b->config = configOf(*b);
    configure(*b);
}

void PhysicsCore::linkRigidbody(Rigidbody& rb) {
    for (PhysicsBody* b : bodies) {
        if (b->object == &rb.object() && !b->rigidbody) {
            b->rigidbody = &rb;
            rb.body_ = b;
            return;  // the next sync sees the new motion and rebuilds the body
        }
    }
}

void PhysicsCore::destroyBody(PhysicsBody& b) {
    if (b.inWorld) removeFromWorld(b, true);
    if (b.collider) b.collider->body_ = nullptr;
    if (b.rigidbody) b.rigidbody->body_ = nullptr;
    bodies.erase(std::find(bodies.begin(), bodies.end(), &b));
    delete &b;
}

void PhysicsCore::detachRigidbody(PhysicsBody& b) {
    // The collider stays as a static one; the next sync rebuilds and re-adds it.
    if (b.inWorld) removeFromWorld(b, true);
    if (b.rigidbody) b.rigidbody->body_ = nullptr;
    b.rigidbody = nullptr;
}

// --- body settings --------------------------------------------------------------------------

BodyConfig PhysicsCore::configOf(const PhysicsBody& b) const {
    BodyConfig c;
    c.trigger = b.collider->isTrigger;
    c.layer = b.collider->layer;
    c.friction = b.collider->friction;
    c.restitution = b.collider->restitution;
    if (b.rigidbody) {
        c.motion = b.rigidbody->isKinematic ? Motion::Kinematic : Motion::Dynamic;
        c.linearDamping = b.rigidbody->linearDamping;
        c.angularDamping = b.rigidbody->angularDamping;
        if (c.motion == Motion::Dynamic) c.mass = std::max(b.rigidbody->mass, 1e-6f);
    }
    if (b.box) c.boxSize = b.box->size;
    if (b.sphere) c.radius = b.sphere->radius;
    return c;
}

void PhysicsCore::applyMaterial(PhysicsBody& b) {
    btRigidBody& body = *b.body;
    body.setFriction(b.config.friction);
    body.setRestitution(b.config.restitution);
    body.setRollingFriction(0.0f);
    body.setSpinningFriction(0.0f);
    body.setDamping(b.config.linearDamping, b.config.angularDamping);
}

/// Applies `config` to the (out of world) body: motion type, flags, mass and material.
void PhysicsCore::configure(PhysicsBody& b) {
    btRigidBody& body = *b.body;
    const BodyConfig& c = b.config;
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (c.motion == Motion::Static) flags |= btCollisionObject::CF_STATIC_OBJECT;
    if (c.motion == Motion::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // Shape size, inertia and CCD depend on the scale: sized when the body is next placed.
    b.seenScale = Vec3(-1.0f);
    body.setMassProps(c.mass, btVector3(0, 0, 0));  // inertia follows in sizeShape
    body.setCollisionFlags(flags);
    if (c.motion == Motion::Static)
        body.forceActivationState(ACTIVE_TAG);  // so addRigidBody can put it to sleep
    else
        body.forceActivationState(DISABLE_DEACTIVATION);  // never sleeps: gravity changes apply
    applyMaterial(b);
}

void PhysicsCore::sizeShape(PhysicsBody& b, Vec3 scale) {
    const Vec3 s = glm::abs(scale);
    float minExtent;
    if (b.box) {
        // Rebuilt in place with exact half extents (no allocation, no drift from rescaling,
        // and a margin that suits the new size).
        Vec3 h = glm::max(glm::abs(b.config.boxSize) * s * 0.5f, Vec3(MIN_EXTENT));
        auto* box = static_cast<btBoxShape*>(b.shape.get());
        box->~btBoxShape();
        new (box) btBoxShape(toBt(h));
        // Code-moved boxes get near-sharp edges (Bullet rounds a box by its margin); their
        // dynamic partner brings the margin that keeps GJK robust.
        if (!b.isDynamic()) box->setMargin(std::min(box->getMargin(), STATIC_BOX_MARGIN));
        minExtent = std::min({h.x, h.y, h.z});
    } else {
        const float r = std::max(std::abs(b.config.radius) * std::max({s.x, s.y, s.z}), MIN_EXTENT);
        static_cast<btSphereShape*>(b.shape.get())->setUnscaledRadius(r);
        minExtent = r;
    }
    btRigidBody& body = *b.body;
    if (b.isDynamic()) {
        btVector3 inertia(0, 0, 0);
        b.shape->calculateLocalInertia(b.config.mass, inertia);
        body.setMassProps(b.config.mass, inertia);
        // Continuous collision once a step moves the body more than half its smallest extent:
        // a 0.45 ball falling at 50 units/s cannot pass through a 0.5 thick box.
        body.setCcdMotionThreshold(0.5f * minExtent);
        body.setCcdSweptSphereRadius(0.9f * minExtent);
    } else {
        body.setCcdMotionThreshold(0.0f);
        body.setCcdSweptSphereRadius(0.0f);
    }
    b.seenScale = scale;
}

void PhysicsCore::applyGravity(PhysicsBody& b) {
    if (!b.isDynamic() || !b.rigidbody) return;
    btRigidBody& body = *b.body;
    if (b.rigidbody->useGravity()) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(toBt(gravity));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
}

void PhysicsCore::setGravity(Vec3 g) {
    gravity = g;
    world->setGravity(toBt(g));  // reaches every body that does not opt out
}

// --- world membership and transforms -------------------------------------------------------

void PhysicsCore::pushTransform(PhysicsBody& b) {
    const SceneObject& o = *b.object;
    const Vec3 scale = o.lossyScale();
    if (scale != b.seenScale) sizeShape(b, scale);
    btRigidBody& body = *b.body;
    const btTransform t = transformOf(o);
    body.setWorldTransform(t);
    b.synced = t;
    // Interpolation = current, so Bullet derives no velocity from a move (a teleported
    // kinematic box must not kick what rests on it).
    body.setInterpolationWorldTransform(t);
    if (b.isDynamic()) {
        body.updateInertiaTensor();
    } else {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
        body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    }
    if (b.inWorld && !body.isActive()) world->updateSingleAabb(&body);  // resting bodies
    b.seenVersion = chainVersion(o);
}

void PhysicsCore::addToWorld(PhysicsBody& b) {
    if (b.parked) {
        unpark(b);
        return;
    }
    btRigidBody& body = *b.body;
    pushTransform(b);
    world->addRigidBody(&body, groupOf(b), btBroadphaseProxy::AllFilter);
    body.clearForces();
    if (b.isDynamic()) {
        applyGravity(b);
        body.setLinearVelocity(toBt(b.rigidbody->velocity_));
        body.setAngularVelocity(toBt(b.rigidbody->angularVelocity_));
        body.setInterpolationLinearVelocity(body.getLinearVelocity());
        body.setInterpolationAngularVelocity(body.getAngularVelocity());
    }
    b.inWorld = true;
    ++inWorldCount;
}

void PhysicsCore::removeFromWorld(PhysicsBody& b, bool dropPairs) {
    btRigidBody& body = *b.body;
    if (b.isDynamic() && b.rigidbody) {
        // Kept on the component while out of the world, applied again on re-entry.
        b.rigidbody->velocity_ = toVec(body.getLinearVelocity());
        b.rigidbody->angularVelocity_ = toVec(body.getAngularVelocity());
    }
    world->removeRigidBody(&body);
    if (!b.parked) --inWorldCount;
    b.inWorld = false;
    b.parked = false;
    if (dropPairs) dropPairsOf(b);
}

void PhysicsCore::park(PhysicsBody& b) {
    btRigidBody& body = *b.body;
    btBroadphaseProxy* proxy = body.getBroadphaseHandle();
    broadphase->getOverlappingPairCache()->removeOverlappingPairsContainingProxy(proxy,
                                                                                 dispatcher.get());
    // No group: rays pass it by; the pair filter refuses it.
    proxy->m_collisionFilterGroup = 0;
    proxy->m_collisionFilterMask = 0;
    btTransform away = btTransform::getIdentity();
    away.setOrigin(btVector3(PARK_SPACING * static_cast<float>(b.id % 1000),
                             PARK_DEPTH - PARK_SPACING * static_cast<float>(b.id / 1000), 0.0f));
    body.setWorldTransform(away);
    body.setInterpolationWorldTransform(away);
    world->updateSingleAabb(&body);
    b.parked = true;
    b.seenVersion = 0;  // placed again on return
    --inWorldCount;
    dropPairsOf(b);
}

void PhysicsCore::unpark(PhysicsBody& b) {
    btBroadphaseProxy* proxy = b.body->getBroadphaseHandle();
    proxy->m_collisionFilterGroup = groupOf(b);
    proxy->m_collisionFilterMask = btBroadphaseProxy::AllFilter;
    b.parked = false;
    ++inWorldCount;
    // The jump back from the parking place makes the broadphase look for its pairs anew.
    pushTransform(b);
}

void PhysicsCore::dropPairsOf(const PhysicsBody& b) {
    touching.erase(std::remove_if(touching.begin(), touching.end(),
                                  [&](const Touch& t) { return t.a == &b || t.b == &b; }),
                   touching.end());
}

void PhysicsCore::sync(Scene& s) {
    scan(s);
    for (size_t i = 0; i < bodies.size(); ++i) {
        PhysicsBody& b = *bodies[i];
        const bool active = &b.object->scene() == &s && b.object->activeInHierarchy();
        const BodyConfig c = configOf(b);
        if (!(c == b.config)) {
            const bool remake = c.motion != b.config.motion || c.trigger != b.config.trigger;
            const bool resize = c.mass != b.config.mass || c.boxSize != b.config.boxSize ||
                                c.radius != b.config.radius;
            b.config = c;
            if (remake) {
                // Re-added below if still active; a contact in progress is not reported again.
                if (b.inWorld) removeFromWorld(b, false);
                configure(b);
            } else {
                applyMaterial(b);
                if (resize) {  // resized and re-placed below
                    b.seenScale = Vec3(-1.0f);
                    b.seenVersion = 0;
                }
            }
        }
        if (active) {
            if (!b.takesPart())
                addToWorld(b);
            else if (chainVersion(*b.object) != b.seenVersion)
                pushTransform(b);  // moved by code (for a dynamic body: velocity kept)
        } else if (b.takesPart()) {
            if (b.isDynamic())
                removeFromWorld(b, true);  // out of the simulation, velocity kept
            else
                park(b);
        }
    }
}

// --- stepping and contacts -----------------------------------------------------------------

void PhysicsCore::writeBack(PhysicsBody& b) {
    // Only what Bullet changed: a body that did not move or turn keeps the floats code wrote.
    btTransform& t = b.body->getWorldTransform();
    // Integrating a zero spin still rebuilds the basis through a quaternion: rounding only.
    if (b.body->getAngularVelocity().isZero()) t.setBasis(b.synced.getBasis());
    SceneObject& o = *b.object;
    if (t.getOrigin() != b.synced.getOrigin()) o.setPosition(toVec(t.getOrigin()));
    if (!(t.getBasis() == b.synced.getBasis())) {
        const btQuaternion q = t.getRotation();
        o.setRotation(Quat(q.w(), q.x(), q.y(), q.z()));
    }
    b.synced = t;
    b.seenVersion = chainVersion(o);  // our own write is not a code move
}

void PhysicsCore::stepOnce(float seconds) {
    world->stepSimulation(seconds, 0, seconds);  // exactly one step of `seconds`
    for (PhysicsBody* b : bodies)
        if (b->takesPart() && b->isDynamic()) writeBack(*b);
    collectContacts();
}

void PhysicsCore::collectContacts() {
    current.clear();
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0 || world->isPredictive(m)) continue;
        PhysicsBody* a = bodyOf(m->getBody0());
        PhysicsBody* b = bodyOf(m->getBody1());
        if (!a || !b || !a->takesPart() || !b->takesPart()) continue;
        btScalar closest = m->getContactPoint(0).getDistance();
        for (int p = 1; p < points; ++p)
            closest = std::min(closest, m->getContactPoint(p).getDistance());
        if (closest > KEEP_DISTANCE) continue;
        const bool trigger = a->config.trigger || b->config.trigger;
        if (!trigger && !a->isDynamic() && !b->isDynamic()) continue;
        if (a->id > b->id) std::swap(a, b);
        const uint64_t key = pairKey(*a, *b);
        if (closest > TOUCH_DISTANCE && !wasTouching(key)) continue;
        current.push_back({key, a, b, trigger});
    }
    std::sort(current.begin(), current.end(),
              [](const Touch& x, const Touch& y) { return x.key < y.key; });
    current.erase(std::unique(current.begin(), current.end(),
                              [](const Touch& x, const Touch& y) { return x.key == y.key; }),
                  current.end());
    // New pairs are those in `current` and not in `touching` (both sorted).
    size_t j = 0;
    for (const Touch& t : current) {
        while (j < touching.size() && touching[j].key < t.key) ++j;
        if (j < touching.size() && touching[j].key == t.key) continue;
        events.push_back({t.a->object, t.b->object, t.trigger});
    }
    touching.swap(current);
}

bool PhysicsCore::wasTouching(uint64_t key) const {
    return std::binary_search(touching.begin(), touching.end(), Touch{key},
                              [](const Touch& x, const Touch& y) { return x.key < y.key; });
}

void PhysicsCore::dispatchEvents() {
    // By index: the list is not touched by callbacks, but keep it robust anyway.
    for (size_t i = 0; i < events.size(); ++i) {
        const ContactEvent e = events[i];
        dispatchTo(*e.a, *e.b, e.trigger);
        dispatchTo(*e.b, *e.a, e.trigger);
    }
    events.clear();
}

namespace {
/// The closest hit among the colliders of one collision layer (all layers when negative).
struct LayerRayCallback : btCollisionWorld::ClosestRayResultCallback {
    LayerRayCallback(const btVector3& from, const btVector3& to, int layer)
        : ClosestRayResultCallback(from, to), layer(layer) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
        if (layer < 0) return true;
        const PhysicsBody* b = bodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return b && b->config.layer == layer;
    }
    int layer;
};
}  // namespace

bool PhysicsCore::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                          int layer) {
    const float len = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                direction.z * direction.z);
    if (!(len > 0.0f) || !(maxDistance > 0.0f)) return false;
    if (scene) sync(*scene);  // code may have moved or shown objects since the last step
    world->updateAabbs();
    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + direction * (maxDistance / len));
    LayerRayCallback cb(from, to, layer);  // triggers included
    world->rayTest(from, to, cb);
    const PhysicsBody* b = cb.hasHit() ? bodyOf(cb.m_collisionObject) : nullptr;
    if (!b) return false;
    hit.object = b->object;
    hit.point = toVec(cb.m_hitPointWorld);
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return true;
}

}  // namespace detail

// --- the public world ----------------------------------------------------------------------

struct PhysicsWorld::Impl {
    detail::PhysicsCore core;
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::setGravity(Vec3 g) {
    impl_->core.setGravity(g);
}

Vec3 PhysicsWorld::gravity() const {
    return impl_->core.gravity;
}

void PhysicsWorld::step(Scene& scene, float scaledSeconds) {
    if (!(scaledSeconds > 0.0f) || !(fixedStep_ > 0.0f)) return;  // paused: no step at all
    accumulator_ += scaledSeconds;
    // A hair of tolerance so float frame times that add up to whole steps are not short by
    // one ulp (which would take the step a frame late).
    const double step = fixedStep_;
    const double due = step * (1.0 - 1e-6);
    while (accumulator_ >= due) {
        accumulator_ -= step;
        impl_->core.sync(scene);
        impl_->core.stepOnce(fixedStep_);
        ++steps_;
        impl_->core.dispatchEvents();
    }
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                           int layer) const {
    return impl_->core.raycast(origin, direction, maxDistance, hit, layer);
}

int PhysicsWorld::bodyCount() const {
    return impl_->core.inWorldCount;
}

}  // namespace engine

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

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const PhysicsBody* a = bodyOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const PhysicsBody* b = bodyOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return true;
    return pairMeets({a->object, a->config.layer, a->config.motion, a->config.trigger, a->parked},
                     {b->object, b->config.layer, b->config.motion, b->config.trigger, b->parked});
}

PhysicsCore::PhysicsCore() {
    bullet.world->setGravity(toBt(gravity));
    bodies.reserve(128);
    movers.reserve(128);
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
    for (PhysicsBody* other : bodies)
        if (other->object == b->object) other->sharesObject = b->sharesObject = true;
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
            noteSettings(*b);  // the next sync sees the new motion and rebuilds the body
            return;
        }
    }
}

void PhysicsCore::destroyBody(PhysicsBody& b) {
    sceneChanged = true;
    if (b.inWorld) removeFromWorld(b, true);
    if (b.collider) b.collider->body_ = nullptr;
    if (b.rigidbody) b.rigidbody->body_ = nullptr;
    bodies.erase(std::find(bodies.begin(), bodies.end(), &b));
    ++membership;
    delete &b;
}

void PhysicsCore::detachRigidbody(PhysicsBody& b) {
    // The collider stays as a static one; the next sync rebuilds and re-adds it.
    sceneChanged = true;
    if (b.inWorld) removeFromWorld(b, true);
    if (b.rigidbody) b.rigidbody->body_ = nullptr;
    b.rigidbody = nullptr;
    noteSettings(b);
}

void PhysicsCore::noteSettings(PhysicsBody& b) {
    b.settingsChanged = true;
    settingsChanged = true;
}

// --- body settings --------------------------------------------------------------------------

BodyConfig PhysicsCore::configOf(const PhysicsBody& b) const {
    BodyConfig c;
    c.trigger = b.collider->isTrigger();
    c.layer = b.collider->layer();
    c.friction = b.collider->friction();
    c.restitution = b.collider->restitution();
    if (b.rigidbody) {
        c.motion = b.rigidbody->isKinematic() ? Motion::Kinematic : Motion::Dynamic;
        c.linearDamping = b.rigidbody->linearDamping();
        c.angularDamping = b.rigidbody->angularDamping();
        if (c.motion == Motion::Dynamic) c.mass = std::max(b.rigidbody->mass(), 1e-6f);
    }
    if (b.box) c.boxSize = b.box->size();
    if (b.sphere) c.radius = b.sphere->radius();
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
    // Shape size, inertia and CCD depend on the scale: sized when the body is next placed.
    b.seenScale = Vec3(-1.0f);
    setMotion(*b.body, b.config.motion, b.config.trigger, b.config.mass);
    applyMaterial(b);
}

void PhysicsCore::sizeShape(PhysicsBody& b, Vec3 scale) {
    detail::sizeShape(*b.body, b.box != nullptr, b.config.boxSize, b.config.radius, scale,
                      b.config.motion, b.config.mass);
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
    bullet.world->setGravity(toBt(g));  // reaches every body that does not opt out
}

// --- world membership and transforms -------------------------------------------------------

void PhysicsCore::pushTransform(PhysicsBody& b) {
    const SceneObject& o = *b.object;
    const Vec3 scale = o.lossyScale();
    if (scale != b.seenScale) sizeShape(b, scale);
    const btTransform t = transformOf(o);
    place(*bullet.world, *b.body, t, b.config.motion, b.inWorld);
    b.synced = t;
    b.seenVersion = chainVersion(o);
}

void PhysicsCore::addToWorld(PhysicsBody& b) {
    if (b.parked) {
        unpark(b);
        return;
    }
    btRigidBody& body = *b.body;
    pushTransform(b);
    bullet.world->addRigidBody(&body, filterGroup(b.config.motion), btBroadphaseProxy::AllFilter);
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
    ++membership;
}

void PhysicsCore::removeFromWorld(PhysicsBody& b, bool dropPairs) {
    btRigidBody& body = *b.body;
    if (b.isDynamic() && b.rigidbody) {
        // Kept on the component while out of the world, applied again on re-entry.
        b.rigidbody->velocity_ = toVec(body.getLinearVelocity());
        b.rigidbody->angularVelocity_ = toVec(body.getAngularVelocity());
    }
    bullet.world->removeRigidBody(&body);
    if (!b.parked) --inWorldCount;
    b.inWorld = false;
    b.parked = false;
    ++membership;
    if (dropPairs) dropPairsOf(b);
}

void PhysicsCore::park(PhysicsBody& b) {
    detail::park(bullet, *b.body, b.id);
    b.parked = true;
    b.seenVersion = 0;  // placed again on return
    --inWorldCount;
    ++membership;
    dropPairsOf(b);
}

void PhysicsCore::unpark(PhysicsBody& b) {
    detail::unpark(*b.body, b.config.motion);
    b.parked = false;
    ++inWorldCount;
    ++membership;
    // The jump back from the parking place makes the broadphase look for its pairs anew.
    pushTransform(b);
}

void PhysicsCore::dropPairsOf(const PhysicsBody& b) {
    touching.erase(std::remove_if(touching.begin(), touching.end(),
                                  [&](const Touch& t) { return t.a == &b || t.b == &b; }),
                   touching.end());
}

void PhysicsCore::syncSettings(PhysicsBody& b) {
    const BodyConfig c = configOf(b);
    if (c == b.config) return;
    // What the pair rule reads needs the body's pairs made anew: out of the world and back.
    const bool remake =
        c.motion != b.config.motion || c.trigger != b.config.trigger || c.layer != b.config.layer;
    const bool resize =
        c.mass != b.config.mass || c.boxSize != b.config.boxSize || c.radius != b.config.radius;
    b.config = c;
    ++membership;
    if (remake) {
        // Re-added by the sync if still active; a contact in progress is not reported again.
        if (b.inWorld) removeFromWorld(b, false);
        configure(b);
    } else {
        applyMaterial(b);
        if (resize) {  // resized and re-placed by the sync
            b.seenScale = Vec3(-1.0f);
            b.seenVersion = 0;
        }
    }
}

void PhysicsCore::sync(Scene& s) {
    scan(s);
    const bool anySettings = settingsChanged;
    settingsChanged = false;
    for (size_t i = 0; i < bodies.size(); ++i) {
        PhysicsBody& b = *bodies[i];
        const bool active = &b.object->scene() == &s && b.object->activeInHierarchy();
        if (anySettings && b.settingsChanged) {
            b.settingsChanged = false;
            syncSettings(b);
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
    sceneChanged = false;
}

// --- stepping and contacts -----------------------------------------------------------------

void PhysicsCore::writeBack(PhysicsBody& b) {
    // Only what Bullet changed: a body that did not move or turn keeps the floats code wrote.
    btTransform& t = b.body->getWorldTransform();
    // Integrating a zero spin still rebuilds the basis through a quaternion: rounding only.
    if (b.body->getAngularVelocity().isZero()) t.setBasis(b.synced.getBasis());
    SceneObject& o = *b.object;
    const uint64_t before = o.transformVersion();
    if (t.getOrigin() != b.synced.getOrigin()) o.setPosition(toVec(t.getOrigin()));
    if (!(t.getBasis() == b.synced.getBasis())) {
        const btQuaternion q = t.getRotation();
        o.setRotation(Quat(q.w(), q.x(), q.y(), q.z()));
    }
    // What else rides on the object moved with it: the next step syncs again.
    if (o.transformVersion() != before && (b.sharesObject || !o.children().empty()))
        sceneChanged = true;
    b.synced = t;
    b.seenVersion = chainVersion(o);  // our own write is not a code move
}

void PhysicsCore::stepOnce(float seconds) {
    bullet.step(seconds);
    if (moversVersion != membership) {
        movers.clear();
        for (PhysicsBody* b : bodies)
            if (b->takesPart() && b->isDynamic()) movers.push_back(b);
        moversVersion = membership;
    }
    for (PhysicsBody* b : movers) writeBack(*b);
    collectContacts();
}

void PhysicsCore::collectContacts() {
    current.clear();
    const int n = bullet.dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = bullet.dispatcher->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0 || bullet.world->isPredictive(m)) continue;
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
    if (events.empty()) return;
    // By index: the list is not touched by callbacks, but keep it robust anyway.
    for (size_t i = 0; i < events.size(); ++i) {
        const ContactEvent e = events[i];
        dispatchTo(*e.a, *e.b, e.trigger);
        dispatchTo(*e.b, *e.a, e.trigger);
    }
    events.clear();
    // After the callbacks (a ray cast inside one syncs): they may have changed anything.
    sceneChanged = true;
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
    bullet.world->updateAabbs();
    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + direction * (maxDistance / len));
    LayerRayCallback cb(from, to, layer);  // triggers included
    bullet.world->rayTest(from, to, cb);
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
    impl_->core.sceneChanged = true;  // code ran since the last step
    while (accumulator_ >= due) {
        accumulator_ -= step;
        if (impl_->core.sceneChanged) impl_->core.sync(scene);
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

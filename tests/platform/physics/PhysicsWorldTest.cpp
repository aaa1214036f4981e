// The physics world: contact and trigger begins, code-moved colliders, dynamic bodies,
// activity, paused time and determinism, through the engine's frame.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/time/FrameClock.h"
#include "platform/time/Timers.h"

namespace engine {
namespace {

using Names = std::vector<std::string>;

/// Records the names of the objects it is told about.
class ContactLog : public Behaviour {
public:
    Names collisions;
    Names triggers;
    void onCollisionEnter(SceneObject& other) override { collisions.push_back(other.name()); }
    void onTriggerEnter(SceneObject& other) override { triggers.push_back(other.name()); }
};

class PhysicsWorldTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;
    static constexpr float kRadius = 0.45f;

    PhysicsWorldTest() { engine_.physics().setFixedStep(1.0f / 120.0f); }

    Scene& scene() { return engine_.scene(); }
    PhysicsWorld& physics() { return engine_.physics(); }

    /// A unit box collider scaled to `scale`, moved by code (no rigidbody).
    SceneObject& box(const char* name, Vec3 position, Vec3 scale, bool trigger = false) {
        SceneObject& o = scene().create(name);
        o.setPosition(position);
        o.setLocalScale(scale);
        o.add<BoxCollider>().setTrigger(trigger);
        o.add<ContactLog>();
        return o;
    }

    /// A dynamic ball of radius 0.45 with zero friction and bounce.
    SceneObject& ball(const char* name, Vec3 position) {
        SceneObject& o = scene().create(name);
        o.setPosition(position);
        o.add<SphereCollider>().setRadius(kRadius);
        o.add<Rigidbody>();
        o.add<ContactLog>();
        return o;
    }

    static ContactLog& log(SceneObject& o) { return *o.get<ContactLog>(); }
    static Rigidbody& rb(SceneObject& o) { return *o.get<Rigidbody>(); }

    void run(double seconds, double frame = kFrame) {
        for (double t = 0; t < seconds - 1e-9; t += frame) engine_.frame(frame);
    }

    Engine engine_;
};

// Top of a box of height 0.5 centred at y = 0.
constexpr float kTop = 0.25f;

TEST_F(PhysicsWorldTest, BallRestingOnABoxReportsOneCollisionBegin) {
    SceneObject& ground = box("ground", {0, 0, 0}, {2.0f, 0.5f, 2.0f});
    SceneObject& b = ball("ball", {0, 1.5f, 0});
    engine_.launch();
    run(2.0);

    EXPECT_EQ(log(b).collisions, Names{"ground"});
    EXPECT_EQ(log(ground).collisions, Names{"ball"});
    EXPECT_TRUE(log(b).triggers.empty());
    EXPECT_NEAR(b.position().y, kTop + kRadius, 0.02f);
    EXPECT_NEAR(rb(b).velocity().y, 0.0f, 0.05f);
    EXPECT_EQ(physics().bodyCount(), 2);
}

TEST_F(PhysicsWorldTest, TriggerOverlapReportsOneTriggerBeginToBothAndNoCollision) {
    SceneObject& zone = box("zone", {0, 0, 3}, {2.0f, 2.0f, 0.5f}, true);
    SceneObject& b = ball("ball", {0, 0, 0});
    rb(b).setUseGravity(false);
    rb(b).setVelocity({0, 0, 6});
    engine_.launch();
    run(1.5);

    EXPECT_EQ(log(b).triggers, Names{"zone"});
    EXPECT_EQ(log(zone).triggers, Names{"ball"});
    EXPECT_TRUE(log(b).collisions.empty());
    EXPECT_TRUE(log(zone).collisions.empty());
    // Passed straight through, unslowed.
    EXPECT_GT(b.position().z, 5.0f);
    EXPECT_EQ(rb(b).velocity(), Vec3(0, 0, 6));
}

TEST_F(PhysicsWorldTest, CodeMovedCollidersKeepTheExactFloatsCodeWrote) {
    const Vec3 p1(-3.7512345f, 0.1f, 17.3f);
    const Vec3 p2(2.2500001f, -0.35f, 123.456f);
    SceneObject& fixed = box("fixed", p1, {1.8f, 0.5f, 9.0f});
    SceneObject& moved = box("moved", {0, 0, -10}, {1.8f, 0.5f, 9.0f});
    moved.add<Rigidbody>().setKinematic(true);
    engine_.launch();
    run(0.5);
    moved.setPosition(p2);
    moved.setLocalScale({1.8f, 0.5f, 4.5f});
    run(0.5);

    EXPECT_EQ(fixed.position(), p1);
    EXPECT_EQ(moved.position(), p2);
    EXPECT_EQ(moved.localScale(), Vec3(1.8f, 0.5f, 4.5f));

    // The rescaled box is 4.5 long: a ray 3 units from its centre misses, 2 units hits.
    RaycastHit hit;
    EXPECT_FALSE(physics().raycast(p2 + Vec3(0, 5, 3), {0, -1, 0}, 10.0f, hit));
    ASSERT_TRUE(physics().raycast(p2 + Vec3(0, 5, 2), {0, -1, 0}, 10.0f, hit));
    EXPECT_EQ(hit.object, &moved);
    EXPECT_NEAR(hit.distance, 5.0f - 0.25f, 1e-4f);
}

TEST_F(PhysicsWorldTest, TeleportedKinematicBoxGivesARestingBallNoKick) {
    SceneObject& cube = box("cube", {0, 0, 0}, {2.0f, 0.5f, 2.0f});
    cube.add<Rigidbody>().setKinematic(true);
    SceneObject& b = ball("ball", {0, kTop + kRadius, 0});
    engine_.launch();
    run(1.0);
    ASSERT_NEAR(b.position().y, kTop + kRadius, 0.02f);

    // Parked far below for one frame (the ball starts to fall), then placed back under it,
    // as a recycled track cube is: 10 units in a step must not read as a velocity.
    cube.setPosition({0, -10, 0});
    engine_.frame(kFrame);
    cube.setPosition({0, 0, 0});
    run(0.5);

    EXPECT_NEAR(b.position().y, kTop + kRadius, 0.02f);
    EXPECT_LT(glm::length(rb(b).velocity()), 0.5f);
    EXPECT_EQ(cube.position(), Vec3(0, 0, 0));
    // The cube moved 60 units ahead and back: still no kick.
    cube.setPosition({0, 0, 60});
    b.setPosition({0, b.position().y, 60});
    run(0.5);
    EXPECT_NEAR(b.position().y, kTop + kRadius, 0.02f);
    EXPECT_NEAR(b.position().z, 60.0f, 1e-3f);
    EXPECT_LT(glm::length(rb(b).velocity()), 0.5f);
}

TEST_F(PhysicsWorldTest, DynamicVelocitiesAreSetBeforeEntryAndReadBack) {
    SceneObject& b = ball("ball", {0, 5, 0});
    rb(b).setUseGravity(false);
    rb(b).setVelocity({0, 0, 8});  // before the body is in the world
    rb(b).setAngularVelocity({0, 3, 0});
    EXPECT_EQ(rb(b).velocity(), Vec3(0, 0, 8));
    engine_.launch();
    run(1.0);

    EXPECT_EQ(rb(b).velocity(), Vec3(0, 0, 8));
    EXPECT_NEAR(rb(b).angularVelocity().y, 3.0f, 1e-5f);
    EXPECT_NEAR(b.position().z, 8.0f, 1e-3f);
    EXPECT_EQ(b.position().y, 5.0f);
    EXPECT_EQ(b.position().x, 0.0f);

    rb(b).setVelocity({6, 20, 8});
    EXPECT_EQ(rb(b).velocity(), Vec3(6, 20, 8));
}

TEST_F(PhysicsWorldTest, GravityOffKeepsTheBallWhereItIs) {
    SceneObject& b = ball("ball", {1.25f, 5.0f, 2.0f});
    engine_.launch();
    run(0.5);  // falling
    ASSERT_LT(rb(b).velocity().y, -1.0f);
    // StopRun: velocity zeroed, then gravity off: the ball hangs where it is.
    rb(b).setVelocity({0, 0, 0});
    rb(b).setAngularVelocity({0, 0, 0});
    rb(b).setUseGravity(false);
    b.rotateWorld({0, 0, 33});
    const Vec3 at = b.position();
    const Quat turned = b.rotation();
    run(2.0);
    EXPECT_EQ(b.position(), at);
    EXPECT_EQ(b.rotation(), turned);  // not moved by Bullet: the floats code wrote
    EXPECT_EQ(rb(b).velocity(), Vec3(0));

    rb(b).setUseGravity(true);
    run(0.25);
    EXPECT_LT(b.position().y, at.y - 0.1f);
}

TEST_F(PhysicsWorldTest, CodeWrittenTransformOfADynamicBodyIsPushedKeepingVelocity) {
    SceneObject& b = ball("ball", {0, 5, 0});
    rb(b).setUseGravity(false);
    rb(b).setVelocity({6, 0, 8});
    engine_.launch();
    run(0.5);
    // A landing snap of x and a visual spin, written by code between frames.
    b.setPosition({2.25f, b.position().y, b.position().z});
    b.rotateWorld({30, 0, 0});
    const float z = b.position().z;
    engine_.frame(kFrame);
    EXPECT_NEAR(b.position().x, 2.25f + 6.0f * static_cast<float>(kFrame), 1e-4f);
    EXPECT_NEAR(b.position().z, z + 8.0f * static_cast<float>(kFrame), 1e-4f);
    EXPECT_EQ(rb(b).velocity(), Vec3(6, 0, 8));
    EXPECT_NEAR(glm::angle(b.rotation()), glm::radians(30.0f), 1e-4f);
}

TEST_F(PhysicsWorldTest, ContactThatBeginsAndEndsWithinOneFrameIsReported) {
    physics().setGravity({0, 0, 0});
    SceneObject& gate = box("gate", {0, 0, 1.5f}, {2.0f, 2.0f, 0.5f}, true);
    SceneObject& wall = box("wall", {3.0f, 0, -5}, {0.5f, 2.0f, 2.0f});
    wall.get<BoxCollider>()->setRestitution(1.0f);
    SceneObject& b = ball("ball", {0, 0, 0});
    b.get<SphereCollider>()->setRestitution(1.0f);
    rb(b).setVelocity({0, 0, 10});
    SceneObject& c = ball("bouncer", {1.5f, 0, -5});
    c.get<SphereCollider>()->setRestitution(1.0f);
    rb(c).setVelocity({10, 0, 0});
    engine_.launch();
    // One frame of 0.3 s is 36 fixed steps: the ball crosses the gate in it, the bouncer hits
    // the wall and comes back.
    engine_.frame(0.3);

    EXPECT_EQ(physics().stepsTaken(), 36);
    EXPECT_GT(b.position().z, 2.5f);
    EXPECT_EQ(log(b).triggers, Names{"gate"});
    EXPECT_EQ(log(gate).triggers, Names{"ball"});
    EXPECT_LT(rb(c).velocity().x, 0.0f);
    EXPECT_EQ(log(c).collisions, Names{"wall"});
    EXPECT_EQ(log(wall).collisions, Names{"bouncer"});
}

TEST_F(PhysicsWorldTest, FastBallDoesNotTunnelThroughAThinBoxAtALargeStep) {
    physics().setFixedStep(1.0f / 30.0f);
    SceneObject& ground = box("ground", {0, 0, 0}, {4.0f, 0.5f, 4.0f});
    SceneObject& b = ball("ball", {0, 3.0f, 0});
    rb(b).setVelocity({0, -50, 0});
    engine_.launch();
    run(1.0);
    EXPECT_GT(b.position().y, 0.0f);
    EXPECT_EQ(log(ground).collisions, Names{"ball"});
}

TEST_F(PhysicsWorldTest, InactiveObjectsLeaveTheWorldAndReportAgainOnReturn) {
    SceneObject& ground = box("ground", {0, 0, 0}, {2.0f, 0.5f, 2.0f});
    SceneObject& hidden = box("hidden", {5, 0, 0}, {1, 1, 1});
    hidden.setActive(false);
    SceneObject& parent = scene().create("parent");
    SceneObject& child = scene().create("child", &parent);
    child.setPosition({-5, 0, 0});
    child.add<BoxCollider>();
    SceneObject& b = ball("ball", {0, kTop + kRadius, 0});
    engine_.launch();
    run(0.5);
    EXPECT_EQ(physics().bodyCount(), 3);
    EXPECT_EQ(log(b).collisions, Names{"ground"});

    parent.setActive(false);
    b.setActive(false);
    run(0.5);
    EXPECT_EQ(physics().bodyCount(), 1);

    // Back on the ground: the contact begins again.
    hidden.setActive(true);
    b.setActive(true);
    run(0.5);
    EXPECT_EQ(physics().bodyCount(), 3);
    EXPECT_EQ(log(b).collisions, (Names{"ground", "ground"}));
    EXPECT_EQ(log(ground).collisions, (Names{"ball", "ball"}));

    // Without its ground the ball falls.
    ground.setActive(false);
    run(1.0);
    EXPECT_LT(b.position().y, -1.0f);
    EXPECT_EQ(ground.position(), Vec3(0));
}

TEST(PhysicsSettingsTest, SettingsChangedOnALiveBodyApplyFromTheNextStep) {
    constexpr float kRadius = 0.45f;
    constexpr double kFrame = 1.0 / 60.0;
    // A ball rests on the ground; then one setting changes and the ball shows it.
    struct Case {
        const char* what;
        void (*change)(SceneObject& ground, SceneObject& ball);
        float lowest, highest;  ///< where the ball's centre ends up
    };
    const float rest = kTop + kRadius;
    const Case cases[] = {
        {"nothing changed", [](SceneObject&, SceneObject&) {}, rest - 0.02f, rest + 0.02f},
        {"ground made a trigger",
         [](SceneObject& g, SceneObject&) { g.get<BoxCollider>()->setTrigger(true); }, -100.0f,
         -1.0f},
        {"ground moved to another layer",
         [](SceneObject& g, SceneObject&) { g.get<BoxCollider>()->setLayer(1); }, -100.0f, -1.0f},
        {"ground made taller",
         [](SceneObject& g, SceneObject&) {
             g.get<BoxCollider>()->setSize({1.0f, 3.0f, 1.0f});
         },
         0.75f + kRadius - 0.02f, 0.75f + kRadius + 0.3f},
        {"ball made larger",
         [](SceneObject&, SceneObject& b) { b.get<SphereCollider>()->setRadius(0.9f); },
         kTop + 0.9f - 0.02f, kTop + 0.9f + 0.3f},
        {"ball made kinematic, ground taken away",
         [](SceneObject& g, SceneObject& b) {
             b.get<Rigidbody>()->setKinematic(true);
             g.setPosition({0, -50, 0});
         },
         rest - 0.02f, rest + 0.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        engine.physics().setFixedStep(1.0f / 120.0f);
        SceneObject& ground = engine.scene().create("ground");
        ground.setLocalScale({2.0f, 0.5f, 2.0f});
        ground.add<BoxCollider>();
        SceneObject& b = engine.scene().create("ball");
        b.setPosition({0, 1.0f, 0});
        b.add<SphereCollider>().setRadius(kRadius);
        b.add<Rigidbody>();
        engine.launch();
        for (int i = 0; i < 90; ++i) engine.frame(kFrame);
        ASSERT_NEAR(b.position().y, rest, 0.02f);
        c.change(ground, b);
        for (int i = 0; i < 90; ++i) engine.frame(kFrame);
        EXPECT_GE(b.position().y, c.lowest);
        EXPECT_LE(b.position().y, c.highest);
    }
}

TEST_F(PhysicsWorldTest, TimeScaleZeroTakesNoSteps) {
    SceneObject& b = ball("ball", {0, 5, 0});
    rb(b).setVelocity({1, 0, 0});
    engine_.launch();
    run(0.25);
    const int steps = physics().stepsTaken();
    EXPECT_EQ(steps, 30);
    const Vec3 at = b.position();
    engine_.clock().setTimeScale(0.0f);
    run(1.0);
    EXPECT_EQ(physics().stepsTaken(), steps);
    EXPECT_EQ(b.position(), at);
    engine_.clock().setTimeScale(1.0f);
    run(0.25);
    EXPECT_EQ(physics().stepsTaken(), steps + 30);
}

TEST_F(PhysicsWorldTest, ComponentsMayOutliveOrPredeceaseTheWorld) {
    // Objects torn down with the engine (scene first) and a world dropped before its scene.
    FrameClock clock;
    Timers timers;
    Scene local(clock, timers);
    SceneObject& o = local.create("ball");
    o.add<SphereCollider>();
    o.add<Rigidbody>().setVelocity({1, 0, 0});
    {
        PhysicsWorld world;
        world.step(local, 0.1f);
        EXPECT_EQ(world.bodyCount(), 1);
    }
    EXPECT_GT(o.position().x, 0.0f);
    EXPECT_NEAR(o.get<Rigidbody>()->velocity().x, 1.0f, 1e-6f);
    ball("engine ball", {0, 0, 0});
    box("engine box", {0, -1, 0}, {1, 1, 1});
    run(0.1);
}

/// A hop sequence on a short track, recorded frame by frame.
std::vector<Vec3> hopRun() {
    Engine engine;
    engine.physics().setFixedStep(1.0f / 120.0f);
    engine.physics().setGravity({0, -30, 0});
    Scene& s = engine.scene();
    for (int i = 0; i < 6; ++i) {
        SceneObject& cube = s.create("cube");
        cube.setPosition({i % 2 ? 2.25f : 0.0f, 0, 4.0f * i});
        cube.setLocalScale({1.8f, 0.5f, 4.0f});
        cube.add<BoxCollider>();
    }
    SceneObject& b = s.create("ball");
    b.setPosition({0, 0.7f, 0});
    b.add<SphereCollider>().setRadius(0.45f);
    auto& body = b.add<Rigidbody>();
    body.setVelocity({0, 0, 8});
    engine.launch();
    std::vector<Vec3> trace;
    for (int f = 0; f < 180; ++f) {
        if (f % 30 == 10)
            body.setVelocity(body.velocity() + Vec3(f % 60 == 10 ? 6.0f : -6.0f, 12.0f, 0));
        engine.frame(1.0 / 60.0);
        b.rotateWorld({5, 0, 0});
        trace.push_back(b.position());
    }
    return trace;
}

// A frame of two fixed steps syncs the scene before its second step only when something may
// have moved since the first (a contact callback ran, or a write-back moved an object that
// carries more than its body). Each case runs in frames of one step (a sync before every
// step) and of two: the steps at which the gates report must be the same. Eight starting
// offsets of a quarter step each put the crossings on first and on second steps.
struct BetweenStepsCase {
    const char* name;
    bool childSensor;   ///< a trigger box on a child of the ball meets the gates
    bool secondSensor;  ///< a trigger box beside the ball's sphere, on the ball itself
    bool hideNextGate;  ///< the first gate's callback hides the second gate
};

const BetweenStepsCase kBetweenSteps[] = {
    {"a collider on a child of a dynamic body", true, false, false},
    {"a second collider on a dynamic body", false, true, false},
    {"a contact callback hiding the next gate", false, false, true},
};

/// Records the step at which each object began to touch it, and may hide another object.
class StepLog : public Behaviour {
public:
    PhysicsWorld* physics = nullptr;
    std::vector<std::pair<std::string, int>>* log = nullptr;
    SceneObject* hide = nullptr;
    void onTriggerEnter(SceneObject& other) override {
        log->emplace_back(object().name() + " " + other.name(), physics->stepsTaken());
        if (hide) hide->setActive(false);
    }
};

std::vector<std::pair<std::string, int>> gateRun(const BetweenStepsCase& c, float offset,
                                                 double frame) {
    Engine engine;
    PhysicsWorld& physics = engine.physics();
    physics.setFixedStep(1.0f / 120.0f);
    Scene& scene = engine.scene();
    std::vector<std::pair<std::string, int>> log;
    SceneObject& ball = scene.create("ball");
    ball.setPosition({0, 0, offset});
    ball.add<SphereCollider>().setRadius(0.2f);
    Rigidbody& body = ball.add<Rigidbody>();
    body.setUseGravity(false);
    body.setVelocity({0, 0, 6});  // 0.05 a step
    if (c.childSensor) {
        SceneObject& sensor = scene.create("sensor", &ball);
        sensor.setLocalPosition({0, 0, 1.0f});
        sensor.setLocalScale(Vec3(0.1f));
        sensor.add<BoxCollider>().setTrigger(true);
    }
    if (c.secondSensor) {
        auto& second = ball.add<BoxCollider>();
        second.setTrigger(true);
        second.setSize(Vec3(0.1f));
    }
    // Kinematic gates: a code-moved trigger meets them (and the ball meets anything).
    auto gate = [&](const char* name, float z) -> SceneObject& {
        SceneObject& g = scene.create(name);
        g.setPosition({0, 0, z});
        g.setLocalScale({1.0f, 1.0f, 0.1f});
        g.add<BoxCollider>().setTrigger(!c.hideNextGate);
        g.add<Rigidbody>().setKinematic(true);
        auto& l = g.add<StepLog>();
        l.physics = &physics;
        l.log = &log;
        return g;
    };
    SceneObject& first = gate("first", 1.6f);
    // Hidden, the second gate lies a step and a half further: met one or two steps after the
    // first, depending on the offset.
    SceneObject& second = gate("second", c.hideNextGate ? 1.675f : 1.9f);
    if (c.hideNextGate) {
        // The ball itself reports: the gates are solid kinematic boxes it passes as a ghost.
        ball.get<SphereCollider>()->setTrigger(true);
        first.get<StepLog>()->hide = &second;
        // A hidden object hears nothing: the ball tells whether the hidden gate was met.
        auto& l = ball.add<StepLog>();
        l.physics = &physics;
        l.log = &log;
    }
    engine.launch();
    for (double t = 0; t < 0.5; t += frame) engine.frame(frame);
    return log;
}

TEST(PhysicsBetweenStepsTest, WhatMovesBetweenTheStepsOfAFrameIsSeenByTheNext) {
    for (const BetweenStepsCase& c : kBetweenSteps) {
        for (int k = 0; k < 8; ++k) {
            const float offset = 0.0125f * static_cast<float>(k);
            SCOPED_TRACE(std::string(c.name) + ", offset " + std::to_string(offset));
            const auto single = gateRun(c, offset, 1.0 / 120.0);
            const auto twin = gateRun(c, offset, 1.0 / 60.0);
            ASSERT_FALSE(single.empty()) << "the gates were reached";
            EXPECT_EQ(twin, single);
            if (c.hideNextGate) {
                ASSERT_EQ(single.size(), 2u) << "the hidden gate is not met";
            }
        }
    }
}

TEST(PhysicsDeterminismTest, IdenticalRunsGiveBitIdenticalPositions) {
    const std::vector<Vec3> first = hopRun();
    const std::vector<Vec3> second = hopRun();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(Vec3)), 0);
    EXPECT_GT(first.back().z, 20.0f);  // it did run
}

}  // namespace
}  // namespace engine

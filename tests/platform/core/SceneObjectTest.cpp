// Transforms through parent chains, re-parenting and the transform version.

#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"

namespace engine {
namespace {

// One link's pose relative to its parent; the tests feed it both to the scene objects and to the
// reference matrices.
struct Pose {
    Vec3 position;
    Vec3 eulerDegrees;  // applied x, then y, then z about the parent's axes
    Vec3 scale;
};

Quat fromEuler(Vec3 deg) {
    // The rightmost factor acts on a vector first, so the product reads z, y, x to turn about x,
    // then y, then z.
    return glm::angleAxis(glm::radians(deg.z), Vec3(0, 0, 1)) *
           glm::angleAxis(glm::radians(deg.y), Vec3(0, 1, 0)) *
           glm::angleAxis(glm::radians(deg.x), Vec3(1, 0, 0));
}

/// Local-to-parent matrix, the independent reference for the composed transforms.
glm::mat4 trs(const Pose& p) {
    // Scale acts first, then rotation, then translation. With position (1,2,3) and a yaw of 90
    // degrees, the point (1,0,0) turns to (0,0,-1) and lands at (1,2,2).
    return glm::translate(glm::mat4(1.0f), p.position) * glm::mat4_cast(fromEuler(p.eulerDegrees)) *
           glm::scale(glm::mat4(1.0f), p.scale);
}

// Compares each component with an absolute tolerance, so a failure names the axis that is off.
void expectNear(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

/// Same rotation up to the sign of the quaternion.
void expectSameRotation(Quat a, Quat b) {
    // A quaternion and its negation describe the same rotation, and their dot product is -1, hence
    // the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f);
}

class SceneObjectTest : public ::testing::Test {
protected:
    /// Builds a chain root → ... → leaf with the given local poses.
    std::vector<SceneObject*> chain(const std::vector<Pose>& poses) {
        std::vector<SceneObject*> objs;
        SceneObject* parent = nullptr;
        for (const Pose& p : poses) {
            // The first link gets a null parent and becomes a root; each later one hangs under the
            // link made just before it.
            SceneObject& o = engine_.scene().create("link", parent);
            o.setLocalPosition(p.position);
            o.setLocalRotation(fromEuler(p.eulerDegrees));
            o.setLocalScale(p.scale);
            objs.push_back(&o);
            parent = &o;
        }
        return objs;
    }

    Engine engine_;
};

struct ChainCase {
    const char* what;
    std::vector<Pose> poses;
};

const std::vector<ChainCase>& chainCases() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<ChainCase> cases = {
        {"translated", {{{1, 2, 3}, {0, 0, 0}, {1, 1, 1}}, {{4, 0, -1}, {0, 0, 0}, {1, 1, 1}}}},
        {"yawed parent", {{{1, 2, 3}, {0, 90, 0}, {1, 1, 1}}, {{1, 0, 0}, {0, 0, 0}, {1, 1, 1}}}},
        {"pitched and scaled",
         {{{0, 5, -10}, {20, 0, 0}, {2, 2, 2}}, {{0, 1, 3}, {0, 0, 30}, {1, 1, 1}}}},
        {"non-uniform parent",
         {{{3, 0, 0}, {0, 45, 0}, {1.8f, 0.5f, 4}}, {{0.5f, 0.5f, 0.5f}, {10, 0, 0}, {1, 1, 1}}}},
        {"three levels",
         {{{1, 1, 1}, {0, 30, 0}, {2, 2, 2}},
          {{0, 2, 0}, {15, 0, 0}, {1, 1, 1}},
          {{-1, 0, 2}, {0, 0, -40}, {0.5f, 0.5f, 0.5f}}}},
    };
    return cases;
}

TEST_F(SceneObjectTest, WorldPoseComposesTheParentChain) {
    for (const ChainCase& c : chainCases()) {
        SCOPED_TRACE(c.what);
        const auto objs = chain(c.poses);
        // Reference result, built by multiplying the local matrices from root to leaf without
        // reading any transform back from the scene.
        glm::mat4 world(1.0f);
        Quat rotation(1, 0, 0, 0);
        for (const Pose& p : c.poses) {
            world = world * trs(p);
            // Accumulated apart from the matrix: under a non-uniform scale the matrix's upper 3x3
            // part is no longer a pure rotation to compare with.
            rotation = rotation * fromEuler(p.eulerDegrees);
        }
        const SceneObject& leaf = *objs.back();
        // glm stores matrices by column, so column 3 holds the translation, which is the leaf's
        // world position.
        expectNear(leaf.position(), Vec3(world[3]));
        expectSameRotation(leaf.rotation(), rotation);
        const Vec3 local{0.3f, -2.0f, 1.5f};
        // The w of 1 makes the translation apply, as it must for a point; a w of 0 would transform
        // a direction.
        expectNear(leaf.transformPoint(local), Vec3(world * glm::vec4(local, 1.0f)));
    }
}

TEST_F(SceneObjectTest, SetWorldPoseOnAChildRoundTrips) {
    const std::vector<std::vector<Pose>> parents = {
        {{{1, 2, 3}, {0, 90, 0}, {1, 1, 1}}},
        {{{0, 5, -10}, {20, 0, 0}, {2, 2, 2}}},
        {{{3, 0, 0}, {0, 45, 0}, {1.8f, 0.5f, 4}}},
        {{{1, 1, 1}, {0, 30, 0}, {2, 2, 2}}, {{0, 2, 0}, {15, 0, 25}, {0.5f, 3, 1}}},
        // A non-uniform scale above a rotated parent shears the child's space.
        {{{0, 0, 0}, {0, 0, 0}, {2, 1, 1}}, {{0, 0, 0}, {0, 45, 0}, {1, 1, 1}}},
    };
    const Vec3 targets[] = {{0, 0, 0}, {7.5f, -1.25f, 30}, {-3.75f, 0.25f, 12}};
    const Quat targetRotation = fromEuler({10, -70, 5});
    for (size_t i = 0; i < parents.size(); ++i) {
        SCOPED_TRACE(i);
        auto poses = parents[i];
        // Adds the child under test as an extra leaf with an identity local pose, so the listed
        // poses are all its ancestors.
        poses.push_back({{0, 0, 0}, {0, 0, 0}, {1, 1, 1}});
        SceneObject& child = *chain(poses).back();
        // The targets are set one after another on the same child, so the second and third start
        // from an offset that the previous one left behind.
        for (Vec3 target : targets) {
            child.setPosition(target);
            expectNear(child.position(), target);
        }
        // Checked in every case, the sheared one included, where parent scale and rotation cannot
        // be pulled apart into a plain scale per axis.
        child.setRotation(targetRotation);
        expectSameRotation(child.rotation(), targetRotation);
    }
}

TEST_F(SceneObjectTest, ReparentingKeepsWorldPoseOrLocalPoseOnRequest) {
    SceneObject& a = *chain({{{5, 0, 0}, {0, 90, 0}, {2, 2, 2}}})[0];
    SceneObject& b = engine_.scene().create("b");
    b.setPosition({1, 2, 3});
    b.setRotation(fromEuler({0, 0, 30}));

    // Keeping the world pose means new local values. From a at (5,0,0) the offset to b is
    // (-4,2,3); undoing the 90 degree yaw gives (-3,2,-4), and undoing the scale of 2 gives a
    // local position of (-1.5,1,-2).
    b.setParent(&a, true);
    expectNear(b.position(), {1, 2, 3});
    expectSameRotation(b.rotation(), fromEuler({0, 0, 30}));
    ASSERT_EQ(a.children().size(), 1u);

    const Vec3 local = b.localPosition();
    // Without keeping the world pose the local values stay and are read against the world, so b
    // jumps from (1,2,3) to its former local position.
    b.setParent(nullptr, false);
    expectNear(b.position(), local);
    EXPECT_TRUE(a.children().empty());
}

TEST_F(SceneObjectTest, RotateWorldTurnsAboutWorldAxes) {
    SceneObject& parent = *chain({{{0, 0, 0}, {0, 0, 90}, {1, 1, 1}}})[0];
    SceneObject& obj = engine_.scene().create("obj", &parent);
    obj.rotateWorld({0, 90, 0});
    // A quarter turn about world y, after the parent's roll took local up to world -x: turning
    // about the object's own y would leave forward pointing up instead.
    expectNear(obj.rotation() * Vec3(0, 0, 1), {1, 0, 0});
    // The parent's roll has turned local up to world -x, and the quarter turn about world y
    // carries -x on to +z.
    expectNear(obj.rotation() * Vec3(0, 1, 0), {0, 0, 1});
}

TEST_F(SceneObjectTest, LossyScaleMultipliesAlongTheChain) {
    const auto objs =
        chain({{{0, 0, 0}, {0, 45, 0}, {2, 3, 4}}, {{1, 0, 0}, {0, 0, 0}, {0.5f, 2, 1}}});
    // Componentwise product of the local scales: 2 * 0.5, 3 * 2 and 4 * 1. The parent's 45 degree
    // yaw does not enter into it.
    expectNear(objs[1]->lossyScale(), {1, 6, 4});
}

TEST_F(SceneObjectTest, EveryTransformWriteBumpsTheVersion) {
    SceneObject& parent = engine_.scene().create("parent");
    SceneObject& obj = engine_.scene().create("obj");
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    // The writes run in this order on the same object and build on each other: setParent puts obj
    // under parent, and the last case repeats a scale that is already set.
    const Case cases[] = {
        {"setLocalPosition",
         [&] {
             obj.setLocalPosition({1, 0, 0});
         }},
        {"setPosition",
         [&] {
             obj.setPosition({0, 1, 0});
         }},
        {"setLocalRotation",
         [&] {
             obj.setLocalRotation(fromEuler({0, 10, 0}));
         }},
        {"setRotation",
         [&] {
             obj.setRotation(fromEuler({5, 0, 0}));
         }},
        {"setLocalScale",
         [&] {
             obj.setLocalScale({2, 2, 2});
         }},
        {"rotateWorld",
         [&] {
             obj.rotateWorld({0, 0, 15});
         }},
        {"setParent", [&] { obj.setParent(&parent); }},
        {"same value again",
         [&] {
             // Even a write that changes nothing must raise the version, so a setter that returned
             // early on an equal value would fail here.
             obj.setLocalScale({2, 2, 2});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = obj.transformVersion();
        c.write();
        // Asks only for a larger number, so a write may raise the version by more than one step.
        EXPECT_GT(obj.transformVersion(), before);
    }
    const uint64_t before = obj.transformVersion();
    (void)obj.position();
    (void)obj.rotation();
    (void)obj.transformPoint({1, 1, 1});
    // By now obj is a child of parent, so this changes obj's activity in the hierarchy as well,
    // and its version must still stay put.
    parent.setActive(false);
    EXPECT_EQ(obj.transformVersion(), before) << "reads and activity leave the version alone";
}

TEST_F(SceneObjectTest, TagsAndLookups) {
    SceneObject& a = engine_.scene().create("cube");
    SceneObject& b = engine_.scene().create("cube");
    EXPECT_EQ(a.tag(), "Untagged");
    b.setTag("CubeItem");
    // Both objects carry the name, and the one created first is returned.
    EXPECT_EQ(engine_.scene().find("cube"), &a) << "first in scene order";
    EXPECT_EQ(engine_.scene().findWithTag("CubeItem"), &b);
    EXPECT_EQ(engine_.scene().find("missing"), nullptr);
    EXPECT_EQ(engine_.scene().findWithTag("Ball"), nullptr);
}

}  // namespace
}  // namespace engine

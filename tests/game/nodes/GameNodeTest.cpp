/*
 * Checks the nodes that depend on the camera or on contacts: where edge nodes stand, how a box
 * maps to the screen, how the camera follows two balls and how contacts reach listeners. Each test
 * boots an engine with a chosen screen size, adds its nodes and drives them with frames or direct
 * calls. The listener registry is static and outlives an engine, so listeners have to leave it
 * themselves.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/balls/CameraController.h"
#include "game/model/ApplicationModel.h"
#include "game/nodes/CollisionFactory.h"
#include "game/nodes/GameNode.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"

namespace game {
namespace {

using engine::Vec3;

class NodeTest : public ::testing::Test {
protected:
    // Builds a new engine and camera but does not launch it, so that a test can add its nodes
    // first. The raw camera pointers refer into this engine's scene and are valid only until
    // engine_ is reset or replaced.
    void boot(engine::Vec2 screen) {
        ApplicationModel::resetForNewScene();
        engine::EngineConfig config;
        config.screenSize = screen;
        engine_ = std::make_unique<engine::Engine>(std::move(config));
        cameraObj_ = &engine_->scene().create("Camera");
        cameraObj_->setPosition(Vec3(0, 8, -10));
        cameraObj_->setRotation(glm::angleAxis(glm::radians(18.0f), Vec3(1, 0, 0)));
        camera_ = &cameraObj_->add<engine::Camera>();
        camera_->fieldOfView = 60.0f;
        engine_->setMainCamera(camera_);
    }
    std::unique_ptr<engine::Engine> engine_;
    engine::SceneObject* cameraObj_ = nullptr;
    engine::Camera* camera_ = nullptr;
};

TEST_F(NodeTest, EdgeNodesSitOnTheScreenEdgesOneUnitInFrontOfTheCamera) {
    boot({1080, 1920});
    auto& left = engine_->scene().create("L").add<VerticalLeft>();
    auto& right = engine_->scene().create("R").add<VerticalRight>();
    engine_->launch();
    engine_->frame(1.0 / 60);
    for (auto* node : std::vector<GameNode*>{&left, &right}) {
        // Viewport x runs from 0 at the left edge to 1 at the right and z is the distance ahead of
        // the camera, so the checks hold despite the 18 degree pitch.
        const Vec3 vp = camera_->worldToViewportPoint(node->object().position());
        EXPECT_NEAR(vp.x, node == &left ? 0.0f : 1.0f, 1e-5f);
        EXPECT_NEAR(vp.y, 0.5f, 1e-5f);
        EXPECT_NEAR(vp.z, 1.0f, 1e-5f);
    }
}

TEST_F(NodeTest, BoundsToScreenRectCountsYFromTheTop) {
    boot({1080, 1920});
    cameraObj_->setRotation(engine::Quat(1, 0, 0, 0));
    cameraObj_->setPosition(Vec3(0, 0, -10));
    auto& node = engine_->scene().create("N").add<GameNode>();
    const ScreenRect r = node.BoundsToScreenRect(Bounds{Vec3(0, 1, 5), Vec3(1, 1, 1)});
    // The corner is x 0 - 1 and y 1 + 1, centre and half-size combined, but taken at world z 0 and
    // not at the box's own z of 5.
    const Vec3 topLeft = camera_->worldToScreenPoint(Vec3(-1, 2, 0));
    EXPECT_GT(r.width, 0);
    EXPECT_GT(r.height, 0);
    EXPECT_FLOAT_EQ(r.x, topLeft.x);
    EXPECT_FLOAT_EQ(r.y, 1920 - topLeft.y);
    EXPECT_LT(r.y, 960) << "a box above the view centre lies in the upper half";
    EXPECT_EQ(node.LoadResource("UI/nothing"), nullptr);
}

TEST_F(NodeTest, TallScreensOpenTheFieldOfViewAndTheCameraFollowsOnlyInDepth) {
    struct Case {
        engine::Vec2 screen;
        float fov;
    };
    for (const Case& c :
         {Case{{1080, 1920}, 68.0f}, Case{{1920, 1080}, 60.0f}, Case{{800, 800}, 60.0f}}) {
        boot(c.screen);
        auto& l = engine_->scene().create("BL").add<GameNode>();
        auto& r = engine_->scene().create("BR").add<GameNode>();
        l.object().setPosition(Vec3(-3.75f, 0.7f, 2));
        r.object().setPosition(Vec3(3.75f, 0.7f, 2));
        auto& centre = engine_->scene().create("Centre");
        centre.setPosition(Vec3(0, 6, 0));
        auto& follow = cameraObj_->add<CameraController>();
        follow.ballLeft = &l;
        follow.ballRight = &r;
        follow.centerCube = &centre;
        engine_->launch();
        engine_->frame(1.0 / 60);
        // 60 is the value boot set, so the wide and the square screen leave it alone, while 1080
        // by 1920 opens it to 68.
        EXPECT_EQ(camera_->fieldOfView, c.fov);

        // With the balls at z 40 and 44, one frame has to bring the camera from 33 to 30, while x
        // 0 and y 8 stay although the left ball moved sideways and up.
        cameraObj_->setPosition(Vec3(0, 8, 33));
        ApplicationModel::SetState2Playing();
        l.object().setPosition(Vec3(-1.5f, 2.3f, 40));
        r.object().setPosition(Vec3(3.75f, 0.7f, 44));
        engine_->frame(1.0 / 60);
        EXPECT_EQ(cameraObj_->position(), Vec3(0, 8, 30));
        EXPECT_EQ(centre.position(), Vec3(0, 6, 30));
        follow.ResetPosition();
        EXPECT_EQ(cameraObj_->position(), Vec3(0, 8, -10));
        // Destroys this engine before the next boot, which would otherwise build the new one while
        // the old one still existed.
        engine_.reset();
    }
}

struct Recorder : CollisionListener, TriggerListener {
    std::vector<std::pair<std::string, std::string>> calls;
    void OnCollision(SceneObject& a, SceneObject& b) override {
        calls.push_back({"c:" + a.name(), b.name()});
    }
    void OnTrigger(SceneObject& a, SceneObject& b) override {
        calls.push_back({"t:" + a.name(), b.name()});
    }
    // The registry holds pointers to listeners, so one destroyed without this would still be
    // called. Both removals run whichever kinds were registered: first never registers for
    // triggers.
    ~Recorder() override {
        CollisionFactory::unregisterCollision(this);
        CollisionFactory::unregisterTrigger(this);
    }
};

TEST_F(NodeTest, ForwardingNodesHandEveryContactToTheListenersInOrder) {
    boot({1080, 1920});
    auto& cube = engine_->scene().create("Cube");
    auto& forward = cube.add<CollisionGameNode>();
    auto& bonus = engine_->scene().create("Bonus");
    auto& triggerForward = bonus.add<TriggerGameNode>();
    auto& ball = engine_->scene().create("Ball");
    forward.onCollisionEnter(ball);  // nobody listens yet: dropped
    {
        Recorder first, second;
        CollisionFactory::registerCollision(&first);
        CollisionFactory::registerCollision(&second);
        // Registering twice counts twice: first hears the one collision two times, and the single
        // unregisterCollision in its destructor must remove both entries for the registry to end
        // empty.
        CollisionFactory::registerCollision(&first);
        CollisionFactory::registerTrigger(&second);
        forward.onCollisionEnter(ball);
        triggerForward.onTriggerEnter(ball);
        using P = std::pair<std::string, std::string>;
        EXPECT_EQ(first.calls, (std::vector<P>{{"c:Cube", "Ball"}, {"c:Cube", "Ball"}}));
        EXPECT_EQ(second.calls, (std::vector<P>{{"c:Cube", "Ball"}, {"t:Bonus", "Ball"}}));
    }
    EXPECT_TRUE(CollisionFactory::collisionListteners.empty())
        << "destroyed listeners leave the registry";
    EXPECT_TRUE(CollisionFactory::triggerListteners.empty());
    forward.onCollisionEnter(ball);
}

}  // namespace
}  // namespace game

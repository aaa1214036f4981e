/*
 * Runs a left ball through real physics frames to check its start, its sideways hop, its speed
 * steps and what happens when a run stops. The fixture leaves the ball freshly retried in the
 * playing state, and the tests then alternate ball calls with frames. Flags and velocities set by
 * a call can be read at once, while a landing needs frames to come about.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/balls/Ball3D.h"
#include "game/model/ApplicationModel.h"
#include "game/model/Tuning.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"

namespace game {
namespace {

using engine::Vec3;

// A left ball on a long floor under both of its sub-lanes, in a run.
class Ball3DTest : public ::testing::Test {
protected:
    // The model is static and outlives a test, so it is reset first. The retry comes last, after
    // the launch and one frame, so each test starts from exactly what RetryGame sets, with no
    // physics step since.
    void SetUp() override {
        ApplicationModel::resetForNewScene();
        engine_ = std::make_unique<engine::Engine>();
        engine_->physics().setGravity(Vec3(0, -tuning::GRAVITY, 0));
        engine_->physics().setFixedStep(tuning::FIXED_STEP);
        auto& floor = engine_->scene().create("Floor");
        // x is the middle of the two sub-lanes: (-3.75 - 1.5) / 2 = -2.625.
        floor.setPosition(Vec3(-2.625f, 0.0f, 100.0f));
        floor.setLocalScale(Vec3(4.05f, 0.5f, 400.0f));
        floor.add<engine::BoxCollider>();
        ballObj_ = &engine_->scene().create("Ball");
        ballObj_->setLocalScale(Vec3(tuning::BALL_RADIUS * 2));
        ballObj_->add<engine::SphereCollider>();
        ballObj_->add<engine::Rigidbody>();
        ball_ = &ballObj_->add<BallLeft3D>();
        engine_->launch();
        frame();
        ApplicationModel::SetState2Playing();
        ball_->RetryGame();
    }
    void frame() { engine_->frame(1.0 / 60.0); }
    engine::Rigidbody& body() { return *ballObj_->get<engine::Rigidbody>(); }

    std::unique_ptr<engine::Engine> engine_;
    engine::SceneObject* ballObj_ = nullptr;
    BallLeft3D* ball_ = nullptr;
};

TEST_F(Ball3DTest, RetryPutsTheBallOnItsStartSubLaneRunningAtEight) {
    EXPECT_EQ(ballObj_->position(), Vec3(-3.75f, 0.7f, 2.0f));
    EXPECT_EQ(body().velocity(), Vec3(0, 0, 8));
    EXPECT_TRUE(body().useGravity());
    EXPECT_TRUE(ball_->atleftPosition);
    EXPECT_TRUE(ball_->isRunning);
    EXPECT_FALSE(ball_->isJumping);
}

TEST_F(Ball3DTest, AHopLandsExactlyOnTheOtherSubLaneWithOnlyTheRunVelocityLeft) {
    ball_->SwitchPosition();
    EXPECT_TRUE(ball_->isJumping);
    EXPECT_EQ(body().velocity(), Vec3(6, 20, 8));
    ball_->SwitchPosition();  // ignored mid-hop
    EXPECT_EQ(body().velocity(), Vec3(6, 20, 8));
    int frames = 0;
    float apex = 0;
    // The limit of 120 frames, 2 s, turns a hop that never lands into a failed assertion instead
    // of an endless loop.
    while (ball_->isJumping && frames < 120) {
        frame();
        apex = std::max(apex, ballObj_->position().y);
        ++frames;
    }
    ASSERT_FALSE(ball_->isJumping);
    EXPECT_NEAR(frames / 60.0, 0.375, 1.5 / 60.0) << "2.25 sideways at 6 per second";
    // Compared exactly, so stopping somewhere near -1.5 is not enough: x has to end on the
    // sub-lane itself.
    EXPECT_EQ(ballObj_->position().x, -1.5f);
    EXPECT_FALSE(ball_->atleftPosition);
    EXPECT_EQ(body().velocity(), Vec3(0, 0, 8));
    EXPECT_GT(apex, 0.7f + 1.5f) << "the hop clears the track visibly";

    // ...and back the other way.
    ball_->SwitchPosition();
    EXPECT_EQ(body().velocity().x, -6.0f);
    for (int i = 0; i < 120 && ball_->isJumping; ++i) frame();
    EXPECT_EQ(ballObj_->position().x, -3.75f);
    EXPECT_TRUE(ball_->atleftPosition);
}

TEST_F(Ball3DTest, SpeedUpReachesTheCapAfterSevenStepsAndWaitsForTheNextLanding) {
    for (int i = 0; i < 7; ++i) ball_->speedUp();
    // Seven steps take the speed from 8 to 11.5, on average 0.5 each. getSpeed shows this at once,
    // while the body keeps 8 until it lands.
    EXPECT_EQ(ball_->getSpeed(), 11.5f);
    ball_->speedUp();
    EXPECT_EQ(ball_->getSpeed(), 11.5f);
    frame();
    EXPECT_NEAR(body().velocity().z, 8.0f, 1e-3f) << "not before the next landing";
    ball_->SwitchPosition();
    for (int i = 0; i < 120 && ball_->isJumping; ++i) frame();
    EXPECT_EQ(body().velocity(), Vec3(0, 0, 11.5f));
}

TEST_F(Ball3DTest, StopRunHangsTheBallWhereItIs) {
    ball_->SwitchPosition();
    // 10 frames are about 0.17 s of a 0.375 s hop, so the ball is stopped in mid-air and would
    // fall if gravity stayed on.
    for (int i = 0; i < 10; ++i) frame();
    ball_->StopRun();
    const Vec3 at = ballObj_->position();
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(ballObj_->position(), at);
    EXPECT_EQ(body().velocity(), Vec3(0.0f));
    EXPECT_FALSE(body().useGravity());
    EXPECT_FALSE(ball_->isRunning);
    EXPECT_TRUE(ball_->isJumping) << "cleared by the next retry";
    ball_->RetryGame();
    EXPECT_FALSE(ball_->isJumping);
}

TEST_F(Ball3DTest, NeitherSpinNorLandingOutsideARun) {
    ball_->SwitchPosition();
    ApplicationModel::SetState2GameOver();
    const engine::Quat spin = ballObj_->rotation();
    // One second is well past the 0.375 s a hop takes, so in the playing state a landing would
    // have cleared isJumping by now.
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_TRUE(ball_->isJumping);
    // A run spins the ball 10 degrees a frame; outside one it does not turn at all.
    EXPECT_LT(glm::degrees(glm::angle(glm::inverse(spin) * ballObj_->rotation())), 0.1f);
    ApplicationModel::SetState2Playing();
    frame();
    EXPECT_NEAR(glm::degrees(glm::angle(glm::inverse(spin) * ballObj_->rotation())), 10.0f, 0.1f);
}

}  // namespace
}  // namespace game

/*
 * Steps an engine with one overlay sprite through fades and reads the sprite's alpha after chosen
 * frames. The fixture launches the engine and runs one frame, so each test begins with an opaque
 * white sprite and no fade running. Tests start or jump a fade through the component and advance
 * it only by calling frame, whose time step they choose, so the results depend on simulated time
 * and not on the wall clock.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/ui/FadeInOutAnim.h"
#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/render/Renderers.h"
#include "platform/time/FrameClock.h"

namespace game {
namespace {

class FadeInOutAnimTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = std::make_unique<engine::Engine>();
        auto& obj = engine_->scene().create("Overlay");
        sprite_ = &obj.add<engine::SpriteRenderer>();
        sprite_->color = {0.2f, 0.3f, 0.4f, 0.5f};  // an authored tint the fade must replace
        fade_ = &obj.add<FadeInOutAnim>();
        fade_->sprite = sprite_;
        engine_->launch();
        frame();
    }
    void frame(double dt = 1.0 / 60.0) { engine_->frame(dt); }
    float alpha() const { return sprite_->color.a; }

    std::unique_ptr<engine::Engine> engine_;
    engine::SpriteRenderer* sprite_ = nullptr;
    FadeInOutAnim* fade_ = nullptr;
};

TEST_F(FadeInOutAnimTest, StartsOpaqueWhiteAndIdle) {
    EXPECT_EQ(sprite_->color, (engine::ColorF{1, 1, 1, 1}));
    EXPECT_FALSE(fade_->isRunning());
}

TEST_F(FadeInOutAnimTest, AFullFadeTakesHalfASecondAtAnyFrameRate) {
    for (double fps : {30.0, 60.0, 144.0}) {
        fade_->startFadeOutAnim();
        int frames = 0;
        // The 1000-frame cap ends the loop if a fade never finishes; at 144 fps a full one needs
        // about 72 frames.
        while (fade_->isRunning() && frames < 1000) {
            frame(1.0 / fps);
            ++frames;
        }
        EXPECT_NEAR(frames / fps, 0.5, 1.5 / fps) << fps;
        EXPECT_LE(alpha(), 0.0f);
        EXPECT_EQ(sprite_->color.r, 1.0f);
    }
}

TEST_F(FadeInOutAnimTest, FadeInRestartsFromZeroEvenDuringAFadeOut) {
    fade_->startFadeOutAnim();
    frame();
    fade_->startFadeInAnim();
    EXPECT_EQ(alpha(), 0.0f);
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_GE(alpha(), 1.0f);
    EXPECT_FALSE(fade_->isRunning());
}

TEST_F(FadeInOutAnimTest, ImmediateFormsJumpAndLeaveARunningFadeGoing) {
    fade_->startFadeOutAnim();
    frame();
    fade_->startFadeInAnimImmidiate();
    EXPECT_EQ(alpha(), 1.0f);
    EXPECT_TRUE(fade_->isRunning());
    frame();
    EXPECT_LT(alpha(), 1.0f) << "the fade towards transparent carries on from 1";
}

TEST_F(FadeInOutAnimTest, PausedTimeHoldsTheAlphaAndAHitchFinishesInOneFrame) {
    fade_->startFadeOutAnim();
    engine_->clock().setTimeScale(0.0f);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(alpha(), 1.0f);
    engine_->clock().setTimeScale(1.0f);
    // One 0.6 s step is longer than the 0.5 s a full fade takes, so alpha may land below 0; hence
    // the check for at most 0.
    frame(0.6);
    EXPECT_LE(alpha(), 0.0f);
    EXPECT_FALSE(fade_->isRunning());
}

TEST_F(FadeInOutAnimTest, ThreeArgumentFormsStoreTheirBoundsCrosswiseForFadeOut) {
    fade_->startFadeInAnimImmidiate();
    // Stored as min 1, max 0: a step is 1 - speed * dt, so one frame takes almost all of it.
    fade_->startFadeOutAnim(3.0f, 0.0f, 1.0f);
    EXPECT_EQ(fade_->getDuration(), 3.0f);
    frame();
    // From alpha 1, one step of 1 - 2 * (1/60) leaves 2/60, about 0.033. The 2 per second is the
    // rate of the half-second fade, not one worked out from the duration of 3.
    EXPECT_NEAR(alpha(), 2.0f / 60.0f, 1e-4f);
}

}  // namespace
}  // namespace game

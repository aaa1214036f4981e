// Grow-on-press feedback of the screens' buttons, through real touches on the real scene.

#include "GameFixture.h"
#include "game/flow/GameController.h"
#include "game/model/ApplicationModel.h"
#include "game/persistence/SharedPreferences.h"
#include "game/ui/ButtonListener.h"

namespace scenario {
namespace {

using game::ApplicationModel;

// Builds on the game's real scene and looks objects up by name. The lookups are dereferenced
// unchecked, so a renamed object crashes the test instead of failing an expectation.
class ButtonFeedback : public GameFixture {
protected:
    float scaleOf(const std::string& name) { return engine().scene().find(name)->localScale().x; }
    engine::Vec3 scale3(const std::string& name) {
        return engine().scene().find(name)->localScale();
    }
    engine::Vec2 centre(const std::string& name) {
        // Lays out first so that the point fits the current screen size and what is visible now.
        engine().ui().layout(engine().scene(), engine().screenSize());
        return engine().scene().find(name)->get<engine::UIElement>()->screenRect().center();
    }
    // Runs no frame, so the test itself decides how long the press lasts.
    void down(int finger, const std::string& name) {
        engine().input().touchDown(finger, centre(name));
    }
    void up(int finger) { engine().input().touchUp(finger); }
};

TEST_F(ButtonFeedback, AQuickTapGrowsTheButtonWhileHeldThenShrinksItBackToRest) {
    boot();
    down(1, "SoundEffectButton");
    frames(1);
    // The press lands before the frame's updates: a tenth of the way at 60 frames a second.
    EXPECT_NEAR(scaleOf("SoundEffectButton"), 1.05f, 1e-5f);
    // Four frames into the press the tween is still under way, which is why the scale is held
    // between bounds and not compared with 1.5.
    frames(3);
    const float held = scaleOf("SoundEffectButton");
    EXPECT_GT(held, 1.1f);
    EXPECT_LT(held, 1.5f);
    EXPECT_EQ(scale3("SoundEffectButton").z, 1.0f) << "depth stays 1";
    up(1);
    frames(1);
    const float released = scaleOf("SoundEffectButton");
    EXPECT_LE(released, held);
    seconds(2.0);
    EXPECT_NEAR(scaleOf("SoundEffectButton"), 1.0f, 1e-4f);
    EXPECT_NEAR(scale3("SoundEffectButton").y, 1.0f, 1e-4f);
}

TEST_F(ButtonFeedback, PressingAnotherButtonRetargetsTheOneTweenAndLeavesTheFirstWhereItWas) {
    boot();
    down(1, "SoundEffectButton");
    seconds(1.0);
    EXPECT_NEAR(scaleOf("SoundEffectButton"), 1.5f, 0.01f);
    up(1);
    // Three frames leave A between rest and full size. The two asserts make sure of that;
    // otherwise a stopped tween could not be told from a finished one.
    frames(3);  // A shrinks for a few frames ...
    const float a = scaleOf("SoundEffectButton");
    ASSERT_GT(a, 1.05f);
    ASSERT_LT(a, 1.45f);
    down(2, "SoundBackgroundButton");  // ... until B is pressed
    frames(1);
    // Read after the frame that handled B's press. The comparisons below are exact, since nothing
    // may write A's scale from then on, not even B's release.
    const float stopped = scaleOf("SoundEffectButton");
    seconds(1.0);
    EXPECT_EQ(scaleOf("SoundEffectButton"), stopped) << "A keeps the scale it had reached";
    EXPECT_GT(scaleOf("SoundBackgroundButton"), 1.4f);
    up(2);
    seconds(2.0);
    EXPECT_NEAR(scaleOf("SoundBackgroundButton"), 1.0f, 1e-4f);
    EXPECT_EQ(scaleOf("SoundEffectButton"), stopped);
}

TEST_F(ButtonFeedback, DraggingOffAButtonShrinksItAndReleasingThereDoesNotClick) {
    boot();
    // The button's click changes this stored setting, so an unchanged value shows that no click
    // came.
    const bool effectsOn = game::SharedPreferences::isEffectSoundOn();
    down(1, "SoundEffectButton");
    seconds(0.5);
    ASSERT_GT(scaleOf("SoundEffectButton"), 1.4f);
    const engine::Vec2 s = engine().screenSize();
    // A point given in fractions of the screen, away from the button. The finger stays down, so
    // the shrinking comes from leaving and not from releasing.
    engine().input().touchMove(1, {s.x * 0.5f, s.y * 0.95f});
    seconds(1.5);
    EXPECT_NEAR(scaleOf("SoundEffectButton"), 1.0f, 1e-3f);
    up(1);
    frames(2);
    EXPECT_EQ(game::SharedPreferences::isEffectSoundOn(), effectsOn) << "no click off the button";
}

TEST_F(ButtonFeedback, OnThePauseScreenPressesWaitForTheGameToResume) {
    boot();
    startRun();
    ASSERT_TRUE(ApplicationModel::isPlayingState());
    EXPECT_EQ(engine().scene().find("ResumeButton")->get<engine::PointerEventDispatcher>(), nullptr)
        << "a screen hidden so far relays nothing yet";
    press("PauseButton");
    ASSERT_TRUE(visible("PauseLayer"));
    frames(1);
    EXPECT_NE(engine().scene().find("ResumeButton")->get<engine::PointerEventDispatcher>(),
              nullptr);

    down(1, "ResumeButton");
    // A full second would bring a button to about 1.5 in running time; here the tween has started
    // but gets no scaled time.
    seconds(1.0);
    EXPECT_EQ(scaleOf("ResumeButton"), 1.0f) << "time stands still while paused";
    // Time runs again while the finger is still down on the shown button: the tween of that
    // press goes on.
    refs_.controller->get<game::GameController>()->Pause2Play();
    // No new press is made, so growth within ten frames shows that the waiting tween was kept.
    frames(10);
    EXPECT_GT(scaleOf("ResumeButton"), 1.3f);
    up(1);
}

TEST_F(ButtonFeedback, ButtonsOutsideTheThreeScreensDoNotGrow) {
    boot();
    EXPECT_EQ(engine().scene().find("PauseButton")->get<game::ButtonListener>(), nullptr);
    EXPECT_NE(engine().scene().find("HomeCartButton")->get<game::ButtonListener>(), nullptr);
    EXPECT_NE(engine().scene().find("GameOverRateButton")->get<game::ButtonListener>(), nullptr);
    press("HomeCartButton");
    frames(1);
    tap3d("ChooserNeonButton");
    down(1, "ShopNeonsTab");
    // Half a second takes a button with the feedback above 1.4, so an exact 1.0 means that no
    // tween touched this one.
    seconds(0.5);
    EXPECT_EQ(scaleOf("ShopNeonsTab"), 1.0f);
    up(1);
}

}  // namespace
}  // namespace scenario

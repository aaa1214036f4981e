/*
 * Connects button presses to a shared scale animation. At start each listed button first receives
 * a listener, then four subscriptions that lead back to the handlers here, which pass the pressed
 * button on to the animation. The button lists must be filled before start(), as buttons added
 * later are not wired.
 */
#include "game/ui/ButtonsAnimManager.h"

#include "game/ui/ButtonListener.h"
#include "game/ui/ScaleAnimation.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UI.h"

namespace game {

void ButtonsAnimManager::start() {
    // Listeners must exist before events are assigned, because the second step dereferences the
    // listener it looks up on each button.
    addListenerScript2Buttons();
    AssignEvents2Buttons();
}

void ButtonsAnimManager::addListenerScript2Buttons() {
    addListenerScript2ArrayBtns(btnsHomeScreen);
    addListenerScript2ArrayBtns(btnsGameOverScreen);
    addListenerScript2ArrayBtns(btnsGamePauseScreen);
}

void ButtonsAnimManager::addListenerScript2ArrayBtns(const std::vector<engine::Button*>& btns) {
    for (engine::Button* b : btns) b->object().add<ButtonListener>();
}

void ButtonsAnimManager::AssignEvents2Buttons() {
    AssignEvents2ArrayBtns(btnsHomeScreen);
    AssignEvents2ArrayBtns(btnsGameOverScreen);
    AssignEvents2ArrayBtns(btnsGamePauseScreen);
}

void ButtonsAnimManager::AssignEvents2ArrayBtns(const std::vector<engine::Button*>& btns) {
    // A button listed twice is subscribed twice, and its handlers then run twice per event.
    for (engine::Button* b : btns) {
        ButtonListener& listener = *b->object().get<ButtonListener>();
        // The callbacks capture this manager and cannot be unsubscribed, so it must outlive the
        // buttons' events.
        listener.subscribeDown([this](engine::SceneObject& o) { OnPointerDownDelegate(o); });
        listener.subscribeClick([this](engine::SceneObject& o) { OnPointerClickDelegate(o); });
        listener.subscribeUp([this](engine::SceneObject& o) { OnPointerUpDelegate(o); });
        listener.subscribeExit([this](engine::SceneObject& o) { OnPointerExitDelegate(o); });
    }
}

void ButtonsAnimManager::OnPointerDownDelegate(engine::SceneObject& selectedBtn) {
    // The animation is looked up on the manager's own object, while the button is passed as the
    // target to scale.
    object().get<ScaleAnimation>()->startScaleUpAnim(selectedBtn);
}

void ButtonsAnimManager::OnPointerClickDelegate(engine::SceneObject& selectedBtn) {
    object().get<ScaleAnimation>()->startScaleDownAnim(selectedBtn);
}

void ButtonsAnimManager::OnPointerUpDelegate(engine::SceneObject& selectedBtn) {
    // Up and click both ask for shrinking, so a press that raises both events starts it twice.
    object().get<ScaleAnimation>()->startScaleDownAnim(selectedBtn);
}

void ButtonsAnimManager::OnPointerExitDelegate(engine::SceneObject& selectedBtn) {
    // Covers a pointer that slides off the button while it is held down.
    object().get<ScaleAnimation>()->startScaleDownAnim(selectedBtn);
}

}  // namespace game
